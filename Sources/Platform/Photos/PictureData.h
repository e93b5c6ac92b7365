#pragma once

#include "Platform/Photos/ImageFormat.h"
#include "Platform/Photos/ImageInput.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quarrow::photos::detail::PictureData {

/// The start of the compressed picture as the file stores it, at most `maxBytes` of it: a JPEG's first scan
/// (its entropy-coded data, up to the marker that ends it), a PNG's first IDAT chunk, a TIFF's first strip or
/// tile, a HEIF's primary item (its first tile where the primary is derived from others, as a grid is). What
/// metadata tools rewrite (EXIF, XMP, comments, the order and place of the boxes and segments) is outside it.
/// Nothing where the file holds no such data or ends before `maxBytes` of it (or its end) could be read, and for
/// an SVG drawing. Containers are walked with every count and size checked against the bytes that hold it, and
/// only the headers on the way and the data are read. Throws `ImageError` when the input cannot be read.
std::optional<std::vector<std::uint8_t>> read(const ImageInput& input, ImageFormat format, std::size_t maxBytes);

/// Where `read` gives only the start of the picture's rows (a TIFF's first strip or tile): the size of every strip
/// or tile as its directory lists them, then the first bytes of some of them spread evenly over the picture (the
/// first and the last among them), at most `maxBytes` of those together. What tells two pictures apart whose first
/// rows are alike (a scanner's border, an export's frame, a clipped sky). Nothing for the other kinds, and where the
/// lists or the bytes cannot be read. Throws `ImageError` when the input cannot be read.
std::optional<std::vector<std::uint8_t>> layout(const ImageInput& input, ImageFormat format, std::size_t maxBytes);

}  // namespace quarrow::photos::detail::PictureData
