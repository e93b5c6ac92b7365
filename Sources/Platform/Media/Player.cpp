#include "Platform/Media/Player.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Media/AudioMixer.h"
#include "Platform/Media/FramePipeline.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quarrow::media {
namespace {

using std::chrono::nanoseconds;

// The player keeps its time in ticks of 1/1 800 000 s: exact for the frame durations of 24 to 120 fps
// (1/25 s, 1001/60000 s, …), for times of timescale 600 and 90000, and for whole milliseconds of clock.
constexpr std::int32_t kTimescale = 1'800'000;
// A frame shown later than this many frames after it was due restarts rendering at the current time.
constexpr std::int64_t kMostLateFrames = 4;
// Sound is mixed this far ahead of the clock, in chunks of this many frames; when what the output plays
// drifts further than this from the clock, the output starts over at the clock's time.
constexpr std::int64_t kSoundLead = AudioMixer::kSampleRate / 5;
constexpr std::int64_t kSoundChunk = 1024;
constexpr std::int64_t kSoundDrift = AudioMixer::kSampleRate / 25;

// Wakes a thread that waits on the clock: each wait takes the current token; a wake stops it and deals a
// fresh one, so a wake between taking the token and waiting is not lost.
class WakeSignal {
public:
    std::stop_token token() {
        const std::lock_guard lock(mutex_);
        return source_.get_token();
    }
    void wake() {
        const std::lock_guard lock(mutex_);
        source_.request_stop();
        source_ = std::stop_source();
    }

private:
    std::mutex mutex_;
    std::stop_source source_;  // guarded by mutex_
};

MediaTime elapsed(nanoseconds clock, double rate) {
    const double ticks = static_cast<double>(clock.count()) * rate * (kTimescale / 1e9);
    return MediaTime(base::clampedCast<std::int64_t>(std::floor(ticks)), kTimescale);
}

// What a player's thread reads of the shared state in one go.
struct Snapshot {
    std::shared_ptr<const PlayerItem> item;
    std::uint64_t itemVersion = 0;
    double rate = 0;
    MediaTime time;
    MediaTime anchorTime;
    nanoseconds anchorClock{};
    std::uint64_t seekID = 0;  // 0: none
    MediaTime tolerance;
    bool redraw = false;
    std::uint64_t timeline = 0;

    bool playing() const { return item && rate > 0 && seekID == 0; }

    // The earliest clock reading at which playback reaches `time`; never when it does not move.
    nanoseconds due(MediaTime target) const {
        if (!playing()) return PlaybackClock::kNever;
        const double seconds = (target - anchorTime).seconds() / rate;
        if (seconds <= 0) return anchorClock;
        if (seconds > 1e9) return PlaybackClock::kNever;
        nanoseconds clock = anchorClock + nanoseconds(static_cast<std::int64_t>(std::ceil(seconds * 1e9)));
        // Rounding may leave the estimate a little short.
        while (anchorTime + elapsed(clock - anchorClock, rate) < target) clock += nanoseconds(1);
        return clock;
    }
};

}  // namespace

MediaTime PlayerItem::end() const {
    const MediaTime whole = composition ? composition->duration() : MediaTime();
    if (!forwardPlaybackEndTime) return whole;
    return std::clamp(*forwardPlaybackEndTime, MediaTime(), whole);
}

struct Player::Impl {
    struct Seek {
        std::uint64_t id = 0;
        MediaTime tolerance;
        std::function<void(bool)> completion;
    };
    struct Observer {
        ObserverToken token = 0;
        MediaTime interval;
        std::function<void(MediaTime)> callback;
        MediaTime next;  // the multiple of the interval that playback passes next
    };

    FrameSink frameSink;
    std::shared_ptr<AudioOutput> output;
    std::shared_ptr<const PlaybackClock> clock;
    std::function<void(std::exception_ptr)> errorSink;
    int framesInFlight;

