#include "Platform/Media/FfmpegSupport.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Media/MediaError.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>

namespace quarrow::media::detail {
namespace {

int stopRequested(void* token) { return static_cast<const std::stop_token*>(token)->stop_requested() ? 1 : 0; }

std::uint64_t bigEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

// What the top-level boxes of a file of the MP4 family tell: whether it holds the index ("moov") by which
// every picture and sound is found, and whether a box runs past the file's end. None for another kind of file.
struct Boxes {
    bool index = false;
    bool cutShort = false;
};

std::optional<Boxes> topLevelBoxes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
    Boxes boxes;
    std::uint64_t at = 0;
    while (at < size) {
        unsigned char header[16] = {};
        const std::uint64_t room = size - at;
        in.seekg(static_cast<std::streamoff>(at));
        in.read(reinterpret_cast<char*>(header), static_cast<std::streamsize>(std::min<std::uint64_t>(room, 16)));
        const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
        if (at == 0 && (room < 8 || type != "ftyp")) return std::nullopt;
        const bool large = room >= 8 && bigEndian(header, 4) == 1;
        if (room < (large ? 16u : 8u)) {
            boxes.cutShort = true;
            break;
        }
        std::uint64_t length = large ? bigEndian(header + 8, 8) : bigEndian(header, 4);
        if (length == 0) length = room;  // to the end of the file
        if (length < (large ? 16u : 8u)) break;
        if (type == "moov") boxes.index = true;
        if (length > room) {
            boxes.cutShort = true;
            break;
        }
        at += length;
    }
    return size == 0 ? std::nullopt : std::optional(boxes);
}

// An MP4 file whose index is missing cannot be opened, whatever pictures it holds: a camera writes the index
// last, so a recording it never finished, or a copy that broke off, ends before it.
std::string openFailure(const std::filesystem::path& path, int code) {
    if (code == AVERROR_INVALIDDATA || code == AVERROR_EOF) {
        if (const auto boxes = topLevelBoxes(path); boxes && !boxes->index) {
            return boxes->cutShort ? "the file is cut short before its index of pictures and sound: the recording "
                                     "was not finished, or a copy of it broke off"
                                   : "the file has no index of its pictures and sound: it is damaged";
        }
    }
    return readFailure(code, "cannot open");
}

}  // namespace

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string readFailure(int code, std::string_view doing) {
    if (code == AVERROR(ENOENT)) return "file not found";
    if (code == AVERROR(EACCES) || code == AVERROR(EPERM)) return "permission denied: check the file's access rights";
    if (code == AVERROR(EISDIR)) return "is a folder, not a media file";
    if (code == AVERROR_INVALIDDATA) return "not a media file that can be read here, or the file is damaged";
    // The header promised more than the file holds, as a copy that broke off early leaves it.
    if (code == AVERROR_EOF) return "the file is cut short: it ends before any of its picture or sound";
    if (code == AVERROR(EIO)) return "the drive stopped answering: check that its card or drive is still connected";
    return std::string(doing) + ": " + errorText(code);
}

// FFmpeg writes warnings about every file it reads or writes to stderr (data tracks it cannot decode,
// damaged packets it skips, the encoders' statistics); only errors are worth printing.
void useLibraryLogLevel() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

FramePtr makeFrame() {
    FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    return frame;
}

PacketPtr makePacket() {
    PacketPtr packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    return packet;
}

InputPtr openInput(const std::filesystem::path& path, bool probe, const std::stop_token& stop) {
    useLibraryLogLevel();
    // A path that cannot be looked at is left to FFmpeg, whose error names the cause.
    if (struct stat status{}; ::stat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            throw MediaError(path, S_ISDIR(status.st_mode) ? "is a folder, not a media file" : "isn't a regular file");
        }
        if (status.st_size == 0) throw MediaError(path, "the file is empty");
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw std::bad_alloc();
    // FFmpeg asks the callback between its reads, this open's and every later one of the input.
    if (stop.stop_possible()) raw->interrupt_callback = {&stopRequested, const_cast<std::stop_token*>(&stop)};
    if (const int status = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); status < 0) {
        base::throwIfStopped(stop);
        throw MediaError(path, openFailure(path, status));
    }
    InputPtr input(raw);
    if (probe) {
        if (const int status = avformat_find_stream_info(input.get(), nullptr); status < 0) {
            base::throwIfStopped(stop);
            throw MediaError(path, readFailure(status, "cannot read the streams"));
        }
    }
    base::throwIfStopped(stop);
    input->interrupt_callback = {};
    return input;
}

int trackID(const AVFormatContext& input, unsigned index) {
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        if (input.streams[i]->id <= 0) return static_cast<int>(index) + 1;
        for (unsigned j = 0; j < i; ++j) {
            if (input.streams[i]->id == input.streams[j]->id) return static_cast<int>(index) + 1;
        }
    }
    return input.streams[index]->id;
}

AVStream* streamWithID(AVFormatContext& input, int id, const std::filesystem::path& path) {
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        if (trackID(input, i) == id) return input.streams[i];
    }
    throw MediaError(path, "has no track " + std::to_string(id));
}

CodecContextPtr openDecoder(const AVStream& stream, int threads, const std::filesystem::path& path) {
    const AVMediaType type = stream.codecpar->codec_type;
    const std::string kind = type == AVMEDIA_TYPE_VIDEO ? "video" : type == AVMEDIA_TYPE_AUDIO ? "audio" : "data";
    const std::string name = avcodec_get_name(stream.codecpar->codec_id);
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) throw MediaError(path, kind + " codec '" + name + "' is not supported");
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) throw std::bad_alloc();
    if (const int status = avcodec_parameters_to_context(context.get(), stream.codecpar); status < 0) {
        throw MediaError(path, "cannot set up the " + name + " decoder: " + errorText(status));
    }
    context->pkt_timebase = stream.time_base;
    context->thread_count = threads;
    if (const int status = avcodec_open2(context.get(), codec, nullptr); status < 0) {
        throw MediaError(path, "cannot start the " + name + " decoder: " + errorText(status));
    }
    return context;
}

MediaTime mediaTime(std::int64_t timestamp, AVRational timeBase) {
    // Stream time bases are 1/timescale in every container that matters; anything else is rescaled.
    if (timeBase.num == 1) return MediaTime(timestamp, timeBase.den);
    return MediaTime(av_rescale_q(timestamp, timeBase, AVRational{1, timeBase.den}), timeBase.den);
}

std::int64_t streamTimestamp(MediaTime time, AVRational timeBase, Rounding rounding) {
    const AVRounding mode = rounding == Rounding::down ? AV_ROUND_DOWN
                            : rounding == Rounding::up ? AV_ROUND_UP
                                                       : AV_ROUND_NEAR_INF;
    return av_rescale_q_rnd(time.value, AVRational{1, time.timescale}, timeBase,
                            static_cast<AVRounding>(mode | AV_ROUND_PASS_MINMAX));
}

}  // namespace quarrow::media::detail
