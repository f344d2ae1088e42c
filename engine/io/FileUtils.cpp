// FileUtils: asset lookup through the search paths (folders and zip
// archives), whole-file reads with a size cap, the writable directory, and
// atomic replacement of files.
#include "engine/io/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/base/ThreadCheck.h"
#include "engine/io/ZipArchive.h"

namespace eng {

namespace {

// Owns the shared object. Pointers from getInstance are valid until destroyInstance; the next
// getInstance then builds a new object, without the search paths set on the old one.
std::unique_ptr<FileUtils> g_instance;

// stat follows symbolic links, so a link to a regular file counts as one.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An empty string stays empty, since adding a slash would turn it into the root directory.
std::string withTrailingSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// The injected fault of the test hook and the calls of each step seen since it was set.
struct FaultState {
    std::mutex lock;
    bool armed = false;
    FileUtils::WriteFault fault;
    // Indexed by the numeric value of WriteStep, so the array must have room for every step.
    int calls[4] = {0, 0, 0, 0};
};
FaultState& faultState() {
    static FaultState state;
    return state;
}

// True when this call of `step` must fail; errno is then set to the injected error.
bool injectedFailure(FileUtils::WriteStep step) {
    FaultState& s = faultState();
    std::lock_guard<std::mutex> guard(s.lock);
    // Calls of other steps return before the counter, so nth counts only calls of the chosen step.
    // With nth = 2 the first call passes and the second fails; the third passes again unless the
    // fault is persistent.
    if (!s.armed || s.fault.step != step) return false;
    const int call = ++s.calls[int(step)];
    if (call == s.fault.nth || (s.fault.persistent && call > s.fault.nth)) {
        errno = s.fault.error;
        return true;
    }
    return false;
}

// write may take only part of the data, so the loop moves on by what was accepted and repeats a
// call interrupted by a signal. A result of 0 sets no errno, hence EIO, because the caller reports
// errno. With length 0 it succeeds without calling write.
bool writeAll(int fd, const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        if (injectedFailure(FileUtils::WriteStep::Write)) return false;
        const ssize_t n = ::write(fd, p, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        length -= size_t(n);
    }
    return true;
}

bool syncFd(int fd, FileUtils::WriteStep step) {
    if (injectedFailure(step)) return false;
    return ::fsync(fd) == 0;
}

// Flushes the directory entry of a rename, so that the new name survives a power loss.
bool syncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = syncFd(fd, FileUtils::WriteStep::DirFsync);
    // close may change errno, so the error of the flush is kept for the caller's log message.
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

// ".NAME.tmp-XXXXXX", the shape of writeFileAtomically's temporaries.
bool isOurTemporary(const std::string& name) {
    static const std::string kMark = ".tmp-";
    // The shortest match has 13 characters: the dot, a name of one, the mark of five and the six
    // that mkostemp fills in. For ".a.tmp-Ab3dE9" the mark is expected at 13 - 6 - 5 = 2.
    if (name.size() < 1 + 1 + kMark.size() + 6 || name[0] != '.') return false;
    const size_t mark = name.size() - 6 - kMark.size();
    return name.compare(mark, kMark.size(), kMark) == 0;
}

}  // namespace

// The file is opened first and examined through its descriptor, so the type and size belong to the
// very file that is read, even if the path is replaced meanwhile.
FileUtils::File FileUtils::openRegularFile(const std::string& path, std::string* error, uint64_t* size) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return File(nullptr, &std::fclose);
    };
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait for one. O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        return fail(dir ? "is a directory, not a file" : "is not a regular file (a FIFO, socket or device)");
    }
    // Regular files never block; the flag only kept the open itself from waiting.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the stream owns the descriptor and fclose closes both; only when fdopen fails must
    // the descriptor be closed by hand.
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int err = errno;
        ::close(fd);
        return fail(std::strerror(err));
    }
    if (size) *size = uint64_t(st.st_size);
    return File(f, &std::fclose);
}

bool FileUtils::readRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out,
                                std::string& error) {
    out.clear();
    uint64_t size = 0;
    File f = openRegularFile(path, &error, &size);
    if (!f) return false;
    if (size > maxBytes) {
        error = path + ": is " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
                " read here";
        return false;
    }
    out.resize(size_t(size));
    // The size was taken at open. If the file shrinks before the read, the count falls short and
    // the call fails with out empty; bytes appended later are not read.
    if (std::fread(out.data(), 1, out.size(), f.get()) != out.size() || std::ferror(f.get())) {
        error = path + ": cannot be read whole";
        out.clear();
        return false;
    }
    return true;
}

