#pragma once

#include "Platform/Media/Asset.h"

#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <vector>

namespace quarrow::media {

/// Decodes one audio track to 32-bit float samples, mono or stereo (interleaved left, right), at a
/// chosen sample rate.
///
/// Channels are mixed down or up and the rate converted by libswresample. The output keeps the
/// track's length to the sample: n samples at rate r come out as round(n × rate ÷ r). Used from one
/// thread at a time.
class AudioReader {
public:
    struct Options {
        int trackID = 0;     ///< the track to decode; 0: the file's first audio track
        int channels = 1;    ///< 1 (mono) or 2 (stereo)
        int sampleRate = 0;  ///< samples per second; 0: the track's own (48000 when it states none)
    };

    /// Throws `MediaError` when the file has no such audio track ("has no audio track") or its codec
    /// cannot be decoded, and std::invalid_argument for a channel count other than 1 or 2 or a
    /// negative rate.
    explicit AudioReader(std::shared_ptr<const Asset> asset);
    AudioReader(std::shared_ptr<const Asset> asset, Options options);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    const Track& track() const;
    int sampleRate() const;
    int channels() const;

    /// Decodes the whole track from its start, handing the samples to `chunk` in order, a few thousand
    /// frames at a time (each span is valid during the call only). `progress` gets the share of the
    /// track decoded, 0 to 1, at most once per percent, and 1 at the end. Throws
    /// `base::CancellationError` once `stop` is asked to stop (checked after every decoded block).
    /// A damaged or truncated file ends early rather than failing; one that cannot be read (an I/O error)
    /// throws `MediaError`.
    void read(const std::function<void(std::span<const float>)>& chunk, std::stop_token stop = {},
              const std::function<void(double)>& progress = {});

    /// `read` collected into one buffer.
    std::vector<float> readAll(std::stop_token stop = {}, const std::function<void(double)>& progress = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quarrow::media
