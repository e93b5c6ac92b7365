/*
 * Edits composition tracks as gapless runs of segments from time zero, and looks up what plays at
 * a time. An edit cuts the run with splitAt at its boundaries, changes the whole segments between
 * the cuts, moves the later ones with shiftFrom and ends in tidy, so lookups can count on a sorted
 * run without holes. Indices from splitAt hold only until the next change to the list. The
 * composition owns its tracks and hands out plain pointers to them.
 */
#include "Platform/Media/Composition.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

namespace quarrow::media {
namespace {

const MediaTime kZero;

const char* kindName(TrackKind kind) { return kind == TrackKind::video ? "video" : "audio"; }

// The finer of two timescales: rescaled times are rounded at it.
std::int32_t finer(MediaTime a, MediaTime b) { return std::max(a.timescale, b.timescale); }

}  // namespace

double CompositionSegment::speed() const {
    if (!source) return 0;
    if (!isScaled()) return 1;
    return source->range.duration.seconds() / target.duration.seconds();
}

MediaTime CompositionSegment::sourceTime(MediaTime time) const {
    if (!source) throw std::logic_error("an empty stretch has no source time");
    const MediaTime offset = time - target.start;
    if (!isScaled()) return source->range.start + offset;
    // For a 4 s source range starting at 1 s, played over a 2 s target starting at 10 s, time 10.5
    // s gives an offset of 0.5 s, which scales to 1 s and so to source time 2 s.
    return source->range.start +
           offset.scaled(source->range.duration, target.duration, source->timescale, Rounding::down);
}

TimeRange CompositionTrack::timeRange() const { return TimeRange(kZero, end()); }

// The run is gapless and starts at zero, so the last segment's end is also the track's length.
MediaTime CompositionTrack::end() const { return segments_.empty() ? kZero : segments_.back().target.end(); }

const CompositionSegment* CompositionTrack::segment(MediaTime time) const {
    // Finds the first segment that starts after the time; the one before it is then the only
    // candidate. This needs the segments sorted by start.
    const auto after = std::upper_bound(segments_.begin(), segments_.end(), time,
                                        [](MediaTime t, const CompositionSegment& s) { return t < s.target.start; });
    if (after == segments_.begin()) return nullptr;
    const CompositionSegment& candidate = *std::prev(after);
    // The last segment is the candidate for times past the track's end too, so its range must be
    // checked.
    return candidate.target.containsTime(time) ? &candidate : nullptr;
}

std::size_t CompositionTrack::splitAt(MediaTime time) {
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        CompositionSegment& segment = segments_[i];
        // A time already on a boundary, or before the first segment, needs no cut, so splitting
        // twice at one time adds nothing.
        if (segment.target.start >= time) return i;
        if (!(time < segment.target.end())) continue;
        const TimeRange original = segment.target;
        std::optional<CompositionSegment::Source> laterSource;
        if (segment.source) {
            const TimeRange whole = segment.source->range;
            const MediaTime offset = time - original.start;
            // The source is cut at the matching place: 0.5 s into a 2 s target that plays 4 s of
            // source, the cut falls 1 s into the source. Both halves use this one value, so no
            // source time is lost or played twice.
            const MediaTime cut =
                whole.duration == original.duration
                    ? whole.start + offset
                    : whole.start + offset.scaled(whole.duration, original.duration, finer(whole.start, offset));
            laterSource = CompositionSegment::Source{segment.source->track, TimeRange::fromStartEnd(cut, whole.end()),
                                                     segment.source->timescale};
            segment.source->range = TimeRange::fromStartEnd(whole.start, cut);
        }
        // The insertion below can move the list's storage and leave `segment` dangling, so the
        // earlier half is finished first.
        segment.target = TimeRange::fromStartEnd(original.start, time);
        segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                         CompositionSegment{TimeRange::fromStartEnd(time, original.end()), std::move(laterSource)});
        return i + 1;
    }
    return segments_.size();
}

void CompositionTrack::shiftFrom(std::size_t index, MediaTime by) {
    for (std::size_t i = index; i < segments_.size(); ++i) segments_[i].target.start += by;
}

// Rebuilds the list after an edit. Dropping the gaps at the end matters to end(), which takes the
// last segment for material.
void CompositionTrack::tidy() {
    std::vector<CompositionSegment> kept;
    for (CompositionSegment& segment : segments_) {
        // Rounding while scaling can leave a segment without length. It goes before the merge
        // test, so it cannot keep the gaps on its two sides apart.
        if (segment.target.duration.value <= 0) continue;
        if (segment.isEmpty() && !kept.empty() && kept.back().isEmpty()) {
            kept.back().target = TimeRange::fromStartEnd(kept.back().target.start, segment.target.end());
            continue;
        }
        kept.push_back(std::move(segment));
    }
    while (!kept.empty() && kept.back().isEmpty()) kept.pop_back();
    segments_ = std::move(kept);
}

