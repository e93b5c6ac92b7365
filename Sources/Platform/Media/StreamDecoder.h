#pragma once

// Internal to Platform/Media (see FfmpegSupport.h).

#include "Platform/Media/FfmpegSupport.h"

#include <cstdint>
#include <filesystem>

namespace quarrow::media::detail {

/// The decoded frames of one stream of a file, in presentation order: demuxes the file (skipping every
/// other stream), feeds the stream's packets to its decoder and drains it at the end. The end of the file
/// and damaged data end the stream, and a damaged packet is skipped, so that a truncated file gives what
/// it holds; any other read error (a card pulled out, an I/O error) throws `MediaError`, so that a short
/// read never passes for a whole file. Not thread-safe.
class StreamDecoder {
public:
    /// Opens the file and the decoder of track `trackID`; throws `MediaError`.
    StreamDecoder(const std::filesystem::path& path, int trackID, int threads);

    AVStream& stream() const { return *stream_; }
    AVCodecContext& codec() const { return *codec_; }

    /// The next decoded frame, written into `frame`; false once the stream has no more. Throws `MediaError`
    /// when the file cannot be read.
    bool receive(AVFrame& frame);

    /// Moves to the keyframe at or before `timestamp` (in the stream's time base) and forgets what the
    /// decoder holds. False when the file cannot be repositioned there.
    bool seek(std::int64_t timestamp);

    /// The next picture decoded alone: its packet goes to the decoder with the end of the stream behind it,
    /// so that a decoder that reorders pictures gives it out at once rather than after decoding those that
    /// follow it. Meant for the keyframe a `seek` lands on; the stream counts as ended until the next
    /// `seek`. False when it could not be decoded. Throws `MediaError` when the file cannot be read.
    bool receiveAlone(AVFrame& frame);

    /// Whether the container states every sample's time and the track's playing length exactly (MP4 and
    /// QuickTime: sample tables and edit lists), so that what decodes past that length is padding.
    bool statesExactLength() const;

    /// The decoding timestamp of the last packet handed to the decoder; INT64_MIN before any.
    std::int64_t lastPacketTimestamp() const { return lastPacketTimestamp_; }

private:
    bool feed();

    std::filesystem::path path_;
    InputPtr input_;
    AVStream* stream_ = nullptr;
    CodecContextPtr codec_;
    PacketPtr packet_;
    bool inputEnded_ = false;
    bool decoderDrained_ = false;
    std::int64_t lastPacketTimestamp_ = INT64_MIN;
};

}  // namespace quarrow::media::detail
