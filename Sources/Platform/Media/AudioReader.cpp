#include "Platform/Media/AudioReader.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Media/FfmpegSupport.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/StreamDecoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quarrow::media {
namespace {

// Samples are handed on in blocks of at least this many frames.
constexpr std::size_t kChunkFrames = 4096;
// Frames held back until the end of a stretch, so that the stretch can be cut to its exact length.
constexpr std::size_t kHeldBackFrames = 256;
// The rate assumed for a track that states none.
constexpr int kFallbackRate = 48000;

AudioReader::Options checked(AudioReader::Options options) {
    if (options.channels != 1 && options.channels != 2)
        throw std::invalid_argument("audio must be read as mono or stereo");
    if (options.sampleRate < 0) throw std::invalid_argument("negative sample rate");
    return options;
}

// The format of decoded sound; a change mid-stream (rare, but allowed in ADTS and MP3) starts a new
// stretch.
struct InputFormat {
    int format = -1;
    int rate = 0;
    AVChannelLayout layout{};  // always in native order, which owns no memory
    bool operator==(const InputFormat& other) const {
        return format == other.format && rate == other.rate && av_channel_layout_compare(&layout, &other.layout) == 0;
    }
};

InputFormat inputFormat(const AVFrame& frame) {
    InputFormat input{frame.format, frame.sample_rate, {}};
    // Unordered channels (WAV without a channel mask) and exotic orders take the usual layout of their
    // count.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_NATIVE) {
        input.layout = frame.ch_layout;
    } else {
        av_channel_layout_default(&input.layout, frame.ch_layout.nb_channels);
    }
    return input;
}

}  // namespace

struct AudioReader::Impl {
    std::shared_ptr<const Asset> asset;
    const Track* track;
    Options options;
    int rate;
    std::unique_ptr<detail::StreamDecoder> decoder;
    bool used = false;

    // The stretch being converted: one input format, its resampler, the input frames it took and the
    // output frames handed on so far.
    InputFormat input;
    detail::ResamplerPtr resampler;
    std::int64_t inputFrames = 0;
    std::int64_t outputFrames = 0;
    std::vector<float> pending;  // converted, not yet handed on (interleaved)

    Impl(std::shared_ptr<const Asset> source, Options opts)
        : asset(std::move(source)),
          track(&asset->track(opts.trackID, TrackKind::audio)),
          options(checked(opts)),
          rate(opts.sampleRate > 0            ? opts.sampleRate
               : track->audio->sampleRate > 0 ? track->audio->sampleRate
                                              : kFallbackRate),
          decoder(std::make_unique<detail::StreamDecoder>(asset->path(), track->id, 1)) {}

    std::size_t pendingFrames() const { return pending.size() / options.channels; }

