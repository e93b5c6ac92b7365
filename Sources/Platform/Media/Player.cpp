#include "Platform/Media/Player.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/Processors.h"
#include "Platform/Media/AudioMixer.h"
#include "Platform/Media/FramePipeline.h"
#include "Platform/Media/FrameStepper.h"
#include "Platform/Media/PictureSchedule.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quarrow::media {
namespace {

using detail::PlayerSnapshot;
using std::chrono::nanoseconds;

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

// Makes the calling thread, and the threads it makes from now on, `kindness` steps nicer than it is, and
// keeps them off the processor left to the interface.
void runKindly(int kindness) {
    base::leaveProcessorToInterface();
    if (kindness <= 0) return;
    // Linux keeps a nice value per thread, addressed by its thread id; new threads take their maker's.
    const auto thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0) ::setpriority(PRIO_PROCESS, thread, std::min(19, current + kindness));
}

// The frame pipeline of the current item, as the picture schedule sees it.
class PipelineFrames final : public detail::PictureSchedule::Frames {
public:
    explicit PipelineFrames(detail::FramePipeline& pipeline) : pipeline_(pipeline) {}
    MediaTime frameDuration() const override { return pipeline_.videoComposition().frameDuration; }
    std::int64_t frameCount(MediaTime end) const override { return pipeline_.frameCount(end); }
    void restart(std::int64_t first, std::int64_t end, MediaTime tolerance) override {
        pipeline_.restart(first, end, tolerance);
    }
    void playOn(std::int64_t end) override { pipeline_.playOn(end); }
    void catchUp(std::int64_t latest) override { pipeline_.catchUp(latest); }
    std::optional<detail::FramePipeline::Rendered> tryNext() override { return pipeline_.tryNext(); }

private:
    detail::FramePipeline& pipeline_;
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
    int kindness;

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

    struct StepRequest {
        int count = 0;
        std::function<void(bool)> completion;
    };
    std::mutex stepMutex;
    std::condition_variable_any stepsChanged;
    std::deque<StepRequest> steps;  // guarded by stepMutex

    std::jthread pictureThread;  // the last members: joined before the rest goes
    std::jthread soundThread;
    std::jthread stepThread;  // guarded by stepMutex while it starts; made by the first step

    explicit Impl(Options options)
        : frameSink(std::move(options.frameSink)),
          output(std::move(options.audioOutput)),
          clock(options.clock ? std::move(options.clock) : PlaybackClock::steady()),
          errorSink(std::move(options.errorSink)),
          framesInFlight(options.framesInFlight),
          kindness(options.kindness) {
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
        return std::min(anchorTime + detail::playedIn(now - anchorClock, rate), item->end());
    }

    // Requires mutex.
    void restartClock(nanoseconds now) {
        anchorTime = timeAt(now);
        anchorClock = now;
    }

    PlayerSnapshot snapshot() {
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
        PlayerSnapshot s;
        s.item = item;
        s.itemVersion = itemVersion;
        s.rate = rate;
        s.time = timeAt(now);
        s.anchorTime = anchorTime;
        s.anchorClock = anchorClock;
        s.clock = now;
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
        if (!errorSink) return;
        try {
            errorSink(std::move(error));
        } catch (...) {
            // Nothing is left to tell: the error sink's own failure ends here rather than end the process.
        }
    }

    // Runs a callback of the caller's on a player thread: what it throws goes to the error sink, and the
    // thread goes on.
    template <class Call>
    void guarded(Call&& call) const {
        try {
            call();
        } catch (...) {
            report(std::current_exception());
        }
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
        if (completion) guarded([&] { completion(true); });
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
        for (const auto& callback : due) guarded([&] { callback(time); });
    }

    // When the next observer is due, by the clock of `s`.
    nanoseconds nextObserverDue(const PlayerSnapshot& s) const {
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
            for (const double change : changes) guarded([&] { callback(change); });
        }
        return !changes.empty();
    }

    void showPictures();
    void playSound();
    void runSteps(Player& player, std::stop_token stop);
};

