// ZipArchive: read-only access to the entries of one zip archive (an app
// package's assets, or the content pack written as content.zip), through
// libzip. Stored and deflated entries are read whole into memory.
//
// Every read is checked: an entry that declares more bytes than the caller
// allows, or more than its compressed data could hold, is refused before
// anything is allocated; a damaged entry (bad CRC, broken deflate stream,
// wrong length) is refused with libzip's reason. Nothing here writes.
// Thread-safe: one lock serialises libzip's use of the shared archive file.
//
//     std::string error;
//     std::unique_ptr<ZipArchive> zip = ZipArchive::open("/app/content.zip", error);
//     if (zip && zip->contains("gfx/common.plist")) zip->read("gfx/common.plist", 1 << 20, bytes, error);
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct zip zip_t;

namespace eng {

class ZipArchive {
public:
    // Opens and checks the archive's directory; null with a reason when the
    // file is missing, is not a zip archive, or is truncated or inconsistent.
    static std::unique_ptr<ZipArchive> open(const std::string& path, std::string& error);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::string& path() const { return m_path; }
    // True when `entry` ("gfx/common.plist") names a file (not a folder) in the archive.
    bool contains(const std::string& entry) const;
    // The whole entry into `out`; false with a reason (and `out` empty) when it
    // is missing, larger than maxBytes, or damaged.
    bool read(const std::string& entry, size_t maxBytes, std::vector<uint8_t>& out, std::string& error) const;

private:
    ZipArchive(zip_t* zip, std::string path, uint64_t fileBytes);
    zip_t* m_zip;
    std::string m_path;
    uint64_t m_fileBytes;  // size of the archive file, the bound of any entry's compressed data
    mutable std::mutex m_lock;
};

}  // namespace eng
