#include "QuarrowKit/Project/Photo.h"

#include "Platform/Foundation/UnicodeText.h"
#include "Platform/Photos/ImageCache.h"
#include "Platform/Photos/ImageError.h"
#include "Platform/Photos/ImageFile.h"
#include "QuarrowKit/Core/QuarrowError.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace quarrow {
namespace {

constexpr int kSmallestImage = 16;
// "yyyy:MM:dd HH:mm:ss"
constexpr std::size_t kEXIFDateTimeLength = 19;

// Never destroyed: the photo preloader may still fill it while the process exits.
photos::ImageCache& imageCache() {
    static auto* const cache = new photos::ImageCache(Photo::kImageCacheCostLimit);
    return *cache;
}

// The date the file system gives a photo without a camera date: its modification time, which a camera sets
// when it writes the picture and copies keep (the project's media copies, cp -p, rsync -a, file managers). Its
// birth time is when this copy of it came to be: no copy can carry it on Linux, so a copy would move the date.
// The birth time only where the file system keeps no modification time.
std::optional<base::Date> fileDate(const std::filesystem::path& url) {
    struct statx status {};
    if (statx(AT_FDCWD, url.c_str(), 0, STATX_BTIME | STATX_MTIME, &status) != 0) return std::nullopt;
    const auto date = [](const statx_timestamp& time) {
        return base::Date{static_cast<double>(time.tv_sec) + time.tv_nsec / 1e9};
    };
    if (status.stx_mask & STATX_MTIME) return date(status.stx_mtime);
    if (status.stx_mask & STATX_BTIME) return date(status.stx_btime);
    return std::nullopt;
}

bool isReference(const std::optional<std::string>& reference, char letter) {
    return reference && reference->size() == 1 &&
           std::toupper(static_cast<unsigned char>(reference->front())) == letter;
}

}  // namespace

bool Photo::isPhotoFile(const std::filesystem::path& url) {
    const std::string extension = url.extension().string();
    if (extension.size() < 2) return false;
    const auto format = photos::formatForExtension(std::string_view(extension).substr(1));
    return format && format != photos::ImageFormat::svg;
}

std::shared_ptr<const Photo> Photo::load(const std::filesystem::path& url) {
    photos::ImageProperties properties;
    try {
        properties = photos::ImageFile::properties(url);
    } catch (const photos::ImageError&) {
        throw QuarrowError::invalidFile(url, "not a readable photo");
    }
    // A drawing is no photo, whatever the layer below can draw.
    if (properties.format == photos::ImageFormat::svg) throw QuarrowError::invalidFile(url, "not a readable photo");
    if (properties.width <= 0 || properties.height <= 0) throw QuarrowError::invalidFile(url, "photo has no size");

    std::shared_ptr<Photo> photo(new Photo());
    photo->id_ = base::Uuid::random();
    photo->url_ = url;
    photo->name_ = url.stem().string();
    photo->bytes_ = static_cast<std::int64_t>(properties.bytes);
    photo->pixelSize_ = {static_cast<double>(properties.width), static_cast<double>(properties.height)};
    if (properties.orientation >= 5) std::swap(photo->pixelSize_.width, photo->pixelSize_.height);

    const auto& date = properties.dateTimeOriginal ? properties.dateTimeOriginal : properties.dateTime;
    photo->captureDate_ = exifDate(date, properties.offsetTimeOriginal);
    photo->cameraDate_ = photo->captureDate_.has_value();
    if (!photo->captureDate_) photo->captureDate_ = fileDate(url);

    photo->latitude_ = properties.latitude;
    photo->longitude_ = properties.longitude;
    if (photo->latitude_ && isReference(properties.latitudeRef, 'S')) photo->latitude_ = -*photo->latitude_;
    if (photo->longitude_ && isReference(properties.longitudeRef, 'W')) photo->longitude_ = -*photo->longitude_;
    // A position of exactly 0, 0 is what cameras write without a fix.
    if (photo->hasLocation() && std::abs(*photo->latitude_) < 1e-9 && std::abs(*photo->longitude_) < 1e-9) {
        photo->latitude_.reset();
        photo->longitude_.reset();
    }

    if (properties.model) {
        const std::string_view model = base::trimmed(*properties.model, base::Blanks::unicodeWhiteSpace);
        if (!model.empty()) photo->camera_ = std::string(model);
    }
    return photo;
}

std::optional<base::Date> Photo::exifDate(std::optional<std::string_view> date, std::optional<std::string_view> offset,
                                          std::string_view timeZone) {
    if (!date || date->empty()) return std::nullopt;
    if (offset && !offset->empty()) {
        // Read as one text, the offset directly after the date.
        const std::string text = std::string(*date) + std::string(*offset);
        if (text.size() > kEXIFDateTimeLength) {
            const auto local = base::parseEXIFDateTime(std::string_view(text).substr(0, kEXIFDateTimeLength));
            const auto seconds = base::parseUTCOffset(std::string_view(text).substr(kEXIFDateTimeLength));
            if (local && seconds) return base::dateAtOffset(*local, *seconds);
        }
    }
    const auto local = base::parseEXIFDateTime(*date);
    if (!local) return std::nullopt;
    return base::dateInTimeZone(*local, timeZone);
}

std::shared_ptr<const base::Bitmap> Photo::image(std::optional<int> maxPixel) const {
    const int longest = static_cast<int>(std::max(pixelSize_.width, pixelSize_.height));
    const int size = std::min(std::max(maxPixel.value_or(longest), kSmallestImage), longest);
    const std::string key = id_.text() + "-" + std::to_string(size);
    if (auto cached = imageCache().find(key)) return cached;
    std::shared_ptr<const base::Bitmap> image;
    try {
        image = photos::ImageFile::image(url_, size);
    } catch (const std::exception&) {
        return nullptr;
    }
    imageCache().store(key, image);
    return image;
}

}  // namespace quarrow