void FileUtils::injectWriteFault(const WriteFault& fault) {
    FaultState& s = faultState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.armed = true;
    s.fault = fault;
    // Counting starts afresh with each new fault, so nth is relative to this call.
    for (int& c : s.calls) c = 0;
}

void FileUtils::clearWriteFault() {
    FaultState& s = faultState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.armed = false;
}

FileUtils* FileUtils::getInstance() {
    if (!g_instance) g_instance = std::make_unique<FileUtils>();
    return g_instance.get();
}

void FileUtils::destroyInstance() {
    g_instance.reset();
}

FileUtils::FileUtils() = default;
FileUtils::~FileUtils() = default;

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    m_searchPaths.clear();
    // Archives are opened again by addSearchPath, so ZipArchive pointers obtained from archiveFor
    // end here.
    m_archives.clear();
    for (const auto& p : paths) addSearchPath(p);
}

void FileUtils::addSearchPath(const std::string& given) {
    // Absolute, so that the full paths found through it are used as given when
    // they come back (a relative one would be searched for again and missed).
    std::error_code ec;
    const std::string path =
        given.empty() ? given : std::filesystem::absolute(given, ec).lexically_normal().string();
    // Added before the archive is opened, so the path keeps its place in the lookup order even if
    // opening fails; names are then just not found through it.
    m_searchPaths.push_back(withTrailingSlash(path));
    const std::string archive = archiveOf(path);
    if (archive.empty()) return;
    // Several search paths may lie in one archive, such as two of its folders; they share a single
    // open ZipArchive.
    for (const auto& open : m_archives)
        if (open->path() == archive) return;
    std::string error;
    std::unique_ptr<ZipArchive> zip = ZipArchive::open(archive, error);
    if (!zip) {
        logf(LogLevel::Error, "FileUtils", "cannot read the archive %s", error.c_str());
        return;
    }
    m_archives.push_back(std::move(zip));
}

// Walks up from path to the first part that exists on disk. For "/d/base.apk/assets" stat fails,
// the path is cut to "/d/base.apk", and that regular file is the answer. If the first existing
// part is a folder, the result is empty. Whether the file really is a zip is left to
// ZipArchive::open.
std::string FileUtils::archiveOf(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    while (!p.empty()) {
        struct stat st;
        if (::stat(p.c_str(), &st) == 0) return S_ISREG(st.st_mode) ? p : std::string();
        const size_t slash = p.rfind('/');
        if (slash == std::string::npos || slash == 0) break;
        p.resize(slash);
    }
    return "";
}

bool FileUtils::checkContentSource(const std::string& path, std::string& error) {
    const std::string noPack = "'" + path + "' holds no content pack (no " + std::string(kContentMark) + ")";
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        // A folder needs the read right to be listed and the execute right for the files in it to
        // be reached.
        if (::access(path.c_str(), R_OK | X_OK) != 0) {
            error = "'" + path + "' cannot be used (permissions)";
            return false;
        }
        std::string dir = withTrailingSlash(path);
        if (!isRegularFile(dir + kContentMark) || ::access((dir + kContentMark).c_str(), R_OK) != 0) {
            error = noPack;
            return false;
        }
        return true;
    }
    const std::string archive = archiveOf(path);
    if (archive.empty()) {
        error = std::filesystem::exists(path, ec) ? path + ": neither a folder nor a zip archive"
                                                  : "'" + path + "' does not exist";
        return false;
    }
    // A zip archive, or a folder in one (an app package's "base.apk/assets").
    const std::unique_ptr<ZipArchive> zip = ZipArchive::open(archive, error);
    if (!zip) return false;
    // "/d/base.apk/assets" with the archive "/d/base.apk" gives "assets", then "assets/" in front
    // of the mark. The archive's own path, with or without one trailing slash, gives an empty
    // prefix, meaning its top level.
    std::string inside = path.size() > archive.size() + 1 ? path.substr(archive.size() + 1) : "";
    if (!inside.empty() && inside.back() != '/') inside += '/';
    if (!zip->contains(inside + kContentMark)) {
        error = noPack;
        return false;
    }
    return true;
}

const ZipArchive* FileUtils::archiveFor(const std::string& fullPath, std::string& entry) const {
    for (const auto& zip : m_archives) {
        const std::string& root = zip->path();
        // The slash after the root must match too, or "/d/a.zipx/f" would be taken for an entry of
        // "/d/a.zip". The pointer returned stays owned by m_archives.
        if (fullPath.size() > root.size() + 1 && fullPath.compare(0, root.size(), root) == 0 &&
            fullPath[root.size()] == '/') {
            entry = fullPath.substr(root.size() + 1);
            return zip.get();
        }
    }
    return nullptr;
}

