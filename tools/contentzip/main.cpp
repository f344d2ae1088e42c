// contentzip: writes a content folder as one zip archive with the same
// layout, the form the pack takes inside an app package.
//
//     contentzip --in build/content --out build/content.zip
//
// Entries go in sorted order with a fixed time, so the same folder always
// gives the same archive. Files that are compressed already (PNG, WebP, MP3,
// JPEG) are stored; the rest are deflated. Hidden files (the generator's
// marker) stay out. The archive is written beside the target and renamed
// over it, so a failed run leaves no half-written archive.
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool alreadyCompressed(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png" || ext == ".webp" || ext == ".mp3" || ext == ".jpg" || ext == ".jpeg";
}

bool hidden(const fs::path& relative) {
    for (const fs::path& part : relative)
        if (!part.empty() && part.string()[0] == '.') return true;
    return false;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "contentzip: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string in, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--in") in = argv[i + 1];
        if (option == "--out") out = argv[i + 1];
    }
    if (in.empty() || out.empty()) return fail("usage: contentzip --in DIR --out FILE.zip");

    std::error_code ec;
    std::vector<std::string> names;
    for (fs::recursive_directory_iterator it(in, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const fs::path relative = fs::relative(it->path(), in);
        if (!hidden(relative)) names.push_back(relative.generic_string());
    }
    if (ec) return fail("cannot list " + in + ": " + ec.message());
    std::sort(names.begin(), names.end());

    const std::string tmp = out + ".tmp";
    fs::remove(tmp, ec);
    int code = 0;
    zip_t* zip = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) return fail("cannot create " + tmp);
    const time_t kFixedTime = 1577836800;  // 2020-01-01, so rebuilds give the same bytes
    for (const std::string& name : names) {
        const std::string file = (fs::path(in) / name).string();
        zip_source_t* source = zip_source_file(zip, file.c_str(), 0, 0);
        zip_int64_t index = source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            std::string error = zip_strerror(zip);
            zip_discard(zip);
            fs::remove(tmp, ec);
            return fail("cannot add " + file + ": " + error);
        }
        const bool store = alreadyCompressed(name);
        zip_set_file_compression(zip, zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 store ? 0 : 9);
        zip_file_set_mtime(zip, zip_uint64_t(index), kFixedTime, 0);
    }
    if (zip_close(zip) != 0) {
        std::string error = zip_strerror(zip);
        zip_discard(zip);
        fs::remove(tmp, ec);
        return fail("cannot write " + out + ": " + error);
    }
    fs::rename(tmp, out, ec);
    if (ec) return fail("cannot rename " + tmp + " to " + out + ": " + ec.message());
    std::printf("contentzip: %zu files into %s\n", names.size(), out.c_str());
    return 0;
}
