#pragma once

// Internal to Platform/Media: only this folder's .cpp files include this header, so that no FFmpeg type
// reaches a header that other code includes.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "Platform/Media/MediaTime.h"

#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>

namespace quarrow::media::detail {

struct InputDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;

/// FFmpeg's text for an error code ("Invalid data found when processing input").
std::string errorText(int code);

/// What a failure to read a file says of it, in the words of the person who chose the file: not there, no
/// access, a folder, of no kind that can be read or damaged, cut short before its first picture or sound, on a
/// drive that stopped answering; else `doing` and FFmpeg's text ("cannot open: …").
std::string readFailure(int code, std::string_view doing);

/// Sets FFmpeg's log level for the whole library, once per process: only errors are printed, since
/// failures reach callers as exceptions. Every way into FFmpeg (opening a file, starting a writer) calls
/// it first.
void useLibraryLogLevel();

FramePtr makeFrame();
PacketPtr makePacket();

/// Opens a media file for demuxing; throws `MediaError` naming the file and what is wrong with it, also for
/// anything but a regular file (checked before opening: a FIFO would block the open, a device never ends).
/// With `probe` the streams are also probed for the facts that the container does not state (pixel
/// format, colour), reading only the start of the file. `stop` ends a slow open or probe with
/// `base::CancellationError`, and a later read of the input likewise: FFmpeg's file layer keeps the token's
/// address from the open on, so a token that can stop must outlive every read of the input.
InputPtr openInput(const std::filesystem::path& path, bool probe, const std::stop_token& stop = {});

/// The id of stream `index` as `Track::id` gives it: the container's own track id (MP4 track_ID) where
/// the container numbers its tracks uniquely, else the stream's position counted from 1.
int trackID(const AVFormatContext& input, unsigned index);

/// The stream whose track id is `trackID`; throws `MediaError` when there is none.
AVStream* streamWithID(AVFormatContext& input, int id, const std::filesystem::path& path);

/// A decoder for `stream`, opened with `threads` threads (0: as many as suit the machine).
/// Throws `MediaError` when the codec cannot be decoded here.
CodecContextPtr openDecoder(const AVStream& stream, int threads, const std::filesystem::path& path);

/// A timestamp in a stream's time base as an exact media time.
MediaTime mediaTime(std::int64_t timestamp, AVRational timeBase);
/// A media time as a timestamp of a stream's time base.
std::int64_t streamTimestamp(MediaTime time, AVRational timeBase, Rounding rounding);

}  // namespace quarrow::media::detail
