/*
 * Changes the speed of 48 kHz stereo float sound by running it through an FFmpeg filter graph: a
 * buffer source, one or more atempo stages, a format filter and a sink. Pushing copies samples
 * into the graph and at once moves whatever comes out to a ready buffer, from which pulling reads.
 * Finishing flushes the tail the filters still hold; later pushes are ignored, but pulling goes on
 * until the buffer is empty.
 */
#include "Platform/Media/TimeStretcher.h"

#include "Platform/Foundation/NumberText.h"
#include "Platform/Media/FfmpegSupport.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quarrow::media::detail {
namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
// atempo's own range in FFmpeg 5.1.
constexpr double kSlowest = 0.5;
constexpr double kFastest = 100.0;

std::string failure(const char* what, int code) {
    return std::string("cannot stretch the sound (") + what + "): " + errorText(code);
}

// "atempo=0.5,atempo=0.8": equal stages, as few as keep each within the filter's range.
std::string tempoChain(double speed) {
    // The logarithm ratio counts the stages: 0.4 gives 1.32, so 2 stages of 0.632455532 each, and
    // 200 gives 1.15, so 2 of about 14.142.
    const int stages = speed < kSlowest   ? static_cast<int>(std::ceil(std::log(speed) / std::log(kSlowest)))
                       : speed > kFastest ? static_cast<int>(std::ceil(std::log(speed) / std::log(kFastest)))
                                          : 1;
    const double each = std::pow(speed, 1.0 / stages);
    std::string chain;
    for (int i = 0; i < stages; ++i) {
        if (i > 0) chain += ",";
        chain += base::formatted("atempo=%.9f", each);
    }
    return chain;
}

// The FFmpeg free functions take the address of a pointer and null it; here that is the deleter's
// own parameter.
struct GraphDeleter {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct InOutDeleter {
    void operator()(AVFilterInOut* inout) const { avfilter_inout_free(&inout); }
};

}  // namespace

struct TimeStretcher::Graph {
    std::unique_ptr<AVFilterGraph, GraphDeleter> graph{avfilter_graph_alloc()};
    AVFilterContext* source = nullptr;  // owned by the graph
    AVFilterContext* sink = nullptr;    // owned by the graph
    // Also the timestamp of the next frame, as the source's time base is one tick per sample
    // frame.
    std::int64_t pushedFrames = 0;
    bool finished = false;
};

TimeStretcher::TimeStretcher(double speed) : graph_(std::make_unique<Graph>()) {
    // Written as a negation so that NaN is refused along with zero and negative speeds.
    if (!(speed > 0) || !std::isfinite(speed)) throw std::invalid_argument("sound speed must be positive");
    if (!graph_->graph) throw std::bad_alloc();
    AVFilterGraph* graph = graph_->graph.get();
    const std::string sourceArguments = "time_base=1/" + std::to_string(kRate) +
                                        ":sample_rate=" + std::to_string(kRate) +
                                        ":sample_fmt=flt:channel_layout=stereo";
    int status = avfilter_graph_create_filter(&graph_->source, avfilter_get_by_name("abuffer"), "in",
                                              sourceArguments.c_str(), nullptr, graph);
    if (status < 0) throw std::runtime_error(failure("source", status));
    status = avfilter_graph_create_filter(&graph_->sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                          graph);
    if (status < 0) throw std::runtime_error(failure("sink", status));

    std::unique_ptr<AVFilterInOut, InOutDeleter> outputs(avfilter_inout_alloc());
    std::unique_ptr<AVFilterInOut, InOutDeleter> inputs(avfilter_inout_alloc());
    if (!outputs || !inputs) throw std::bad_alloc();
    // The names look crossed because they are seen from the chain: the source's open output feeds
    // the chain's "in", and its "out" feeds the sink. They are duplicated because freeing the list
    // frees them too.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = graph_->source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = graph_->sink;
    // Pins the output to interleaved stereo float, which drain() relies on when it reads
    // everything from the first data plane.
    const std::string chain = tempoChain(speed) + ",aformat=sample_fmts=flt:channel_layouts=stereo";
    // The parser may consume or replace both lists, so ownership is let go for the call and what
    // remains is taken back before the status is checked, freeing it even on a throw.
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    status = avfilter_graph_parse_ptr(graph, chain.c_str(), &in, &out, nullptr);
    inputs.reset(in);
    outputs.reset(out);
    if (status < 0) throw std::runtime_error(failure("atempo", status));
    // Links are checked and formats agreed here, so this must come before the first frame.
    status = avfilter_graph_config(graph, nullptr);
    if (status < 0) throw std::runtime_error(failure("configuration", status));
}

TimeStretcher::~TimeStretcher() = default;

void TimeStretcher::push(std::span<const float> samples) {
    // Samples that do not fill a whole frame are dropped: 9 floats make 4 frames.
    const int frames = static_cast<int>(samples.size() / kChannels);
    if (frames == 0 || graph_->finished) return;
    const FramePtr frame = makeFrame();
    frame->format = AV_SAMPLE_FMT_FLT;
    av_channel_layout_default(&frame->ch_layout, kChannels);
    frame->sample_rate = kRate;
    frame->nb_samples = frames;
    frame->pts = graph_->pushedFrames;
    int status = av_frame_get_buffer(frame.get(), 0);
    if (status < 0) throw std::runtime_error(failure("buffer", status));
    std::memcpy(frame->data[0], samples.data(), sizeof(float) * kChannels * static_cast<std::size_t>(frames));
    graph_->pushedFrames += frames;
    // Without flags the source takes over the frame's buffer reference, leaving only the empty
    // frame to free here.
    status = av_buffersrc_add_frame_flags(graph_->source, frame.get(), 0);
    if (status < 0) throw std::runtime_error(failure("input", status));
    drain();
}

void TimeStretcher::finish() {
    if (graph_->finished) return;
    // Set before the call that can throw, so the end is sent at most once.
    graph_->finished = true;
    // A null frame marks the end of the stream and makes atempo release its remaining sound.
    const int status = av_buffersrc_add_frame_flags(graph_->source, nullptr, 0);
    if (status < 0) throw std::runtime_error(failure("end", status));
    drain();
}

bool TimeStretcher::isFinished() const { return graph_->finished; }

void TimeStretcher::drain() {
    const FramePtr frame = makeFrame();
    // A negative code covers both a graph that wants more input and one that has ended.
    while (av_buffersink_get_frame(graph_->sink, frame.get()) >= 0) {
        const auto* data = reinterpret_cast<const float*>(frame->data[0]);
        ready_.insert(ready_.end(), data, data + static_cast<std::size_t>(frame->nb_samples) * kChannels);
        av_frame_unref(frame.get());
    }
}

std::size_t TimeStretcher::pull(std::span<float> out) {
    // The offset counts floats, not frames: with 10 ready and 4 read, 3 frames are available; room
    // for 4 floats takes 2 of them and moves the offset to 8.
    const std::size_t available = (ready_.size() - readyOffset_) / kChannels;
    const std::size_t frames = std::min(available, out.size() / kChannels);
    std::copy_n(ready_.begin() + static_cast<std::ptrdiff_t>(readyOffset_), frames * kChannels, out.begin());
    readyOffset_ += frames * kChannels;
    // Read samples stay at the front until everything is read; then the buffer restarts, its
    // capacity kept.
    if (readyOffset_ == ready_.size()) {
        ready_.clear();
        readyOffset_ = 0;
    }
    return frames;
}

}  // namespace quarrow::media::detail
