#include "Platform/Media/AudioSource.h"

#include "Platform/Media/FfmpegSupport.h"
#include "Platform/Media/SoundConverter.h"
#include "Platform/Media/StreamDecoder.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace quarrow::media::detail {
namespace {

// A seek starts decoding this long before the frame asked for: the first packets after a seek point decode
// without their predecessors (AAC overlaps each block with the one before), so their sound is dropped.
constexpr std::int64_t kPrerollFrames = AudioSource::kRate / 10;
// Reading up to this far ahead of what is decoded goes on decoding rather than seeking.
constexpr std::int64_t kForwardFrames = AudioSource::kRate;

}  // namespace

struct AudioSource::Impl {
    AssetTrack source;
    const Track& track;
    int channels;  // as converted: 1 for a mono track (copied to both sides), else 2
    std::optional<StreamDecoder> decoder;
    std::optional<SoundConverter> converter;
    std::int64_t trackEnd;  // the first frame past the track's stated length; INT64_MAX when unstated

    std::int64_t position = 0;
    // Decoded sound: `buffer` holds frames `bufferStart` … `bufferStart` + its size; none is placed
    // until the first frame after a seek tells where it starts.
    std::vector<float> buffer;
    std::int64_t bufferStart = 0;
    bool placed = false;
    std::int64_t decodingFrom = 0;  // where decoding starts, until the first frame places the buffer
    bool ended = false;

    explicit Impl(const AssetTrack& track)
        : source(track),
          track(track.track()),
          channels(this->track.audio && this->track.audio->channels == 1 ? 1 : 2),
          decoder(std::in_place, source.asset->path(), this->track.id, 1, source.asset->gate()),
          trackEnd(INT64_MAX),
          decodingFrom(this->track.start.convertedTo(kRate, Rounding::down).value) {
        if (decoder->statesExactLength() && this->track.duration.value > 0) {
            trackEnd = (this->track.start + this->track.duration).convertedTo(kRate, Rounding::nearest).value;
        }
    }

    std::int64_t decodedEnd() const { return bufferStart + static_cast<std::int64_t>(buffer.size()) / channels; }

    void restartAt(std::int64_t frame) {
        const AVRational timeBase = decoder->stream().time_base;
        const std::int64_t target = streamTimestamp(MediaTime(frame - kPrerollFrames, kRate), timeBase, Rounding::down);
        if (!decoder->seek(target)) decoder.emplace(source.asset->path(), track.id, 1, source.asset->gate());
        converter.reset();
        buffer.clear();
        placed = false;
        ended = false;
        decodingFrom = frame - kPrerollFrames;
    }

    void seek(std::int64_t frame) {
        const std::int64_t reachableFrom = placed ? bufferStart : decodingFrom;
        const std::int64_t reachableTo = (placed ? decodedEnd() : decodingFrom) + kForwardFrames;
        if (frame < reachableFrom || frame > reachableTo) restartAt(frame);
        position = frame;
    }

    // Decodes one more frame of the stream into the buffer; false at its end.
    bool decodeMore() {
        const FramePtr frame = makeFrame();
        if (!decoder->receive(*frame)) {
            if (converter) converter->convert(nullptr, 0, buffer);
            ended = true;
            return false;
        }
        const SoundFormat format = SoundFormat::of(*frame);
        if (!converter || !(format == converter->input())) {
            if (converter) converter->convert(nullptr, 0, buffer);
            converter.emplace(format, channels, kRate, source.asset->path());
        }
        if (!placed) {
            const std::int64_t pts = frame->best_effort_timestamp;
            bufferStart = pts == AV_NOPTS_VALUE
                              ? position
                              : av_rescale_q_rnd(pts, decoder->stream().time_base, AVRational{1, kRate},
                                                 static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
            placed = true;
        }
        converter->convert(frame->extended_data, frame->nb_samples, buffer);
        return true;
    }

    void read(std::span<float> out) {
        const auto frames = static_cast<std::int64_t>(out.size() / 2);
        const std::int64_t until = position + frames;
        while (!ended && (!placed || decodedEnd() < until)) decodeMore();
        for (std::int64_t i = 0; i < frames; ++i) {
            const std::int64_t frame = position + i;
            float left = 0, right = 0;
            if (frame >= bufferStart && frame < decodedEnd() && frame < trackEnd) {
                const float* sample = buffer.data() + (frame - bufferStart) * channels;
                left = sample[0];
                right = sample[channels - 1];
            }
            out[2 * i] = left;
            out[2 * i + 1] = right;
        }
        position = until;
        // What lies before the position is not read again without a seek.
        const std::int64_t consumed = std::clamp<std::int64_t>(position - bufferStart, 0, decodedEnd() - bufferStart);
        if (consumed > 0) {
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(consumed * channels));
            bufferStart += consumed;
        }
    }
};

AudioSource::AudioSource(const AssetTrack& track) : impl_(std::make_unique<Impl>(track)) {}
AudioSource::~AudioSource() = default;
std::int64_t AudioSource::position() const { return impl_->position; }
void AudioSource::seek(std::int64_t frame) { impl_->seek(frame); }
void AudioSource::read(std::span<float> out) { impl_->read(out); }

}  // namespace quarrow::media::detail
