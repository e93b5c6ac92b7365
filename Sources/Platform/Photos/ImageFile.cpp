/*
 * Detects the format of an input from its first bytes, calls the matching decoder and joins its
 * result with what the metadata reader finds. The public functions wrap a path or a byte span in
 * an `ImageInput`; all but `cutShort` then pass it to a helper shared by both forms. Detection
 * comes first in each of them, so unknown content throws before any decoder runs. No state is kept
 * between calls.
 */
#include "Platform/Photos/ImageFile.h"

#include "Platform/Foundation/Digest.h"
#include "Platform/Photos/ExifMetadata.h"
#include "Platform/Photos/HeifDecoder.h"
#include "Platform/Photos/ImageInput.h"
#include "Platform/Photos/JpegDecoder.h"
#include "Platform/Photos/Orientation.h"
#include "Platform/Photos/PictureData.h"
#include "Platform/Photos/PngDecoder.h"
#include "Platform/Photos/SvgDecoder.h"
#include "Platform/Photos/TiffDecoder.h"

namespace quarrow::photos {
namespace {

using namespace detail;

// Enough for every signature, and for the root element of a drawing after its preamble.
constexpr std::size_t kHeadBytes = 4096;

// Throws rather than returning an empty result, so callers can switch on the format without a case
// for unknown content.
ImageFormat formatOf(const ImageInput& input) {
    const auto format = formatOfContents(input.head(kHeadBytes));
    if (!format) input.fail("is not a JPEG, PNG, HEIF, TIFF or SVG image");
    return *format;
}

ImageProperties propertiesOf(const ImageInput& input) {
    const ImageFormat format = formatOf(input);
    // HEIF takes its own path because its decoder has already read the metadata and settled the
    // orientation; only the byte count is missing.
    if (format == ImageFormat::heif) {
        ImageProperties properties = HeifDecoder::properties(input);
        properties.bytes = input.size();
        return properties;
    }
    base::PixelSize size;
    switch (format) {
    case ImageFormat::jpeg:
        size = JpegDecoder::size(input);
        break;
    case ImageFormat::png:
        size = PngDecoder::size(input);
        break;
    case ImageFormat::tiff:
        size = TiffDecoder::size(input);
        break;
    // Only SVG arrives here, as HEIF has returned above. A format added to `ImageFormat` would
    // land here too unless it gets its own case.
    default:
        size = SvgDecoder::size(input);
        break;
    }
    ImageProperties properties;
    properties.format = format;
    // The stored size, not turned: a 4000 × 3000 photo with orientation 6 reports 4000, 3000 and
    // 6, and the caller has to swap the sides.
    properties.width = size.width;
    properties.height = size.height;
    properties.bytes = input.size();
    if (format != ImageFormat::svg) ExifMetadata::read(input, properties);
    return properties;
}

// HEIF and SVG pictures come back ready to show. The other formats are decoded as stored and
// turned afterwards by their metadata.
std::shared_ptr<const base::Bitmap> imageOf(const ImageInput& input, std::optional<int> maxPixel) {
    const ImageFormat format = formatOf(input);
    if (format == ImageFormat::heif) return HeifDecoder::decode(input, maxPixel);
    if (format == ImageFormat::svg) return SvgDecoder::decode(input, maxPixel);
    // Only the orientation is used; it stays 1, meaning no turn, when the metadata has none.
    ImageProperties metadata;
    ExifMetadata::read(input, metadata);
    auto stored = format == ImageFormat::jpeg   ? JpegDecoder::decode(input, maxPixel)
                  : format == ImageFormat::tiff ? TiffDecoder::decode(input, maxPixel)
                                                : PngDecoder::decode(input, maxPixel);
    // Scaling before turning gives the right size, since a quarter turn swaps the sides but keeps
    // the longest. With `maxPixel` 1000, a 4000 × 3000 photo becomes 1000 × 750 and then 750 ×
    // 1000.
    return oriented(std::move(stored), metadata.orientation);
}

std::optional<std::string> pictureDigestOf(const ImageInput& input) {
    const auto data = PictureData::read(input, formatOf(input), ImageFile::kPictureDigestBytes);
    // No digest is made when there is no data: a digest of nothing would be equal for all such
    // files and make them look like the same picture.
    if (!data) return std::nullopt;
    return base::digestHex(*data);
}

std::optional<std::string> layoutDigestOf(const ImageInput& input) {
    const auto layout = PictureData::layout(input, formatOf(input), ImageFile::kLayoutDigestBytes);
    if (!layout) return std::nullopt;
    return base::digestHex(*layout);
}

}  // namespace

ImageProperties ImageFile::properties(const std::filesystem::path& file) {
    return propertiesOf(ImageInput::file(file));
}

// `bytes` must stay valid only during the call, since `ImageProperties` holds its own values and
// no views.
ImageProperties ImageFile::properties(std::span<const std::uint8_t> bytes) {
    return propertiesOf(ImageInput::memory(bytes));
}

std::shared_ptr<const base::Bitmap> ImageFile::image(const std::filesystem::path& file, std::optional<int> maxPixel) {
    return imageOf(ImageInput::file(file), maxPixel);
}

std::shared_ptr<const base::Bitmap> ImageFile::image(std::span<const std::uint8_t> bytes, std::optional<int> maxPixel) {
    return imageOf(ImageInput::memory(bytes), maxPixel);
}

std::optional<std::string> ImageFile::pictureDigest(const std::filesystem::path& file) {
    return pictureDigestOf(ImageInput::file(file));
}

std::optional<std::string> ImageFile::pictureDigest(std::span<const std::uint8_t> bytes) {
    return pictureDigestOf(ImageInput::memory(bytes));
}

std::optional<std::string> ImageFile::layoutDigest(const std::filesystem::path& file) {
    return layoutDigestOf(ImageInput::file(file));
}

std::optional<std::string> ImageFile::layoutDigest(std::span<const std::uint8_t> bytes) {
    return layoutDigestOf(ImageInput::memory(bytes));
}

bool ImageFile::cutShort(const std::filesystem::path& file) {
    const ImageInput input = ImageInput::file(file);
    const ImageFormat format = formatOf(input);
    // Tested after `formatOf`, so an unreadable or unknown file throws instead of answering false.
    if (format != ImageFormat::jpeg && format != ImageFormat::png) return false;
    // The smallest picture: a JPEG is read through at an eighth of its size.
    constexpr int kSmallest = 1;
    bool cut = false;
    if (format == ImageFormat::jpeg) {
        // The picture itself is discarded; only the flag that the decoder sets through the pointer
        // matters.
        JpegDecoder::decode(input, kSmallest, &cut);
    } else {
        PngDecoder::decode(input, kSmallest, &cut);
    }
    return cut;
}

}  // namespace quarrow::photos
