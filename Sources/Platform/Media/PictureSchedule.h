#pragma once

// Internal to Platform/Media: what the player's picture thread reads of the player and what it does next.

#include "Platform/Media/FramePipeline.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/Media/PlaybackClock.h"
#include "Platform/Media/Player.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace quarrow::media::detail {

/// The player keeps its time in ticks of 1/1 800 000 s: exact for the frame durations of 24 to 120 fps
/// (1/25 s, 1001/60000 s, …), for times of timescale 600 and 90000, and for whole milliseconds of clock.
inline constexpr std::int32_t kPlayerTimescale = 1'800'000;

/// How far playback at `rate` moves in `clock`, in the player's ticks, rounded down.
MediaTime playedIn(std::chrono::nanoseconds clock, double rate);

/// What a player's thread reads of the player's shared state in one go.
struct PlayerSnapshot {
    std::shared_ptr<const PlayerItem> item;
    std::uint64_t itemVersion = 0;
    double rate = 0;
    MediaTime time;
    MediaTime anchorTime;  // the time at `anchorClock`
    std::chrono::nanoseconds anchorClock{};
    std::uint64_t seekID = 0;  // 0: none
    MediaTime tolerance;
    bool redraw = false;
    std::uint64_t timeline = 0;  // counts jumps of time, rate and picture

    bool playing() const { return item && rate > 0 && seekID == 0; }

    /// The earliest clock reading at which playback reaches `target`; never when it does not move.
    std::chrono::nanoseconds due(MediaTime target) const;
};

/// Decides what the player's picture thread shows, from one snapshot of the player to the next. Paused,
/// sought or redrawn: the single frame that the time holds, rendered alone, or left as it is when it is
/// on screen already and nothing asks for it again. Playing: frames streamed from the current one on, each
/// handed over once it is due; late frames give way to newer ones that are ready, and a frame later than
/// `kMostLateFrames` moves the stream on to the current time, keeping what is under way beyond it, so that
/// the sources decode on instead of going back to a keyframe. A stream that falls behind again before it
/// has made up for it cannot keep up (sources that decode slower than they play): it moves on by a lead, the
/// sum of how late the frames came, and lets the sources start at the first keyframe from there (up to
/// `kMostLeadSeconds` further), so that they get there before the clock and show what they make from
/// there; each frame shown on time takes a frame off the lead. Remembers between snapshots what the
/// thread knows: the frame on screen, which run (stream or single frame) is under way for which jump of
/// the timeline, and the streamed frame not yet due.
///
/// Used by one thread at a time.
class PictureSchedule {
public:
    /// A frame handed over later than this many frames after it was due moves the stream on.
    static constexpr std::int64_t kMostLateFrames = 4;
    /// How far ahead of the time a stream that cannot keep up lets its sources move on at most.
    static constexpr double kMostLeadSeconds = 5;

    /// The rendered frames of the current item: its frame pipeline in the player, a fake in tests.
    class Frames {
    public:
        virtual ~Frames() = default;
        virtual MediaTime frameDuration() const = 0;
        /// The number of frames that start before `end`.
        virtual std::int64_t frameCount(MediaTime end) const = 0;
        /// As `FramePipeline::restart`, `FramePipeline::skipTo` and `FramePipeline::tryNext`.
        virtual void restart(std::int64_t first, std::int64_t end, MediaTime tolerance) = 0;
        virtual void skipTo(std::int64_t first, std::int64_t latest) = 0;
        virtual std::optional<FramePipeline::Rendered> tryNext() = 0;
    };

    /// What the thread does after a step, in this order.
    struct Step {
        std::optional<FramePipeline::Rendered> show;  ///< hands this frame to the sink
        bool redrawDone = false;                      ///< the snapshot's redraw is done or under way
        bool seekDone = false;                        ///< the snapshot's seek is done
        bool again = false;                           ///< steps again at once, with a fresh snapshot
        /// Unless stepping again: waits until this clock reading, or a wake.
        std::chrono::nanoseconds wakeAt = PlaybackClock::kNever;
    };

    /// Forgets what is on screen and under way: the next item starts from nothing.
    void reset() { *this = PictureSchedule(); }

    /// The next step at snapshot `s`, for the current item's `frames` (null: the item shows no pictures).
    Step step(const PlayerSnapshot& s, Frames* frames);

    /// The frame last handed over; −1 for none.
    std::int64_t shown() const { return shown_; }

private:
    Step stream(const PlayerSnapshot& s, std::int64_t want, std::int64_t count, Frames& frames);
    Step hold(const PlayerSnapshot& s, std::int64_t want, Frames& frames);

    std::int64_t shown_ = -1;
    bool streaming_ = false;
    std::int64_t lead_ = 0;  // frames past the time that a stream falling behind moves on to
    std::uint64_t streamTimeline_ = 0;
    std::optional<FramePipeline::Rendered> held_;  // streamed, not yet due
    bool rendering_ = false;                       // a single frame, for a pause, seek or redraw
    std::int64_t renderingIndex_ = -1;
    std::uint64_t renderingTimeline_ = 0;
};

}  // namespace quarrow::media::detail