bool FileUtils::exists(const std::string& fullPath) const {
    std::string entry;
    const ZipArchive* zip = archiveFor(fullPath, entry);
    // A path below an open archive is answered by that archive alone; the disk is not asked.
    return zip ? zip->contains(entry) : isRegularFile(fullPath);
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return "";
    // An absolute name bypasses the search paths, which lets a full path returned earlier be
    // passed in again unchanged.
    if (name.front() == '/') return exists(name) ? name : "";
    // The first match wins, so a file in an earlier search path hides one of the same name in a
    // later path.
    for (const auto& dir : m_searchPaths) {
        std::string candidate = dir + name;
        if (exists(candidate)) return candidate;
    }
    return "";
}

bool FileUtils::isFileExist(const std::string& name) const {
    return !fullPathForFilename(name).empty();
}

// An empty result can mean not found, unreadable, too large or truly empty. A name that is not
// found is not logged, while a failed read leaves a warning.
std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& name, size_t maxBytes) const {
    std::vector<uint8_t> data;
    std::string path = fullPathForFilename(name);
    if (path.empty()) return data;
    std::string entry;
    if (const ZipArchive* zip = archiveFor(path, entry)) {
        std::string error;
        if (!zip->read(entry, maxBytes, data, error))
            logf(LogLevel::Warn, "FileUtils", "cannot read %s", error.c_str());
        return data;
    }
    std::string error;
    if (!readRegularFile(path, maxBytes, data, error)) logLine(LogLevel::Warn, "FileUtils", error);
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

// The path is used as given, without the search paths, and unlink does not remove directories.
bool FileUtils::removeFile(const std::string& path) const {
    return ::unlink(path.c_str()) == 0;
}

bool FileUtils::createDirectory(const std::string& dir) const {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // create_directories returns false when the folder already exists, so success is judged by
    // whether a directory is there afterwards.
    return std::filesystem::is_directory(dir, ec);
}

// Writes a temporary file, flushes it, closes it and renames it over the target, so a reader
// opening path finds the old content or the new, never a part. The order matters: without the
// flush before the rename, a power loss could leave the final name on incomplete data.
bool FileUtils::writeFileAtomically(const std::string& path, const void* data, size_t length) {
    ENG_FILE_WRITER_THREAD_ONLY();
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // A dot-prefixed temporary name in the same directory, so rename() stays on one file system.
    std::string tmp = dir + "." + base + ".tmp-XXXXXX";
    // mkostemp replaces the six X in place, so from here tmp holds the real name, as in
    // "/s/.save.dat.tmp-Ab3dE9" for "/s/save.dat".
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        logf(LogLevel::Warn, "FileUtils", "cannot create a temporary file for %s: %s", path.c_str(),
             std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0644);  // mkstemp makes 0600; saved files are ordinary files
    bool ok = writeAll(fd, data, length) && syncFd(fd, WriteStep::Fsync);
    int err = ok ? 0 : errno;
    // close can report a write error that appeared late. An earlier error is kept, since it is the
    // cause worth logging.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && (injectedFailure(WriteStep::Rename) || ::rename(tmp.c_str(), path.c_str()) != 0)) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        logf(LogLevel::Warn, "FileUtils", "writing %s failed: %s", path.c_str(), std::strerror(err));
        ::unlink(tmp.c_str());
        return false;
    }
    // The new file is in place; a failed directory flush only means that a
    // power loss might bring the old one back, which the caller must hear.
    if (!syncDirectory(dir)) {
        logf(LogLevel::Warn, "FileUtils", "flushing the directory of %s failed: %s", path.c_str(),
             std::strerror(errno));
        // False here does not mean that the old content is still in place: the rename has already
        // happened.
        return false;
    }
    return true;
}

// Must not run while a write into dir is in progress, because a temporary still in use has the
// same name shape and would be deleted, making the rename fail. A directory that cannot be opened
// counts as 0 removed.
int FileUtils::sweepStaleTemporaries(const std::string& dir) {
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
    if (!d) return 0;
    const std::string prefix = withTrailingSlash(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(d.get())) {
        const std::string name = entry->d_name;
        if (!isOurTemporary(name)) continue;
        if (isRegularFile(prefix + name) && ::unlink((prefix + name).c_str()) == 0) ++removed;
    }
    if (removed > 0)
        logf(LogLevel::Info, "FileUtils", "removed %d stale temporary files from %s", removed, dir.c_str());
    return removed;
}

}  // namespace eng
