#pragma once

#include "Platform/Media/AssetTrack.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/Media/TimeRange.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace quarrow::media {

/// One stretch of a composition track: a source range of an asset's track played over the target range
/// (faster or slower when the two lengths differ), or an empty stretch, a gap that shows no picture and
/// plays silence.
struct CompositionSegment {
    struct Source {
        AssetTrack track;
        TimeRange range;
        std::int32_t timescale = 1;  ///< the source track's ticks per second
        friend bool operator==(const Source&, const Source&) = default;
    };

    TimeRange target;
    std::optional<Source> source;  ///< none for an empty stretch

    bool isEmpty() const { return !source.has_value(); }
    /// Whether the source plays at another speed than its own.
    bool isScaled() const { return source && source->range.duration != target.duration; }
    /// Source seconds per composition second (1 unless scaled; 0 for an empty stretch).
    double speed() const;

    /// The source time that plays at composition time `time` (within `target`): exact at the source's own
    /// speed, else rounded down to the source track's ticks, so that the picture shown is the one that
    /// starts at or before the exact time.
    MediaTime sourceTime(MediaTime time) const;

    friend bool operator==(const CompositionSegment&, const CompositionSegment&) = default;
};

/// One track of a composition: an ordered, gapless list of segments from composition time zero, in which
/// ranges of source tracks are inserted, scaled and removed. Empty stretches fill what lies between
/// material; the track ends where its last material ends.
class CompositionTrack {
public:
    int trackID() const { return trackID_; }
    TrackKind mediaType() const { return mediaType_; }
    const std::vector<CompositionSegment>& segments() const { return segments_; }

    /// Zero to the end of the last material; empty when the track holds none.
    TimeRange timeRange() const;

    /// The segment playing at `time`, or null outside the track.
    const CompositionSegment* segment(MediaTime time) const;

    /// Inserts the range `range` of the source track `source` at composition time `at`: what lay at and
    /// after `at` moves later by the range's length; a point past the track's end is reached by an empty
    /// stretch. An empty range inserts nothing. Throws `MediaError` when the asset has no such track and
    /// std::invalid_argument when it is of another kind than this track or `at` is negative.
    void insertTimeRange(const TimeRange& range, const AssetTrack& source, MediaTime at);

    /// Makes what plays over `range` last `duration` instead, playing faster or slower; what follows
    /// moves accordingly. Only material and gaps within the track are scaled. Throws
    /// std::invalid_argument for a duration that is not positive.
    void scaleTimeRange(const TimeRange& range, MediaTime duration);

    /// Takes out what plays over `range`; what follows moves earlier by the range's length.
    void removeTimeRange(const TimeRange& range);

private:
    friend class Composition;
    CompositionTrack(int trackID, TrackKind mediaType) : trackID_(trackID), mediaType_(mediaType) {}

    MediaTime end() const;
    // Splits the segment strictly around `time`; returns the index of the first segment starting at or
    // after it.
    std::size_t splitAt(MediaTime time);
    void shiftFrom(std::size_t index, MediaTime by);
    // Merges neighbouring empty stretches and drops empty ones at the end.
    void tidy();

    int trackID_;
    TrackKind mediaType_;
    std::vector<CompositionSegment> segments_;
};

/// Tracks of video and sound laid out on one time line, built by inserting, scaling and removing ranges of
/// source tracks; the engine's player and reader play it.
///
/// Built on one thread, then shared as `std::shared_ptr<const Composition>` and only read, from any
/// number of threads.
class Composition {
public:
    Composition() = default;
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    /// A new empty track of `mediaType` (video or audio) with the id asked for, or the next free id for 0;
    /// null when that id is taken. Throws std::invalid_argument for another kind or a negative id.
    CompositionTrack* addTrack(TrackKind mediaType, int preferredTrackID = 0);

    /// The track with this id, or null.
    const CompositionTrack* track(int trackID) const;
    CompositionTrack* track(int trackID);

    /// Every track in the order they were added, or those of one kind.
    std::vector<const CompositionTrack*> tracks() const;
    std::vector<CompositionTrack*> tracks();
    std::vector<const CompositionTrack*> tracks(TrackKind mediaType) const;

    /// Zero to the latest end of any track.
    TimeRange timeRange() const;
    MediaTime duration() const { return timeRange().duration; }

    /// Admits the file of every source through its asset's gate (`base::FileGate::admit`): what reads the
    /// composition long (an export, a render) calls it once done, before keeping what it made, as its readers did
    /// when they opened the files. Throws `base::AnotherFileError` where one holds another recording now,
    /// `base::CancellationError` when stopped. May read the files.
    void admitSources(std::stop_token stop = {}) const;

private:
    std::vector<std::unique_ptr<CompositionTrack>> tracks_;
};

}  // namespace quarrow::media