// The checks come before the first change to the list, so a rejected call leaves the track as it
// was.
void CompositionTrack::insertTimeRange(const TimeRange& range, const AssetTrack& source, MediaTime at) {
    if (!source.asset) throw std::invalid_argument("no asset to insert from");
    const Track& track = source.track();
    if (track.kind != mediaType_) {
        throw std::invalid_argument(std::string("cannot insert a track that is not ") + kindName(mediaType_) +
                                    " into a " + kindName(mediaType_) + " track");
    }
    if (at < kZero) throw std::invalid_argument("cannot insert before the start of a track");
    if (range.isEmpty()) return;

    const MediaTime trackEnd = end();
    // On a track ending at 5 s, inserting at 8 s first adds a gap from 5 s to 8 s. splitAt then
    // returns the list's size and the new segment goes last.
    if (at > trackEnd) segments_.push_back({TimeRange::fromStartEnd(trackEnd, at), std::nullopt});
    const std::size_t index = splitAt(at);
    // Shifts before inserting, while `index` still names the first later segment; afterwards it
    // would move the new segment as well.
    shiftFrom(index, range.duration);
    CompositionSegment inserted{TimeRange(at, range.duration),
                                CompositionSegment::Source{source, range, track.timescale}};
    segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(index), std::move(inserted));
    tidy();
}

void CompositionTrack::scaleTimeRange(const TimeRange& range, MediaTime duration) {
    if (duration.value <= 0) throw std::invalid_argument("a time range cannot be scaled to nothing");
    if (range.isEmpty() || range.start >= end()) return;
    const std::size_t first = splitAt(range.start);
    // The second cut lies after the first, so it leaves the index `first` valid. A range reaching
    // past the track's end gives the list's size here.
    const std::size_t last = splitAt(range.end());
    // Each boundary inside the range moves in proportion; the range's end lands exactly on its new end.
    const auto moved = [&](MediaTime boundary) {
        if (boundary == range.end()) return range.start + duration;
        const MediaTime offset = boundary - range.start;
        // Scaling 2 s to 6 s down to 2 s moves a boundary at 3 s to 2 + 1 × 2 / 4 = 2.5 s.
        return range.start + offset.scaled(duration, range.duration, finer(offset, duration), Rounding::nearest);
    };
    for (std::size_t i = first; i < last; ++i) {
        TimeRange& target = segments_[i].target;
        // Neighbours share a boundary value and `moved` gives both the same result, so rounding
        // opens no hole between them.
        target = TimeRange::fromStartEnd(moved(target.start), moved(target.end()));
    }
    // Negative when the range gets shorter, which moves the later segments earlier.
    shiftFrom(last, duration - range.duration);
    tidy();
}

void CompositionTrack::removeTimeRange(const TimeRange& range) {
    if (range.isEmpty() || range.start >= end()) return;
    const std::size_t first = splitAt(range.start);
    const std::size_t last = splitAt(range.end());
    segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(first),
                    segments_.begin() + static_cast<std::ptrdiff_t>(last));
    // After the erase, `first` names the segment that followed the range. Removing 2 s to 5 s
    // moves one that started at 5 s to 2 s.
    shiftFrom(first, -range.duration);
    tidy();
}

CompositionTrack* Composition::addTrack(TrackKind mediaType, int preferredTrackID) {
    if (mediaType != TrackKind::video && mediaType != TrackKind::audio) {
        throw std::invalid_argument("a composition holds video and audio tracks only");
    }
    if (preferredTrackID < 0) throw std::invalid_argument("negative track id");
    int id = preferredTrackID;
    if (id == 0) {
        for (const auto& track : tracks_) id = std::max(id, track->trackID());
        // One past the highest id in use: 1 and 5 give 6, and a composition without tracks gives
        // 1. Free ids in between are not filled.
        ++id;
    } else if (track(id)) {
        return nullptr;
    }
    // Each track has its own allocation, so pointers handed out earlier stay valid when the vector
    // grows. The constructor is private, which rules out std::make_unique.
    tracks_.push_back(std::unique_ptr<CompositionTrack>(new CompositionTrack(id, mediaType)));
    return tracks_.back().get();
}

const CompositionTrack* Composition::track(int trackID) const {
    for (const auto& track : tracks_) {
        if (track->trackID() == trackID) return track.get();
    }
    return nullptr;
}

CompositionTrack* Composition::track(int trackID) {
    return const_cast<CompositionTrack*>(std::as_const(*this).track(trackID));
}

void Composition::admitSources(std::stop_token stop) const {
    // Many segments can be cut from one asset; remembering the gates already asked admits each
    // only once per call.
    std::set<const base::FileGate*> admitted;
    for (const auto& track : tracks_) {
        for (const CompositionSegment& segment : track->segments()) {
            if (!segment.source || !segment.source->track.asset) continue;
            const auto& gate = segment.source->track.asset->gate();
            if (gate && admitted.insert(gate.get()).second) gate->admit(stop);
        }
    }
}

std::vector<const CompositionTrack*> Composition::tracks() const {
    std::vector<const CompositionTrack*> all;
    for (const auto& track : tracks_) all.push_back(track.get());
    return all;
}

std::vector<CompositionTrack*> Composition::tracks() {
    std::vector<CompositionTrack*> all;
    for (const auto& track : tracks_) all.push_back(track.get());
    return all;
}

std::vector<const CompositionTrack*> Composition::tracks(TrackKind mediaType) const {
    std::vector<const CompositionTrack*> matching;
    for (const auto& track : tracks_) {
        if (track->mediaType() == mediaType) matching.push_back(track.get());
    }
    return matching;
}

TimeRange Composition::timeRange() const {
    MediaTime latest;
    for (const auto& track : tracks_) latest = std::max(latest, track->timeRange().end());
    return TimeRange(kZero, latest);
}

}  // namespace quarrow::media
