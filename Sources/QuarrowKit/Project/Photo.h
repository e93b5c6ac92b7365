#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/FileGate.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow {

/// One imported photo file with the facts its metadata gives, read once by `load` and never changed, so
/// any number of threads share it as `std::shared_ptr<const Photo>`. It hands out downscaled pictures of
/// itself through one process-wide cache shared by the clip strip, the photo editor and the compositor.
class Photo {
public:
    /// The process-wide picture cache's bound: 768 MiB of decoded pixels.
    static constexpr std::size_t kImageCacheCostLimit = 805'306'368;

    /// Whether `url` names a photo by its extension (JPEG, PNG or HEIF, in any case; not SVG). Opens
    /// nothing.
    static bool isPhotoFile(const std::filesystem::path& url);

    /// Reads the photo's metadata, and its pixels only where a JPEG or PNG does not end as a whole one does, to
    /// tell a picture cut short. Throws `QuarrowError::invalidFile` saying what is wrong with the file in a
    /// rider's words ("the file is empty", "it is no JPEG, PNG, HEIF or TIFF picture", "the file is cut short
    /// before its picture: a copy of it broke off", "the file is cut short inside its picture: …", …).
    static std::shared_ptr<const Photo> load(const std::filesystem::path& url);

    /// The capture time from EXIF texts: the date ("2023:07:14 09:30:00") followed by the offset ("+02:00")
    /// when one is given and the two read together; else the date alone on the clocks of `timeZone` (an
    /// IANA name; empty for the computer's own zone). Nothing for a missing, empty or unreadable date.
    static std::optional<base::Date> exifDate(std::optional<std::string_view> date,
                                              std::optional<std::string_view> offset, std::string_view timeZone = {});

    const base::Uuid& id() const { return id_; }
    const std::filesystem::path& url() const { return url_; }
    /// The file name without its extension.
    const std::string& name() const { return name_; }
    /// Width and height in pixels as displayed: swapped for pictures that their orientation turns by a quarter.
    base::Size pixelSize() const { return pixelSize_; }
    /// When it was taken: the camera's date (EXIF), else the file's modification time, the same for the file
    /// and every copy that keeps its dates.
    std::optional<base::Date> captureDate() const { return captureDate_; }
    /// Whether `captureDate` is the camera's, not the file system's.
    bool hasCameraDate() const { return cameraDate_; }
    /// When it was taken as the camera wrote it (EXIF DateTimeOriginal, with OffsetTimeOriginal where given):
    /// "2008-05-30T15:56:01", "2023-07-14T09:30:00+02:00". The same on every computer and in every copy; a
    /// viewer that turns the picture rewrites only the time it was changed, which is none of this.
    const std::optional<std::string>& cameraTime() const { return cameraTime_; }
    /// The fraction of the second of `cameraTime` as the camera wrote it (EXIF SubSecTimeOriginal), digits only and
    /// kept as written: "23", "230". What tells burst frames of one second apart; none where the camera writes no
    /// digits.
    const std::optional<std::string>& cameraSubSeconds() const { return cameraSubSeconds_; }
    /// The picture's own unique id (EXIF ImageUniqueID), where the camera writes one.
    const std::optional<std::string>& uniqueID() const { return uniqueID_; }
    /// A fingerprint of the compressed picture as the file stores it (`photos::ImageFile::pictureDigest`): the same
    /// whatever a tool does to the metadata, another for another picture or another encoding of it. None where it
    /// cannot be found or read; the photo loads without it.
    const std::optional<std::string>& fingerprint() const { return fingerprint_; }
    /// Where `fingerprint` covers only the picture's first rows (a TIFF's strips), a digest of how its data lies in
    /// the file and of parts of it spread to its end (`photos::ImageFile::layoutDigest`); none for the other kinds.
    const std::optional<std::string>& layout() const { return layout_; }
    /// Degrees, north positive.
    std::optional<double> latitude() const { return latitude_; }
    /// Degrees, east positive.
    std::optional<double> longitude() const { return longitude_; }
    std::optional<std::string> camera() const { return camera_; }
    /// The file's size in bytes when it was read.
    std::int64_t bytes() const { return bytes_; }
    bool hasLocation() const { return latitude_ && longitude_; }

    /// What every read of the photo's pixels goes through: the file as it was when it was loaded, judged again by its
    /// picture (`isAnother`) where it changed since. A plain value's one shared part; thread-safe.
    const std::shared_ptr<base::FileGate>& gate() const { return gate_; }

    /// The photo as displayed with its longest side at the size asked (raised to at least 16, lowered to at
    /// most the photo's own; the photo's own without `maxPixel`), from the cache or decoded into it. Null
    /// when the file cannot be decoded (nothing is cached then, so a later call tries again), and when the file
    /// holds another photo now (`gate`); never throws for a bad file. May judge the file: safe from any thread,
    /// meant for workers.
    std::shared_ptr<const base::Bitmap> image(std::optional<int> maxPixel = std::nullopt) const;

private:
    Photo() = default;

    base::Uuid id_;
    std::filesystem::path url_;
    std::string name_;
    base::Size pixelSize_;
    std::optional<base::Date> captureDate_;
    bool cameraDate_ = false;
    std::optional<std::string> cameraTime_;
    std::optional<std::string> cameraSubSeconds_;
    std::optional<std::string> uniqueID_;
    std::optional<std::string> fingerprint_;
    std::optional<std::string> layout_;
    std::optional<double> latitude_;
    std::optional<double> longitude_;
    std::optional<std::string> camera_;
    std::int64_t bytes_ = 0;
    std::shared_ptr<base::FileGate> gate_;
};

}  // namespace quarrow
