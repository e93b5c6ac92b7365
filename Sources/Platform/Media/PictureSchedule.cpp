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
    return s.playing() ? stream(s, want, count, *frames) : hold(s, want, *frames);
}

PictureSchedule::Step PictureSchedule::stream(const PlayerSnapshot& s, std::int64_t want, std::int64_t count,
                                              Frames& frames) {
    Step step;
    rendering_ = false;
    if (!streaming_ || streamTimeline_ != s.timeline) {
        held_.reset();
        // The frame on screen is not shown twice, unless a redraw asks for it.
        frames.restart(shown_ == want && !s.redraw ? want + 1 : want, count, MediaTime());
        streaming_ = true;
        streamTimeline_ = s.timeline;
        lead_ = 0;
        step.redrawDone = true;
    }
    if (!held_) held_ = frames.tryNext();
    while (held_ && held_->index < want) {
        auto newer = frames.tryNext();
        if (!newer) break;
        held_ = std::move(newer);
    }
    if (held_ && held_->index <= want) {
        if (held_->index + kMostLateFrames < want) {
            // Starting over at the time would drop the frames under way past it and send each source back to
            // the keyframe before it, and a stream that cannot keep up would do so again and again.
            const auto most =
                base::clampedCast<std::int64_t>(std::floor(kMostLeadSeconds / frames.frameDuration().seconds()));
            const std::int64_t first = std::min(want + lead_, count - 1);
            frames.skipTo(first, lead_ > 0 ? std::min(first + most, count - 1) : first);
            // How late this frame came tells how far the sources are from catching up.
            lead_ = std::min(lead_ + want - held_->index, most);
        } else if (held_->index + 1 >= want && lead_ > 0) {
            --lead_;
        }
        shown_ = held_->index;
        step.show = std::move(held_);
        held_.reset();
        step.again = true;
        return step;
    }
    if (held_) step.wakeAt = s.due(frames.frameDuration() * held_->index);
    return step;
}

PictureSchedule::Step PictureSchedule::hold(const PlayerSnapshot& s, std::int64_t want, Frames& frames) {
    Step step;
    streaming_ = false;
    held_.reset();
    if (s.seekID != 0 && !s.redraw && !rendering_ && shown_ == want) {
        // The frame is on screen already.
        step.seekDone = true;
        step.again = true;
        return step;
    }
    const bool needed = s.seekID != 0 || s.redraw || shown_ != want;
    if (needed && (!rendering_ || renderingIndex_ != want || renderingTimeline_ != s.timeline)) {
        frames.restart(want, want + 1, s.tolerance);
        rendering_ = true;
        renderingIndex_ = want;
        renderingTimeline_ = s.timeline;
    }
    if (!rendering_) return step;
    auto rendered = frames.tryNext();
    if (!rendered) return step;
    rendering_ = false;
    shown_ = rendered->index;
    step.show = std::move(rendered);
    step.redrawDone = true;
    step.seekDone = s.seekID != 0;
    step.again = true;
    return step;
}

}  // namespace quarrow::media::detail
