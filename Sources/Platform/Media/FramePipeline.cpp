#include "Platform/Media/FramePipeline.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Media/VideoFrameReader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace quarrow::media::detail {
namespace {

// Frames under way hold an output picture and the source pictures they were made from; their number is
// kept within this much memory, and within two per processor the work may use.
constexpr double kInFlightBytes = 512.0 * 1024 * 1024;
// Source files a track keeps open: a montage lane alternates between the clips of two rides at most.
constexpr std::size_t kOpenReadersPerTrack = 2;
// A preview's track keeps as many of its latest pictures as frames are under way, so that a restart over
// them finds them all, within this much memory.
constexpr double kRecentBytes = 128.0 * 1024 * 1024;

int framesInFlightFor(Size renderSize, CompositorUse use) {
    const int cores = processorsFor(use);
    const double frameBytes = 4.0 * renderSize.width * renderSize.height;
    const int byMemory = static_cast<int>(std::min(kInFlightBytes / (3 * frameBytes), 1e6));
    return std::clamp(byMemory, 2, 2 * cores);
}

void paintBlack(VideoFrame& frame) {
    static constexpr std::uint8_t kOpaqueBlack[4] = {0, 0, 0, 255};
    for (int y = 0; y < frame.height(); ++y) {
        std::uint8_t* row = frame.mutableRow(y);
        for (int x = 0; x < frame.width(); ++x) std::memcpy(row + 4 * x, kOpaqueBlack, 4);
    }
}

// Items handed from one thread to another, in order.
template <class T>
class Handover {
public:
    void push(T item) {
        {
            const std::lock_guard lock(mutex_);
            items_.push_back(std::move(item));
        }
        changed_.notify_one();
    }

    // The next item; nothing once `stop` is asked for.
    std::optional<T> pop(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait(lock, stop, [&] { return !items_.empty(); })) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    void clear() {
        const std::lock_guard lock(mutex_);
        items_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<T> items_;  // guarded by mutex_
};

}  // namespace

// What the pipeline's threads, the compositor's completions and the consumer share.
struct FramePipeline::Core {
    std::mutex mutex;
    std::condition_variable_any changed;
    std::atomic<std::uint64_t> generation{0};           // written under mutex; a restart makes earlier work stale
    std::uint64_t catchUps = 0;                         // guarded by mutex: counts requests to catch up
    std::int64_t catchUpLatest = -1;                    // guarded by mutex: the last request's latest frame
    std::int64_t nextToDeliver = 0;                     // guarded by mutex
    std::int64_t nextToDispatch = 0;                    // guarded by mutex
    std::int64_t end = 0;                               // guarded by mutex
    MediaTime tolerance;                                // guarded by mutex
    bool restarting = false;                            // guarded by mutex
    int inCompositor = 0;                               // guarded by mutex: started and unfinished, of any run
    std::map<std::int64_t, CompositionResult> results;  // guarded by mutex: done, not yet taken
    // Guarded by mutex: the frames of the run from one to before the other that a source caught up past, ahead
    // of the next frame to hand over; stale too.
    std::vector<std::pair<std::int64_t, std::int64_t>> leftOut;
    int window = 2;
    std::atomic<int> seeks{0};  // the readers' repositionings, for tests

    std::mutex readyMutex;
    std::function<void()> onReady;  // guarded by readyMutex

    // Requires mutex.
    bool isLeftOut(std::int64_t index) const {
        return std::any_of(leftOut.begin(), leftOut.end(),
                           [&](const auto& range) { return range.first <= index && index < range.second; });
    }

    // Requires mutex: moves the next frame to hand over past the frames left out.
    void passLeftOut() {
        for (bool moved = true; moved;) {
            moved = false;
            for (const auto& [first, end] : leftOut) {
                if (first <= nextToDeliver && nextToDeliver < end) {
                    nextToDeliver = end;
                    moved = true;
                }
            }
        }
        std::erase_if(leftOut, [&](const auto& range) { return range.second <= nextToDeliver; });
    }

