#include "Platform/Media/FrameStepper.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Media/VideoFrameReader.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace quarrow::media {
namespace {

// Runs of known picture times are extended picture by picture while the time asked for lies this close after
// them; further on, the reader seeks instead of decoding its way there.
const MediaTime kMostDecodedAhead(1, 1);
// Going back past the first known picture decodes this much before it in one go, so that a run of backward
// steps seeks once per half second of pictures rather than once per picture.
const MediaTime kLookBack(1, 2);
// A step over pictures that no grid time shows gives up after this many.
constexpr int kMostSkipped = 32;

MediaTime oneTickBefore(MediaTime time) { return time - MediaTime(1, time.timescale); }

// The composition time at which source time `picture` starts playing in `segment` (a picture that starts
// before the stretch's source range plays from its start).
MediaTime compositionTime(const CompositionSegment& segment, MediaTime picture) {
    const CompositionSegment::Source& source = *segment.source;
    const MediaTime offset = std::max(picture, source.range.start) - source.range.start;
    if (!segment.isScaled()) return segment.target.start + offset;
    return segment.target.start + offset.scaled(segment.target.duration, source.range.duration,
                                                segment.target.duration.timescale, Rounding::up);
}

}  // namespace

// The known presentation times of one source track's pictures: one run of consecutive pictures, and the
// reader that found them.
struct FrameStepper::Source {
    std::unique_ptr<VideoFrameReader> reader;
    std::vector<MediaTime> run;  // consecutive picture starts, ascending
    bool runReachesEnd = false;  // no picture follows run.back()
    bool readerAtBack = false;   // the reader returned run.back() last

    Source(std::shared_ptr<const Asset> asset, int trackID) {
        VideoFrameReader::Options options;
        options.trackID = trackID;
        // Only the times are wanted: the smallest picture converts quickest.
        options.size = Size{16, 16};
        options.rotate = false;
        reader = std::make_unique<VideoFrameReader>(std::move(asset), options);
    }

    bool load(MediaTime at) {
        const auto frame = reader->frame(at);
        run.clear();
        runReachesEnd = false;
        readerAtBack = false;
        if (!frame) return false;
        run.push_back(frame->time());
        readerAtBack = true;
        return true;
    }

    void extendForward() {
        if (!readerAtBack) reader->frame(run.back());
        readerAtBack = true;
        const auto next = reader->next();
        if (next && next->time() > run.back()) {
            run.push_back(next->time());
        } else {
            runReachesEnd = true;
        }
    }

    std::size_t indexOf(MediaTime start) const {
        return static_cast<std::size_t>(std::lower_bound(run.begin(), run.end(), start) - run.begin());
    }

    // The start of the picture that shows at `at` (the first picture for a time before it); none when the
    // track shows none.
    std::optional<MediaTime> startOf(MediaTime at) {
        if (run.empty() || at < run.front() || (!runReachesEnd && at - run.back() > kMostDecodedAhead)) {
            if (!load(at)) return std::nullopt;
        }
        while (!runReachesEnd && run.back() <= at) extendForward();
        const auto after = std::upper_bound(run.begin(), run.end(), at);
        return after == run.begin() ? run.front() : *std::prev(after);
    }

    // The start of the picture after the one that starts at `start` (a known one); none at the end.
    std::optional<MediaTime> nextStart(MediaTime start) {
        std::size_t index = indexOf(start);
        if (index + 1 >= run.size() && !runReachesEnd) extendForward();
        index = indexOf(start);
        if (index + 1 < run.size()) return run[index + 1];
        return std::nullopt;
    }

    // The start of the picture before the one that starts at `start` (a known one); none at the first.
    std::optional<MediaTime> previousStart(MediaTime start) {
        const std::size_t index = indexOf(start);
        if (index >= 1 && index < run.size()) return run[index - 1];
        const auto first = reader->frame(start - kLookBack);
        readerAtBack = false;
        if (!first || first->time() >= start) return std::nullopt;
        std::vector<MediaTime> earlier{first->time()};
        for (auto next = reader->next(); next && next->time() < start; next = reader->next()) {
            earlier.push_back(next->time());
        }
        // The reader now stands on `start`, the run's first picture; it is no run's end.
        earlier.insert(earlier.end(), run.begin() + static_cast<std::ptrdiff_t>(index), run.end());
        run = std::move(earlier);
        return run[indexOf(start) - 1];
    }
};

FrameStepper::FrameStepper(std::shared_ptr<const Composition> composition,
                           std::shared_ptr<const VideoComposition> videoComposition)
    : composition_(std::move(composition)), videoComposition_(std::move(videoComposition)) {
    if (!composition_) return;
    if (videoComposition_ && videoComposition_->sourceTrackIDForFrameTiming != 0) {
        const CompositionTrack* timing = composition_->track(videoComposition_->sourceTrackIDForFrameTiming);
        if (timing && timing->mediaType() == TrackKind::video) track_ = timing;
    }
    if (!track_) {
        const auto videos = composition_->tracks(TrackKind::video);
        if (!videos.empty()) track_ = videos.front();
    }
}

