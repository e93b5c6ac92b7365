/*
 * Composes file names for exported videos and looks for a free one. A name is a cleaned base and a
 * tail of platform, preset, number and extension; the tail is measured first, so that the base is
 * what gives way to the byte limit. uniqueExportPath tries such names in turn against the held
 * targets and the disk.
 */
#include "Export/ExportNames.h"

#include <algorithm>
#include <system_error>

namespace quarrow::app {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx: "é" is C3 A9, where A9 masked gives 80 and C3
// gives C0.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first `bytes` bytes or fewer, never ending inside a character.
std::string_view cutAtCharacter(std::string_view text, std::size_t bytes) {
    // Also keeps text[bytes] below in range. Cutting "é" to 1 byte finds A9 at index 1, steps back
    // to 0 and gives an empty text.
    if (text.size() <= bytes) return text;
    while (bytes > 0 && isContinuationByte(text[bytes])) --bytes;
    return text.substr(0, bytes);
}

std::string cleanedBase(std::string_view baseName) {
    std::string base(baseName);
    std::replace_if(
        base.begin(), base.end(), [](char c) { return c == '/' || c == ':' || c == '\0'; }, '-');
    return base;
}

std::string presetPart(const ExportPreset& preset) {
    std::string name = preset.name;
    std::replace(name.begin(), name.end(), ':', 'x');
    return " \u2013 " + preset.platform + " " + name;
}

bool taken(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    // A link is not followed, so a dangling one counts as taken. A lookup that fails without a
    // known status counts as free, which lets the search in uniqueExportPath end.
    return std::filesystem::status_known(status) && status.type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::string exportStem(std::string_view baseName, const ExportPreset& preset) {
    return cleanedBase(baseName) + presetPart(preset);
}

std::string exportFileName(std::string_view baseName, const ExportPreset& preset, int number) {
    const std::string tail = presetPart(preset) + (number > 1 ? " " + std::to_string(number) : "") + ".mp4";
    const std::string base = cleanedBase(baseName);
    // Guards the unsigned subtraction below, which would wrap for a tail longer than the limit.
    if (tail.size() >= kFileNameLimit) return std::string(cutAtCharacter(base + tail, kFileNameLimit));
    return std::string(cutAtCharacter(base, kFileNameLimit - tail.size())) + tail;
}

std::filesystem::path numberedPath(const std::filesystem::path& file, int number) {
    const std::string tail = " " + std::to_string(number) + file.extension().string();
    const std::string stem = file.stem().string();
    // For "Ride.mp4" and 2 the tail " 2.mp4" is 6 bytes, which leaves the stem 249.
    const std::size_t room = tail.size() < kFileNameLimit ? kFileNameLimit - tail.size() : 0;
    return file.parent_path() / (std::string(cutAtCharacter(stem, room)) + tail);
}

std::filesystem::path uniqueExportPath(const std::filesystem::path& folder, std::string_view baseName,
                                       const ExportPreset& preset, const std::set<std::filesystem::path>& held) {
    for (int number = 1;; ++number) {
        auto candidate = folder / exportFileName(baseName, preset, number);
        // The answer holds only for this moment; startExport deals with a name taken later by
        // going on to a numbered one.
        if (!held.contains(candidate) && !taken(candidate)) return candidate;
    }
}

}  // namespace quarrow::app
