// Gallery: what a phone's photo gallery does with the photo the player picks,
// for the stand-in hosts. The photo (PNG, JPEG or WebP) is cut to its centred
// square, resampled to 600 x 600 (area averaging when it shrinks, bilinear
// when it grows) and handed to the game as RGB PNG bytes through the
// picPngData callback (setPicImage). Transparent pixels are composed over
// white. Large JPEGs are decoded at a reduced scale that still covers 600.
// Not here: EXIF orientation, HEIF, animated images.
//
//     std::vector<uint8_t> png;
//     std::string why;
//     if (host::fitPhoto(fileBytes, png, why)) setPicImage(slot, png.data(), int(png.size()));
//     host::deliverGalleryPhoto(slot, "/home/me/cat.jpg");   // on the host thread
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

inline constexpr int kGalleryPhotoSide = 600;

// Decodes a PNG, JPEG or WebP file's bytes and fits it to 600 x 600; false with a reason.
bool fitPhoto(const std::vector<uint8_t>& file, std::vector<uint8_t>& png, std::string& error);
// The same, as RGB pixels (600 * 600 * 3 bytes, rows from the top).
bool fitPhotoPixels(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgb, std::string& error);

// Reads the file at `path` and fits it (fitPhoto); false with a reason.
bool loadPhoto(const std::string& path, std::vector<uint8_t>& png, std::string& error);

// Reads `path`, fits it and calls setPicImage(slot, ...) on the calling
// thread (the host's). A file that is not a readable photo is logged and
// the gallery is cancelled (galleryCancel), as a gallery closed without a pick.
void deliverGalleryPhoto(int slot, const std::string& path);

}  // namespace host
