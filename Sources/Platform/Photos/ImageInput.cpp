/*
 * Gives the decoders one way to read an image, whether it lies in a file or in memory. `file_`
 * decides between the two: when it is set, reads go to the file, otherwise to the `memory_` span,
 * which is not owned. File errors are rethrown as `ImageError` with the path, so callers handle
 * one kind of exception.
 */
#include "Platform/Photos/ImageInput.h"

#include "Platform/Foundation/Errors.h"
#include "Platform/Photos/ImageError.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quarrow::photos::detail {

ImageInput ImageInput::file(const std::filesystem::path& path) {
    ImageInput input;
    input.path_ = path;
    try {
        input.file_ = std::make_shared<const base::InputFile>(path);
    } catch (const base::FileError& error) {
        throw ImageError(path, error.reason());
    }
    return input;
}

ImageInput ImageInput::memory(std::span<const std::uint8_t> bytes) {
    ImageInput input;
    input.memory_ = bytes;
    return input;
}

std::uint64_t ImageInput::size() const { return file_ ? file_->size() : memory_.size(); }

std::size_t ImageInput::read(std::uint64_t offset, std::span<std::uint8_t> into) const {
    if (file_) {
        try {
            return file_->read(offset, into);
        } catch (const base::FileError& error) {
            throw ImageError(path_, error.reason());
        }
    }
    // A reader may ask for nothing, and may do so with no buffer at all.
    if (offset >= memory_.size() || into.empty()) return 0;
    // Of 100 bytes, a read of 32 at offset 90 gives 10. The minimum is taken in 64 bits and never
    // exceeds `into.size()`, so it fits `count`.
    const std::size_t count = std::min<std::uint64_t>(into.size(), memory_.size() - offset);
    std::memcpy(into.data(), memory_.data() + offset, count);
    return count;
}

std::vector<std::uint8_t> ImageInput::head(std::size_t count) const {
    std::vector<std::uint8_t> bytes(std::min<std::uint64_t>(count, size()));
    // Sized for the bytes expected, then cut to those that were read, so no zero padding passes
    // for content.
    bytes.resize(read(0, bytes));
    return bytes;
}

std::shared_ptr<base::Bitmap> ImageInput::bitmap(int width, int height) const {
    // Catches an empty or negative size first, so that it is not reported as too large.
    if (width < 1 || height < 1) fail("has no pixels to decode");
    try {
        return base::Bitmap::make(width, height);
    } catch (const std::invalid_argument&) {
        fail("is too large to decode: " + std::to_string(width) + " × " + std::to_string(height) + " pixels");
    }
}

void ImageInput::fail(const std::string& reason) const { throw ImageError(path_, reason); }

}  // namespace quarrow::photos::detail
