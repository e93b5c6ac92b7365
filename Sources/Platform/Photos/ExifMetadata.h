#pragma once

#include "Platform/Photos/ImageFile.h"
#include "Platform/Photos/ImageInput.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace quarrow::photos::detail::ExifMetadata {

/// Fills the metadata fields of `properties` (orientation, dates, position, model) from the EXIF and XMP of
/// a JPEG or PNG file, read through exiv2. A damaged or missing block leaves its fields as they were.
void read(const ImageInput& input, ImageProperties& properties);

/// The same from blocks that a container keeps apart, as HEIF does: an EXIF block in TIFF form (from its
/// byte-order mark on) and an XMP packet; either may be empty.
void read(std::span<const std::uint8_t> tiff, std::string_view xmp, ImageProperties& properties);

}  // namespace quarrow::photos::detail::ExifMetadata
