#include "Platform/Media/PictureSchedule.h"

#include "Platform/Foundation/CheckedCast.h"

#include <algorithm>
#include <cmath>

namespace quarrow::media::detail {

using std::chrono::nanoseconds;

MediaTime playedIn(nanoseconds clock, double rate) {
    const double ticks = static_cast<double>(clock.count()) * rate * (kPlayerTimescale / 1e9);
    return MediaTime(base::clampedCast<std::int64_t>(std::floor(ticks)), kPlayerTimescale);
}

nanoseconds PlayerSnapshot::due(MediaTime target) const {
    if (!playing()) return PlaybackClock::kNever;
    const double seconds = (target - anchorTime).seconds() / rate;
    if (seconds <= 0) return anchorClock;
    if (seconds > 1e9) return PlaybackClock::kNever;
    nanoseconds clock = anchorClock + nanoseconds(static_cast<std::int64_t>(std::ceil(seconds * 1e9)));
    // Rounding may leave the estimate a little short.
    while (anchorTime + playedIn(clock - anchorClock, rate) < target) clock += nanoseconds(1);
    return clock;
}

PictureSchedule::Step PictureSchedule::step(const PlayerSnapshot& s, Frames* frames) {
    const std::int64_t count = frames && s.item ? frames->frameCount(s.item->end()) : 0;
    if (count == 0) {
        // Nothing to show: a seek or redraw is done at once.
        Step step;
        step.redrawDone = true;
        step.seekDone = s.seekID != 0;
        return step;
    }
    const std::int64_t want = std::min(s.time.floorDivided(frames->frameDuration()), count - 1);
    return s.playing() ? stream(s, want, count, *frames) : hold(s, want, count, *frames);
}

PictureSchedule::Step PictureSchedule::show(FramePipeline::Rendered frame) {
    shown_ = frame.index;
    follows_ = true;
    Step step;
    step.show = std::move(frame);
    step.again = true;
    return step;
}

PictureSchedule::Step PictureSchedule::stream(const PlayerSnapshot& s, std::int64_t want, std::int64_t count,
                                              Frames& frames) {
    Step step;
    rendering_ = false;
    if (!streaming_ || streamTimeline_ != s.timeline) {
        // Playback that starts at the frame on screen, or at the next one, goes on through what the run under
        // way has rendered ahead; anything else starts over. The frame on screen is not shown twice, unless a
        // redraw asks for it.
        if (follows_ && !s.redraw && (want == shown_ || want == shown_ + 1)) {
            if (!toEnd_) frames.playOn(count);
        } else {
            taken_.clear();
            const bool onScreen = shown_ == want && !s.redraw;
            frames.restart(onScreen ? want + 1 : want, count, MediaTime());
            follows_ = onScreen;
        }
        toEnd_ = true;
        streaming_ = true;
        streamTimeline_ = s.timeline;
        handedOver_.reset();
        step.redrawDone = true;
    }
    // The frames ready, in order, up to the one due now.
    while (taken_.empty() || taken_.back().index < want) {
        auto next = frames.tryNext();
        if (!next) break;
        taken_.push_back(std::move(*next));
    }
    if (taken_.empty()) return step;
    if (taken_.front().index > want) {
        step.wakeAt = s.due(frames.frameDuration() * taken_.front().index);
        return step;
    }
    // With a frame ready that is due now or was a frame ago, the stream is on time again with it and the
    // frames before it give way (the picture thread or a decoder was held up for a moment); with none, the
    // sources are behind, and the late frames are shown each in turn, three quarters of a frame's time apart
    // when they come together, so that the stream still makes up what it lost.
    auto latest = std::find_if(taken_.rbegin(), taken_.rend(), [&](const auto& frame) { return frame.index <= want; });
    if (latest->index + 1 >= want) {
        taken_.erase(taken_.begin(), std::prev(latest.base()));
    } else if (handedOver_) {
        const nanoseconds paced = *handedOver_ + std::chrono::duration_cast<nanoseconds>(std::chrono::duration<double>(
                                                     0.75 * frames.frameDuration().seconds() / s.rate));
        if (s.clock < paced) {
            step.wakeAt = paced;
            return step;
        }
    }
    handedOver_ = s.clock;
    if (taken_.front().index + kMostLateFrames < want) {
        const auto lead = std::max<std::int64_t>(
            1, base::clampedCast<std::int64_t>(std::ceil(kCatchUpSeconds / frames.frameDuration().seconds())));
        frames.catchUp(std::min(want + lead, count - 1));
    }
    const bool redrawDone = step.redrawDone;
    step = show(std::move(taken_.front()));
    step.redrawDone = redrawDone;
    taken_.pop_front();
    return step;
}

PictureSchedule::Step PictureSchedule::hold(const PlayerSnapshot& s, std::int64_t want, std::int64_t count,
                                            Frames& frames) {
    Step step;
    streaming_ = false;
    if (s.seekID != 0 && !s.redraw && !rendering_ && shown_ == want) {
        // The frame is on screen already.
        step.seekDone = true;
        step.again = true;
        return step;
    }
    const bool needed = s.seekID != 0 || s.redraw || shown_ != want;
    if (needed && (!rendering_ || renderingIndex_ != want || renderingTimeline_ != s.timeline)) {
        // The frame after the one on screen, rendered ahead, is taken as it comes (a step forward).
        if (s.redraw || !follows_ || !toEnd_ || want != shown_ + 1) {
            taken_.clear();
            frames.restart(want, want + 1, s.tolerance);
            follows_ = false;
            toEnd_ = false;
        }
        rendering_ = true;
        renderingIndex_ = want;
        renderingTimeline_ = s.timeline;
    }
    if (rendering_) {
        std::optional<FramePipeline::Rendered> rendered;
        if (taken_.empty()) {
            rendered = frames.tryNext();
        } else {
            rendered = std::move(taken_.front());
            taken_.pop_front();
        }
        if (rendered && rendered->index != want) {
            // The frames rendered ahead moved on past it (a source caught up at a keyframe): it comes alone.
            rendered.reset();
            taken_.clear();
            frames.restart(want, want + 1, s.tolerance);
            follows_ = false;
            toEnd_ = false;
        }
        if (!rendered) return step;
        rendering_ = false;
        shownClock_ = s.clock;
        step = show(std::move(*rendered));
        step.redrawDone = true;
        step.seekDone = s.seekID != 0;
        return step;
    }
    // The frame on screen stays: once it has stayed a moment, the frames after it are rendered ahead.
    if (follows_ && !toEnd_ && shown_ + 1 < count) {
        const nanoseconds at =
            shownClock_ + std::chrono::duration_cast<nanoseconds>(std::chrono::duration<double>(kPrerollSeconds));
        if (s.clock >= at) {
            frames.playOn(count);
            toEnd_ = true;
        } else {
            step.wakeAt = at;
        }
    }
    return step;
}

}  // namespace quarrow::media::detail
