#pragma once

// Reading and writing 8-bit RGBA PNG files with libpng, for the picture tests' reference images and the
// imaging benchmark's tool. Header-only, so that benchmarks can use it without the test libraries;
// whoever includes it links libpng. Pictures are premultiplied BGRA in memory and straight RGBA in the
// file, as PNG defines.

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bitmap.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrow::testing {

inline std::shared_ptr<base::Bitmap> readPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        throw std::runtime_error(path.string() + ": " + image.message);
    }
    image.format = PNG_FORMAT_BGRA;
    std::vector<png_byte> straight(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, straight.data(), 0, nullptr)) {
        throw std::runtime_error(path.string() + ": " + image.message);
    }
    auto bitmap = base::Bitmap::make(static_cast<int>(image.width), static_cast<int>(image.height));
    for (int y = 0; y < bitmap->height(); ++y) {
        const png_byte* in = straight.data() + std::size_t{4} * image.width * y;
        std::uint8_t* out = bitmap->mutableData() + y * bitmap->stride();
        for (int x = 0; x < bitmap->width(); ++x) {
            const int alpha = in[4 * x + 3];
            for (int c = 0; c < 3; ++c) out[4 * x + c] = static_cast<std::uint8_t>((in[4 * x + c] * alpha + 127) / 255);
            out[4 * x + 3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return bitmap;
}

/// Writes whole, through a part file of its own moved into place.
inline void writePng(const base::ConstPixelView& picture, const std::filesystem::path& path) {
    std::vector<png_byte> straight(std::size_t{4} * picture.width * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* in = picture.row(y);
        png_byte* out = straight.data() + std::size_t{4} * picture.width * y;
        for (int x = 0; x < picture.width; ++x) {
            const int alpha = in[4 * x + 3];
            for (int c = 0; c < 3; ++c) {
                out[4 * x + c] =
                    alpha == 0 ? 0 : static_cast<png_byte>(std::min(255, (in[4 * x + c] * 255 + alpha / 2) / alpha));
            }
            out[4 * x + 3] = static_cast<png_byte>(alpha);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, straight.data(), 0, nullptr)) {
        throw std::runtime_error(path.string() + ": " + image.message);
    }
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, straight.data(), 0, nullptr)) {
        throw std::runtime_error(path.string() + ": " + image.message);
    }
    bytes.resize(size);
    base::writeFileAtomically(path, bytes);
}

}  // namespace quarrow::testing
