// CaCertificates (see CaCertificates.h): the setting and the directory's
// certificates, read once per setting, behind one lock.
#include "engine/net/CaCertificates.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/base/Log.h"

namespace eng {

namespace {

constexpr const char* kTag = "HttpClient";
constexpr const char* kPemBegin = "-----BEGIN CERTIFICATE-----";

struct State {
    std::mutex lock;
    CaCertificates setting;  // guarded by lock
    bool resolved = false;   // guarded by lock: `source` matches `setting`
    CaSource source;         // guarded by lock
};

State& state() {
    static State s;
    return s;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every file of the folder that holds a PEM certificate, one after the
// other; the text around the certificates (Android's files carry a dump of
// each) is skipped by the PEM reader.
std::shared_ptr<const std::string> readDirectory(const std::string& directory, int& count) {
    auto pem = std::make_shared<std::string>();
    count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string file = text.str();
        if (file.find(kPemBegin) == std::string::npos) continue;
        *pem += file;
        *pem += '\n';
        ++count;
    }
    if (count == 0) return nullptr;
    return pem;
}

CaSource resolve(const CaCertificates& setting) {
    CaSource source;
    if (!setting.bundleFile.empty()) {
        source.bundleFile = setting.bundleFile;
        logf(LogLevel::Info, kTag, "CA certificates from the bundle %s", source.bundleFile.c_str());
        return source;
    }
    const std::string directory = !setting.directory.empty()               ? setting.directory
                                  : isDirectory(kAndroidSystemCaDirectory) ? kAndroidSystemCaDirectory
                                                                           : "";
    if (directory.empty()) return source;  // libcurl's default
    source.directory = directory;
    int count = 0;
    source.directoryPem = readDirectory(directory, count);
    if (count == 0) {
        logf(LogLevel::Warn, kTag, "no CA certificates in %s: HTTPS peers cannot be verified",
             directory.c_str());
    } else {
        logf(LogLevel::Info, kTag, "%d CA certificates from %s", count, directory.c_str());
    }
    return source;
}

}  // namespace

void setCaCertificates(const CaCertificates& certificates) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.setting = certificates;
    s.resolved = false;
}

CaSource caSource() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.resolved) {
        s.source = resolve(s.setting);
        s.resolved = true;
    }
    return s.source;
}

}  // namespace eng
