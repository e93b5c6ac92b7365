#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/JsonFwd.h"
#include "QuarrowKit/Activity/Activity.h"
#include "QuarrowKit/Activity/ActivityAlignment.h"
#include "QuarrowKit/Audio/MusicSettings.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Core/MediaFingerprint.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Widgets/TextOverlay.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrow {

/// The platform's opaque reference to a user-chosen file. Linux has none: stored bookmark bytes are carried
/// through reading and writing unchanged and never resolve, so the path is what locates a file.
using Bookmark = std::vector<std::uint8_t>;

// The media of a project as the project file keeps them: where each file is, and the user's edits of it.
// Plain values; each writes itself as one JSON object and reads itself back from one. Optional fields are
// left out when absent; a missing key or null reads as absent; unknown keys are ignored; a present value of
// the wrong form throws `base::DataError` naming where it is, except where a field says otherwise.

// Each ride, photo and activity entry also notes what its file was when the entry was written (a fingerprint of
// its own compressed media, and the metadata earlier versions judged by), so that another file found later at the
// same place is known for one: these facts are absent in files of earlier versions, and a value of them that
// cannot be read reads as absent rather than failing the file, as they are no work of the rider's.

/// What one chapter file of a ride was when its entry was written.
struct ChapterFacts {
    std::optional<std::int64_t> bytes;  // its size
    std::optional<double> length;       // seconds, as its index states them (a copy cut short keeps them)
    // The recording's creation time, from the file's metadata; none by a clock never set.
    std::optional<base::Date> created;
    // The UTC time of its first frame by the camera's GPS, in its own time.
    std::optional<base::Date> gps = std::nullopt;
    // The camera's own ids of the recording, as hex.
    std::optional<std::string> muid = std::nullopt;
    std::optional<std::string> gumi = std::nullopt;
    // Whether the file was a copy that broke off, holding less than it states.
    std::optional<bool> cut = std::nullopt;
    // Its own compressed media, which decide where noted: the rest is what earlier versions judged by.
    std::optional<MediaFingerprint> fingerprint = std::nullopt;

    static ChapterFacts fromJson(const base::Json& object);
    base::Json toJson() const;

    bool operator==(const ChapterFacts&) const = default;
};

/// A ride: its chapter files in order, with its GPX track and the edits of its clip.
struct RideEntry {
    std::vector<std::string> paths;  // required
    std::optional<std::vector<Bookmark>> bookmarks;
    std::optional<std::string> gpx;
    double gpxOffset = 0;  // always written
    std::optional<double> clipStart;
    std::optional<double> clipEnd;
    std::optional<FramingSet> framings;
    std::optional<std::int64_t> activity;  // index in the document's activities
    std::optional<ActivityAlignment> alignment;
    std::optional<double> clockCorrection;
    std::optional<bool> activityGPS;
    std::optional<ImageAdjustments> adjust;
    /// The ride's titles in the timeline the document's single-timeline keys mirror. A value that cannot be
    /// read is dropped in silence: the entry reads without it.
    std::optional<std::vector<TextOverlay>> texts;
    /// What each chapter file was, in the order of `paths`.
    std::optional<std::vector<ChapterFacts>> chapters;
    /// The UTC time of the ride's start by the camera's own GPS, on the ride's clock, as an earlier version noted
    /// it: a chapter cut short before the one its fix came in moves it, so it is no longer written, and read only
    /// as far as it can tell.
    std::optional<base::Date> gpsStart;

    /// The chapter files, one per path.
    std::vector<std::filesystem::path> urls() const;
    /// The stored in and out points when both are there and make a range; nothing otherwise, and the ride
    /// opens as a whole: an out point before the in point names no range to restore.
    std::optional<ClosedRange> clipRange() const;

    static RideEntry fromJson(const base::Json& object);
    base::Json toJson() const;

    bool operator==(const RideEntry&) const = default;
};

/// A photo with its edits.
struct PhotoEntry {
    std::string path;  // required
    std::optional<Bookmark> bookmark;
    std::optional<double> duration;  // seconds on screen in a montage
    std::optional<bool> slowZoom;
    std::optional<FramingSet> framings;
    std::optional<ImageAdjustments> adjust;
    std::optional<std::vector<TextOverlay>> texts;  // unlike a ride's, a value that cannot be read fails the read
    std::optional<std::int64_t> bytes;              // the file's size
    /// When it was taken, as the camera wrote it: the wall-clock time, with its offset where the file gives one
    /// ("2008-05-30T15:56:01", "2023-07-14T09:30:00+02:00"), which no time zone of the computer moves.
    std::optional<std::string> cameraTime;
    std::optional<std::string> imageID = std::nullopt;  // the picture's own unique id, where the camera gives one
    /// The sub-seconds of `cameraTime`, as the camera wrote them ("23"): what tells the frames of a burst apart.
    std::optional<std::string> subSeconds = std::nullopt;
    /// A digest of the compressed picture, which decides where noted.
    std::optional<std::string> fingerprint = std::nullopt;
    /// A digest of how the picture lies in its file and of its data spread to its end, where `fingerprint` covers
    /// only its first rows (a TIFF's strips): where both have it, another one is another picture.
    std::optional<std::string> layout = std::nullopt;
    /// When it was taken as an earlier version noted it: read in the zone of the computer that saved it, so no
    /// longer written, and telling nothing.
    std::optional<base::Date> captured = std::nullopt;

    std::filesystem::path url() const { return path; }

    static PhotoEntry fromJson(const base::Json& object);
    base::Json toJson() const;

    bool operator==(const PhotoEntry&) const = default;
};

/// An activity recording (FIT, GPX or TCX).
struct ActivityEntry {
    std::string path;  // required
    std::optional<Bookmark> bookmark;
    std::optional<double> timeShift;    // seconds added to the activity's recorded times
    std::optional<std::int64_t> bytes;  // the file's size
    std::optional<base::Date> start;    // its earliest sample's time, as recorded
    // A FIT file's own id: the serial number of the device that wrote it, and when it created the file.
    std::optional<std::int64_t> serial = std::nullopt;
    std::optional<base::Date> created = std::nullopt;
    /// A digest of its first points' times and positions, which decides where noted without `points`.
    std::optional<std::string> fingerprint = std::nullopt;
    /// Its own points spread over the whole recording (`Activity::landmarks`), which decide where noted: stored as
    /// [milliseconds since 1970, latitude and longitude in units of 1e-7 degree].
    std::optional<std::vector<Activity::Landmark>> points = std::nullopt;

    std::filesystem::path url() const { return path; }

    static ActivityEntry fromJson(const base::Json& object);
    base::Json toJson() const;

    bool operator==(const ActivityEntry&) const = default;
};

/// A timeline's song and how it plays.
struct MusicEntry {
    std::string path;  // required
    std::optional<Bookmark> bookmark;
    MusicSettings settings;  // always written; the defaults when missing

    std::filesystem::path url() const { return path; }

    static MusicEntry fromJson(const base::Json& object);
    base::Json toJson() const;

    bool operator==(const MusicEntry&) const = default;
};

}  // namespace quarrow
