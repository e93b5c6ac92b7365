#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quarrow::base {

/// A file written whole under "<target>.part" beside the target and moved into place by `commit()`.
/// Dropped before `commit()` (a failure, a cancellation) it removes the part file, so that an earlier
/// file at the target stays untouched and nothing half-written is left behind.
class PartFile {
public:
    explicit PartFile(std::filesystem::path target);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& partPath() const { return part_; }

    /// Flushes the part file to disk and renames it over the target. Throws `FileError`.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path part_;
    bool committed_ = false;
};

/// Writes `bytes` as the whole content of `target` through a `PartFile`. Throws `FileError`.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

/// Renames a file to a free name beside it, "<stem> (<label>)<extension>", else "<stem> (<label> 2)<extension>"
/// and so on, never replacing another file, so that a file about to be replaced by a fresh one is kept.
/// Returns the new path. Throws `FileError`.
std::filesystem::path moveAside(const std::filesystem::path& file, std::string_view label);

/// The whole content of a file. Throws `FileError`.
std::string readFile(const std::filesystem::path& path);

}  // namespace quarrow::base
