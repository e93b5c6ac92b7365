#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Photos/ImageFormat.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace quarrow::photos {

/// What an image file says about itself, read without decoding its pixels. Texts and numbers are as the
/// file stores them (EXIF first, then what its XMP packet says in their place); each is absent when the
/// file has none or stores it in another form (a date that is not a text, a latitude that is not a number).
struct ImageProperties {
    ImageFormat format = ImageFormat::jpeg;
    /// The size as stored, before `orientation` turns it.
    int width = 0;
    int height = 0;
    /// The EXIF orientation (1 to 8; in a TIFF, its own Orientation tag, where EXIF keeps it too) that turns
    /// the stored picture into the one a viewer shows; 5 to 8 turn it by a quarter. A HEIF's own transforms (rotation,
    /// mirroring) are already in its size and pixels, so it reports 1, as does every file without a valid orientation.
    int orientation = 1;
    /// EXIF DateTimeOriginal and OffsetTimeOriginal, TIFF DateTime ("2023:07:14 09:30:00", "+02:00").
    std::optional<std::string> dateTimeOriginal;
    std::optional<std::string> offsetTimeOriginal;
    std::optional<std::string> dateTime;
    /// EXIF SubSecTimeOriginal, the fraction of the second of `dateTimeOriginal` as digits ("23" for 0.23 s),
    /// trimmed of blanks; none where it is empty.
    std::optional<std::string> subSecTimeOriginal;
    /// GPS latitude and longitude in degrees, always positive, with their references ("N", "S", "E", "W").
    std::optional<double> latitude;
    std::optional<std::string> latitudeRef;
    std::optional<double> longitude;
    std::optional<std::string> longitudeRef;
    /// TIFF Model, untrimmed.
    std::optional<std::string> model;
    /// EXIF ImageUniqueID: the picture's own id, where the camera writes one.
    std::optional<std::string> imageUniqueID;
    /// The size of the file, or of the bytes in memory.
    std::uint64_t bytes = 0;
};

/// Reading JPEG, PNG, HEIF, TIFF and SVG files: their properties, and their pixels scaled down to a wanted size
/// with the orientation applied. The kind of file is told by its first bytes, never by its name.
///
/// Safe to call from any thread on any file. Damaged input gives `ImageError` or, where the decoder can
/// tell how far the picture goes (a JPEG or PNG cut off inside its pixels), the part it could read with the
/// rest left transparent; never a crash, and never work or memory that a size claimed by the file alone
/// decides: a file claiming more than a gigapixel is refused before decoding, and a picture that must be
/// held whole at more than `base::Bitmap::kMaxPixels` too.
namespace ImageFile {

/// Throws `ImageError` when the file cannot be read, is of another kind, or its headers are damaged. A
/// damaged metadata block is read as far as it goes.
ImageProperties properties(const std::filesystem::path& file);
/// The same for a file's bytes in memory.
ImageProperties properties(std::span<const std::uint8_t> bytes);

/// The picture as a viewer shows it, its longest side scaled down to `maxPixel` when it is longer (the
/// other side in proportion, at least 1), never enlarged, except that an SVG is drawn with its longest side
/// at exactly `maxPixel`. Without `maxPixel`, the full size. A JPEG is decoded straight to the nearest
/// larger size its DCT scaling reaches (an eighth to the whole) and resampled from there; the others are
/// decoded whole and resampled. Throws `ImageError` as `properties` does, and when the pixels cannot be
/// decoded at all.
std::shared_ptr<const base::Bitmap> image(const std::filesystem::path& file, std::optional<int> maxPixel);
/// The same for a file's bytes in memory.
std::shared_ptr<const base::Bitmap> image(std::span<const std::uint8_t> bytes, std::optional<int> maxPixel);

/// Whether the picture's data stops before its last pixel, so that `image` can give only the part before it: a
/// JPEG or PNG cut off inside its pixels. False for the other kinds, which tell nothing of the sort. Reads the
/// whole picture, at the least size a JPEG decodes to. Throws `ImageError` as `image` does.
bool cutShort(const std::filesystem::path& file);

/// The most bytes of a compressed picture that `pictureDigest` reads.
constexpr std::size_t kPictureDigestBytes = 64 * 1024;

/// A fingerprint of the compressed picture: `base::digestHex` of at most its first `kPictureDigestBytes` as the
/// file stores them (a JPEG's first scan, a PNG's first IDAT chunk, a TIFF's first strip or tile, a HEIF's primary
/// item or its first tile). The same whatever a tool does to the metadata: orientation set, date changed, EXIF
/// rewritten or stripped; another picture, or the same one encoded again, gives another. Reads only the headers
/// before the picture and those bytes, never the whole file. None where no such data can be found, where the file
/// ends inside what would be read, and for an SVG. Throws `ImageError` when the file cannot be read or is of no
/// kind this layer reads.
std::optional<std::string> pictureDigest(const std::filesystem::path& file);
/// The same for a file's bytes in memory.
std::optional<std::string> pictureDigest(std::span<const std::uint8_t> bytes);

/// The most bytes of a picture's data that `layoutDigest` reads, beside the lists of where they lie.
constexpr std::size_t kLayoutDigestBytes = 256 * 1024;

/// Where `pictureDigest` covers only a picture's first rows (a TIFF's first strip or tile): `base::digestHex` of the
/// size of every strip or tile and of the first bytes of some spread evenly to its end, at most `kLayoutDigestBytes`
/// of them, so that two pictures whose first rows are alike are told apart. The same whatever a tool does to the
/// metadata where it leaves the picture's data as it was. None for the other kinds, which `pictureDigest` covers, and
/// where the lists or the bytes cannot be read. Throws `ImageError` as `pictureDigest` does.
std::optional<std::string> layoutDigest(const std::filesystem::path& file);
/// The same for a file's bytes in memory.
std::optional<std::string> layoutDigest(std::span<const std::uint8_t> bytes);

}  // namespace ImageFile
}  // namespace quarrow::photos
