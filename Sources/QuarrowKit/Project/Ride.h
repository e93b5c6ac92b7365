#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Media/Asset.h"
#include "Platform/Media/AssetTrack.h"
#include "QuarrowKit/Core/FileWarning.h"
#include "QuarrowKit/Core/MediaFingerprint.h"
#include "QuarrowKit/Telemetry/Telemetry.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"
#include "QuarrowKit/Widgets/RideExtras.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quarrow {

/// One camera recording as the editor works with it: the chapter files the camera split it into, played back
/// to back as one video, with the video facts every consumer needs and the ride's telemetry (the camera's
/// own, or a GPX track placed on the video's clock). Times are seconds on the ride's clock: 0 is the first
/// frame of the first chapter, and each chapter starts where the ones before it end.
///
/// Immutable once made, so one object is read at once from the GUI thread, the compositor and analyses
/// without locks; owners share it as `std::shared_ptr<const Ride>` and notice a change by identity, since a
/// changed ride is a new object with a new `id` (`with`).
class Ride {
public:
    /// One chapter file and its place on the ride's clock. The asset opened by `load` is held for the ride's
    /// life: compositions insert these tracks rather than opening the files again.
    struct Chapter {
        std::filesystem::path url;
        std::shared_ptr<const media::Asset> asset;
        double start = 0;     // the sum of the durations of the chapters before it
        double duration = 0;  // of the part of the video track that the file holds
        media::AssetTrack videoTrack;
        std::optional<media::AssetTrack> audioTrack;
        /// The video track's length as the file's index states it: longer than `duration` when a copy broke
        /// off and the file holds only the start of the recording; 0 where it was not read.
        double statedDuration = 0;
        /// The UTC time of the chapter's own first frame by the camera's GPS: its first fix less the time into
        /// the chapter it came at. In the chapter's own time, so that a chapter before it cut short moves
        /// nothing; none without a fix, or for a ride on a GPX track.
        std::optional<base::Date> gpsAnchor = std::nullopt;
        /// The camera's own ids of the recording, read with the chapter's telemetry; none on a GPX track.
        MP4Reader::RecordingIDs recordingIDs = {};
        /// The file's own compressed media: what tells this recording from another whatever its metadata says.
        MediaFingerprint fingerprint = {};

        bool isCutShort() const { return statedDuration > duration; }
    };

    /// How the picture is turned for display, numbered as the orientations of still images (EXIF).
    enum class Orientation { up = 1, down = 3, right = 6, left = 8 };

    /// A ride from its parts; the rest is derived: a new random `id`, `duration` as the sum of the chapters'
    /// durations, `displaySize` from the transform, and `series` resampled from the telemetry.
    Ride(std::string name, std::vector<Chapter> chapters, base::Size naturalSize, media::Transform preferredTransform,
         double frameRate, std::optional<base::Date> creationDate, Telemetry telemetry,
         std::optional<std::filesystem::path> gpxURL, double gpxOffset, RideExtras extras,
         std::vector<FileWarning> warnings = {});

    /// Opens the chapter files in order (`urls` non-empty, in playing order) and reads each one's camera
    /// telemetry on the ride's clock, or places the GPX track `gpx` (with `gpxOffset` seconds) instead; the
    /// name is `name` or the first file's name without its extension. Files are read one after another;
    /// `stop` is tested between them and ends a slow open. Throws `QuarrowError` (invalidFile "no input
    /// files", noVideo for a file without a video track, invalidFile "has no video frames to play" for one
    /// whose video track has no length, as a still picture under a video's name has, noTelemetry when a GPX
    /// track cannot be placed, invalidFile "it is cut short and none of its 2:24 can be read" for a file that
    /// holds none of its pictures), the media layer's `MediaError` (also for a path that is no regular file) and
    /// `base::FileError` (a GPX track that cannot be read, is no regular file or is too large) unchanged,
    /// `base::CancellationError` when stopped. A chapter whose telemetry cannot be read adds none and leaves
    /// its file and the reason in `warnings`, the ride still playing; running out of memory while reading it
    /// throws std::bad_alloc. A chapter that a broken-off copy cut short is as long as the part of it the file
    /// holds (`Chapter::isCutShort`), and its telemetry ends there. Any thread; loads share nothing.
    static std::shared_ptr<const Ride> load(const std::vector<std::filesystem::path>& urls,
                                            const std::optional<std::filesystem::path>& gpx = std::nullopt,
                                            double gpxOffset = 0, const std::optional<std::string>& name = std::nullopt,
                                            std::stop_token stop = {});

    /// The own media of the chapter file at `url` (`Chapter::fingerprint`), read from its index and first samples
    /// alone: what tells which recording a file is without loading it. Throws as `load` does for a file that is no
    /// video.
    static MediaFingerprint fingerprint(const std::filesystem::path& url, std::stop_token stop = {});