    mutable std::mutex mutex;
    std::shared_ptr<const PlayerItem> item;    // guarded by mutex
    std::uint64_t itemVersion = 0;             // guarded by mutex
    double rate = 0;                           // guarded by mutex
    MediaTime anchorTime;                      // guarded by mutex: the time at `anchorClock`
    nanoseconds anchorClock{};                 // guarded by mutex
    std::optional<Seek> seek;                  // guarded by mutex
    std::uint64_t seekCount = 0;               // guarded by mutex
    bool redraw = false;                       // guarded by mutex
    std::uint64_t timeline = 0;                // guarded by mutex: counts jumps of time, rate and picture
    bool stopping = false;                     // guarded by mutex
    std::vector<Observer> observers;           // guarded by mutex
    ObserverToken lastToken = 0;               // guarded by mutex
    std::function<void(double)> rateObserver;  // guarded by mutex
    std::vector<double> rateChanges;           // guarded by mutex: not yet told to the rate observer

    // Held while observers run, so that removing one waits for a call under way; recursive, so that an
    // observer may remove itself.
    std::recursive_mutex callbackMutex;

    WakeSignal pictureWake;
    WakeSignal soundWake;
    std::jthread pictureThread;  // the last members: joined before the rest goes
    std::jthread soundThread;

    explicit Impl(Options options)
        : frameSink(std::move(options.frameSink)),
          output(std::move(options.audioOutput)),
          clock(options.clock ? std::move(options.clock) : PlaybackClock::steady()),
          errorSink(std::move(options.errorSink)),
          framesInFlight(options.framesInFlight) {
        if (!output) output = std::make_shared<SilentAudioOutput>(clock);
        anchorClock = clock->now();
    }

    void wakeAll() {
        pictureWake.wake();
        soundWake.wake();
    }

    // Requires mutex.
    MediaTime timeAt(nanoseconds now) const {
        if (!item) return MediaTime();
        if (rate == 0 || seek) return anchorTime;
        return std::min(anchorTime + elapsed(now - anchorClock, rate), item->end());
    }

    // Requires mutex.
    void restartClock(nanoseconds now) {
        anchorTime = timeAt(now);
        anchorClock = now;
    }

    Snapshot snapshot() {
        const std::lock_guard lock(mutex);
        const nanoseconds now = clock->now();
        // Playback stops at the end of the playable range.
        if (item && rate > 0 && !seek && timeAt(now) >= item->end()) {
            restartClock(now);
            rate = 0;
            rateChanges.push_back(0);
            ++timeline;
            soundWake.wake();
        }
        Snapshot s;
        s.item = item;
        s.itemVersion = itemVersion;
        s.rate = rate;
        s.time = timeAt(now);
        s.anchorTime = anchorTime;
        s.anchorClock = anchorClock;
        if (seek) {
            s.seekID = seek->id;
            s.tolerance = seek->tolerance;
        }
        s.redraw = redraw;
        s.timeline = timeline;
        return s;
    }

    bool isStopping() const {
        const std::lock_guard lock(mutex);
        return stopping;
    }

    void report(std::exception_ptr error) const {
        if (errorSink) errorSink(std::move(error));
    }

    // Ends the seek `id` when it is still the one asked for.
    void completeSeek(std::uint64_t id) {
        std::function<void(bool)> completion;
        {
            const std::lock_guard lock(mutex);
            if (!seek || seek->id != id) return;
            completion = std::move(seek->completion);
            seek.reset();
            anchorClock = clock->now();
        }
        soundWake.wake();
        if (completion) completion(true);
    }

    void clearRedraw(std::uint64_t seenTimeline) {
        const std::lock_guard lock(mutex);
        if (timeline == seenTimeline) redraw = false;
    }

    // Calls the observers that are due at `time`, or all of them when the time jumped.
    void notifyObservers(MediaTime time, bool jumped) {
        const std::lock_guard callbacks(callbackMutex);
        std::vector<std::function<void(MediaTime)>> due;
        {
            const std::lock_guard lock(mutex);
            for (Observer& observer : observers) {
                if (!jumped && observer.next > time) continue;
                due.push_back(observer.callback);
                observer.next = observer.interval * (time.floorDivided(observer.interval) + 1);
            }
        }
        for (const auto& callback : due) callback(time);
    }

