/*
 * Wraps a libswresample context that turns decoded sound into interleaved float. A frame's format
 * is first reduced to a comparable value, which sets up the converter; each conversion then
 * appends to the caller's vector, while the resampler carries samples over from one call to the
 * next.
 */
#include "Platform/Media/SoundConverter.h"

#include "Platform/Media/MediaError.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace quarrow::media::detail {

SoundFormat SoundFormat::of(const AVFrame& frame) {
    SoundFormat format{frame.format, frame.sample_rate, {}};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_NATIVE) {
        format.layout = frame.ch_layout;
    } else {
        av_channel_layout_default(&format.layout, frame.ch_layout.nb_channels);
    }
    return format;
}

bool SoundFormat::operator==(const SoundFormat& other) const {
    // The comparison gives 0 for equal layouts, 1 for different ones and a negative code on error,
    // so an error counts as different.
    return format == other.format && rate == other.rate && av_channel_layout_compare(&layout, &other.layout) == 0;
}

SoundConverter::SoundConverter(const SoundFormat& input, int channels, int rate, const std::filesystem::path& path)
    : input_(input), channels_(channels), path_(path) {
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, channels);
    SwrContext* raw = nullptr;
    int status = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLT, rate, &input_.layout,
                                     static_cast<AVSampleFormat>(input_.format), input_.rate, 0, nullptr);
    resampler_.reset(raw);
    // Must be set before swr_init, which builds the mixing matrix. It scales the weights to sum to
    // at most 1: 0.8 on both sides mixes to 0.8, not 1.13.
    if (status >= 0) status = av_opt_set_double(raw, "rematrix_maxval", 1.0, 0);
    if (status >= 0) status = swr_init(raw);
    if (status < 0) throw MediaError(path_, "cannot convert the sound: " + errorText(status));
}

void SoundConverter::convert(const std::uint8_t* const* data, int frames, std::vector<float>& out) {
    // An upper bound in frames per channel, counting what the resampler still holds.
    const int capacity = swr_get_out_samples(resampler_.get(), frames);
    if (capacity <= 0) return;
    const std::size_t before = out.size();
    out.resize(before + static_cast<std::size_t>(capacity) * channels_);
    auto* target = reinterpret_cast<std::uint8_t*>(out.data() + before);
    const int produced =
        swr_convert(resampler_.get(), &target, capacity, const_cast<const std::uint8_t**>(data), frames);
    if (produced < 0) throw MediaError(path_, "cannot convert the sound: " + errorText(produced));
    // Cuts the unused room: 200 floats grown by 100 stereo frames make 400, and 90 produced leave
    // 380.
    out.resize(before + static_cast<std::size_t>(produced) * channels_);
}

}  // namespace quarrow::media::detail
