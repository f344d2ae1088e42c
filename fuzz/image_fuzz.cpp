// Image decoding: the engine's decoder (PNG, WebP) and the gallery's path
// for a picked photo (JPEG, PNG, WebP, cut and fitted to 600 x 600).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "fuzz/FuzzSupport.h"
#include "host/common/Gallery.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::Image image;
    if (image.initWithImageData(data, size)) {
        fuzz::require(image.getWidth() > 0 && image.getHeight() > 0, "a decoded image has pixels");
    }
    int width = 0, height = 0;
    eng::Image::peekSize(data, size, width, height);

    const std::vector<uint8_t> file(data, data + size);
    std::vector<uint8_t> rgb;
    std::string error;
    if (host::fitPhotoPixels(file, rgb, error)) {
        fuzz::require(rgb.size() == size_t(host::kGalleryPhotoSide) * host::kGalleryPhotoSide * 3,
                      "a fitted photo is 600 x 600 RGB");
    } else {
        fuzz::require(!error.empty(), "a refused photo says why");
    }
    return 0;
}