    void deliver(std::uint64_t run, std::int64_t index, CompositionResult result) {
        {
            const std::lock_guard lock(mutex);
            if (run == generation.load() && index >= nextToDeliver && !isLeftOut(index)) {
                results[index] = std::move(result);
            }
        }
        changed.notify_all();
        const std::lock_guard lock(readyMutex);
        if (onReady) onReady();
    }
};

// One output frame waiting for its source pictures.
struct FramePipeline::PendingFrame {
    std::uint64_t generation = 0;
    std::int64_t index = 0;
    MediaTime time;
    std::shared_ptr<const VideoCompositionInstruction> instruction;
    std::vector<SourceFrame> sources;  // each slot written by one track's decoder
    std::atomic<int> remaining{0};     // slots still to fill, plus one held by the dispatcher
    std::mutex errorMutex;
    std::exception_ptr error;  // guarded by errorMutex
};

// The pictures of one composition track, decoded in order on a thread of its own and turned into BGRA on a
// second one, so that decoding the next picture overlaps converting this one.
//
// For a preview it keeps the pictures it converted last: a restart that asks again for one of them (a
// redraw while playing, playing on after a pause, a step back) takes it as it is, where the reader, which
// has decoded past it, would have to go back to the keyframe before it and decode forward again.
class FramePipeline::TrackDecoder {
public:
    struct Job {
        std::shared_ptr<PendingFrame> frame;
        std::size_t slot = 0;
        AssetTrack source;
        MediaTime time;
        MediaTime tolerance;
        std::optional<Size> size;                     // none: the reader's own
        const CompositionSegment* segment = nullptr;  // of the composition, which outlives the pipeline's work
    };

    TrackDecoder(FramePipeline& pipeline, int trackID)
        : pipeline_(pipeline),
          trackID_(trackID),
          thread_([this](std::stop_token stop) { run(stop); }),
          converter_([this](std::stop_token stop) { convert(stop); }) {}

    int trackID() const { return trackID_; }

    void submit(Job job) { jobs_.push(std::move(job)); }

    void clear() {
        jobs_.clear();
        decoded_.clear();
    }

private:
    struct Decoded {
        Job job;
        std::shared_ptr<VideoFrameReader::Deferred> picture;
    };
    struct Recent {
        AssetTrack source;
        std::shared_ptr<const VideoFrame> frame;
    };

    // The kept picture that the reader would give for `job`: the one of its source and size whose time
    // span holds the job's time.
    std::shared_ptr<const VideoFrame> recent(const Job& job) {
        if (!job.size) return nullptr;
        const std::lock_guard lock(recentMutex_);
        for (const Recent& kept : recent_) {
            const VideoFrame& frame = *kept.frame;
            if (kept.source == job.source && frame.size() == *job.size && frame.time() <= job.time &&
                job.time < frame.time() + frame.duration()) {
                return kept.frame;
            }
        }
        return nullptr;
    }

    void keep(const Job& job, std::shared_ptr<const VideoFrame> frame) {
        if (!job.size || !frame) return;
        const std::lock_guard lock(recentMutex_);
        if (std::any_of(recent_.begin(), recent_.end(), [&](const Recent& kept) { return kept.frame == frame; })) {
            return;
        }
        recent_.push_back({job.source, std::move(frame)});
        const double bytes = static_cast<double>(recent_.back().frame->stride()) * recent_.back().frame->height();
        const auto limit =
            static_cast<std::size_t>(std::clamp(kRecentBytes / bytes, 1.0, double(pipeline_.core_->window + 1)));
        while (recent_.size() > limit) recent_.pop_front();
    }

    bool isStale(const Job& job) const { return pipeline_.isStale(*job.frame); }

    // After a request to catch up, the first job of the run before its latest frame moves the source on to a
    // keyframe near that frame when there is one, and the run leaves out the frames from the job's up to the
    // one that shows it.
    void catchUp(const Job& job) {
        std::int64_t latest = -1;
        {
            const std::lock_guard lock(pipeline_.core_->mutex);
            if (pipeline_.core_->catchUps == catchUpsSeen_) return;
            catchUpsSeen_ = pipeline_.core_->catchUps;
            latest = pipeline_.core_->catchUpLatest;
        }
        const CompositionSegment& segment = *job.segment;
        if (job.frame->index >= latest || !segment.source) return;
        const MediaTime latestTime = pipeline_.frameTime(latest);
        const MediaTime until =
            latestTime < segment.target.end() ? segment.sourceTime(latestTime) : segment.source->range.end();
        VideoFrameReader& source = reader(job.source);
        if (job.size) source.setSize(*job.size);
        const int seeks = source.seekCountForTesting();
        const std::optional<VideoFrameReader::KeyframeMove> moved = source.moveToKeyframe(job.time, until);
        pipeline_.core_->seeks += source.seekCountForTesting() - seeks;
        if (!moved) return;
        // Back to composition time: the first frame at or after a source time shows what starts there.
        const auto firstFrameAt = [&](MediaTime sourceTime) {
            const MediaTime offset = sourceTime - segment.source->range.start;
            return pipeline_.frameCount(segment.target.start +
                                        (segment.isScaled()
                                             ? offset.scaled(segment.target.duration, segment.source->range.duration,
                                                             job.frame->time.timescale, Rounding::up)
                                             : offset));
        };
        // The pictures the source kept from before the keyframe are shown; the frames after them, up to the
        // keyframe's, are left out.
        pipeline_.leaveOut(job.frame->generation, std::max(job.frame->index, firstFrameAt(moved->keptUntil)),
                           firstFrameAt(moved->keyframe));
    }

