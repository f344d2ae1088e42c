// FileUtils: reading packaged assets and absolute paths, the writable
// directory, and atomic replacement of files.
//
// An asset name ("gfx/common.plist") is looked up in the search paths in
// order; an absolute path is used as it is. The writable directory always
// ends with '/'; it is set by the backend (the user's data directory on the
// desktop, a fresh temporary directory in tests).
//
// A search path may be a folder, a zip archive ("build/content.zip"), or a
// folder inside one ("/data/app/base.apk/assets"): the archive is opened once
// when the path is added, and its entries get full paths that read like
// files under the archive's own path ("build/content.zip/gfx/common.plist"),
// so callers join and split them as they do folder paths. Archive entries are
// read-only; the writable directory is always a real folder.
// Not here: directory listing, watching, writing into archives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class ZipArchive;

class FileUtils {
public:
    static FileUtils* getInstance();
    static void destroyInstance();

    FileUtils();
    ~FileUtils();

    // Paths are made absolute. Paths that name a zip archive, or a folder inside
    // one, open the archive; one that cannot be opened is logged with the
    // reason and finds nothing.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path);
    const std::vector<std::string>& getSearchPaths() const { return m_searchPaths; }
    // The full path of an asset or absolute path, or "" when it does not exist.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const;

    // Whole file; empty when missing or unreadable. A file larger than maxBytes is refused (empty, logged).
    std::vector<uint8_t> getDataFromFile(const std::string& name, size_t maxBytes = 256u << 20) const;
    std::string getStringFromFile(const std::string& name) const;

    // Made absolute, with the trailing '/' added when missing; the directory is created.
    void setWritablePath(const std::string& dir);
    const std::string& getWritablePath() const { return m_writablePath; }

    // Removes the file at `path` (used as given, not searched). False when nothing was removed.
    bool removeFile(const std::string& path) const;
    // Writes to a temporary file in the same directory, flushes it to disk,
    // renames it over `path` and flushes the directory, so that readers (and a
    // power loss) see the old or the new file, never a torn one. On any failure
    // (full disk, missing directory) the temporary file is removed, the old file
    // is left as it was, and the result is false. Engine thread or the save
    // writer's thread only (checked): other threads hand their files to the
    // save writer, so that every file of the game is written in one order.
    static bool writeFileAtomically(const std::string& path, const void* data, size_t length);
    // Removes the temporaries a killed writeFileAtomically left in `dir`
    // (".NAME.tmp-XXXXXX"); other files are left alone. Returns how many went.
    static int sweepStaleTemporaries(const std::string& dir);
    bool createDirectory(const std::string& dir) const;

    // The zip archive a search path or full path lies in: the longest leading
    // part of `path` that is a regular file ("a/b.apk" of "a/b.apk/assets");
    // "" when the path is a folder or leads to nothing.
    static std::string archiveOf(const std::string& path);
    // Whether `path` holds a content pack and can serve as a search path: a
    // readable folder, a readable zip archive or a folder in one, holding the
    // common atlas (kContentMark). False with a reason naming the path.
    static constexpr const char* kContentMark = "gfx/common.plist";
    static bool checkContentSource(const std::string& path, std::string& error);

    // Opens `path` (used as given) for reading only when it is a regular
    // file: a FIFO or a device would block the opener or never end, and a
    // directory is no file. It is opened non-blocking, checked with fstat
    // and then read blocking. Null with the reason in `error` (naming the
    // file) otherwise; `size` gets the file's size.
    using File = std::unique_ptr<FILE, int (*)(FILE*)>;
    static File openRegularFile(const std::string& path, std::string* error = nullptr,
                                uint64_t* size = nullptr);
    // The whole regular file at `path` (used as given) when it holds at most
    // maxBytes; false with the reason (naming the file) otherwise.
    static bool readRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out,
                                std::string& error);

    // Test hook: makes the nth call (1-based, counted from now over every
    // atomic write) of one step of writeFileAtomically fail with `error`
    // (EIO, ENOSPC), just once or for every later call too.
    enum class WriteStep { Write, Fsync, Rename, DirFsync };
    struct WriteFault {
        WriteStep step = WriteStep::Write;
        int nth = 1;
        int error = 0;
        bool persistent = false;
    };
    static void injectWriteFault(const WriteFault& fault);
    static void clearWriteFault();

private:
    // The archive holding `fullPath` and the entry's name in it; null for a plain file.
    const ZipArchive* archiveFor(const std::string& fullPath, std::string& entry) const;
    bool exists(const std::string& fullPath) const;

    std::vector<std::string> m_searchPaths;
    std::vector<std::unique_ptr<ZipArchive>> m_archives;  // the archives the search paths lie in
    std::string m_writablePath;
};

}  // namespace eng
