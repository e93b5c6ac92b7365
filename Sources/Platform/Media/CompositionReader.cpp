/*
 * Runs the export's two streams ahead of the caller. Pictures come from a frame pipeline that is
 * asked for one result at a time; sound is mixed on a separate thread into a bounded queue, from
 * which the caller takes chunks. One mutex and one condition cover the queue in both directions,
 * for room and for new chunks. Cancelling stops the mixer and releases callers, whose waits
 * combine their own stop token with the reader's.
 */
#include "Platform/Media/CompositionReader.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Media/AudioMixer.h"
#include "Platform/Media/FramePipeline.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quarrow::media {
namespace {

// Chunks of sound mixed ahead of the caller.
constexpr std::size_t kAudioChunksAhead = 8;

// A stop token that stops when either of two does.
class EitherStop {
public:
    // A callback runs inside its own constructor when its token has already stopped, so a stop
    // made earlier is passed on too.
    EitherStop(const std::stop_token& a, const std::stop_token& b)
        : first_(a, [this] { source_.request_stop(); }), second_(b, [this] { source_.request_stop(); }) {}
    std::stop_token token() const { return source_.get_token(); }

private:
    // Must stay declared before the callbacks, which use it: it is then built before them and
    // destroyed after them.
    std::stop_source source_;
    std::stop_callback<std::function<void()>> first_;
    std::stop_callback<std::function<void()>> second_;
};

}  // namespace

struct CompositionReader::Impl {
    std::shared_ptr<const Composition> composition;
    TimeRange range;
    // Stays stopped once requested, so it also reaches calls that begin after the cancel.
    std::stop_source cancelled;
    std::optional<detail::FramePipeline> video;
    std::int64_t frames = 0;

    // Sound, mixed ahead on its own thread into a bounded queue.
    bool audio = false;
    std::mutex audioMutex;
    // The `_any` variant is needed for waits that take a stop token.
    std::condition_variable_any audioChanged;
    std::deque<std::vector<float>> audioChunks;  // guarded by audioMutex
    bool audioDone = false;                      // guarded by audioMutex
    std::exception_ptr audioError;               // guarded by audioMutex
    // Declared last, so it is destroyed, and thereby joined, before the members its thread uses.
    std::jthread mixer;

    // Body of the mixing thread. An exception leaving it would end the program, so it is stored
    // for nextAudio to rethrow on the caller's thread.
    void mix(std::stop_token stop, std::shared_ptr<const AudioMix> audioMix, int chunkFrames) {
        try {
            AudioMixer audioMixer(composition, std::move(audioMix));
            const std::int64_t last = AudioMixer::frameAt(range.end());
            for (std::int64_t frame = AudioMixer::frameAt(range.start); frame < last; frame += chunkFrames) {
                // The last chunk holds only what remains: 10000 frames in chunks of 4096 give
                // 4096, 4096 and 1808.
                std::vector<float> chunk(static_cast<std::size_t>(std::min<std::int64_t>(chunkFrames, last - frame)) *
                                         AudioMixer::kChannels);
                // Mixes without the lock, so the caller can take queued chunks meanwhile.
                audioMixer.render(frame, chunk);
                std::unique_lock lock(audioMutex);
                // False means a stop was requested while the queue was still full; the chunk in
                // hand is then dropped.
                if (!audioChanged.wait(lock, stop, [&] { return audioChunks.size() < kAudioChunksAhead; })) return;
                audioChunks.push_back(std::move(chunk));
                audioChanged.notify_all();
            }
        } catch (...) {
            const std::lock_guard lock(audioMutex);
            audioError = std::current_exception();
        }
        const std::lock_guard lock(audioMutex);
        // Set after a failure as well, and after the error is stored, so a caller that sees it
        // finds the error in place.
        audioDone = true;
        audioChanged.notify_all();
    }
};

CompositionReader::CompositionReader(std::shared_ptr<const Composition> composition,
                                     std::shared_ptr<const VideoComposition> videoComposition,
                                     std::shared_ptr<const AudioMix> audioMix)
    : CompositionReader(std::move(composition), std::move(videoComposition), std::move(audioMix), Options{}) {}