// The step thread: finds where each step asked for lands, in order, and seeks there.
void Player::Impl::runSteps(Player& player, std::stop_token stop) {
    runKindly(kindness);
    std::unique_ptr<FrameStepper> stepper;
    std::uint64_t stepperItem = UINT64_MAX;
    for (;;) {
        StepRequest request;
        {
            std::unique_lock lock(stepMutex);
            if (!stepsChanged.wait(lock, stop, [this] { return !steps.empty(); })) return;
            request = std::move(steps.front());
            steps.pop_front();
        }
        const auto fail = [&] {
            if (request.completion) guarded([&] { request.completion(false); });
        };
        std::shared_ptr<const PlayerItem> current;
        std::uint64_t version = 0;
        MediaTime from;
        {
            const std::lock_guard lock(mutex);
            current = item;
            version = itemVersion;
            from = timeAt(clock->now());
        }
        if (!current) {
            fail();
            continue;
        }
        if (version != stepperItem) {
            stepper = std::make_unique<FrameStepper>(current->composition, current->videoComposition);
            stepperItem = version;
        }
        MediaTime to = from;
        try {
            to = stepper->step(from, request.count, stop);
        } catch (const base::CancellationError&) {
            fail();
            return;
        } catch (...) {
            report(std::current_exception());
            stepper.reset();
            stepperItem = UINT64_MAX;
        }
        bool sameItem = false;
        {
            const std::lock_guard lock(mutex);
            sameItem = itemVersion == version;
        }
        if (!sameItem || to == from || to >= current->end()) {
            fail();
            continue;
        }
        player.seek(to, MediaTime(), MediaTime(), std::move(request.completion));
    }
}

// The picture thread: follows the picture schedule, handing frames to the sink and ending seeks and
// redraws as it says, and tells the time observers while playing.
void Player::Impl::showPictures() {
    runKindly(kindness);
    std::unique_ptr<detail::FramePipeline> pipeline;
    std::optional<PipelineFrames> frames;
    std::uint64_t pipelineItem = UINT64_MAX;
    detail::PictureSchedule schedule;

    for (;;) {
        const std::stop_token wake = pictureWake.token();
        if (isStopping()) return;
        const PlayerSnapshot s = snapshot();
        if (s.itemVersion != pipelineItem) {
            frames.reset();
            pipeline.reset();
            pipelineItem = s.itemVersion;
            schedule.reset();
            if (s.item && s.item->videoComposition) {
                try {
                    pipeline = std::make_unique<detail::FramePipeline>(s.item->composition, s.item->videoComposition,
                                                                       CompositorUse::preview, framesInFlight,
                                                                       [this] { pictureWake.wake(); });
                    frames.emplace(*pipeline);
                } catch (...) {
                    report(std::current_exception());
                }
            }
            notifyObservers(s.time, true);
        }
        if (notifyRates()) notifyObservers(s.time, true);

        detail::PictureSchedule::Step step = schedule.step(s, frames ? &*frames : nullptr);
        if (step.show) {
            CompositionResult& result = step.show->result;
            if (result.status == CompositionResult::Status::composed && frameSink) {
                guarded([&] { frameSink(std::move(result.frame)); });
            }
            if (result.status == CompositionResult::Status::failed) report(result.error);
        }
        if (step.redrawDone) clearRedraw(s.timeline);
        if (step.seekDone) {
            completeSeek(s.seekID);
            notifyObservers(s.time, true);
        }
        if (step.again) continue;
        nanoseconds wakeAt = step.wakeAt;
        if (s.playing()) {
            wakeAt = std::min({wakeAt, s.due(s.item->end()), nextObserverDue(s)});
            notifyObservers(s.time, false);
        }
        clock->waitUntil(wakeAt, wake);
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
        const PlayerSnapshot s = snapshot();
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
    impl_->stepThread = {};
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

void Player::step(int count, std::function<void(bool)> completion) {
    pause();
    {
        const std::lock_guard lock(impl_->stepMutex);
        impl_->steps.push_back({count, std::move(completion)});
        if (!impl_->stepThread.joinable()) {
            impl_->stepThread = std::jthread([this](std::stop_token stop) { impl_->runSteps(*this, std::move(stop)); });
        }
    }
    impl_->stepsChanged.notify_all();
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
