// Settings: a JSON object of integers and strings in the writable directory.
#include "engine/io/Settings.h"

#include <json/json.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/JsonDocument.h"

namespace eng {

namespace {

std::unique_ptr<Settings> g_instance;
constexpr const char* kFileName = "settings.json";
constexpr size_t kMaxFileBytes = 4u << 20;

// Accepts text only when strtol consumes all of it: "-12" gives -12, while "12x" stops at the x
// and fails. On failure *out is left untouched.
bool parseInt(const std::string& text, int* out) {
    if (text.empty()) return false;
    // strtol reports overflow through errno but never clears it, so an older error would look like
    // a failure here.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Where long has 64 bits, 3000000000 parses without error and only the INT_MAX test rejects
    // it.
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

Settings* Settings::getInstance() {
    if (!g_instance) g_instance = std::make_unique<Settings>();
    return g_instance.get();
}

void Settings::destroyInstance() {
    if (g_instance && g_instance->m_dirty) g_instance->writeFile();
    g_instance.reset();
}

// The name is appended as is, so the writable path must end with its separator.
std::string Settings::filePath() {
    const std::string& dir = FileUtils::getInstance()->getWritablePath();
    return dir.empty() ? std::string() : dir + kFileName;
}

// Every getter and setter starts here, so a changed writable directory is noticed at the next
// access. While the path stays the same, the call ends at the first comparison.
void Settings::load() {
    std::string path = filePath();
    if (m_loaded && path == m_loadedFrom) return;
    // Unsaved changes belong to the directory they were made in.
    if (m_loaded && m_dirty) writeFile();
    // The state is set before the file is read: whatever goes wrong below leaves an empty store
    // that counts as loaded, and the file is not parsed again on each access.
    m_loaded = true;
    m_dirty = false;
    // Must come after the writeFile() above, which still needs the old path.
    m_loadedFrom = path;
    m_ints.clear();
    m_strings.clear();
    if (path.empty() || !FileUtils::getInstance()->isFileExist(path)) return;

    std::vector<uint8_t> bytes = FileUtils::getInstance()->getDataFromFile(path, kMaxFileBytes);
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    Json::Value root;
    std::string errors;
    if (bytes.empty() || !parseJsonDocument(begin, begin + bytes.size(), &root, &errors) ||
        !root.isObject()) {
        logf(LogLevel::Warn, "Settings", "%s is not a JSON object, starting empty: %s", path.c_str(),
             errors.c_str());
        return;
    }
    for (const std::string& key : root.getMemberNames()) {
        const Json::Value& v = root[key];
        // JsonCpp also counts a real number without a fraction as an int, so 3.0 is kept as 3,
        // while 2.5 and true reach the warning below. Ignored members are in neither map and
        // disappear from the file at the next write.
        if (v.isInt()) {
            m_ints[key] = v.asInt();
        } else if (v.isString()) {
            m_strings[key] = v.asString();
        } else {
            logf(LogLevel::Warn, "Settings", "ignoring %s in %s: neither an integer nor a string",
                 key.c_str(), path.c_str());
        }
    }
}

int Settings::getIntegerForKey(const std::string& key, int defaultValue) {
    load();
    if (auto it = m_ints.find(key); it != m_ints.end()) return it->second;
    int parsed;
    if (auto it = m_strings.find(key); it != m_strings.end() && parseInt(it->second, &parsed)) return parsed;
    return defaultValue;
}

std::string Settings::getStringForKey(const std::string& key, const std::string& defaultValue) {
    load();
    if (auto it = m_strings.find(key); it != m_strings.end()) return it->second;
    if (auto it = m_ints.find(key); it != m_ints.end()) return std::to_string(it->second);
    return defaultValue;
}

void Settings::setIntegerForKey(const std::string& key, int value) {
    load();
    // A key may be in only one of the two maps. A string left behind would hide the new integer
    // from getStringForKey() and overwrite it in writeFile().
    m_strings.erase(key);
    m_ints[key] = value;
    m_dirty = true;
}

void Settings::setStringForKey(const std::string& key, const std::string& value) {
    load();
    m_ints.erase(key);
    m_strings[key] = value;
    m_dirty = true;
}

void Settings::deleteValueForKey(const std::string& key) {
    load();
    // The sum makes both erases run, and deleting an unknown key leaves the store unchanged and
    // not dirty.
    if (m_ints.erase(key) + m_strings.erase(key) > 0) m_dirty = true;
}

// Writes even when nothing has changed. Loading first makes the write go to the current directory.
bool Settings::flush() {
    load();
    return writeFile();
}

bool Settings::writeFile() {
    if (m_loadedFrom.empty()) {
        logLine(LogLevel::Warn, "Settings", "no writable directory: settings not saved");
        return false;
    }
    Json::Value root(Json::objectValue);
    for (const auto& [key, value] : m_ints) root[key] = value;
    for (const auto& [key, value] : m_strings) root[key] = value;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    std::string text = Json::writeString(builder, root) + "\n";
    // On failure m_dirty stays set, so destroyInstance() or a change of directory tries the write
    // again.
    if (!FileUtils::writeFileAtomically(m_loadedFrom, text.data(), text.size())) return false;
    m_dirty = false;
    return true;
}

}  // namespace eng
