#include "QuarrowKit/Project/Photo.h"

#include "Platform/Foundation/UnicodeText.h"
#include "Platform/Photos/ImageCache.h"
#include "Platform/Photos/ImageError.h"
#include "Platform/Photos/ImageFile.h"
#include "Platform/Photos/ImageFormat.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Project/MediaIdentity.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// Whether a JPEG or PNG file ends as a whole one does: a copy that broke off ends inside the picture.
// Other formats hold no such mark.
bool endsWhole(std::FILE* file, photos::ImageFormat format, std::int64_t size) {
    if (format != photos::ImageFormat::jpeg && format != photos::ImageFormat::png) return true;
    // Room for the padding some cameras write after the end.
    const std::int64_t tail = std::min<std::int64_t>(size, 256);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(tail));
    if (std::fseek(file, static_cast<long>(size - tail), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return true;
    const std::string_view end(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return end.find(format == photos::ImageFormat::jpeg ? std::string_view("\xFF\xD9") : std::string_view("IEND")) !=
           std::string_view::npos;
}

constexpr const char* kDriveGone = "the drive stopped answering: check that its card or drive is still connected";
constexpr const char* kNoAccess = "it can't be opened: check the file's access rights";

// Why a file that cannot be read as a photo cannot, in the words of the rider who chose it: what the file
// system and the file's first bytes tell, where the image layer's words are its decoders'.
std::string refusal(const std::filesystem::path& url) {
    struct stat status {};
    if (::stat(url.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "the file isn't there";
        if (errno == EACCES) return kNoAccess;
        return kDriveGone;
    }
    if (S_ISDIR(status.st_mode)) return "it is a folder, not a photo";
    if (!S_ISREG(status.st_mode)) return "it isn't a regular file";
    if (status.st_size == 0) return "the file is empty";
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(url.c_str(), "rb"), &std::fclose);
    if (!file) {
        return errno == EACCES ? kNoAccess : kDriveGone;
    }
    std::vector<std::uint8_t> head(4096);
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    if (std::ferror(file.get())) return kDriveGone;
    const auto format = photos::formatOfContents(head);
    if (!format) return "it is no JPEG, PNG, HEIF or TIFF picture";
    if (*format == photos::ImageFormat::svg) return "it is a drawing, not a photo";
    if (!endsWhole(file.get(), *format, status.st_size))
        return "the file is cut short before its picture: a copy of it broke off";
    return "the file is damaged: its picture can't be read";
}

/// The camera's date as it wrote it, in one form: "2008-05-30T15:56:01", with "+02:00" after it where the offset
/// reads. Nothing for a date that does not read.
std::optional<std::string> cameraTimeText(const std::optional<std::string>& date,
                                          const std::optional<std::string>& offset) {
    if (!date) return std::nullopt;
    const auto local = base::parseEXIFDateTime(*date);
    if (!local) return std::nullopt;
    std::string text = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", local->year, local->month, local->day,
                                   local->hour, local->minute, local->second);
    if (const auto seconds =
            offset ? base::parseUTCOffset(base::trimmed(*offset, base::Blanks::unicodeWhiteSpace)) : std::nullopt) {
        const int minutes = std::abs(*seconds) / 60;
        text += fmt::format("{}{:02d}:{:02d}", *seconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    return text;
}

// A copy that broke off inside the picture leaves headers that read whole and a picture of which only the top
// can be drawn. Only a file that does not end as a whole one does is read through to its pixels to see: a file
// with more after its end (a motion photo's video) or without its end marker alone is whole.
bool cutInsidePicture(const std::filesystem::path& url, const photos::ImageProperties& properties) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(url.c_str(), "rb"), &std::fclose);
    if (!file || endsWhole(file.get(), properties.format, static_cast<std::int64_t>(properties.bytes))) return false;
    try {
        return photos::ImageFile::cutShort(url);
    } catch (const photos::ImageError&) {
        throw QuarrowError::invalidFile(url, refusal(url));
    }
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
    // Taken before the file is read: one put in its place meanwhile is judged at the first read of its pixels.
    const auto stamp = base::fileStamp(url);
    photos::ImageProperties properties;
    try {
        properties = photos::ImageFile::properties(url);
    } catch (const photos::ImageError&) {
        throw QuarrowError::invalidFile(url, refusal(url));
    }
    // A drawing is no photo, whatever the layer below can draw.
    if (properties.format == photos::ImageFormat::svg) throw QuarrowError::invalidFile(url, refusal(url));
    if (properties.width <= 0 || properties.height <= 0)
        throw QuarrowError::invalidFile(url, "the file is damaged: its picture has no size");
    if (cutInsidePicture(url, properties))
        throw QuarrowError::invalidFile(url, "the file is cut short inside its picture: a copy of it broke off");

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
    photo->cameraTime_ = cameraTimeText(properties.dateTimeOriginal, properties.offsetTimeOriginal);
    if (const auto& digits = properties.subSecTimeOriginal;
        digits && std::all_of(digits->begin(), digits->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        photo->cameraSubSeconds_ = digits;
    }
    if (properties.imageUniqueID) {
        const std::string_view id = base::trimmed(*properties.imageUniqueID, base::Blanks::unicodeWhiteSpace);
        // Cameras without ids fill the field with zeros.
        if (id.find_first_not_of('0') != std::string_view::npos) photo->uniqueID_ = std::string(id);
    }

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
    try {
        photo->fingerprint_ = photos::ImageFile::pictureDigest(url);
        if (properties.format == photos::ImageFormat::tiff) photo->layout_ = photos::ImageFile::layoutDigest(url);
    } catch (const photos::ImageError&) {
        // A file that fails to read now read whole a moment ago: it tells nothing, and the rules of identity
        // fall back on what else the photo says.
    }
    photo->gate_ = std::make_shared<base::FileGate>(url, stamp);
    // Weak: the photo holds its gate.
    photo->gate_->setJudge([held = std::weak_ptr<const Photo>(photo)](const std::filesystem::path& file,
                                                                      std::stop_token) {
        const auto photo = held.lock();
        if (!photo) return base::FileGate::Verdict::unknown;
        return isAnother(*photo, *Photo::load(file)) ? base::FileGate::Verdict::another : base::FileGate::Verdict::same;
    });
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
        if (gate_) gate_->admit();
        image = photos::ImageFile::image(url_, size);
    } catch (const std::exception&) {
        return nullptr;
    }
    imageCache().store(key, image);
    return image;
}

}  // namespace quarrow
