#include "QuarrowKit/Project/Ride.h"

#include "Platform/Foundation/Cancellation.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Project/MediaIdentity.h"
#include "QuarrowKit/Render/FrameDuration.h"
#include "QuarrowKit/Telemetry/GPX.h"
#include "QuarrowKit/Telemetry/GoProTelemetry.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string_view>
#include <system_error>

namespace quarrow {
namespace {

constexpr double kDefaultFrameRate = 30;
constexpr int kLastChapterNumber = 99;

double summedDurations(const std::vector<Ride::Chapter>& chapters) {
    double total = 0;
    for (const Ride::Chapter& chapter : chapters) total += chapter.duration;
    return total;
}

double heldDurationOf(const std::vector<Ride::Chapter>& chapters) {
    double total = 0;
    for (const Ride::Chapter& chapter : chapters) {
        std::int64_t frames = 0;
        if (chapter.videoTrack.asset) {
            if (const auto& video = chapter.videoTrack.track().video) frames = video->frameCount;
        }
        total += frames > 0 ? std::min(chapter.duration, static_cast<double>(frames) * Ride::kLongestFrameSeconds)
                            : chapter.duration;
    }
    return total;
}

base::Size displayed(base::Size size, const media::Transform& t) {
    // The bounding box of the transformed rectangle; the translation moves it without resizing it.
    return {std::abs(t.a * size.width) + std::abs(t.c * size.height),
            std::abs(t.b * size.width) + std::abs(t.d * size.height)};
}

bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The samples before `end` on the ride's clock. A chapter cut short may hold telemetry a little past its last
// picture (payloads lie among the pictures, not after them), which would lie over the next chapter's.
void keepBefore(Telemetry& telemetry, double end) {
    const auto after = [end](const auto& sample) { return !(sample.time < end); };
    std::erase_if(telemetry.gps, after);
    std::erase_if(telemetry.accel, after);
    std::erase_if(telemetry.gyro, after);
}

/// "51234:9f86d0…": the track's first sample, where it can be read.
std::optional<std::string> sampleText(const media::Track* track) {
    if (!track || !track->firstSample) return std::nullopt;
    return fmt::format("{}:{}", track->firstSample->bytes, track->firstSample->digest);
}

/// "64:2c26b4…": the sizes of the track's first samples, where its first sample can be read.
std::optional<std::string> sizesText(const media::Track* track) {
    if (!track || !track->firstSample || !track->firstSizes) return std::nullopt;
    return fmt::format("{}:{}", track->firstSizes->count, track->firstSizes->digest);
}

MediaFingerprint fingerprintOf(const media::Asset& asset, const media::Track& picture) {
    const auto& tracks = asset.tracks();
    const auto found = std::find_if(tracks.begin(), tracks.end(), [](const media::Track& track) {
        return track.kind == media::TrackKind::data && track.formatTag == "gpmd";
    });
    const media::Track* sound = asset.firstTrack(media::TrackKind::audio);
    const media::Track* telemetry = found == tracks.end() ? nullptr : &*found;
    return {sampleText(&picture), sampleText(sound), sampleText(telemetry),
            sizesText(&picture),  sizesText(sound),  sizesText(telemetry)};
}

/// Tells the file at a chapter's place by its own media, as the project tells it at an open.
base::FileGate::Judge judgeBy(MediaFingerprint noted) {
    return [noted = std::move(noted)](const std::filesystem::path& file, std::stop_token stop) {
        switch (identityOf(noted, Ride::fingerprint(file, std::move(stop)))) {
        // Its picture and telemetry are the ride's own: what reads them goes on.
        case Identity::same:
        case Identity::soundRemade:
            return base::FileGate::Verdict::same;
        case Identity::another:
            return base::FileGate::Verdict::another;
        case Identity::doubt:
        case Identity::unknown:
            break;
        }
        return base::FileGate::Verdict::unknown;
    };
}

Telemetry gpxTelemetry(const std::filesystem::path& gpx, std::optional<base::Date> creationDate, double duration,
                       double offset, std::stop_token stop) {
    const auto points = GPX::parse(gpx, std::move(stop));
    std::optional<base::Date> zeroDate = creationDate;
    if (!zeroDate && !points.empty()) zeroDate = points.front().date;
    if (!zeroDate) throw QuarrowError::noTelemetry("cannot determine video start time to align GPX");
    return GPX::telemetry(points, *zeroDate, duration, offset, true);
}

}  // namespace

Ride::Ride(std::string name, std::vector<Chapter> chapters, base::Size naturalSize, media::Transform preferredTransform,
           double frameRate, std::optional<base::Date> creationDate, Telemetry telemetry,
           std::optional<std::filesystem::path> gpxURL, double gpxOffset, RideExtras extras,
           std::vector<FileWarning> warnings)
    : id_(base::Uuid::random()),
      name_(std::move(name)),
      chapters_(std::move(chapters)),
      duration_(summedDurations(chapters_)),
      heldDuration_(std::min(duration_, heldDurationOf(chapters_))),
      naturalSize_(naturalSize),
      preferredTransform_(preferredTransform),
      displaySize_(displayed(naturalSize, preferredTransform)),
      frameRate_(frameRate),
      creationDate_(creationDate),
      telemetry_(std::make_shared<const Telemetry>(std::move(telemetry))),
      series_(std::make_shared<const TelemetrySeries>(*telemetry_, heldDuration_)),
      gpxURL_(std::move(gpxURL)),
      gpxOffset_(gpxOffset),
      extras_(std::move(extras)),
      warnings_(std::move(warnings)) {}

std::shared_ptr<const Ride> Ride::load(const std::vector<std::filesystem::path>& urls,
                                       const std::optional<std::filesystem::path>& gpx, double gpxOffset,
                                       const std::optional<std::string>& name, std::stop_token stop) {
    if (urls.empty()) throw QuarrowError::invalidFile(std::nullopt, "no input files");

    std::vector<Chapter> chapters;
    Telemetry telemetry;
    std::optional<base::Date> creationDate;
    base::Size naturalSize;
    media::Transform transform;
    double frameRate = kDefaultFrameRate;
    double runningStart = 0;
    std::vector<FileWarning> warnings;
    for (const std::filesystem::path& url : urls) {
        base::throwIfStopped(stop);
        auto asset = media::Asset::open(url, stop);
        auto video = media::AssetTrack::first(asset, media::TrackKind::video);
        auto audio = media::AssetTrack::first(asset, media::TrackKind::audio);
        if (!video) throw QuarrowError::noVideo(url, audio.has_value());
        const media::Track& track = video->track();
        // A still picture under a video's name (a JPEG renamed .mp4) opens as a video track of one frame and
        // no length, as does a track without frames: the ride would last 0:00 and show black.
        if (track.duration.value <= 0) throw QuarrowError::invalidFile(url, "has no video frames to play");
        // A copy that broke off leaves the index whole and the pictures it lists from some point on missing:
        // the chapter is what the file holds, so that nothing plays, shows or exports the last picture held
        // in place of the rest.
        const double stated = track.duration.seconds();
        if (track.readableDuration.value <= 0) {
            throw QuarrowError::invalidFile(
                url, fmt::format("it is cut short and none of its {} can be read", TimeFormat::length(stated)));
        }
        const double duration = track.readableDuration.seconds();
        if (chapters.empty()) {
            // Later chapters are taken to match the first.
            const media::VideoTrackInfo& info = *track.video;
            naturalSize = {static_cast<double>(info.codedSize.width), static_cast<double>(info.codedSize.height)};
            transform = info.preferredTransform;
            // The rate a file states is single precision; keep exactly that value.
            const double nominal = static_cast<float>(info.nominalFrameRate.value());
            frameRate = nominal > 0 ? nominal : kDefaultFrameRate;
            creationDate = asset->creationDate();
        }
        auto fingerprint = fingerprintOf(*asset, track);
        asset->gate()->setJudge(judgeBy(fingerprint));
        chapters.push_back({url, std::move(asset), runningStart, duration, *video, audio, stated});
        chapters.back().fingerprint = std::move(fingerprint);
        if (!gpx) {
            if (auto read = detail::chapterTelemetry(url, runningStart, GoProTelemetry::extract, warnings)) {
                if (read->utcAtZero) chapters.back().gpsAnchor = *read->utcAtZero + runningStart;
                chapters.back().recordingIDs = read->recordingIDs;
                if (chapters.back().isCutShort()) keepBefore(*read, runningStart + duration);
                telemetry.append(*read);
            }
        }
        runningStart += duration;
    }
    if (gpx) {
        base::throwIfStopped(stop);
        telemetry = gpxTelemetry(*gpx, creationDate, runningStart, gpxOffset, stop);
    }
    return std::make_shared<const Ride>(name.value_or(urls.front().stem().string()), std::move(chapters), naturalSize,
                                        transform, frameRate, creationDate, std::move(telemetry), gpx, gpxOffset,
                                        RideExtras{}, std::move(warnings));
}

void Ride::admit(std::stop_token stop) const {
    for (const Chapter& chapter : chapters_) {
        if (chapter.asset) chapter.asset->gate()->admit(stop);
    }
}

MediaFingerprint Ride::fingerprint(const std::filesystem::path& url, std::stop_token stop) {
    const auto asset = media::Asset::open(url, std::move(stop));
    const media::Track* video = asset->firstTrack(media::TrackKind::video);
    if (!video) throw QuarrowError::noVideo(url, asset->firstTrack(media::TrackKind::audio) != nullptr);
    return fingerprintOf(*asset, *video);
}

namespace {

/// A camera chapter's name taken apart: "GX020123 2.MP4" is prefix "GX", chapter 2, recording "0123", copy
/// " 2" and extension ".MP4". The copy number belongs to the recording: the copies the editor makes of one
/// recording share it, so that they group with each other and with nothing else.
struct ChapterName {
    std::string prefix;
    int number = 0;
    std::string recording;
    std::string copy;
    std::string extension;

