// Settings: the persistent key-value store (integers and strings). Stored as
// one JSON file "settings.json" in the writable directory, rewritten
// atomically by flush(). A missing key reads as 0 or "".
#pragma once

#include <map>
#include <string>

namespace eng {

class Settings {
public:
    static Settings* getInstance();
    static void destroyInstance();  // flushes first

    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");
    void setIntegerForKey(const std::string& key, int value);
    void setStringForKey(const std::string& key, const std::string& value);
    void deleteValueForKey(const std::string& key);
    bool flush();

private:
    void load();
    bool m_loaded = false;
    std::string m_loadedFrom;
    std::map<std::string, std::string> m_strings;
    std::map<std::string, int> m_ints;
};

}  // namespace eng
