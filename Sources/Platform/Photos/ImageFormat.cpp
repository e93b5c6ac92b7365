/*
 * Maps a file-name extension or a file's first bytes to an image format. The two ways are
 * independent: extensions are looked up in a table, contents are tested against fixed signatures,
 * then by libheif, and last by a text search for SVG. Neither throws for an unknown kind; both
 * return an empty optional.
 */
#include "Platform/Photos/ImageFormat.h"

#include "Platform/Foundation/UnicodeText.h"

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace quarrow::photos {
namespace {

// Names must be in lower case, because the lookup lowers the extension before comparing. The
// array's size has to grow with each new row.
constexpr std::array<std::pair<std::string_view, ImageFormat>, 10> kExtensions{{
    {"jpg", ImageFormat::jpeg},
    {"jpeg", ImageFormat::jpeg},
    {"jpe", ImageFormat::jpeg},
    {"png", ImageFormat::png},
    {"heic", ImageFormat::heif},
    {"heif", ImageFormat::heif},
    {"hif", ImageFormat::heif},
    {"tif", ImageFormat::tiff},
    {"tiff", ImageFormat::tiff},
    {"svg", ImageFormat::svg},
}};

// The cast matters where `char` is signed: the prefix byte 0xFF would be -1 there and never equal
// 255. Input shorter than the prefix does not match.
bool startsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Markup whose first element, past any XML declaration, comments and doctype, is "<svg".
bool looksLikeSvg(std::span<const std::uint8_t> head) {
    const std::string_view text(reinterpret_cast<const char*>(head.data()), std::min<std::size_t>(head.size(), 4096));
    // A UTF-8 byte-order mark takes three bytes and is stepped over, as are blanks after it.
    std::size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    // Refuses empty or blank input, and anything that does not begin as markup, before the search.
    if (pos >= text.size() || text[pos] != '<') return false;
    const std::size_t svg = text.find("<svg", pos);
    return svg != std::string_view::npos;
}

}  // namespace

std::optional<ImageFormat> formatForExtension(std::string_view extension) {
    const std::string lower = base::lowercased(extension);
    for (const auto& [name, format] : kExtensions) {
        if (name == lower) return format;
    }
    return std::nullopt;
}

std::optional<ImageFormat> formatOfContents(std::span<const std::uint8_t> head) {
    if (startsWith(head, "\xFF\xD8\xFF")) return ImageFormat::jpeg;
    if (startsWith(head, "\x89PNG\r\n\x1A\n")) return ImageFormat::png;
    // Little- and big-endian, classic (42) and big (43).
    for (const std::string_view tiff : {std::string_view("II*\0", 4), std::string_view("MM\0*", 4),
                                        std::string_view("II+\0", 4), std::string_view("MM\0+", 4)}) {
        if (startsWith(head, tiff)) return ImageFormat::tiff;
    }
    // libheif needs 12 bytes to judge the file type. Only a clear yes counts, so a container it
    // recognises but cannot decode is not reported as HEIF.
    if (head.size() >= 12 &&
        heif_check_filetype(head.data(), static_cast<int>(head.size())) == heif_filetype_yes_supported) {
        return ImageFormat::heif;
    }
    if (looksLikeSvg(head)) return ImageFormat::svg;
    return std::nullopt;
}

}  // namespace quarrow::photos