    // When the next observer is due, by the clock of `s`.
    nanoseconds nextObserverDue(const Snapshot& s) const {
        const std::lock_guard lock(mutex);
        nanoseconds next = PlaybackClock::kNever;
        for (const Observer& observer : observers) next = std::min(next, s.due(observer.next));
        return next;
    }

    // Tells the rate observer every change since the last call, in order; whether there was any.
    bool notifyRates() {
        const std::lock_guard callbacks(callbackMutex);
        std::function<void(double)> callback;
        std::vector<double> changes;
        {
            const std::lock_guard lock(mutex);
            callback = rateObserver;
            changes.swap(rateChanges);
        }
        if (callback) {
            for (const double change : changes) callback(change);
        }
        return !changes.empty();
    }

    void showPictures();
    void playSound();
};

// The picture thread: renders the frame that the time shows when paused or sought, streams frames ahead
// while playing, and hands each to the sink when it is due.
void Player::Impl::showPictures() {
    std::unique_ptr<detail::FramePipeline> pipeline;
    std::uint64_t pipelineItem = UINT64_MAX;
    std::int64_t shown = -1;  // the frame last handed to the sink
    bool streaming = false;
    std::uint64_t streamTimeline = 0;
    std::optional<detail::FramePipeline::Rendered> held;  // streamed, not yet due
    bool rendering = false;                               // a single frame, for a pause, seek or redraw
    std::int64_t renderingIndex = -1;
    std::uint64_t renderingTimeline = 0;

    const auto show = [&](detail::FramePipeline::Rendered& rendered) {
        shown = rendered.index;
        CompositionResult& result = rendered.result;
        if (result.status == CompositionResult::Status::composed && frameSink) frameSink(std::move(result.frame));
        if (result.status == CompositionResult::Status::failed) report(result.error);
    };

    for (;;) {
        const std::stop_token wake = pictureWake.token();
        if (isStopping()) return;
        const Snapshot s = snapshot();
        if (s.itemVersion != pipelineItem) {
            held.reset();
            pipeline.reset();
            pipelineItem = s.itemVersion;
            shown = -1;
            streaming = rendering = false;
            if (s.item && s.item->videoComposition) {
                try {
                    pipeline = std::make_unique<detail::FramePipeline>(s.item->composition, s.item->videoComposition,
                                                                       CompositorUse::preview, framesInFlight,
                                                                       [this] { pictureWake.wake(); });
                } catch (...) {
                    report(std::current_exception());
                }
            }
            notifyObservers(s.time, true);
        }
        if (notifyRates()) notifyObservers(s.time, true);

        nanoseconds deadline = PlaybackClock::kNever;
        const std::int64_t count = pipeline ? pipeline->frameCount(s.item->end()) : 0;
        const std::int64_t want =
            count == 0 ? -1 : std::min(s.time.floorDivided(pipeline->videoComposition().frameDuration), count - 1);
        if (want < 0) {
            // Nothing to show: a seek or redraw is done at once.
            if (s.seekID != 0) completeSeek(s.seekID);
            clearRedraw(s.timeline);
            if (s.seekID != 0) notifyObservers(s.time, true);
        } else if (s.playing()) {
            rendering = false;
            if (!streaming || streamTimeline != s.timeline) {
                held.reset();
                pipeline->restart(shown == want && !s.redraw ? want + 1 : want, count);
                streaming = true;
                streamTimeline = s.timeline;
                clearRedraw(s.timeline);
            }
            if (!held) held = pipeline->tryNext();
            // Late frames give way to newer ones that are ready.
            while (held && held->index < want) {
                auto newer = pipeline->tryNext();
                if (!newer) break;
                held = std::move(newer);
            }
            if (held && held->index <= want) {
                const bool late = held->index + kMostLateFrames < want;
                show(*held);
                held.reset();
                if (late) streaming = false;
                continue;
            }
            if (held) deadline = s.due(pipeline->frameTime(held->index));
            deadline = std::min({deadline, s.due(s.item->end()), nextObserverDue(s)});
            notifyObservers(s.time, false);
        } else {
            streaming = false;
            held.reset();
            if (s.seekID != 0 && !s.redraw && !rendering && shown == want) {
                // The frame is on screen already.
                completeSeek(s.seekID);
                notifyObservers(s.time, true);
                continue;
            }
            const bool needed = s.seekID != 0 || s.redraw || shown != want;
            if (needed && (!rendering || renderingIndex != want || renderingTimeline != s.timeline)) {
                pipeline->restart(want, want + 1, s.tolerance);
                rendering = true;
                renderingIndex = want;
                renderingTimeline = s.timeline;
            }
            if (rendering) {
                if (auto rendered = pipeline->tryNext()) {
                    rendering = false;
                    show(*rendered);
                    clearRedraw(s.timeline);
                    if (s.seekID != 0) {
                        completeSeek(s.seekID);
                        notifyObservers(s.time, true);
                    }
                    continue;
                }
            }
        }
        clock->waitUntil(deadline, wake);
    }
}

