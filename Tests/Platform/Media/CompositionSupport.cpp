/*
 * Test doubles for composing and playing: compositors whose timing or finishing order a test
 * controls, a clock moved by hand, and a builder for one-track video compositions. CopyCompositor
 * counts requests as they arrive and as drawing starts, and holds its workers at a gate, so a test
 * can wait for a known state before acting. Counters, gate and waiting requests change under a
 * mutex, and changes that someone may be waiting for are announced through a condition variable.
 */
#include "CompositionSupport.h"

#include <algorithm>
#include <cstring>

namespace quarrow::media::testing {
namespace {

// Limits a wait whose condition never comes true, so that it ends in a failed check and not in a
// hang.
constexpr auto kPatience = std::chrono::seconds(60);

void paint(VideoFrame& frame, std::uint8_t level) {
    for (int y = 0; y < frame.height(); ++y) {
        std::uint8_t* row = frame.mutableRow(y);
        for (int x = 0; x < frame.width(); ++x) {
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = level;
            row[4 * x + 3] = 255;
        }
    }
}

}  // namespace

CopyCompositor::CopyCompositor(int workers) : queue_([this](CompositionRequest& r) { render(r); }, workers) {}

// Holds only drawings that have not yet passed the gate; one already past it carries on.
void CopyCompositor::closeGate() {
    const std::lock_guard lock(mutex_);
    gateOpen_ = false;
}

void CopyCompositor::openGate() {
    {
        const std::lock_guard lock(mutex_);
        gateOpen_ = true;
    }
    changed_.notify_all();
}

void CopyCompositor::startRequest(std::shared_ptr<CompositionRequest> request) {
    {
        const std::lock_guard lock(mutex_);
        ++submitted_;
    }
    // Counted before the queue gets the request, so no request is seen as started before it is
    // seen as submitted.
    changed_.notify_all();
    queue_.submit(std::move(request));
}

// Counts run over the compositor's whole life and do not fall when requests finish or are
// cancelled.
bool CopyCompositor::waitForSubmitted(int count) {
    std::unique_lock lock(mutex_);
    return waitUntil(lock, changed_, [&] { return submitted_ >= count; });
}

bool CopyCompositor::waitForStarted(int count) {
    std::unique_lock lock(mutex_);
    return waitUntil(lock, changed_, [&] { return started_ >= count; });
}

void CopyCompositor::render(CompositionRequest& request) {
    {
        std::unique_lock lock(mutex_);
        // Counted ahead of the gate, so waitForStarted can see a worker that is being held there.
        // The wait releases the mutex, which lets openGate and other workers in.
        ++started_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return gateOpen_; });
    }
    // The reference cast throws std::bad_cast for an instruction of another type.
    const auto& instruction = dynamic_cast<const TestInstruction&>(request.instruction());
    auto output = request.newOutputFrame();
    const auto source = request.sourceFrame(instruction.requiredSourceTrackIDs().at(0));
    if (source) {
        // Copies only the area that both frames share, row by row and without scaling.
        const int width = std::min(source->width(), output->width());
        for (int y = 0; y < std::min(source->height(), output->height()); ++y) {
            std::memcpy(output->mutableRow(y), source->row(y), 4 * static_cast<std::size_t>(width));
        }
    } else {
        paint(*output, 128);
    }
    // Stored last, over the copied picture, in the first byte of the bottom right pixel, where
    // shownMark reads it. Only the low 8 bits survive: 300 would read back as 44.
    output->mutableRow(output->height() - 1)[4 * (output->width() - 1)] =
        static_cast<std::uint8_t>(instruction.plan->mark.load());
    request.finish(std::move(output));
}

void ReversingCompositor::startRequest(std::shared_ptr<CompositionRequest> request) {
    std::vector<std::shared_ptr<CompositionRequest>> batch;
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(request));
        // An unfilled batch stays here until more requests come or it is cancelled.
        if (static_cast<int>(waiting_.size()) < batch_) return;
        batch.swap(waiting_);
    }
    // With a batch of 5, requests 0 to 4 finish as 4, 3, 2, 1, 0. That happens outside the lock,
    // so new requests can arrive meanwhile.
    std::reverse(batch.begin(), batch.end());
    for (const auto& r : batch) r->finish(r->sourceFrame(r->instruction().requiredSourceTrackIDs().at(0)));
}

void ReversingCompositor::cancelAllPending() {
    std::vector<std::shared_ptr<CompositionRequest>> batch;
    {
        const std::lock_guard lock(mutex_);
        // Taking the whole list under the lock means that a request is either drawn with its batch
        // or cancelled, not both.
        batch.swap(waiting_);
    }
    for (const auto& r : batch) r->finishCancelled();
}

int shownMark(const VideoFrame& frame) { return frame.row(frame.height() - 1)[4 * (frame.width() - 1)]; }

std::shared_ptr<VideoComposition> singleTrackVideo(MediaTime frameDuration, Size renderSize, TimeRange range,
                                                   int trackID,
                                                   std::function<std::shared_ptr<Compositor>()> makeCompositor,
                                                   std::shared_ptr<TestPlan> plan) {
    auto video = std::make_shared<VideoComposition>();
    video->frameDuration = frameDuration;
    video->renderSize = renderSize;
    video->instructions.push_back(std::make_shared<TestInstruction>(range, std::vector<int>{trackID}, std::move(plan)));
    // The factory runs anew for each compositor asked for, whatever its use.
    video->customCompositor = [make = std::move(makeCompositor)](CompositorUse) { return make(); };
    return video;
}

std::chrono::nanoseconds ManualClock::now() const {
    const std::lock_guard lock(mutex_);
    return now_;
}

void ManualClock::waitUntil(std::chrono::nanoseconds deadline, std::stop_token interrupt) const {
    std::unique_lock lock(mutex_);
    // Returns at the deadline or on a stop request, without telling the caller which. A deadline
    // already reached does not block.
    changed_.wait(lock, interrupt, [&] { return now_ >= deadline; });
}

void ManualClock::advance(std::chrono::nanoseconds by) {
    {
        const std::lock_guard lock(mutex_);
        now_ += by;
    }
    // Wakes every waiter, since each has a deadline of its own to compare.
    changed_.notify_all();
}

// The caller must hold the lock; `done` is evaluated under it. False means that time ran out with
// the condition still unmet.
bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
               const std::function<bool()>& done) {
    return changed.wait_for(lock, kPatience, done);
}

}  // namespace quarrow::media::testing