    void fail(const Job& job) {
        const std::lock_guard lock(job.frame->errorMutex);
        if (!job.frame->error) job.frame->error = std::current_exception();
    }

    void run(std::stop_token stop) {
        while (std::optional<Job> next = jobs_.pop(stop)) {
            Job& job = *next;
            if (isStale(job)) continue;
            try {
                catchUp(job);
            } catch (...) {
                fail(job);
            }
            if (isStale(job)) continue;
            if (std::shared_ptr<const VideoFrame> kept = recent(job)) {
                job.frame->sources[job.slot].frame = std::move(kept);
                pipeline_.sourceArrived(job.frame);
                continue;
            }
            std::shared_ptr<VideoFrameReader::Deferred> picture;
            try {
                VideoFrameReader& source = reader(job.source);
                if (job.size) source.setSize(*job.size);
                const int seeks = source.seekCountForTesting();
                picture = source.deferredFrame(job.time, job.tolerance);
                pipeline_.core_->seeks += source.seekCountForTesting() - seeks;
            } catch (...) {
                fail(job);
            }
            if (!picture) {
                pipeline_.sourceArrived(job.frame);
                continue;
            }
            decoded_.push({std::move(job), std::move(picture)});
        }
    }

    void convert(std::stop_token stop) {
        while (std::optional<Decoded> decoded = decoded_.pop(stop)) {
            const Job& job = decoded->job;
            if (isStale(job)) continue;
            try {
                job.frame->sources[job.slot].frame = decoded->picture->get();
                keep(job, job.frame->sources[job.slot].frame);
            } catch (...) {
                fail(job);
            }
            pipeline_.sourceArrived(job.frame);
        }
    }

    VideoFrameReader& reader(const AssetTrack& source) {
        const auto found =
            std::find_if(readers_.begin(), readers_.end(), [&](const auto& open) { return open.first == source; });
        if (found != readers_.end()) {
            std::rotate(readers_.begin(), found, found + 1);
        } else {
            VideoFrameReader::Options options;
            options.trackID = source.trackID;
            options.rotate = false;  // compositors turn pictures themselves
            readers_.insert(readers_.begin(), {source, std::make_unique<VideoFrameReader>(source.asset, options)});
            if (readers_.size() > kOpenReadersPerTrack) readers_.pop_back();
        }
        return *readers_.front().second;
    }

