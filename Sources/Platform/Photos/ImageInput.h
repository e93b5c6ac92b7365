#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/InputFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quarrow::photos::detail {

/// The most pixels a file may claim for itself before any decoder is started on it: a gigapixel, far
/// beyond any camera. Decoders that must hold the whole picture are bounded lower, by `base::Bitmap`.
constexpr std::int64_t kMaxSourcePixels = std::int64_t{1} << 30;

/// The bytes of one image, in a file (read in pieces where they are needed, so that reading the metadata of
/// a large photo touches only its headers) or in memory. Used by one thread at a time.
class ImageInput {
public:
    /// Throws `ImageError` when the file cannot be opened.
    static ImageInput file(const std::filesystem::path& path);
    /// The bytes must outlive the input.
    static ImageInput memory(std::span<const std::uint8_t> bytes);

    /// Empty for bytes in memory.
    const std::filesystem::path& path() const { return path_; }
    std::uint64_t size() const;

    /// Fills `into` from `offset`; returns the bytes read, fewer at the end. Throws `ImageError` when the
    /// file cannot be read.
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) const;
    /// Up to `count` bytes from the start.
    std::vector<std::uint8_t> head(std::size_t count) const;
    /// The bytes in memory; empty for a file.
    std::span<const std::uint8_t> memory() const { return memory_; }

    /// A transparent picture to decode this input into; throws `ImageError` ("is too large to decode") for a
    /// size that `base::Bitmap` refuses.
    std::shared_ptr<base::Bitmap> bitmap(int width, int height) const;

    /// Throws `ImageError` for this input with `reason`.
    [[noreturn]] void fail(const std::string& reason) const;

private:
    ImageInput() = default;

    std::filesystem::path path_;
    std::shared_ptr<const base::InputFile> file_;
    std::span<const std::uint8_t> memory_;
};

}  // namespace quarrow::photos::detail