FrameStepper::~FrameStepper() = default;

FrameStepper::Source& FrameStepper::source(const CompositionSegment::Source& segmentSource) {
    auto& slot = sources_[{segmentSource.track.asset.get(), segmentSource.track.trackID}];
    if (!slot) slot = std::make_unique<Source>(segmentSource.track.asset, segmentSource.track.trackID);
    return *slot;
}

MediaTime FrameStepper::onGrid(MediaTime time) const {
    if (!videoComposition_ || videoComposition_->frameDuration.value <= 0) return time;
    const MediaTime frame = videoComposition_->frameDuration;
    const MediaTime below = frame * time.floorDivided(frame);
    return below < time ? below + frame : below;
}

bool FrameStepper::showsOnGrid(const CompositionSegment& segment, MediaTime start, MediaTime gridTime) {
    if (!segment.target.containsTime(gridTime)) return false;
    const std::optional<MediaTime> shown = source(*segment.source).startOf(segment.sourceTime(gridTime));
    // A picture that starts before the stretch's source range shows from the stretch's start.
    return shown && std::max(*shown, segment.source->range.start) == std::max(start, segment.source->range.start);
}

std::optional<FrameStepper::Landing> FrameStepper::stepOnce(MediaTime time, int direction) {
    base::throwIfStopped(stop_);
    const MediaTime end = track_->timeRange().end();
    if (end.value <= 0) return std::nullopt;
    const MediaTime at = std::clamp(time, MediaTime(), oneTickBefore(end));
    const auto& segments = track_->segments();
    const CompositionSegment* segment = track_->segment(at);
    if (!segment) return std::nullopt;
    const auto index = static_cast<std::size_t>(segment - segments.data());

    // A landing at picture `start` of `landed`, placed on the grid.
    const auto land = [&](const CompositionSegment& landed, MediaTime start) {
        const MediaTime exact = compositionTime(landed, start);
        const MediaTime grid = onGrid(exact);
        if (grid == exact || showsOnGrid(landed, start, grid)) return Landing{grid, true};
        return Landing{exact, false};
    };
    // A landing in a gap: the grid's neighbouring frame.
    const auto inGap = [&](MediaTime from) -> std::optional<Landing> {
        const MediaTime frame = videoComposition_ ? videoComposition_->frameDuration : MediaTime(1, 30);
        const MediaTime next = frame * (from.floorDivided(frame) + direction);
        if (next < MediaTime() || next >= end) return std::nullopt;
        return Landing{next, true};
    };
    // The last picture of stretch `landed`.
    const auto lastOf = [&](const CompositionSegment& landed) -> std::optional<Landing> {
        const std::optional<MediaTime> start =
            source(*landed.source).startOf(landed.sourceTime(oneTickBefore(landed.target.end())));
        if (!start) return std::nullopt;
        return land(landed, *start);
    };

    if (segment->isEmpty()) {
        if (direction > 0) return inGap(at);
        // Back out of a gap onto the stretch before it, when the grid's frame before lies there.
        const std::optional<Landing> back = inGap(at);
        if (back && index > 0 && !segments[index - 1].isEmpty() && back->time < segment->target.start) {
            return lastOf(segments[index - 1]);
        }
        return back;
    }

    Source& src = source(*segment->source);
    const std::optional<MediaTime> current = src.startOf(segment->sourceTime(at));
    if (!current) return std::nullopt;
    const TimeRange range = segment->source->range;
    if (direction > 0) {
        const std::optional<MediaTime> next = src.nextStart(*current);
        if (next && *next < range.end()) return land(*segment, *next);
        if (index + 1 >= segments.size()) return std::nullopt;
        const CompositionSegment& following = segments[index + 1];
        if (following.isEmpty()) return Landing{following.target.start, true};
        const std::optional<MediaTime> first = source(*following.source).startOf(following.source->range.start);
        if (!first) return std::nullopt;
        return land(following, *first);
    }
    if (*current > range.start) {
        const std::optional<MediaTime> previous = src.previousStart(*current);
        if (previous) return land(*segment, std::max(*previous, range.start));
    }
    if (index == 0) return std::nullopt;
    const CompositionSegment& before = segments[index - 1];
    if (before.isEmpty()) {
        const std::optional<Landing> back = inGap(segment->target.start);
        return back ? back : std::optional<Landing>(Landing{before.target.start, true});
    }
    return lastOf(before);
}

MediaTime FrameStepper::step(MediaTime time, int count, std::stop_token stop) {
    if (!track_ || count == 0) return time;
    stop_ = std::move(stop);
    const int direction = count > 0 ? 1 : -1;
    MediaTime reached = time;
    for (int done = 0; done != count; done += direction) {
        MediaTime from = reached;
        std::optional<Landing> landing;
        for (int skipped = 0; skipped < kMostSkipped; ++skipped) {
            landing = stepOnce(from, direction);
            if (!landing || landing->shown) break;
            from = landing->time;
        }
        if (!landing || !landing->shown) return reached;
        reached = landing->time;
    }
    return reached;
}

}  // namespace quarrow::media
