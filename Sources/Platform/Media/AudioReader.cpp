/*
 * Decodes one audio track to float samples and hands them to a callback. Each decoded block goes
 * through a converter into `pending`, from which all but a held-back tail is handed on in larger
 * chunks. Blocks of one sound format in a row form a stretch with its own converter and frame
 * counts; a format change or the end of the track closes the stretch and fits it to its exact
 * length. Every `read` starts again at the beginning of the track.
 */
#include "Platform/Media/AudioReader.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Media/FfmpegSupport.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/SoundConverter.h"
#include "Platform/Media/StreamDecoder.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace quarrow::media {
namespace {

// Samples are handed on in blocks of at least this many frames.
constexpr std::size_t kChunkFrames = 4096;
// Frames held back until the end of a stretch, so that the stretch can be cut to its exact length.
constexpr std::size_t kHeldBackFrames = 256;
// The rate assumed for a track that states none.
constexpr int kFallbackRate = 48000;

// Called while the members are initialised, so a bad option throws before the decoder is opened.
AudioReader::Options checked(AudioReader::Options options) {
    if (options.channels != 1 && options.channels != 2)
        throw std::invalid_argument("audio must be read as mono or stereo");
    if (options.sampleRate < 0) throw std::invalid_argument("negative sample rate");
    return options;
}

}  // namespace

// The order of the members matters: `track` refers to a track of `asset`, `rate` may come from
// `track`, and `decoder` needs both `asset` and `track`.
struct AudioReader::Impl {
    std::shared_ptr<const Asset> asset;
    const Track* track;
    Options options;
    int rate;
    std::unique_ptr<detail::StreamDecoder> decoder;
    bool used = false;

    // The stretch being converted: one input format, its converter, the input frames it took and the
    // output frames handed on so far.
    std::optional<detail::SoundConverter> converter;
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
          decoder(std::make_unique<detail::StreamDecoder>(asset->path(), track->id, 1, asset->gate())) {}

    std::size_t pendingFrames() const { return pending.size() / options.channels; }

    // `frames` must not exceed `pendingFrames()`. The samples are erased only after the callback
    // returns, because its span points into `pending`.
    void handOn(std::size_t frames, const std::function<void(std::span<const float>)>& chunk) {
        if (frames == 0) return;
        const std::size_t samples = frames * options.channels;
        chunk(std::span<const float>(pending.data(), samples));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(samples));
        outputFrames += static_cast<std::int64_t>(frames);
    }

    // Ends the stretch: drains the converter and cuts or pads the stretch to its exact length.
    void finishStretch(const std::function<void(std::span<const float>)>& chunk) {
        if (!converter) return;
        // Null input makes the converter give out what it still holds, which must be in `pending`
        // before the length is measured.
        converter->convert(nullptr, 0, pending);
        // For example, 44100 input frames at 44100 Hz must give 48000 at 48 kHz. With 47000 handed
        // on and 990 pending, `missing` is 10, so 1000 are kept, the last ten silent. A negative
        // `missing` cuts the end instead, but can only reach frames still pending.
        const std::int64_t exact = av_rescale_rnd(inputFrames, rate, converter->input().rate, AV_ROUND_NEAR_INF);
        const std::int64_t missing = exact - outputFrames - static_cast<std::int64_t>(pendingFrames());
        const std::int64_t keep = std::max<std::int64_t>(0, static_cast<std::int64_t>(pendingFrames()) + missing);
        pending.resize(static_cast<std::size_t>(keep) * options.channels, 0.0f);
        handOn(pendingFrames(), chunk);
        converter.reset();
    }

    void startStretch(const detail::SoundFormat& format) {
        // The exact length is worked out per stretch, so both counts start over with each
        // converter.
        inputFrames = outputFrames = 0;
        converter.emplace(format, options.channels, rate, asset->path());
    }

    void read(const std::function<void(std::span<const float>)>& chunk, const std::stop_token& stop,
              const std::function<void(double)>& progress) {
        // The decoder opened by the constructor serves the first read only; a later one needs a
        // fresh decoder to begin at the start.
        if (used) decoder = std::make_unique<detail::StreamDecoder>(asset->path(), track->id, 1, asset->gate());
        used = true;
        // An earlier read that was stopped or threw may have left part of a stretch behind, which
        // must not run into this one.
        converter.reset();
        pending.clear();

        const AVStream& stream = decoder->stream();
        const double start = track->start.seconds();
        const double length = track->duration.seconds();
        // AAC encoders pad the last block; MP4 states where the sound really ends.
        const bool cut = decoder->statesExactLength() && track->duration.value > 0;
        const std::int64_t end =
            detail::streamTimestamp(track->start + track->duration, stream.time_base, Rounding::nearest);
        // Starting below zero lets 0 percent be reported too.
        int reportedPercent = -1;
        const detail::FramePtr frame = detail::makeFrame();
        while (decoder->receive(*frame)) {
            int frames = frame->nb_samples;
            if (cut && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
                // The distance from this block's start to the track's end, in samples; the
                // saturating subtraction keeps extreme timestamps from overflowing. With 300
                // samples left, a block of 1024 is cut to 300, and a block past the end to 0.
                const std::int64_t left = av_rescale_q(av_sat_sub64(end, frame->best_effort_timestamp),
                                                       stream.time_base, AVRational{1, frame->sample_rate});
                frames = static_cast<int>(std::clamp<std::int64_t>(left, 0, frames));
            }
            // A block cut to nothing neither starts a stretch nor ends one.
            if (const detail::SoundFormat format = detail::SoundFormat::of(*frame);
                frames > 0 && (!converter || !(format == converter->input()))) {
                finishStretch(chunk);
                startStretch(format);
            }
            if (frames > 0) {
                converter->convert(frame->extended_data, frames, pending);
                inputFrames += frames;
            }
            // The tail stays behind so that `finishStretch` can still shorten the stretch: of 5000
            // pending frames, 4744 are handed on and 256 kept.
            if (pendingFrames() >= kChunkFrames + kHeldBackFrames) handOn(pendingFrames() - kHeldBackFrames, chunk);

            if (progress && length > 0 && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
                const double position = detail::mediaTime(frame->best_effort_timestamp, stream.time_base).seconds();
                const int percent = static_cast<int>(std::clamp((position - start) / length, 0.0, 1.0) * 100);
                // Only a higher percentage is passed on, so a timestamp that steps back never
                // makes the progress fall.
                if (percent > reportedPercent) {
                    reportedPercent = percent;
                    progress(percent / 100.0);
                }
            }
            av_frame_unref(frame.get());
            // A stop throws past `finishStretch`, so frames still pending are not handed on.
            base::throwIfStopped(stop);
        }
        finishStretch(chunk);
        // For a track without a known length or timestamps, this is the only report.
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
    // The samples are copied because each span ends with its call. When a stop or an error throws,
    // those gathered so far are lost.
    read([&](std::span<const float> block) { samples.insert(samples.end(), block.begin(), block.end()); }, stop,
         progress);
    return samples;
}

}  // namespace quarrow::media
