// FileUtils: asset lookup through the search paths, whole-file reads with a
// size cap, the writable directory, and atomic replacement of files.
#include "engine/io/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/base/Log.h"

namespace eng {

namespace {

std::unique_ptr<FileUtils> g_instance;

bool isRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string withTrailingSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

}  // namespace

FileUtils* FileUtils::getInstance() {
    if (!g_instance) g_instance = std::make_unique<FileUtils>();
    return g_instance.get();
}

void FileUtils::destroyInstance() {
    g_instance.reset();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    m_searchPaths.clear();
    for (const auto& p : paths) addSearchPath(p);
}

void FileUtils::addSearchPath(const std::string& path) {
    m_searchPaths.push_back(withTrailingSlash(path));
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return "";
    if (name.front() == '/') return isRegularFile(name) ? name : "";
    for (const auto& dir : m_searchPaths) {
        std::string candidate = dir + name;
        if (isRegularFile(candidate)) return candidate;
    }
    return "";
}

bool FileUtils::isFileExist(const std::string& name) const {
    return !fullPathForFilename(name).empty();
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& name, size_t maxBytes) const {
    std::vector<uint8_t> data;
    std::string path = fullPathForFilename(name);
    if (path.empty()) return data;
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        logf(LogLevel::Warn, "FileUtils", "cannot open %s: %s", path.c_str(), std::strerror(errno));
        return data;
    }
    struct stat st;
    if (::fstat(fileno(f.get()), &st) != 0) return data;
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        logf(LogLevel::Warn, "FileUtils", "%s is %lld bytes, more than the limit of %zu", path.c_str(),
             static_cast<long long>(st.st_size), maxBytes);
        return data;
    }
    data.resize(static_cast<size_t>(st.st_size));
    size_t got = std::fread(data.data(), 1, data.size(), f.get());
    if (got != data.size() || std::ferror(f.get())) {
        logf(LogLevel::Warn, "FileUtils", "short read of %s", path.c_str());
        data.clear();
    }
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::vector<uint8_t> data = getDataFromFile(name);
    return std::string(data.begin(), data.end());
}

void FileUtils::setWritablePath(const std::string& dir) {
    // Absolute, so that files in it are never looked up through the search paths.
    std::error_code ec;
    m_writablePath =
        dir.empty() ? dir : withTrailingSlash(std::filesystem::absolute(dir, ec).lexically_normal().string());
    if (!m_writablePath.empty() && !createDirectory(m_writablePath)) {
        logf(LogLevel::Error, "FileUtils", "cannot create the writable directory %s", m_writablePath.c_str());
    }
}

bool FileUtils::removeFile(const std::string& path) const {
    return ::unlink(path.c_str()) == 0;
}

bool FileUtils::createDirectory(const std::string& dir) const {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return std::filesystem::is_directory(dir, ec);
}

bool FileUtils::writeFileAtomically(const std::string& path, const void* data, size_t length) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // A dot-prefixed temporary name in the same directory, so rename() stays on one file system.
    std::string tmp = dir + "." + base + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        logf(LogLevel::Warn, "FileUtils", "cannot create a temporary file for %s: %s", path.c_str(),
             std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0644);  // mkstemp makes 0600; saved files are ordinary files
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    bool ok = length == 0 || std::fwrite(data, 1, length, f) == length;
    ok = ok && std::fflush(f) == 0;
    ok = ok && ::fsync(fileno(f)) == 0;
    int err = ok ? 0 : errno;
    ok = (std::fclose(f) == 0) && ok;
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        if (!err) err = errno;
        logf(LogLevel::Warn, "FileUtils", "writing %s failed: %s", path.c_str(), std::strerror(err));
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace eng
