#pragma once

// Internal to Platform/Media: what the player's picture thread reads of the player and what it does next.

#include "Platform/Media/FramePipeline.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/Media/PlaybackClock.h"
#include "Platform/Media/Player.h"

#include <chrono>
#include <cstdint>
#include <deque>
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
    std::chrono::nanoseconds clock{};  // the clock's reading when the snapshot was taken
    std::uint64_t seekID = 0;          // 0: none
    MediaTime tolerance;
    bool redraw = false;
    std::uint64_t timeline = 0;  // counts jumps of time, rate and picture

    bool playing() const { return item && rate > 0 && seekID == 0; }

    /// The earliest clock reading at which playback reaches `target`; never when it does not move.
    std::chrono::nanoseconds due(MediaTime target) const;
};

/// Decides what the player's picture thread shows, from one snapshot of the player to the next.
///
/// Paused, sought or redrawn: the single frame that the time holds, rendered alone, or left as it is when
/// it is on screen already and nothing asks for it again. Once a paused frame has stayed on screen for
/// `kPrerollSeconds`, the frames after it are rendered ahead (as far as the pipeline renders ahead), so that
/// Play, or a step to the next frame, finds them ready rather than wait while the sources' decoders fill up.
///
/// Playing: frames streamed from the current one on, each handed over once it is due, going on through
/// the frames rendered ahead when the frame on screen is where playback starts. Late frames give way to a
/// newer one that is ready and on time (within a frame): the stream was held up for a moment. Otherwise they
/// are shown late, since for sources that decode slower than they play each picture decoded is one shown,
/// and moving on to the time would only have them decode their way there unseen; late frames that come at
/// once (a busy machine lets the threads run in bursts) are shown each in turn, most of a frame's time
/// apart. A frame shown later than `kMostLateFrames` asks the sources to catch up at a keyframe: one whose
/// keyframe lies just ahead of the time (within `kCatchUpSeconds`) and further than they would rather decode
/// their way moves there, leaving out the pictures before it. The stream then falls behind by at most the
/// part of a keyframe interval that its sources cannot decode in time, and shows every picture they decode
/// meanwhile: it never moves on so far ahead that the sources wait, idle, for the time to come.
///
/// Remembers between snapshots what the thread knows: the frame on screen and when it came, which run
/// (stream, single frame or frames rendered ahead) is under way for which jump of the timeline, and the
/// streamed frames taken but not yet shown. Used by one thread at a time.
class PictureSchedule {
public:
    /// A frame shown later than this many frames asks the sources to catch up.
    static constexpr std::int64_t kMostLateFrames = 4;
    /// How far past the time a source that catches up may move on to a keyframe: about the time it takes
    /// to decode and draw that picture, so that it comes on time, and no longer.
    static constexpr double kCatchUpSeconds = 0.1;
    /// How long a paused frame stays on screen before the frames after it are rendered ahead: scrubbing and
    /// a live edit's redraws, which replace the frame sooner, leave the processor to the next frame.
    static constexpr double kPrerollSeconds = 0.15;

    /// The rendered frames of the current item: its frame pipeline in the player, a fake in tests.
    class Frames {
    public:
        virtual ~Frames() = default;
        virtual MediaTime frameDuration() const = 0;
        /// The number of frames that start before `end`.
        virtual std::int64_t frameCount(MediaTime end) const = 0;
        /// As `FramePipeline::restart`, `FramePipeline::playOn`, `FramePipeline::catchUp` and
        /// `FramePipeline::tryNext`.
        virtual void restart(std::int64_t first, std::int64_t end, MediaTime tolerance) = 0;
        virtual void playOn(std::int64_t end) = 0;
        virtual void catchUp(std::int64_t latest) = 0;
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
    Step hold(const PlayerSnapshot& s, std::int64_t want, std::int64_t count, Frames& frames);
    // Hands `frame` over as the one on screen.
    Step show(FramePipeline::Rendered frame);

    std::int64_t shown_ = -1;
    std::chrono::nanoseconds shownClock_{};  // when the frame on screen was handed over while paused
    // The run under way hands over the frames after the one on screen next, in order (`taken_` first).
    bool follows_ = false;
    bool toEnd_ = false;  // the run under way renders on to the item's end
    bool streaming_ = false;
    std::uint64_t streamTimeline_ = 0;
    std::deque<FramePipeline::Rendered> taken_;           // streamed or rendered ahead, in order, not yet shown
    std::optional<std::chrono::nanoseconds> handedOver_;  // when the stream last handed a frame over
    bool rendering_ = false;                              // a single frame, for a pause, seek or redraw
    std::int64_t renderingIndex_ = -1;
    std::uint64_t renderingTimeline_ = 0;
};

}  // namespace quarrow::media::detail
