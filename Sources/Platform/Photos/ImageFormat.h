#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quarrow::photos {

/// The kinds of image file this layer reads. HEIF covers its HEVC stills (".heic") and whatever else
/// libheif decodes from the same container; TIFF its classic and big forms.
enum class ImageFormat { jpeg, png, heif, svg, tiff };

/// The format that a file-name extension names ("jpg", "JPEG", "heic", "tif", "svg"), without the dot, in any
/// case; nothing for an extension this layer does not read. Decides by name only: the file is read by
/// what its first bytes say.
std::optional<ImageFormat> formatForExtension(std::string_view extension);

/// The format that a file's first bytes show (at least 32 of them where the file has them; SVG is found
/// within the first 4096); nothing when they show none of them.
std::optional<ImageFormat> formatOfContents(std::span<const std::uint8_t> head);

}  // namespace quarrow::photos
