#pragma once

#include "Platform/Media/AudioMix.h"
#include "Platform/Media/AudioOutput.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/Media/PlaybackClock.h"
#include "Platform/Media/VideoComposition.h"
#include "Platform/Media/VideoFrame.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quarrow::media {

/// What a player plays: a composition, how its pictures are drawn (none: no pictures) and mixed, and
/// where playback stops.
struct PlayerItem {
    std::shared_ptr<const Composition> composition;
    std::shared_ptr<const VideoComposition> videoComposition;
    std::shared_ptr<const AudioMix> audioMix;
    /// Playback stops here; by default at the composition's end.
    std::optional<MediaTime> forwardPlaybackEndTime;

    /// The end of the playable range: the forward end within the composition, else its end.
    MediaTime end() const;
};

/// Plays a composition for a preview: pictures drawn by the video composition's compositor at the frame
/// grid, handed to a frame sink when they are due by the player's clock, and sound handed to an audio
/// output. Seeks are exact (the frame that holds the time) or, with a tolerance, whatever is quickest to
/// reach; a live edit that changes what the compositor draws shows after `redrawCurrentFrame`.
///
/// The clock leads: pictures that come late are shown late or skipped, sound that falls behind is
/// dropped, and the output never holds anything up; sources that decode slower than they play catch up at
/// their keyframes (`detail::PictureSchedule`). A paused picture that stays a moment has the pictures after
/// it drawn ahead, so that Play starts with them ready. Sound plays at rate 1 only; other rates are silent.
///
/// Decoding, compositing and presenting run on the player's own threads; every member may be called from
/// any thread and returns at once. The frame sink, the observers, seek completions and the error sink are
/// called on the player's threads, not after the destructor returns; they must not wait for a thread that
/// may be removing an observer or destroying the player (post to the GUI thread, never block on it). What
/// one of them throws there goes to the error sink, and playback goes on; only a completion that `seek` or
/// `replaceCurrentItem` calls itself (for the seek it cuts short) runs on the caller's thread and throws to
/// that caller.
class Player {
public:
    using FrameSink = std::function<void(std::shared_ptr<const VideoFrame>)>;

    struct Options {
        /// Receives every picture shown; should return quickly (keep the newest, post a repaint).
        FrameSink frameSink;
        /// Null: a `SilentAudioOutput` on the player's clock.
        std::shared_ptr<AudioOutput> audioOutput;
        /// Null: the steady clock.
        std::shared_ptr<const PlaybackClock> clock;
        /// Told when a source cannot be decoded, a frame cannot be drawn or a callback throws; playback goes
        /// on. Without one such errors are dropped; so is what the error sink itself throws, having nowhere
        /// left to go.
        std::function<void(std::exception_ptr)> errorSink;
        /// Output frames rendered ahead at most; 0 chooses by the render size and the number of cores.
        int framesInFlight = 0;
        /// How much nicer (in the system's nice steps) than the thread that makes the player its picture
        /// thread runs, and with it the threads that decode, convert and draw the pictures, which are made
        /// from there: a busy preview then leaves the processor to the interface that shows it whenever that
        /// has work, rather than share it evenly with a dozen decoding threads. One step (four fifths of a
        /// thread's share) and no more: on a machine busy with other programs, each step costs the preview
        /// that share of its pictures against them. The sound thread keeps the maker's priority. 0 keeps it
        /// for all. Whatever the kindness, those threads keep off the processor that
        /// `base::leaveProcessorToInterface` leaves to the interface, so that it never waits for one.
        int kindness = 1;
    };

    explicit Player(Options options);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    /// Plays `item` from time zero at the current rate; none empties the player. A seek under way ends
    /// unfinished.
    void replaceCurrentItem(std::optional<PlayerItem> item);
    bool hasItem() const;
    /// The end of the playable range of the current item (zero without one).
    MediaTime endTime() const;

    void play() { setRate(1); }
    void pause() { setRate(0); }
    /// 0 pauses; 1 plays at normal speed. Reaching the end of the playable range sets it to 0. Throws
    /// std::invalid_argument for a negative or non-finite rate.
    void setRate(double rate);
    double rate() const;

    /// Where playback stands, exact at the clock's resolution.
    MediaTime currentTime() const;

    /// Moves to `time` (limited to the playable range) and shows the frame that holds it; `completion`
    /// gets true once that frame is shown, false when another seek or item came first. The tolerances
    /// allow any picture starting within the smaller of them of the exact one, whichever decodes first.
    void seek(MediaTime time, std::function<void(bool)> completion = {});
    void seek(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter,
              std::function<void(bool)> completion = {});

    /// Pauses, then moves by `count` pictures (back for a negative count) of the source that plays at the
    /// current time, onto where that picture starts as the source times it (`FrameStepper`), and shows it;
    /// `completion` as for `seek` (false when another seek or step came first), also false when there is
    /// no item or no picture to go to. The pictures'
    /// times are found on a thread of the player's own; steps asked for in a row each start where the one
    /// before lands. What a source that cannot be read throws goes to the error sink.
    void step(int count, std::function<void(bool)> completion = {});

    /// Draws the current frame again (after a live edit of what the compositor reads); while playing, the
    /// frames rendered ahead are drawn again.
    void redrawCurrentFrame();

    using ObserverToken = int;
    /// Calls `callback` with the current time whenever playback passes a multiple of `interval`, and when
    /// the time jumps (a seek, another item) or the rate changes. Throws std::invalid_argument for an
    /// interval that is not positive.
    ObserverToken addPeriodicTimeObserver(MediaTime interval, std::function<void(MediaTime)> callback);
    /// Once this returns, the observer is not called again (unless it is called from that observer).
    void removeTimeObserver(ObserverToken token);
    /// Called with the new rate whenever it changes, also when playback stops at the end.
    void setRateObserver(std::function<void(double)> callback);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quarrow::media