    std::filesystem::path file(const std::filesystem::path& folder, int chapter) const {
        return folder / fmt::format("{}{:02d}{}{}{}", prefix, chapter, recording, copy, extension);
    }
};

std::optional<ChapterName> chapterName(const std::filesystem::path& url) {
    const std::string base = url.stem().string();
    if (base.size() < 8) return std::nullopt;
    const std::string_view prefix = std::string_view(base).substr(0, 2);
    if (prefix != "GX" && prefix != "GH" && prefix != "GP") return std::nullopt;
    if (!std::all_of(base.begin() + 2, base.begin() + 8, isASCIIDigit)) return std::nullopt;
    // A copy's number as the media copier writes it: a space and a number from 2 on.
    const std::string_view copy = std::string_view(base).substr(8);
    if (!copy.empty() && (copy.size() < 2 || copy.front() != ' ' || copy[1] == '0' || copy == " 1" ||
                          !std::all_of(copy.begin() + 1, copy.end(), isASCIIDigit)))
        return std::nullopt;
    return ChapterName{std::string(prefix), (base[2] - '0') * 10 + (base[3] - '0'), base.substr(4, 4),
                       std::string(copy), url.extension().string()};
}

}  // namespace

std::optional<int> Ride::chapterNumber(const std::filesystem::path& url) {
    const auto name = chapterName(url);
    if (!name) return std::nullopt;
    return name->number;
}

std::optional<std::filesystem::path> Ride::chapterFile(const std::filesystem::path& url, int number) {
    const auto name = chapterName(url);
    if (!name || number < 1 || number > kLastChapterNumber) return std::nullopt;
    return name->file(url.parent_path(), number);
}

std::vector<std::filesystem::path> Ride::goproChapters(const std::filesystem::path& url) {
    const auto name = chapterName(url);
    if (!name) return {url};

    // The run of existing chapters that holds the asked-for file; a missing number ends a run, and a run
    // without the file gives way to the next one, so that a stray earlier chapter never replaces it.
    const std::filesystem::path folder = url.parent_path();
    const std::filesystem::path asked = url.filename();
    std::vector<std::filesystem::path> run;
    bool runHoldsAsked = false;
    for (int n = 1; n <= kLastChapterNumber; ++n) {
        const std::filesystem::path candidate = name->file(folder, n);
        if (isRegularFile(candidate)) {
            runHoldsAsked = runHoldsAsked || candidate.filename() == asked;
            run.push_back(candidate);
        } else if (runHoldsAsked) {
            break;
        } else {
            run.clear();
        }
    }
    return runHoldsAsked ? run : std::vector<std::filesystem::path>{url};
}

Ride::Ride(const Ride& other, RideExtras extras) : Ride(other) {
    id_ = base::Uuid::random();
    extras_ = std::move(extras);
}

std::shared_ptr<const Ride> Ride::with(RideExtras extras) const {
    return std::shared_ptr<const Ride>(new Ride(*this, std::move(extras)));
}

double Ride::statedDuration() const {
    double total = 0;
    for (const Chapter& chapter : chapters_) total += std::max(chapter.statedDuration, chapter.duration);
    return total;
}

std::vector<std::filesystem::path> Ride::urls() const {
    std::vector<std::filesystem::path> result;
    result.reserve(chapters_.size());
    for (const Chapter& chapter : chapters_) result.push_back(chapter.url);
    return result;
}

bool Ride::hasAudio() const {
    return std::any_of(chapters_.begin(), chapters_.end(), [](const Chapter& c) { return c.audioTrack.has_value(); });
}

std::optional<base::Date> Ride::startDate() const {
    if (telemetry_->utcAtZero) return telemetry_->utcAtZero;
    return creationDate_;
}

double Ride::frameDuration() const { return quarrow::frameDuration(frameRate_, std::nullopt).seconds(); }

double Ride::frameStart(double at) const {
    const double step = frameDuration();
    double base = 0;
    for (auto chapter = chapters_.rbegin(); chapter != chapters_.rend(); ++chapter) {
        if (chapter->start <= at + 1e-9) {
            base = chapter->start;
            break;
        }
    }
    // The 1e-6 keeps a time lying on a frame start (within rounding) in that frame.
    return base + step * std::floor((at - base) / step + 1e-6);
}

Ride::Orientation Ride::orientation() const {
    const media::Transform& t = preferredTransform_;
    const auto a = std::round(t.a), b = std::round(t.b), c = std::round(t.c), d = std::round(t.d);
    if (a == 0 && b == 1 && c == -1 && d == 0) return Orientation::right;
    if (a == 0 && b == -1 && c == 1 && d == 0) return Orientation::left;
    if (a == -1 && b == 0 && c == 0 && d == -1) return Orientation::down;
    return Orientation::up;
}

namespace detail {

std::optional<Telemetry> chapterTelemetry(const std::filesystem::path& url, double start,
                                          const ChapterTelemetryReader& read, std::vector<FileWarning>& warnings) {
    try {
        return read(url, start);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // The chapter's picture still plays; the warning says why its stretch of the map is missing.
        addWarning(warnings, FileWarning::of(url, error));
        return std::nullopt;
    }
}

}  // namespace detail
}  // namespace quarrow