    /// The chapter files of the recording that `url` belongs to, by the camera's naming ("GX010123.MP4",
    /// "GX020123.MP4", …: prefix GX, GH or GP, a two-digit chapter number, a four-digit clip number, and for a
    /// copy whose names were taken a number of its own after a space, "GX010123 2.MP4", which all chapters of
    /// that copy share): the unbroken run of existing chapters that holds `url`, in chapter order. Never
    /// empty, and always holding `url`: a file that is no chapter file, or has no sibling next to it, is its
    /// own group.
    static std::vector<std::filesystem::path> goproChapters(const std::filesystem::path& url);
    /// The chapter number of a file named as a camera's chapter (as `goproChapters` reads names); none for
    /// any other file.
    static std::optional<int> chapterNumber(const std::filesystem::path& url);
    /// The file of chapter `number` (1 … 99) of the recording that `url` is a chapter file of, in its folder
    /// and named alike; none when `url` is no chapter file or `number` is no chapter's. Reads no disk.
    static std::optional<std::filesystem::path> chapterFile(const std::filesystem::path& url, int number);

    /// The same ride with other extras: a new object with a new `id`, sharing this ride's telemetry and
    /// series (they do not depend on the extras), so that it costs the same for an hour as for a minute.
    std::shared_ptr<const Ride> with(RideExtras extras) const;

    const base::Uuid& id() const { return id_; }
    const std::string& name() const { return name_; }
    const std::vector<Chapter>& chapters() const { return chapters_; }
    double duration() const { return duration_; }
    /// The length the chapters' indexes state: longer than `duration` when a file was cut short.
    double statedDuration() const;
    /// The part of `duration` that the chapters really hold: each chapter's duration, but no more than
    /// `kLongestFrameSeconds` for each video frame it holds. What is made per second of the ride (the series,
    /// the engine's sound) is sized by this, never by a length a damaged file merely states.
    double heldDuration() const { return heldDuration_; }
    /// The first chapter's stored picture size, before the transform.
    base::Size naturalSize() const { return naturalSize_; }
    const media::Transform& preferredTransform() const { return preferredTransform_; }
    /// The natural size as displayed: a quarter turn swaps width and height.
    base::Size displaySize() const { return displaySize_; }
    /// The first chapter's nominal rate, or 30 when the file states none.
    double frameRate() const { return frameRate_; }
    const std::optional<base::Date>& creationDate() const { return creationDate_; }
    const Telemetry& telemetry() const { return *telemetry_; }
    /// The GPS resampled at 10 per second over the ride; shared with the overlays built from the ride.
    const std::shared_ptr<const TelemetrySeries>& series() const { return series_; }
    const std::optional<std::filesystem::path>& gpxURL() const { return gpxURL_; }
    /// The offset given with the GPX track, as given (not the time-zone repair's).
    double gpxOffset() const { return gpxOffset_; }
    const RideExtras& extras() const { return extras_; }
    /// What failed in a chapter without stopping the load, one entry per chapter at most: why the map of a
    /// ride can be empty or short. Kept by `with`.
    const std::vector<FileWarning>& warnings() const { return warnings_; }

    std::vector<std::filesystem::path> urls() const;
    bool hasAudio() const;
    /// Admits every chapter's file through its asset's gate, which `load` has judge by the chapter's own media
    /// (`Chapter::fingerprint`): throws `base::AnotherFileError` where one holds another recording now. Reads that
    /// run long (an analysis, a render, a copy) call it again when they end, before their result is kept; a read
    /// of the chapters' tracks admits itself. May read the files: never on the GUI thread.
    void admit(std::stop_token stop = {}) const;
    /// The UTC instant of ride time 0: the telemetry's clock anchor, else the creation date.
    std::optional<base::Date> startDate() const;
    /// Seconds of one video frame (1001/30000 at 29.97 frames a second).
    double frameDuration() const;
    /// The start of the video frame that holds ride time `at`, counting frames from the start of the chapter
    /// that holds it, so that every chapter begins a frame.
    double frameStart(double at) const;
    Orientation orientation() const;

    /// However long a damaged file claims its chapters are, they hold at most this much per video frame: no
    /// recording plays slower than a frame a second.
    static constexpr double kLongestFrameSeconds = 1;

private:
    Ride(const Ride& other, RideExtras extras);

    base::Uuid id_;
    std::string name_;
    std::vector<Chapter> chapters_;
    double duration_ = 0;
    double heldDuration_ = 0;
    base::Size naturalSize_;
    media::Transform preferredTransform_;
    base::Size displaySize_;
    double frameRate_ = 30;
    std::optional<base::Date> creationDate_;
    std::shared_ptr<const Telemetry> telemetry_;  // never null; shared by `with`
    std::shared_ptr<const TelemetrySeries> series_;
    std::optional<std::filesystem::path> gpxURL_;
    double gpxOffset_ = 0;
    RideExtras extras_;
    std::vector<FileWarning> warnings_;
};

namespace detail {

/// Reads one chapter's telemetry, the chapter's first frame lying at `start` on the ride's clock.
using ChapterTelemetryReader = std::function<std::optional<Telemetry>(const std::filesystem::path&, double start)>;

/// The chapter's telemetry as `read` gives it, or none when reading fails, the file and the reason then
/// added to `warnings`. std::bad_alloc is thrown on: running out of memory is the process's state, not
/// the chapter's (the readers bound every count by the bytes that hold it), and a ride loaded in it
/// would only fail further on, somewhere that cannot say why.
std::optional<Telemetry> chapterTelemetry(const std::filesystem::path& url, double start,
                                          const ChapterTelemetryReader& read, std::vector<FileWarning>& warnings);

}  // namespace detail

}  // namespace quarrow
