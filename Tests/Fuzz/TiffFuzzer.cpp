// Feeds TIFF files to the image layer: the properties read without decoding, the fingerprint of the first
// strip or tile found by walking the directory, and a small decoded picture, which must fit the size asked for
// and keep its premultiplied colour within its alpha. Inputs that do not
// start as a TIFF are left to fuzz-image-file, so that every run here reaches libtiff.

#include "Platform/Photos/ImageError.h"
#include "Platform/Photos/ImageFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace quarrow::photos;
    if (size < 4) return 0;
    const bool tiff = std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0 ||
                      std::memcmp(data, "II+\0", 4) == 0 || std::memcmp(data, "MM\0+", 4) == 0;
    if (!tiff) return 0;
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const auto properties = ImageFile::properties(bytes);
        if (properties.format != ImageFormat::tiff) __builtin_trap();
        if (properties.orientation < 1 || properties.orientation > 8) __builtin_trap();
    } catch (const ImageError&) {
    }
    try {
        const auto digest = ImageFile::pictureDigest(bytes);
        if (digest && digest->size() != 32) __builtin_trap();
    } catch (const ImageError&) {
    }
    try {
        constexpr int kMaxPixel = 64;
        const auto image = ImageFile::image(bytes, kMaxPixel);
        if (std::max(image->width(), image->height()) > kMaxPixel) __builtin_trap();
        for (int y = 0; y < image->height(); ++y) {
            const std::uint8_t* pixel = image->row(y);
            for (int x = 0; x < image->width(); ++x, pixel += 4) {
                if (pixel[0] > pixel[3] || pixel[1] > pixel[3] || pixel[2] > pixel[3]) __builtin_trap();
            }
        }
    } catch (const ImageError&) {
    }
    return 0;
}