// The sound thread: while playing at rate 1, mixes the sound a little ahead of the clock and writes as
// much as the output takes.
void Player::Impl::playSound() {
    std::unique_ptr<AudioMixer> mixer;
    std::uint64_t mixerItem = UINT64_MAX;
    bool positioned = false;
    std::uint64_t soundTimeline = 0;
    std::int64_t position = 0;   // the frame after the last one mixed
    std::vector<float> pending;  // mixed, not yet taken by the output
    bool flushed = true;

    for (;;) {
        const std::stop_token wake = soundWake.token();
        if (isStopping()) return;
        const Snapshot s = snapshot();
        if (s.itemVersion != mixerItem) {
            mixer.reset();
            mixerItem = s.itemVersion;
            positioned = false;
            if (s.item && !s.item->composition->tracks(TrackKind::audio).empty()) {
                try {
                    mixer = std::make_unique<AudioMixer>(s.item->composition, s.item->audioMix);
                } catch (...) {
                    report(std::current_exception());
                }
            }
        }
        if (!mixer || !s.playing() || s.rate != 1.0 || s.time >= s.item->end()) {
            if (!flushed) output->flush();
            flushed = true;
            positioned = false;
            pending.clear();
            clock->waitUntil(PlaybackClock::kNever, wake);
            continue;
        }

        const std::int64_t now = AudioMixer::frameAt(s.time);
        const std::int64_t end = AudioMixer::frameAt(s.item->end());
        const std::int64_t heard = position - static_cast<std::int64_t>(pending.size() / AudioMixer::kChannels) -
                                   static_cast<std::int64_t>(output->queuedFrames());
        if (!positioned || soundTimeline != s.timeline || std::abs(heard - now) > kSoundDrift) {
            output->flush();
            pending.clear();
            position = now;
            positioned = true;
            soundTimeline = s.timeline;
        }
        flushed = false;
        bool full = false;
        try {
            while (!pending.empty() || (position - now < kSoundLead && position < end)) {
                if (pending.empty()) {
                    const std::int64_t frames = std::min(kSoundChunk, end - position);
                    pending.resize(static_cast<std::size_t>(frames) * AudioMixer::kChannels);
                    mixer->render(position, pending);
                    position += frames;
                }
                const std::size_t taken = output->write(pending);
                pending.erase(pending.begin(),
                              pending.begin() + static_cast<std::ptrdiff_t>(taken * AudioMixer::kChannels));
                if (taken == 0) {
                    full = true;
                    break;
                }
            }
        } catch (...) {
            report(std::current_exception());
            mixer.reset();
            continue;
        }
        const std::int64_t wakeAt = full ? now + kSoundChunk / 4 : std::max(now + 1, position - kSoundLead / 2);
        clock->waitUntil(std::min(s.due(MediaTime(wakeAt, AudioMixer::kSampleRate)), s.due(s.item->end())), wake);
    }
}

