/*
 * Carries what is needed to draw one output frame and reports how the drawing ended. The drawing
 * side looks up source pictures by track, fills a frame from the pool and hands it back. Success,
 * failure, cancellation and destruction all funnel into one private step, where an atomic flag
 * lets the first outcome through.
 */
#include "Platform/Media/Compositor.h"

#include <stdexcept>
#include <utility>

namespace quarrow::media {

CompositionRequest::CompositionRequest(MediaTime compositionTime, MediaTime frameDuration,
                                       std::shared_ptr<const VideoCompositionInstruction> instruction,
                                       std::vector<SourceFrame> sources, std::shared_ptr<VideoFramePool> outputPool,
                                       Completion completion)
    : compositionTime_(compositionTime),
      frameDuration_(frameDuration),
      instruction_(std::move(instruction)),
      sources_(std::move(sources)),
      outputPool_(std::move(outputPool)),
      completion_(std::move(completion)) {
    // Throwing here means the destructor never runs, so `completion` isn't called: the creator has
    // to handle the exception itself.
    if (!instruction_ || !outputPool_) throw std::invalid_argument("a composition request needs an instruction");
}

CompositionRequest::~CompositionRequest() {
    // Has no effect after an earlier finish, since the flag is already set.
    finish(std::make_exception_ptr(std::logic_error("the compositor dropped a request without finishing it")));
}

std::shared_ptr<const VideoFrame> CompositionRequest::sourceFrame(int trackID) const {
    for (const SourceFrame& source : sources_) {
        if (source.trackID == trackID) return source.frame;
    }
    return nullptr;
}

std::vector<int> CompositionRequest::sourceTrackIDs() const {
    std::vector<int> ids;
    for (const SourceFrame& source : sources_) ids.push_back(source.trackID);
    return ids;
}

std::shared_ptr<VideoFrame> CompositionRequest::newOutputFrame() const {
    auto frame = outputPool_->acquire();
    frame->setTiming(compositionTime_, frameDuration_);
    return frame;
}

void CompositionRequest::finish(std::shared_ptr<const VideoFrame> frame) {
    // Only spares a late caller the copy below; the check that decides between racing threads is
    // the exchange in `complete`.
    if (isFinished()) return;
    if (!frame) {
        finish(std::make_exception_ptr(std::logic_error("the compositor finished a request without a picture")));
        return;
    }
    // The frame is const and may be shared, so its timing is set on a copy.
    if (frame->time() != compositionTime_ || frame->duration() != frameDuration_) {
        auto timed = frame->copy();
        timed->setTiming(compositionTime_, frameDuration_);
        frame = std::move(timed);
    }
    complete({CompositionResult::Status::composed, std::move(frame), nullptr});
}

void CompositionRequest::finishCancelled() { complete({CompositionResult::Status::cancelled, nullptr, nullptr}); }

void CompositionRequest::finish(std::exception_ptr error) {
    complete({CompositionResult::Status::failed, nullptr, std::move(error)});
}

void CompositionRequest::complete(CompositionResult result) {
    if (finished_.exchange(true)) return;
    // Only the thread that won the exchange gets here, so `completion_` needs no lock. Emptying it
    // frees its captures after the call, even if the request lives on.
    if (completion_) std::exchange(completion_, nullptr)(std::move(result));
}

}  // namespace quarrow::media
