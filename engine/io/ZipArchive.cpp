// ZipArchive: libzip behind a lock, with every entry's declared sizes
// checked before its bytes are allocated.
#include "engine/io/ZipArchive.h"

#include <sys/stat.h>
#include <zip.h>

namespace eng {

namespace {

// Deflate cannot expand data by more than about 1032 to 1; an entry that
// claims more is lying about its size.
constexpr uint64_t kMaxDeflateRatio = 1032;

std::string openError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

struct EntryCloser {
    void operator()(zip_file_t* f) const {
        if (f) zip_fclose(f);
    }
};

}  // namespace

std::unique_ptr<ZipArchive> ZipArchive::open(const std::string& path, std::string& error) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": no such archive";
        return nullptr;
    }
    int code = 0;
    // ZIP_CHECKCONS compares the central directory with the local headers, so a
    // damaged or cut archive is refused here rather than on some later read.
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip) {
        error = path + ": " + openError(code);
        return nullptr;
    }
    return std::unique_ptr<ZipArchive>(new ZipArchive(zip, path, uint64_t(st.st_size)));
}

ZipArchive::ZipArchive(zip_t* zip, std::string path, uint64_t fileBytes)
    : m_zip(zip), m_path(std::move(path)), m_fileBytes(fileBytes) {}

ZipArchive::~ZipArchive() {
    zip_discard(m_zip);
}

bool ZipArchive::contains(const std::string& entry) const {
    if (entry.empty() || entry.back() == '/') return false;
    std::lock_guard<std::mutex> guard(m_lock);
    return zip_name_locate(m_zip, entry.c_str(), 0) >= 0;
}

bool ZipArchive::read(const std::string& entry, size_t maxBytes, std::vector<uint8_t>& out,
                      std::string& error) const {
    out.clear();
    const std::string where = m_path + "/" + entry;
    std::lock_guard<std::mutex> guard(m_lock);
    zip_stat_t st;
    zip_stat_init(&st);
    const zip_int64_t index = entry.empty() ? -1 : zip_name_locate(m_zip, entry.c_str(), 0);
    if (index < 0 || zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0) {
        error = where + ": no such entry";
        return false;
    }
    const zip_uint64_t want = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    if ((st.valid & want) != want) {
        error = where + ": the archive does not record its size";
        return false;
    }
    if (st.size > maxBytes) {
        error = where + " is " + std::to_string(st.size) + " bytes, more than the limit of " +
                std::to_string(maxBytes);
        return false;
    }
    const bool stored = st.comp_method == ZIP_CM_STORE;
    if (st.comp_size > m_fileBytes || (stored && st.size != st.comp_size) ||
        (!stored && st.size > st.comp_size * kMaxDeflateRatio + 64)) {
        error = where + ": declared size " + std::to_string(st.size) + " does not fit its " +
                std::to_string(st.comp_size) + " bytes of data";
        return false;
    }
    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(m_zip, zip_uint64_t(index), 0));
    if (!file) {
        error = where + ": " + zip_strerror(m_zip);
        return false;
    }
    out.resize(size_t(st.size));
    zip_int64_t got = st.size == 0 ? 0 : zip_fread(file.get(), out.data(), st.size);
    // One more read must find the end: it is where libzip checks the CRC, and
    // data longer than declared shows up here too.
    uint8_t extra = 0;
    const zip_int64_t more = got == zip_int64_t(st.size) ? zip_fread(file.get(), &extra, 1) : 0;
    if (got < 0 || more < 0) {
        error = where + ": damaged entry (" + zip_file_strerror(file.get()) + ")";
    } else if (got != zip_int64_t(st.size) || more != 0) {
        error = where + ": damaged entry (its data and declared size differ)";
    } else {
        return true;
    }
    out.clear();
    return false;
}

}  // namespace eng
