// The photo list, fitted by the stand-in gallery as a player's photo is; PNG
// reading and writing with libpng; the rule that splits the set into its
// tuning and held-out halves.
#include "bench/PhotoSet.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "host/common/Gallery.h"

namespace benchsupport {

namespace {

// Where each photo comes from and what a player would call it. The photos
// marked `earlier` are the nine the quantizer was tuned on before this set
// grew; the others are the packages' photographs (drawings and renderings
// left out), chosen without looking at how the quantizer does on them.
struct PhotoFile {
    // An absolute path as the package installs it. photoName derives the photo's name from it, and
    // that name is what gets hashed, so renaming an entry can move photos between the halves.
    const char* path;
    const char* kind;
    // Keeps the photo out of the held-out draw, so it stays in the tuning half.
    bool earlier;
};

// The order here is the order loadPhotos returns, and the frame table imports the first photo that
// loads. Names must stay distinct, since the halves are matched by name. Adding or removing an
// entry that is not `earlier` shifts the sorted position of those after it, which swaps their
// halves.
const PhotoFile kPhotoFiles[] = {
    // python3-skimage
    {"/usr/lib/python3/dist-packages/skimage/data/astronaut.png", "face", true},
    {"/usr/lib/python3/dist-packages/skimage/data/chelsea.png", "pet", true},
    {"/usr/lib/python3/dist-packages/skimage/data/coffee.png", "food", true},
    {"/usr/lib/python3/dist-packages/skimage/data/motorcycle_left.png", "object", true},
    {"/usr/lib/python3/dist-packages/skimage/data/ihc.png", "texture", true},
    {"/usr/lib/python3/dist-packages/skimage/data/rocket.jpg", "sky", true},
    {"/usr/lib/python3/dist-packages/skimage/data/hubble_deep_field.jpg", "low light", true},
    {"/usr/lib/python3/dist-packages/skimage/data/retina.jpg", "low light", true},
    // python-matplotlib-data
    {"/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg", "face", true},
    // python3-sklearn
    {"/usr/lib/python3/dist-packages/sklearn/datasets/images/china.jpg", "city", false},
    {"/usr/lib/python3/dist-packages/sklearn/datasets/images/flower.jpg", "flower", false},
    // plasma-workspace-wallpapers
    {"/usr/share/wallpapers/BytheWater/contents/images/1920x1080.jpg", "landscape", false},
    {"/usr/share/wallpapers/ColdRipple/contents/images/1920x1080.jpg", "low light", false},
    {"/usr/share/wallpapers/ColorfulCups/contents/images/2560x1600.jpg", "food", false},
    {"/usr/share/wallpapers/DarkestHour/contents/images/1920x1080.jpg", "low light", false},
    {"/usr/share/wallpapers/EveningGlow/contents/images/1920x1080.jpg", "sky", false},
    {"/usr/share/wallpapers/FallenLeaf/contents/images/1920x1080.jpg", "flower", false},
    {"/usr/share/wallpapers/Grey/contents/images/1920x1080.jpg", "stripes", false},
    {"/usr/share/wallpapers/Kite/contents/images/1920x1080.jpg", "sky", false},
    {"/usr/share/wallpapers/OneStandsOut/contents/images/1920x1080.jpg", "texture", false},
    {"/usr/share/wallpapers/Path/contents/images/1920x1080.jpg", "landscape", false},
    {"/usr/share/wallpapers/summer_1am/contents/images/1920x1080.jpg", "sky", false},
    // lomiri-wallpapers-16.04
    {"/usr/share/backgrounds/Bridge_by_Sander_Klootwijk.jpg", "city", false},
    {"/usr/share/backgrounds/Dragonfly_by_Bolly.jpg", "pet", false},
    {"/usr/share/backgrounds/Picture_0B_by_freespace.jpg", "food", false},
    {"/usr/share/backgrounds/Picture_1A_by_freespace.jpg", "texture", false},
    {"/usr/share/backgrounds/Wine_by_Jakkub_Mede.jpg", "food", false},
    {"/usr/share/backgrounds/aitzgorri_by_Aitzol_Berasategi.jpg", "landscape", false},
    {"/usr/share/backgrounds/analogpattern_by_Peter_Nerlich.jpg", "texture", false},
    {"/usr/share/backgrounds/friends_by_Aitzol_Berasategi.jpg", "pet", false},
    {"/usr/share/backgrounds/greentock_by_Peter_Nerlich.jpg", "object", false},
    {"/usr/share/backgrounds/life_by_Aitzol_Berasategi.jpg", "landscape", false},
    {"/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg", "landscape", false},
    {"/usr/share/backgrounds/seeding_by_Clements_Engelhardt.jpg", "flower", false},
    {"/usr/share/backgrounds/sunset_by_Aitzol_Berasategi.jpg", "sky", false},
    // lomiri-wallpapers-20.04
    {"/usr/share/backgrounds/Infinite-Sea_by_Aury88.jpg", "low light", false},
    {"/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg", "pet", false},
    // mate-backgrounds
    {"/usr/share/backgrounds/mate/nature/Aqua.jpg", "water", false},
    {"/usr/share/backgrounds/mate/nature/Blinds.jpg", "stripes", false},
    {"/usr/share/backgrounds/mate/nature/Dune.jpg", "landscape", false},
    {"/usr/share/backgrounds/mate/nature/FreshFlower.jpg", "flower", false},
    {"/usr/share/backgrounds/mate/nature/Garden.jpg", "flower", false},
    {"/usr/share/backgrounds/mate/nature/GreenMeadow.jpg", "landscape", false},
    {"/usr/share/backgrounds/mate/nature/LadyBird.jpg", "pet", false},
    {"/usr/share/backgrounds/mate/nature/RainDrops.jpg", "water", false},
    {"/usr/share/backgrounds/mate/nature/Storm.jpg", "sky", false},
    {"/usr/share/backgrounds/mate/nature/TwoWings.jpg", "flower", false},
    {"/usr/share/backgrounds/mate/nature/Wood.jpg", "texture", false},
    {"/usr/share/backgrounds/mate/nature/YellowFlower.jpg", "flower", false},
};

// Black and already at full size, so syntheticPhoto can write pixels by index. The sides are
// widened to size_t before multiplying to keep the product out of int range limits.
Photo blankPhoto(const std::string& name, int side) {
    Photo p;
    p.name = name;
    p.width = p.height = side;
    p.rgb.assign(size_t(side) * size_t(side) * 3, 0);
    return p;
}

// A file that cannot be opened gives an empty vector, not an error; loadPhotos relies on this to
// skip photos that are not installed.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A photo's name in the tables: its file name, the wallpaper's folder for a
// wallpaper package that keeps one file per screen size, without the
// photographer's credit.
std::string photoName(const std::string& path) {
    // For ".../wallpapers/Kite/contents/images/1920x1080.jpg" the cut leaves
    // ".../wallpapers/Kite", hence "Kite". Without it, most of these wallpapers would share the
    // name "1920x1080".
    const size_t contents = path.find("/contents/images/");
    const std::string dir = contents == std::string::npos ? path : path.substr(0, contents);
    const size_t slash = dir.find_last_of('/');
    std::string name = dir.substr(slash + 1);
    // Only a file name has an extension to drop; a folder name is kept whole, dots included.
    if (contents == std::string::npos) name = name.substr(0, name.find_last_of('.'));
    // With no "_by_", find returns npos and substr keeps the whole name.
    return name.substr(0, name.find("_by_"));
}

// FNV-1a, 32 bits: fixed on every machine, unlike std::hash.
uint32_t nameHash(const std::string& name) {
    uint32_t h = 2166136261u;
    // The unsigned char keeps bytes above 127 from being sign-extended where char is signed, which
    // would change the hash between machines. The product wraps modulo 2^32 by design.
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace

// Works in two steps: begin reads the header, finish decodes the pixels. A failure in the second
// step leaves `out` with the new size and a partly filled buffer, so use it only after true.
bool readPng(const std::string& path, Photo& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set after begin, which fills in the file's own format, and before PNG_IMAGE_SIZE, which
    // depends on it.
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    // The zeros matter for images with transparency: with no background given, libpng composites
    // onto what the buffer holds, here black.
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// photo.rgb must hold width * height * 3 bytes; the row stride of 0 tells libpng that the rows are
// packed without padding.
bool writePng(const std::string& path, const Photo& photo) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(photo.width);
    image.height = png_uint_32(photo.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, photo.rgb.data(), 0, nullptr) != 0;
}

std::vector<std::string> heldOutNames() {
    // The hash comes first in the pair, so it decides the sort and the name only breaks ties.
    std::vector<std::pair<uint32_t, std::string>> fresh;
    for (const PhotoFile& f : kPhotoFiles) {
        const std::string name = photoName(f.path);
        if (!f.earlier) fresh.emplace_back(nameHash(name), name);
    }
    std::sort(fresh.begin(), fresh.end());
    std::vector<std::string> out;
    // The table has 40 entries not marked `earlier`, so positions 1, 3, ... 39 give 20 held-out
    // names.
    for (size_t i = 1; i < fresh.size(); i += 2) out.push_back(fresh[i].second);
    return out;
}

std::vector<Photo> loadPhotos() {
    const std::vector<std::string> heldOut = heldOutNames();
    std::vector<Photo> photos;
    for (const PhotoFile& f : kPhotoFiles) {
        const std::vector<uint8_t> file = readFile(f.path);
        // Sets width and height too, as fitPhotoPixels is handed only the pixel buffer.
        Photo p = blankPhoto(photoName(f.path), host::kGalleryPhotoSide);
        std::string error;
        // A missing or unreadable photo is dropped without a message, so the result may be empty;
        // the frame table then falls back to syntheticPhoto.
        if (file.empty() || !host::fitPhotoPixels(file, p.rgb, error)) continue;
        p.kind = f.kind;
        p.heldOut = std::find(heldOut.begin(), heldOut.end(), p.name) != heldOut.end();
        photos.push_back(std::move(p));
    }
    return photos;
}

// Needs a side of at least 2, because the ramps divide by side - 1.
Photo syntheticPhoto(int side) {
    Photo photo = blankPhoto("synthetic", side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &photo.rgb[(size_t(y) * size_t(side) + size_t(x)) * 3];
            // Red rises from left to right over the full range: for side 600, x = 0 gives 0, x =
            // 300 gives 127 and x = 599 gives 255. Green does the same downwards.
            p[0] = uint8_t(x * 255 / (side - 1));
            p[1] = uint8_t(y * 255 / (side - 1));
            // The product of sine and cosine stays within -1 to 1, so blue stays within 28 to 228
            // and the cast cannot overflow.
            p[2] = uint8_t(128 + 100 * std::sin(x * 0.02) * std::cos(y * 0.03));
        }
    return photo;
}

}  // namespace benchsupport