CompositionReader::CompositionReader(std::shared_ptr<const Composition> composition,
                                     std::shared_ptr<const VideoComposition> videoComposition,
                                     std::shared_ptr<const AudioMix> audioMix, Options options)
    : impl_(std::make_unique<Impl>()) {
    if (!composition) throw std::invalid_argument("no composition to read");
    // Chunks of no frames would keep the mixing loop from advancing, and nextAudio uses an empty
    // chunk to mark the end.
    if (options.audioChunkFrames < 1) throw std::invalid_argument("sound chunks must hold frames");
    impl_->composition = composition;
    impl_->range = options.timeRange.value_or(composition->timeRange());
    if (videoComposition) {
        impl_->video.emplace(composition, std::move(videoComposition), CompositorUse::exporting,
                             options.framesInFlight);
        // The count up to the range's start is the index of its first frame. At 30 frames a
        // second, 1 s to 3 s gives 30 and 90, so 60 frames.
        const std::int64_t first = impl_->video->frameCount(impl_->range.start);
        const std::int64_t end = std::max(first, impl_->video->frameCount(impl_->range.end()));
        impl_->frames = end - first;
        impl_->video->restart(first, end);
    }
    impl_->audio = !composition->tracks(TrackKind::audio).empty();
    if (impl_->audio) {
        // Started last, since the thread reads the composition and range set above. The plain
        // pointer holds because the destructor joins the thread before the Impl goes.
        impl_->mixer =
            std::jthread([impl = impl_.get(), audioMix = std::move(audioMix), chunk = options.audioChunkFrames](
                             std::stop_token stop) { impl->mix(stop, audioMix, chunk); });
    }
}

CompositionReader::~CompositionReader() {
    cancel();
    // Assigning an empty thread joins the old one, which may first finish the chunk it is
    // rendering.
    impl_->mixer = {};
}

const TimeRange& CompositionReader::timeRange() const { return impl_->range; }
bool CompositionReader::hasAudio() const { return impl_->audio; }
std::int64_t CompositionReader::frameCount() const { return impl_->frames; }

std::shared_ptr<const VideoFrame> CompositionReader::nextVideoFrame(std::stop_token stop) {
    if (!impl_->video) return nullptr;
    const EitherStop either(stop, impl_->cancelled.get_token());
    // Checked before asking the pipeline, so a stopped call throws even when a frame is ready.
    base::throwIfStopped(either.token());
    auto rendered = impl_->video->next(either.token());
    if (!rendered) return nullptr;
    CompositionResult& result = rendered->result;
    switch (result.status) {
    case CompositionResult::Status::composed:
        return std::move(result.frame);
    case CompositionResult::Status::failed:
        std::rethrow_exception(result.error);
    case CompositionResult::Status::cancelled:
        // Leaves the switch for the throw below: a frame the compositor cancelled ends the call
        // like a stop, not like the end of the pictures.
        break;
    }
    throw base::CancellationError();
}

std::vector<float> CompositionReader::nextAudio(std::stop_token stop) {
    if (!impl_->audio) return {};
    const EitherStop either(stop, impl_->cancelled.get_token());
    std::unique_lock lock(impl_->audioMutex);
    const bool ready =
        impl_->audioChanged.wait(lock, either.token(), [&] { return !impl_->audioChunks.empty() || impl_->audioDone; });
    if (!ready) throw base::CancellationError();
    // Queued chunks go out before the error is looked at, so sound mixed ahead of a failure still
    // reaches the caller.
    if (!impl_->audioChunks.empty()) {
        std::vector<float> chunk = std::move(impl_->audioChunks.front());
        impl_->audioChunks.pop_front();
        // Wakes the mixer if it is waiting for room.
        impl_->audioChanged.notify_all();
        return chunk;
    }
    // The error is kept, so further calls throw it again.
    if (impl_->audioError) std::rethrow_exception(impl_->audioError);
    return {};
}

void CompositionReader::cancel() {
    impl_->cancelled.request_stop();
    // The mixer waits on its thread's own token, not on `cancelled`, so it needs a request of its
    // own. Without audio tracks there is no thread to ask.
    if (impl_->mixer.joinable()) impl_->mixer.request_stop();
}

}  // namespace quarrow::media