Player::Player(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
    impl_->pictureThread = std::jthread([impl = impl_.get()] { impl->showPictures(); });
    impl_->soundThread = std::jthread([impl = impl_.get()] { impl->playSound(); });
}

Player::~Player() {
    {
        const std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wakeAll();
    impl_->pictureThread = {};
    impl_->soundThread = {};
}

void Player::replaceCurrentItem(std::optional<PlayerItem> item) {
    if (item && !item->composition) throw std::invalid_argument("a player item needs a composition");
    std::optional<Impl::Seek> interrupted;
    {
        const std::lock_guard lock(impl_->mutex);
        interrupted = std::move(impl_->seek);
        impl_->seek.reset();
        impl_->item = item ? std::make_shared<const PlayerItem>(std::move(*item)) : nullptr;
        ++impl_->itemVersion;
        impl_->anchorTime = MediaTime();
        impl_->anchorClock = impl_->clock->now();
        impl_->redraw = false;
        ++impl_->timeline;
    }
    impl_->wakeAll();
    if (interrupted && interrupted->completion) interrupted->completion(false);
}

bool Player::hasItem() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->item != nullptr;
}

MediaTime Player::endTime() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->item ? impl_->item->end() : MediaTime();
}

void Player::setRate(double rate) {
    if (!std::isfinite(rate) || rate < 0) throw std::invalid_argument("a player's rate must be 0 or more");
    {
        const std::lock_guard lock(impl_->mutex);
        if (rate == impl_->rate) return;
        impl_->restartClock(impl_->clock->now());
        impl_->rate = rate;
        impl_->rateChanges.push_back(rate);
        ++impl_->timeline;
    }
    impl_->wakeAll();
}

double Player::rate() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->rate;
}

MediaTime Player::currentTime() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->timeAt(impl_->clock->now());
}

void Player::seek(MediaTime time, std::function<void(bool)> completion) {
    seek(time, MediaTime(), MediaTime(), std::move(completion));
}

void Player::seek(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter,
                  std::function<void(bool)> completion) {
    std::optional<Impl::Seek> interrupted;
    {
        const std::lock_guard lock(impl_->mutex);
        if (impl_->item) {
            interrupted = std::move(impl_->seek);
            impl_->anchorTime = std::clamp(time, MediaTime(), impl_->item->end());
            impl_->anchorClock = impl_->clock->now();
            impl_->seek =
                Impl::Seek{++impl_->seekCount, std::max(MediaTime(), std::min(toleranceBefore, toleranceAfter)),
                           std::move(completion)};
            ++impl_->timeline;
        } else {
            interrupted = Impl::Seek{0, MediaTime(), std::move(completion)};
        }
    }
    impl_->wakeAll();
    if (interrupted && interrupted->completion) interrupted->completion(false);
}

void Player::redrawCurrentFrame() {
    {
        const std::lock_guard lock(impl_->mutex);
        impl_->redraw = true;
        ++impl_->timeline;
    }
    impl_->pictureWake.wake();
}

Player::ObserverToken Player::addPeriodicTimeObserver(MediaTime interval, std::function<void(MediaTime)> callback) {
    if (interval.value <= 0) throw std::invalid_argument("a time observer's interval must be positive");
    ObserverToken token = 0;
    {
        const std::lock_guard lock(impl_->mutex);
        const MediaTime now = impl_->timeAt(impl_->clock->now());
        token = ++impl_->lastToken;
        impl_->observers.push_back({token, interval, std::move(callback), interval * (now.floorDivided(interval) + 1)});
    }
    impl_->pictureWake.wake();
    return token;
}

void Player::removeTimeObserver(ObserverToken token) {
    const std::lock_guard callbacks(impl_->callbackMutex);
    const std::lock_guard lock(impl_->mutex);
    std::erase_if(impl_->observers, [&](const Impl::Observer& observer) { return observer.token == token; });
}

void Player::setRateObserver(std::function<void(double)> callback) {
    const std::lock_guard callbacks(impl_->callbackMutex);
    const std::lock_guard lock(impl_->mutex);
    impl_->rateObserver = std::move(callback);
}

}  // namespace quarrow::media
