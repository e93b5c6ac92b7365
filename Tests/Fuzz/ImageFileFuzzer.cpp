// Feeds arbitrary bytes to the image layer: the properties read without decoding, the fingerprint of the
// compressed picture found by walking the container, and a small decoded picture, which must fit the size asked
// for and keep its premultiplied colour within its alpha.

#include "Platform/Photos/ImageError.h"
#include "Platform/Photos/ImageFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace quarrow::photos;
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const auto properties = ImageFile::properties(bytes);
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
