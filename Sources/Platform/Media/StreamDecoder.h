#pragma once

// Internal to Platform/Media (see FfmpegSupport.h).

#include "Platform/Media/FfmpegSupport.h"
#include "Platform/Media/NalReferences.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace quarrow::base {
class FileGate;
}  // namespace quarrow::base

namespace quarrow::media::detail {

/// The decoded frames of one stream of a file, in presentation order: demuxes the file (skipping every
/// other stream), feeds the stream's packets to its decoder and drains it at the end. The end of the file
/// and damaged data end the stream, and a damaged packet is skipped, so that a truncated file gives what
/// it holds; any other read error (a card pulled out, an I/O error) throws `MediaError`, so that a short
/// read never passes for a whole file. A file read through its `gate` is admitted before it is opened and looked
/// at again at least once a second while it is read (`base::FileGate::admitPeriodically`): another recording put in
/// its place throws `base::AnotherFileError`, so that none of it is decoded as this file. Not thread-safe.
class StreamDecoder {
public:
    /// Opens the file and the decoder of track `trackID`; throws `MediaError`, or `base::AnotherFileError` where
    /// `gate` refuses the file.
    StreamDecoder(const std::filesystem::path& path, int trackID, int threads,
                  std::shared_ptr<base::FileGate> gate = nullptr);

    AVStream& stream() const { return *stream_; }
    AVCodecContext& codec() const { return *codec_; }

    /// The next decoded frame, written into `frame`; false once the stream has no more. Throws `MediaError`
    /// when the file cannot be read.
    bool receive(AVFrame& frame);

    /// Moves to the keyframe at or before `timestamp` (in the stream's time base) and forgets what the
    /// decoder holds. False when the file cannot be repositioned there.
    bool seek(std::int64_t timestamp);

    /// Until the next `seek`, pictures that no other picture refers to and that end at or before
    /// `timestamp` are passed over undecoded: a reader on its way to the picture at that time has no use for
    /// them. Only where the stream tells which pictures are referred to (H.264 and HEVC in MP4 and QuickTime).
    void passOverUnreferencedBefore(std::int64_t timestamp) { passOverBefore_ = timestamp; }
    /// Whether a picture was passed over since the last `seek`.
    bool passedOver() const { return passedOver_; }

    /// The next picture decoded alone: its packet goes to the decoder with the end of the stream behind it,
    /// so that a decoder that reorders pictures gives it out at once rather than after decoding those that
    /// follow it. Meant for the keyframe a `seek` lands on; the stream counts as ended until the next
    /// `seek`. False when it could not be decoded. Throws `MediaError` when the file cannot be read.
    bool receiveAlone(AVFrame& frame);

    /// The next of the pictures the decoder has under way, without handing it another packet: what a
    /// frame-threaded decoder was working on comes out rather than being thrown away by a `seek`. The stream
    /// counts as ended until the next `seek`. False once none is left.
    bool receiveRemaining(AVFrame& frame);

    /// Whether the file holds every byte of the packet that entry `index` of the stream's index points at: a
    /// copy that broke off keeps an index that names packets it no longer holds.
    bool holdsIndexEntry(int index) const;

    /// Whether the container states every sample's time and the track's playing length exactly (MP4 and
    /// QuickTime: sample tables and edit lists), so that what decodes past that length is padding.
    bool statesExactLength() const;

    /// The decoding timestamp of the last packet handed to the decoder; INT64_MIN before any.
    std::int64_t lastPacketTimestamp() const { return lastPacketTimestamp_; }

private:
    bool feed();
    bool passesOver(const AVPacket& packet) const;

    std::filesystem::path path_;
    std::shared_ptr<base::FileGate> gate_;
    InputPtr input_;
    AVStream* stream_ = nullptr;
    CodecContextPtr codec_;
    PacketPtr packet_;
    bool inputEnded_ = false;
    bool decoderDrained_ = false;
    std::int64_t lastPacketTimestamp_ = INT64_MIN;
    std::optional<NalReferences> references_;
    std::int64_t passOverBefore_ = INT64_MIN;
    bool passedOver_ = false;
};

}  // namespace quarrow::media::detail
