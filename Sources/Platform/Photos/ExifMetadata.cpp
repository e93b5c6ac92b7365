/*
 * Reads orientation, capture time, position, camera model and image ID from a picture's EXIF and
 * XMP with exiv2. Both read functions, one for a whole image and one for separate EXIF and XMP
 * blocks, prepare the library, parse the metadata and pass it to a common step that looks up each
 * tag, EXIF before XMP, and stores it in the caller's properties. Standard exceptions end the
 * reading quietly, so a caller sees missing values rather than an error.
 */
#include "Platform/Photos/ExifMetadata.h"

#include "Platform/Foundation/UnicodeText.h"

#include <exiv2/exiv2.hpp>

#include <exception>
#include <mutex>
#include <string>

namespace quarrow::photos::detail::ExifMetadata {
namespace {

std::mutex xmpToolkitLock;

// exiv2 asks for locking and unlocking in two separate calls, so the mutex is handled by hand; a
// scoped guard would release it on return.
void lockXmpToolkit(void*, bool lock) {
    if (lock) {
        xmpToolkitLock.lock();
    } else {
        xmpToolkitLock.unlock();
    }
}

// Once per process, before any thread reads metadata: exiv2 prints nothing, and the XMP toolkit, which
// registers the namespaces it meets in one global table, does so under a lock.
void prepareExiv2() {
    static std::once_flag once;
    // Threads that arrive during the first call wait until it is done, so none parses before the
    // lock is registered.
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmpToolkit, nullptr);
    });
}

// The tags read, each found in EXIF first and else in what the XMP packet says in its place (as tools
// that edit only XMP leave it).
class Tags {
public:
    Tags(const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp) : exif_(exif) {
        // Translates XMP properties into their EXIF counterparts, so that one key finds a value in
        // either source.
        if (!xmp.empty()) Exiv2::copyXmpToExif(xmp, fromXmp_);
    }

    // The pointer leads into the caller's EXIF data or `fromXmp_` and is valid only while both
    // live. A tag present in EXIF hides the XMP one, whatever its type.
    const Exiv2::Exifdatum* find(const char* key) const {
        const Exiv2::ExifKey exifKey(key);
        for (const Exiv2::ExifData* data : {&exif_, &fromXmp_}) {
            const auto found = data->findKey(exifKey);
            if (found != data->end()) return &*found;
        }
        return nullptr;
    }

    std::optional<std::string> text(const char* key) const {
        const auto* tag = find(key);
        if (!tag || tag->typeId() != Exiv2::asciiString) return std::nullopt;
        return tag->toString();
    }

    // Degrees from one to three rationals (degrees, minutes, seconds).
    std::optional<double> degrees(const char* key) const {
        const auto* tag = find(key);
        if (!tag || tag->count() < 1) return std::nullopt;
        // Unsigned parts are read directly because toRational returns signed 32-bit numbers, in
        // which 3000000000 would turn negative.
        const bool isUnsigned = tag->typeId() == Exiv2::unsignedRational;
        if (!isUnsigned && tag->typeId() != Exiv2::signedRational) return std::nullopt;
        double value = 0;
        double unit = 1;
        // The unit shrinks by 60 per part: 52/1, 30/1, 36/1 gives 52 + 30/60 + 36/3600 = 52.51.
        // Parts after the third are ignored.
        for (long i = 0; i < std::min(tag->count(), 3L); ++i, unit /= 60) {
            double numerator = 0;
            double denominator = 0;
            if (isUnsigned) {
                const auto& part = static_cast<const Exiv2::URationalValue&>(tag->value()).value_.at(i);
                numerator = part.first;
                denominator = part.second;
            } else {
                const auto part = tag->toRational(i);
                numerator = part.first;
                denominator = part.second;
            }
            // One part without a usable denominator discards the whole coordinate, rather than
            // giving a position that is slightly off.
            if (denominator == 0) return std::nullopt;
            value += numerator / denominator * unit;
        }
        // Carries no hemisphere: south and west are told by the Ref tags, which `fill` stores
        // separately.
        return value;
    }

    int orientation() const {
        const auto* tag = find("Exif.Image.Orientation");
        if (!tag || tag->count() < 1) return 1;
        switch (tag->typeId()) {
        case Exiv2::unsignedByte:
        case Exiv2::unsignedShort:
        case Exiv2::unsignedLong:
        case Exiv2::signedShort:
        case Exiv2::signedLong: {
            const long value = tag->toLong(0);
            // EXIF defines orientations 1 to 8; 0, 9 or a tag of a non-integer type counts as 1,
            // the upright picture.
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
        default:
            return 1;
        }
    }

private:
    // A reference, so the EXIF data must outlive this object; the translated XMP is its own.
    const Exiv2::ExifData& exif_;
    Exiv2::ExifData fromXmp_;
};

void fill(const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp, ImageProperties& properties) {
    const Tags tags(exif, xmp);
    properties.orientation = tags.orientation();
    properties.dateTimeOriginal = tags.text("Exif.Photo.DateTimeOriginal");
    properties.offsetTimeOriginal = tags.text("Exif.Photo.OffsetTimeOriginal");
    properties.dateTime = tags.text("Exif.Image.DateTime");
    if (const auto fraction = tags.text("Exif.Photo.SubSecTimeOriginal")) {
        const std::string_view digits = base::trimmed(*fraction, base::Blanks::asciiWhiteSpace);
        // Stored without surrounding blanks, " 12 " as "12". When nothing but blanks is there, the
        // property keeps the value it had, whereas the other fields are overwritten even when
        // their tag is absent.
        if (!digits.empty()) properties.subSecTimeOriginal = std::string(digits);
    }
    properties.latitude = tags.degrees("Exif.GPSInfo.GPSLatitude");
    properties.latitudeRef = tags.text("Exif.GPSInfo.GPSLatitudeRef");
    properties.longitude = tags.degrees("Exif.GPSInfo.GPSLongitude");
    properties.longitudeRef = tags.text("Exif.GPSInfo.GPSLongitudeRef");
    properties.model = tags.text("Exif.Image.Model");
    properties.imageUniqueID = tags.text("Exif.Photo.ImageUniqueID");
}

}  // namespace

void read(const ImageInput& input, ImageProperties& properties) {
    prepareExiv2();
    try {
        // Named before `image` and so destroyed after it: an image opened from memory reads these
        // bytes in place.
        const auto memory = input.memory();
        // Input without a path is parsed from its bytes, anything else from its file.
        auto image = input.path().empty() ? Exiv2::ImageFactory::open(memory.data(), static_cast<long>(memory.size()))
                                          : Exiv2::ImageFactory::open(input.path().string(), false);
        image->readMetadata();
        fill(image->exifData(), image->xmpData(), properties);
    } catch (const std::exception&) {
        // Metadata that cannot be read is metadata the file does not have; its pixels may still be fine.
    }
}

void read(std::span<const std::uint8_t> tiff, std::string_view xmp, ImageProperties& properties) {
    prepareExiv2();
    try {
        Exiv2::ExifData exif;
        // An empty block is skipped, so either source may be given alone. `fill` runs after both
        // are decoded, so an exception from decoding leaves the properties as they were.
        if (!tiff.empty()) Exiv2::ExifParser::decode(exif, tiff.data(), static_cast<std::uint32_t>(tiff.size()));
        Exiv2::XmpData xmpData;
        if (!xmp.empty()) Exiv2::XmpParser::decode(xmpData, std::string(xmp));
        fill(exif, xmpData, properties);
    } catch (const std::exception&) {
    }
}

}  // namespace quarrow::photos::detail::ExifMetadata