    FramePipeline& pipeline_;
    const int trackID_;
    Handover<Job> jobs_;
    Handover<Decoded> decoded_;
    std::mutex recentMutex_;
    std::deque<Recent> recent_;       // guarded by recentMutex_; the oldest first
    std::uint64_t catchUpsSeen_ = 0;  // used by the decoding thread only
    // Used by the decoding thread only; the most recently used first.
    std::vector<std::pair<AssetTrack, std::unique_ptr<VideoFrameReader>>> readers_;
    // Last: stopped and joined before the rest goes, the converter first.
    std::jthread thread_;
    std::jthread converter_;
};

FramePipeline::FramePipeline(std::shared_ptr<const Composition> composition,
                             std::shared_ptr<const VideoComposition> videoComposition, CompositorUse use,
                             int framesInFlight, std::function<void()> onReady)
    : composition_(std::move(composition)),
      videoComposition_(std::move(videoComposition)),
      use_(use),
      core_(std::make_shared<Core>()) {
    if (!composition_ || !videoComposition_) throw std::invalid_argument("no composition to render");
    videoComposition_->validate();
    compositor_ = videoComposition_->customCompositor(use);
    if (!compositor_) throw std::invalid_argument("the video composition made no compositor");
    outputPool_ = VideoFramePool::make(videoComposition_->renderSize, 16);
    core_->window = framesInFlight > 0 ? framesInFlight : framesInFlightFor(videoComposition_->renderSize, use);
    core_->onReady = std::move(onReady);
    for (const CompositionTrack* track : composition_->tracks(TrackKind::video)) {
        decoders_.push_back(std::make_unique<TrackDecoder>(*this, track->trackID()));
    }
    dispatcher_ = std::jthread([this](std::stop_token stop) { dispatch(stop); });
}

FramePipeline::~FramePipeline() {
    {
        const std::lock_guard lock(core_->readyMutex);
        core_->onReady = nullptr;
    }
    {
        const std::lock_guard lock(core_->mutex);
        ++core_->generation;
    }
    dispatcher_.request_stop();
    dispatcher_.join();
    decoders_.clear();
    compositor_->cancelAllPending();
    // A compositor that goes here first completes what it is drawing; completions only touch the core.
    compositor_.reset();
}

const VideoComposition& FramePipeline::videoComposition() const { return *videoComposition_; }

MediaTime FramePipeline::frameTime(std::int64_t index) const { return videoComposition_->frameDuration * index; }

std::int64_t FramePipeline::frameCount(MediaTime end) const {
    if (end.value <= 0) return 0;
    const MediaTime step = videoComposition_->frameDuration;
    std::int64_t count = end.floorDivided(step);
    if (step * count < end) ++count;
    return count;
}

void FramePipeline::restart(std::int64_t first, std::int64_t end, MediaTime tolerance) {
    {
        const std::lock_guard lock(core_->mutex);
        ++core_->generation;
        core_->results.clear();
        core_->nextToDeliver = core_->nextToDispatch = first;
        core_->end = std::max(first, end);
        core_->leftOut.clear();
        core_->catchUpLatest = -1;
        core_->tolerance = tolerance;
        core_->restarting = true;
    }
    for (const auto& decoder : decoders_) decoder->clear();
    // Requests of the new run are started only after this, so the cancel reaches old ones alone.
    compositor_->cancelAllPending();
    {
        const std::lock_guard lock(core_->mutex);
        core_->restarting = false;
    }
    core_->changed.notify_all();
}

void FramePipeline::playOn(std::int64_t end) {
    {
        const std::lock_guard lock(core_->mutex);
        if (end <= core_->end) return;
        core_->end = end;
        core_->tolerance = MediaTime();
    }
    core_->changed.notify_all();
}

void FramePipeline::catchUp(std::int64_t latest) {
    const std::lock_guard lock(core_->mutex);
    ++core_->catchUps;
    core_->catchUpLatest = std::min(latest, core_->end);
}

void FramePipeline::leaveOut(std::uint64_t generation, std::int64_t first, std::int64_t end) {
    {
        const std::lock_guard lock(core_->mutex);
        if (generation != core_->generation.load()) return;
        first = std::max(first, core_->nextToDeliver);
        end = std::min(end, core_->end);
        if (end <= first) return;
        core_->leftOut.emplace_back(first, end);
        core_->results.erase(core_->results.lower_bound(first), core_->results.lower_bound(end));
        if (first <= core_->nextToDispatch && core_->nextToDispatch < end) core_->nextToDispatch = end;
        core_->passLeftOut();
    }
    core_->changed.notify_all();
}

int FramePipeline::seekCountForTesting() const { return core_->seeks.load(); }

bool FramePipeline::isStale(const PendingFrame& frame) const {
    if (frame.generation != core_->generation.load()) return true;
    const std::lock_guard lock(core_->mutex);
    return frame.index < core_->nextToDeliver || core_->isLeftOut(frame.index);
}

std::optional<FramePipeline::Rendered> FramePipeline::tryNext() {
    std::optional<Rendered> rendered;
    {
        const std::lock_guard lock(core_->mutex);
        const auto found = core_->results.find(core_->nextToDeliver);
        if (found == core_->results.end()) return std::nullopt;
        rendered = Rendered{found->first, std::move(found->second)};
        core_->results.erase(found);
        ++core_->nextToDeliver;
        core_->passLeftOut();
    }
    core_->changed.notify_all();
    return rendered;
}

std::optional<FramePipeline::Rendered> FramePipeline::next(std::stop_token stop) {
    {
        std::unique_lock lock(core_->mutex);
        const bool ready = core_->changed.wait(lock, stop, [&] {
            return core_->nextToDeliver >= core_->end || core_->results.contains(core_->nextToDeliver);
        });
        if (!ready) throw base::CancellationError();
        if (core_->nextToDeliver >= core_->end) return std::nullopt;
    }
    return tryNext();
}

void FramePipeline::dispatch(std::stop_token stop) {
    for (;;) {
        std::int64_t index = 0;
        std::uint64_t run = 0;
        MediaTime tolerance;
        {
            std::unique_lock lock(core_->mutex);
            const bool go = core_->changed.wait(lock, stop, [&] {
                return !core_->restarting && core_->nextToDispatch < core_->end &&
                       core_->nextToDispatch - core_->nextToDeliver < core_->window &&
                       core_->inCompositor < core_->window;
            });
            if (!go) return;
            index = core_->nextToDispatch++;
            run = core_->generation.load();
            tolerance = core_->tolerance;
        }
        std::exception_ptr failure;
        try {
            dispatchFrame(index, run, tolerance);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) core_->deliver(run, index, {CompositionResult::Status::failed, nullptr, std::move(failure)});
    }
}

void FramePipeline::dispatchFrame(std::int64_t index, std::uint64_t run, MediaTime tolerance) {
    const MediaTime time = frameTime(index);
    auto instruction = videoComposition_->instruction(time);
    if (!instruction) {
        auto black = outputPool_->acquire();
        paintBlack(*black);
        black->setTiming(time, videoComposition_->frameDuration);
        core_->deliver(run, index, {CompositionResult::Status::composed, std::move(black), nullptr});
        return;
    }
    auto pending = std::make_shared<PendingFrame>();
    pending->generation = run;
    pending->index = index;
    pending->time = time;
    for (const int id : instruction->requiredSourceTrackIDs()) pending->sources.push_back({id, nullptr});
    pending->instruction = std::move(instruction);
    pending->remaining = static_cast<int>(pending->sources.size()) + 1;
    for (std::size_t slot = 0; slot < pending->sources.size(); ++slot) {
        const CompositionTrack* track = composition_->track(pending->sources[slot].trackID);
        const CompositionSegment* segment =
            track && track->mediaType() == TrackKind::video ? track->segment(time) : nullptr;
        if (!segment || segment->isEmpty()) {
            pending->remaining.fetch_sub(1);
            continue;
        }
        const MediaTime sourceTolerance =
            segment->isScaled() ? tolerance.scaled(segment->source->range.duration, segment->target.duration,
                                                   segment->source->timescale, Rounding::down)
                                : tolerance;
        decoder(track->trackID())
            .submit({pending, slot, segment->source->track, segment->sourceTime(time), sourceTolerance,
                     pictureSize(*pending->instruction, track->trackID(), segment->source->track, time), segment});
    }
    sourceArrived(pending);
}

std::optional<Size> FramePipeline::pictureSize(const VideoCompositionInstruction& instruction, int trackID,
                                               const AssetTrack& source, MediaTime time) const {
    if (use_ != CompositorUse::preview) return std::nullopt;
    const Track& stored = source.track();
    if (!stored.video) return std::nullopt;
    const Size size = stored.video->codedSize;
    const std::optional<Size> wanted = instruction.previewPictureSize(trackID, size, time);
    // Enlarging would only cost: the compositor scales up as well as the converter.
    if (!wanted || wanted->width < 1 || wanted->height < 1 || wanted->width > size.width ||
        wanted->height > size.height) {
        return size;
    }
    return wanted;
}

FramePipeline::TrackDecoder& FramePipeline::decoder(int trackID) {
    for (const auto& decoder : decoders_) {
        if (decoder->trackID() == trackID) return *decoder;
    }
    throw std::logic_error("no decoder for a video track of the composition");
}

void FramePipeline::sourceArrived(const std::shared_ptr<PendingFrame>& frame) {
    if (frame->remaining.fetch_sub(1) != 1) return;
    if (isStale(*frame)) return;
    if (frame->error) {
        core_->deliver(frame->generation, frame->index, {CompositionResult::Status::failed, nullptr, frame->error});
        return;
    }
    {
        const std::lock_guard lock(core_->mutex);
        ++core_->inCompositor;
    }
    auto completion = [core = core_, run = frame->generation, index = frame->index](CompositionResult result) {
        {
            const std::lock_guard lock(core->mutex);
            --core->inCompositor;
        }
        core->deliver(run, index, std::move(result));
    };
    const auto request =
        std::make_shared<CompositionRequest>(frame->time, videoComposition_->frameDuration, frame->instruction,
                                             std::move(frame->sources), outputPool_, std::move(completion));
    std::exception_ptr refused;
    try {
        compositor_->startRequest(request);
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused) request->finish(std::move(refused));
}

}  // namespace quarrow::media::detail
