#include "Platform/Foundation/InputFile.h"

#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/FileReading.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarrow::base {

InputFile::InputFile(std::filesystem::path path) : path_(std::move(path)), fd_(-1) {
    OpenedFile file = openRegularFile(path_);
    fd_ = std::move(file.descriptor);
    size_ = file.size;
}

std::vector<std::uint8_t> InputFile::read(std::uint64_t offset, std::uint64_t count) const {
    if (offset >= size_) return {};
    // A count taken from a damaged file may be far larger than the file itself.
    std::vector<std::uint8_t> bytes(static_cast<size_t>(std::min(count, size_ - offset)));
    bytes.resize(read(offset, bytes));
    return bytes;
}

std::size_t InputFile::read(std::uint64_t offset, std::span<std::uint8_t> into) const {
    if (offset >= size_) return 0;
    size_t done = 0;
    while (done < into.size()) {
        const ssize_t got =
            ::pread(fd_.get(), into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileError(path_, std::string("cannot read: ") + std::strerror(errno));
        }
        if (got == 0) break;  // the end of the file, which may have become shorter since it was opened
        done += static_cast<size_t>(got);
    }
    return done;
}

}  // namespace quarrow::base