    void handOn(std::size_t frames, const std::function<void(std::span<const float>)>& chunk) {
        if (frames == 0) return;
        const std::size_t samples = frames * options.channels;
        chunk(std::span<const float>(pending.data(), samples));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(samples));
        outputFrames += static_cast<std::int64_t>(frames);
    }

    // Converts `frames` input frames (none: drain the resampler) and appends the result to `pending`.
    void convert(const std::uint8_t** data, int frames) {
        const int capacity = swr_get_out_samples(resampler.get(), frames);
        if (capacity <= 0) return;
        const std::size_t before = pending.size();
        pending.resize(before + static_cast<std::size_t>(capacity) * options.channels);
        auto* out = reinterpret_cast<std::uint8_t*>(pending.data() + before);
        const int produced = swr_convert(resampler.get(), &out, capacity, data, frames);
        if (produced < 0) throw MediaError(asset->path(), "cannot convert the sound: " + detail::errorText(produced));
        pending.resize(before + static_cast<std::size_t>(produced) * options.channels);
    }

    // Ends the stretch: drains the resampler and cuts or pads the stretch to its exact length.
    void finishStretch(const std::function<void(std::span<const float>)>& chunk) {
        if (!resampler) return;
        convert(nullptr, 0);
        const std::int64_t exact = av_rescale_rnd(inputFrames, rate, input.rate, AV_ROUND_NEAR_INF);
        const std::int64_t missing = exact - outputFrames - static_cast<std::int64_t>(pendingFrames());
        const std::int64_t keep = std::max<std::int64_t>(0, static_cast<std::int64_t>(pendingFrames()) + missing);
        pending.resize(static_cast<std::size_t>(keep) * options.channels, 0.0f);
        handOn(pendingFrames(), chunk);
        resampler.reset();
    }

    void startStretch(const InputFormat& format) {
        input = format;
        inputFrames = outputFrames = 0;
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, options.channels);
        SwrContext* raw = nullptr;
        int status = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLT, rate, &input.layout,
                                         static_cast<AVSampleFormat>(input.format), input.rate, 0, nullptr);
        resampler.reset(raw);
        // A mix down keeps the level of sound that is the same on every side (stereo to mono is the mean
        // of left and right) rather than the louder −3 dB mix that can exceed full scale.
        if (status >= 0) status = av_opt_set_double(raw, "rematrix_maxval", 1.0, 0);
        if (status >= 0) status = swr_init(raw);
        if (status < 0) throw MediaError(asset->path(), "cannot convert the sound: " + detail::errorText(status));
    }

    void read(const std::function<void(std::span<const float>)>& chunk, const std::stop_token& stop,
              const std::function<void(double)>& progress) {
        if (used) decoder = std::make_unique<detail::StreamDecoder>(asset->path(), track->id, 1);
        used = true;
        resampler.reset();
        pending.clear();

        const AVStream& stream = decoder->stream();
        const double start = track->start.seconds();
        const double length = track->duration.seconds();
        // AAC encoders pad the last block; MP4 states where the sound really ends.
        const bool cut = decoder->statesExactLength() && track->duration.value > 0;
        const std::int64_t end =
            detail::streamTimestamp(track->start + track->duration, stream.time_base, Rounding::nearest);
        int reportedPercent = -1;
        const detail::FramePtr frame = detail::makeFrame();
        while (decoder->receive(*frame)) {
            int frames = frame->nb_samples;
            if (cut && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
                const std::int64_t left = av_rescale_q(av_sat_sub64(end, frame->best_effort_timestamp),
                                                       stream.time_base, AVRational{1, frame->sample_rate});
                frames = static_cast<int>(std::clamp<std::int64_t>(left, 0, frames));
            }
            if (const InputFormat format = inputFormat(*frame); frames > 0 && (!resampler || !(format == input))) {
                finishStretch(chunk);
                startStretch(format);
            }
            if (frames > 0) {
                convert(const_cast<const std::uint8_t**>(frame->extended_data), frames);
                inputFrames += frames;
            }
            if (pendingFrames() >= kChunkFrames + kHeldBackFrames) handOn(pendingFrames() - kHeldBackFrames, chunk);

            if (progress && length > 0 && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
                const double position = detail::mediaTime(frame->best_effort_timestamp, stream.time_base).seconds();
                const int percent = static_cast<int>(std::clamp((position - start) / length, 0.0, 1.0) * 100);
                if (percent > reportedPercent) {
                    reportedPercent = percent;
                    progress(percent / 100.0);
                }
            }
            av_frame_unref(frame.get());
            base::throwIfStopped(stop);
        }
        finishStretch(chunk);
        if (progress) progress(1.0);
    }
};

AudioReader::AudioReader(std::shared_ptr<const Asset> asset) : AudioReader(std::move(asset), Options{}) {}

AudioReader::AudioReader(std::shared_ptr<const Asset> asset, Options options)
    : impl_(std::make_unique<Impl>(std::move(asset), options)) {}

AudioReader::~AudioReader() = default;

const Track& AudioReader::track() const { return *impl_->track; }
int AudioReader::sampleRate() const { return impl_->rate; }
int AudioReader::channels() const { return impl_->options.channels; }

void AudioReader::read(const std::function<void(std::span<const float>)>& chunk, std::stop_token stop,
                       const std::function<void(double)>& progress) {
    impl_->read(chunk, stop, progress);
}

std::vector<float> AudioReader::readAll(std::stop_token stop, const std::function<void(double)>& progress) {
    std::vector<float> samples;
    read([&](std::span<const float> block) { samples.insert(samples.end(), block.begin(), block.end()); }, stop,
         progress);
    return samples;
}

}  // namespace quarrow::media
