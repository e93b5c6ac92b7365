#include "Platform/Photos/ImageInput.h"

#include "Platform/Foundation/Errors.h"
#include "Platform/Photos/ImageError.h"

#include <algorithm>
#include <cstring>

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
    if (offset >= memory_.size()) return 0;
    const std::size_t count = std::min<std::uint64_t>(into.size(), memory_.size() - offset);
    std::memcpy(into.data(), memory_.data() + offset, count);
    return count;
}

std::vector<std::uint8_t> ImageInput::head(std::size_t count) const {
    std::vector<std::uint8_t> bytes(std::min<std::uint64_t>(count, size()));
    bytes.resize(read(0, bytes));
    return bytes;
}

std::vector<std::uint8_t> ImageInput::contents(std::uint64_t maxBytes) const {
    if (size() > maxBytes) fail("is too large for an image of its kind");
    return head(size());
}

void ImageInput::fail(const std::string& reason) const { throw ImageError(path_, reason); }

}  // namespace quarrow::photos::detail
