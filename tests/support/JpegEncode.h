// JpegEncode: encodes pixels as a JPEG in memory with libjpeg, for test
// photos and fuzz seeds. Header-only, so that tools outside the test
// executables (the fuzz seed writer) can use it too.
//
//     Bytes photo = testsupport::encodeJpeg(rgb.data(), w, h, 3, JCS_YCbCr, 90, false);
//     Bytes print = testsupport::encodeJpeg(cmyk.data(), w, h, 4, JCS_YCCK, 90, true);
#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdio>  // Required for: FILE, size_t, which jpeglib.h uses without including them
#include <cstdlib>
#include <vector>

namespace testsupport {

// `pixels` holds `components` bytes a pixel, rows from the top: RGB (3) or
// CMYK (4); `stored` is the colour space written into the file (JCS_YCbCr,
// JCS_RGB, JCS_GRAYSCALE, JCS_CMYK or JCS_YCCK).
inline std::vector<uint8_t> encodeJpeg(const uint8_t* pixels, int w, int h, int components,
                                       J_COLOR_SPACE stored, int quality, bool progressive) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, stored);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(&pixels[size_t(info.next_scanline) * size_t(w) * size_t(components)]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

}  // namespace testsupport
