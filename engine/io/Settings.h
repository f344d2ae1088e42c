// Settings: the persistent key-value store (integers and strings). Stored as
// one JSON object in "settings.json" in the writable directory, rewritten
// atomically by flush(). A missing key reads as 0 or "" (or the default given).
// A key holds one value: setting it as an integer replaces a string and the
// other way round; reading a string key as an integer parses its decimal text,
// reading an integer key as a string gives its decimal text.
//
// The store follows the writable directory: when it changes, unflushed
// changes are written to the old directory and the new directory's file is read.
// Not here: floats, nested values, change notifications.
//
//     Settings::getInstance()->setIntegerForKey("POLICY_VER", 0);
//     Settings::getInstance()->flush();
#pragma once

#include <map>
#include <string>

namespace eng {

class Settings {
public:
    static Settings* getInstance();
    static void destroyInstance();  // flushes unsaved changes first

    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");
    void setIntegerForKey(const std::string& key, int value);
    void setStringForKey(const std::string& key, const std::string& value);
    void deleteValueForKey(const std::string& key);
    // Writes the file (atomically). False when there is no writable directory or the write failed.
    bool flush();

    // The file the store reads and writes ("" without a writable directory).
    static std::string filePath();

private:
    void load();  // (re)reads the file when the writable directory changed
    bool writeFile();
    bool m_loaded = false;
    bool m_dirty = false;
    std::string m_loadedFrom;
    std::map<std::string, std::string> m_strings;
    std::map<std::string, int> m_ints;
};

}  // namespace eng
