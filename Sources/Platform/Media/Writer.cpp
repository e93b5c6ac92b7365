/*
 * Encodes pictures and sound with FFmpeg into an MP4 that is built in a part file and reaches its
 * final name only at the end. Construction sets up the encoders and their tracks, then opens the
 * file and writes its header, in that order, since the header describes the tracks. Each append
 * converts its input to the encoder's format, sends it in and moves the finished packets to the
 * shared output under one lock, so a video and a sound thread can work side by side. Finishing
 * drains the encoders, writes the trailer, closes the file and commits it.
 */
#include "Platform/Media/Writer.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Media/FfmpegSupport.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/PictureConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace quarrow::media {
namespace {

const Writer::Settings& check(const Writer::Settings& settings) {
    const Size size = settings.size;
    // 4:2:0 video keeps one pair of colour samples for each 2 × 2 block of pixels, so both sides
    // have to be even: 1920 × 1080 passes, 1919 × 1080 is refused.
    if (size.width < 2 || size.height < 2 || size.width % 2 != 0 || size.height % 2 != 0) {
        throw std::invalid_argument("the picture size must be even and at least 2 × 2");
    }
    if (settings.frameDuration.value <= 0) throw std::invalid_argument("the frame duration must be positive");
    // An audio rate of 0 is allowed and means no sound track; a video rate of 0 has no such
    // meaning.
    if (settings.videoBitRate <= 0 || settings.audioBitRate < 0) throw std::invalid_argument("bad bit rate");
    if (settings.keyframeInterval < 1) throw std::invalid_argument("the keyframe interval must be at least 1");
    return settings;
}

// A part file that cannot be made is the export's failure, named after the file the caller asked for.
base::PartFile startPart(const std::filesystem::path& target) {
    try {
        return base::PartFile(target);
    } catch (const base::FileError& error) {
        throw MediaError(target, std::string("cannot create the file (") + error.what() + ")");
    }
}

}  // namespace

struct Writer::Impl {
    Settings settings;
    // Declared before `output` and so destroyed after it: FFmpeg's handle on an unfinished file is
    // closed before the part file is dropped.
    base::PartFile part;
    std::filesystem::path target;

    struct OutputDeleter {
        void operator()(AVFormatContext* context) const {
            // avformat_free_context does not close the file, so that comes first; after a
            // successful finish() `pb` is already null.
            if (context->pb) avio_closep(&context->pb);
            avformat_free_context(context);
        }
    };
    std::unique_ptr<AVFormatContext, OutputDeleter> output;
    std::mutex muxing;  // guards output while packets are written

    // Video: one thread at a time (the video pump).
    detail::CodecContextPtr video;
    // Owned by `output`, as `audioStream` is; neither is freed here.
    AVStream* videoStream = nullptr;
    detail::ScalerPtr toYUV;
    detail::FramePtr picture = detail::makeFrame();
    detail::FramePtr bgra = detail::makeFrame();
    detail::PacketPtr videoPacket = detail::makePacket();
    // Lower than any real time stamp, so the first picture passes the rising order check even at a
    // time below zero.
    std::int64_t lastVideoPts = INT64_MIN;

    // Sound: one thread at a time (the sound pump).
    detail::CodecContextPtr audio;
    AVStream* audioStream = nullptr;
    detail::FramePtr sound = detail::makeFrame();
    detail::PacketPtr audioPacket = detail::makePacket();
    // Interleaved samples not yet encoded, from `waitingStart` on; what was encoded is dropped once per
    // append, so that a long append costs time in proportion to its length.
    std::vector<float> waiting;
    // Counts single samples, not left and right pairs: encoding 1024 frames of stereo moves it on
    // by 2048.
    std::size_t waitingStart = 0;
    // Counts left and right pairs, which makes it the time stamp of the next sound frame in units
    // of 1/48000 s.
    std::int64_t samplesEncoded = 0;

    // Set when finish() starts: the encoders are drained and the file closed, so nothing more goes in,
    // also when finishing failed. Atomic so that a pump that appends too late is refused, not racing.
    std::atomic<bool> closed = false;

    // Settings that make no file are refused before a part file is made for them.
    Impl(std::filesystem::path path, Settings wanted)
        : settings(check(wanted)), part(startPart(path)), target(std::move(path)) {
        detail::useLibraryLogLevel();
        AVFormatContext* raw = nullptr;
        // The format is named outright because FFmpeg would otherwise guess it from the file name,
        // and a part file's name does not end in .mp4.
        if (const int status = avformat_alloc_output_context2(&raw, nullptr, "mp4", part.partPath().c_str());
            status < 0) {
            fail("cannot set up the file", status);
        }
        output.reset(raw);
        openVideo();
        if (settings.audioBitRate > 0) openAudio();
        if (const int status = avio_open(&output->pb, part.partPath().c_str(), AVIO_FLAG_WRITE); status < 0) {
            throw MediaError(target, "cannot create the file: " + detail::errorText(status));
        }
        AVDictionary* options = nullptr;
        // Makes av_write_trailer move the index in front of the media data, a second pass over the
        // file when finishing.
        av_dict_set(&options, "movflags", "+faststart", 0);
        const int status = avformat_write_header(output.get(), &options);
        av_dict_free(&options);
        if (status < 0) fail("cannot start the file", status);
    }

    // FFmpeg's failures, running out of memory included, are the file's: they name it and the reason.
    [[noreturn]] void fail(const std::string& what, int status) const {
        throw MediaError(target, what + ": " + detail::errorText(status));
    }

    // Refuses calls that begin after finish() has set the flag. A call already past this check is
    // not held back, so both pumps must have stopped before finish().
    void refuseWhenClosed() const {
        if (closed) throw std::logic_error("the file is already finished");
    }

    // Adds the track to `output` and returns the encoder still unopened: the caller fills in its
    // settings and then calls `start`, as they can't be changed freely once it is open.
    detail::CodecContextPtr openEncoder(const char* name, AVStream*& stream) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec) throw MediaError(target, std::string("the encoder ") + name + " is not installed");
        detail::CodecContextPtr context(avcodec_alloc_context3(codec));
        if (!context) fail(std::string("cannot set up the encoder ") + name, AVERROR(ENOMEM));
        stream = avformat_new_stream(output.get(), nullptr);
        if (!stream) fail("cannot add a track", AVERROR(ENOMEM));
        // MP4 keeps the codec's setup data once in the track's header instead of repeating it in
        // the stream; the encoder has to know this before it is opened.
        if (output->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return context;
    }

    void start(AVCodecContext& context, AVStream& stream, AVDictionary*& options, const char* what) {
        const int status = avcodec_open2(&context, context.codec, &options);
        av_dict_free(&options);
        if (status < 0)
            throw MediaError(
                target, std::string("the ") + what + " encoder refuses the settings: " + detail::errorText(status));
        // Copied after opening, because only then does the context hold the setup data the encoder
        // produced.
        if (const int copied = avcodec_parameters_from_context(stream.codecpar, &context); copied < 0) {
            fail(std::string("cannot set up the ") + what + " track", copied);
        }
        // Only a proposal: avformat_write_header may pick another time base, which is why `drain`
        // rescales with the stream's value at that moment.
        stream.time_base = context.time_base;
    }

    void openVideo() {
        const bool hevc = settings.codec == VideoCodec::hevc;
        video = openEncoder(hevc ? "libx265" : "libx264", videoStream);
        AVCodecContext& c = *video;
        c.width = settings.size.width;
        c.height = settings.size.height;
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        AVRational frame{};
        // One tick of the encoder's clock is exactly one frame, so time stamps count pictures.
        // 2002/60000 is reduced to 1001/30000, and the frame rate below is its inverse,
        // 30000/1001.
        av_reduce(&frame.num, &frame.den, settings.frameDuration.value, settings.frameDuration.timescale, INT32_MAX);
        c.time_base = frame;
        c.framerate = av_inv_q(frame);
        c.bit_rate = settings.videoBitRate;
        c.gop_size = settings.keyframeInterval;
        // These tags only label the stream. The pixels have to match them, so `toYUV` is made with
        // the BT.709 matrix as well; changing one without the other shifts the colours in players.
        c.color_primaries = AVCOL_PRI_BT709;
        c.color_trc = AVCOL_TRC_BT709;
        c.colorspace = AVCOL_SPC_BT709;
        c.color_range = AVCOL_RANGE_MPEG;
        c.thread_count = 0;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "preset", hevc ? kHevcPreset : kH264Preset, 0);
        if (hevc) {
            // Closed groups of pictures make every keyframe a clean place to start playing.
            av_dict_set(&options, "x265-params", "log-level=error:open-gop=0", 0);
        } else {
            av_dict_set(&options, "profile", "high", 0);
            av_dict_set(&options, "x264-params", "cabac=1", 0);
        }
        start(c, *videoStream, options, hevc ? "HEVC" : "H.264");
        // Set after `start`, which overwrites codecpar, and before the header is written, which
        // stores the tag.
        if (hevc) videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');

        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = c.width;
        picture->height = c.height;
        if (const int status = av_frame_get_buffer(picture.get(), 0); status < 0) fail("cannot hold a picture", status);
        toYUV = detail::makeScaler(settings.size, AV_PIX_FMT_BGRA, settings.size, AV_PIX_FMT_YUV420P,
                                   {SWS_CS_ITU709, false}, true, false, target);
    }

    void openAudio() {
        audio = openEncoder("aac", audioStream);
        AVCodecContext& c = *audio;
        c.sample_fmt = AV_SAMPLE_FMT_FLTP;
        c.sample_rate = kAudioSampleRate;
        av_channel_layout_default(&c.ch_layout, kAudioChannels);
        c.bit_rate = settings.audioBitRate;
        // One tick is one sample pair, so `samplesEncoded` serves as the time stamp unchanged.
        c.time_base = AVRational{1, kAudioSampleRate};
        AVDictionary* options = nullptr;
        start(c, *audioStream, options, "AAC");
    }

    // Moves every packet the encoder has ready into the file.
    void drain(AVCodecContext& encoder, AVStream& stream, AVPacket& packet) {
        for (;;) {
            const int status = avcodec_receive_packet(&encoder, &packet);
            // EAGAIN means the encoder wants more input before it gives out another packet, EOF
            // that it has been drained; neither is a failure.
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
            if (status < 0) fail("cannot encode", status);
            // Every picture lasts one frame (the encoder's time unit); without it the last one would last
            // no time at all and the track would end a frame early.
            if (encoder.codec_type == AVMEDIA_TYPE_VIDEO && packet.duration <= 0) packet.duration = 1;
            // From frames or samples to the track's ticks: at 1001/30000 per frame and a track
            // time base of 1/30000, a duration of 1 becomes 1001.
            av_packet_rescale_ts(&packet, encoder.time_base, stream.time_base);
            packet.stream_index = stream.index;
            // Held for the write alone, so the two pumps encode in parallel. The call takes over
            // the packet's data and leaves the packet blank for the next round, and it may hold
            // packets back to interleave the tracks by time.
            const std::lock_guard lock(muxing);
            if (const int written = av_interleaved_write_frame(output.get(), &packet); written < 0) {
                fail("cannot write the file", written);
            }
        }
    }

    // A null frame tells the encoder that no more input follows; `drain` then empties it to the
    // end. Draining after every frame keeps the encoder ready to accept the next.
    void encode(AVCodecContext& encoder, AVStream& stream, AVPacket& packet, const AVFrame* frame) {
        if (const int status = avcodec_send_frame(&encoder, frame); status < 0) fail("cannot encode", status);
        drain(encoder, stream, packet);
    }

    void appendVideo(const VideoFrame& frame) {
        refuseWhenClosed();
        if (frame.size() != settings.size) throw std::invalid_argument("video frame of another size than the file's");
        const MediaTime time = frame.time();
        // The picture's time becomes a frame number, rounded to the nearest: with frames of
        // 1001/30000, a time of 2002/30000 gives 2, and 20/600, a little short of one frame, gives
        // 1. Two pictures that round to the same number are refused below.
        const std::int64_t pts =
            av_rescale_rnd(time.value, video->time_base.den,
                           static_cast<std::int64_t>(time.timescale) * video->time_base.num, AV_ROUND_NEAR_INF);
        if (pts <= lastVideoPts) throw std::invalid_argument("video frames must come in rising time order");
        lastVideoPts = pts;
        // The encoder may still hold a reference to the last picture's buffer; this gives
        // `picture` a buffer of its own then, so that the conversion does not overwrite pixels
        // waiting to be encoded.
        if (const int status = av_frame_make_writable(picture.get()); status < 0) fail("cannot hold a picture", status);
        // libswscale only reads the source; the cast lets an immutable frame be its input in place.
        detail::wrapPixels(*bgra, const_cast<std::uint8_t*>(frame.data()), frame.stride(), frame.size(),
                           AV_PIX_FMT_BGRA);
        const int status = sws_scale_frame(toYUV.get(), picture.get(), bgra.get());
        // Done before the status is looked at, so that `bgra` does not keep pointing at the
        // caller's pixels after a failure either.
        av_frame_unref(bgra.get());
        if (status < 0) fail("cannot convert a picture", status);
        picture->pts = pts;
        encode(*video, *videoStream, *videoPacket, picture.get());
    }

    // Encodes the first `frames` sample pairs that wait. The caller makes sure that many are there
    // and that the encoder takes a frame of that length.
    void encodeSound(std::size_t frames) {
        sound->format = AV_SAMPLE_FMT_FLTP;
        sound->sample_rate = kAudioSampleRate;
        sound->nb_samples = static_cast<int>(frames);
        av_channel_layout_default(&sound->ch_layout, kAudioChannels);
        // Needs format, length and layout set, and an empty frame: the unref at the end clears all
        // of them, so each call sets them anew.
        if (const int status = av_frame_get_buffer(sound.get(), 0); status < 0) fail("cannot hold the sound", status);
        const float* samples = waiting.data() + waitingStart;
        for (int channel = 0; channel < kAudioChannels; ++channel) {
            auto* plane = reinterpret_cast<float*>(sound->extended_data[channel]);
            // Splits the interleaved samples into one plane per channel: L0 R0 L1 R1 becomes L0 L1
            // and R0 R1.
            for (std::size_t i = 0; i < frames; ++i) plane[i] = samples[i * kAudioChannels + channel];
        }
        waitingStart += frames * kAudioChannels;
        sound->pts = samplesEncoded;
        samplesEncoded += static_cast<std::int64_t>(frames);
        encode(*audio, *audioStream, *audioPacket, sound.get());
        av_frame_unref(sound.get());
    }

    std::size_t waitingFrames() const { return (waiting.size() - waitingStart) / kAudioChannels; }

    // Takes spans of any even length and encodes whole encoder frames only. With frames of 1024,
    // 2500 sample pairs give two frames and leave 452 pairs waiting for the next append or for
    // finish().
    void appendAudio(std::span<const float> samples) {
        refuseWhenClosed();
        if (!audio) throw std::invalid_argument("sound given to a file without a sound track");
        if (samples.size() % kAudioChannels != 0) throw std::invalid_argument("sound samples must come in pairs");
        waiting.insert(waiting.end(), samples.begin(), samples.end());
        const auto frameSize = static_cast<std::size_t>(audio->frame_size);
        while (waitingFrames() >= frameSize) encodeSound(frameSize);
        // The loop only moves `waitingStart` on; the encoded samples are removed here in one go,
        // and the index returns to 0 to match.
        waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(waitingStart));
        waitingStart = 0;
    }

    std::filesystem::path finish(const base::NumberedName& numbered) {
        refuseWhenClosed();
        // Set before the first step that can fail, so that a second finish() is refused after a
        // failure too.
        closed = true;
        if (audio && waitingFrames() > 0) {
            // The encoder takes a short last frame; without that ability, silence fills it up.
            if (!(audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) {
                // Padded to one full frame counted from `waitingStart`: 452 waiting pairs grow to
                // 1024, the added 572 being silence.
                waiting.resize(waitingStart + static_cast<std::size_t>(audio->frame_size) * kAudioChannels, 0.0f);
            }
            encodeSound(waitingFrames());
        }
        // Both encoders are drained before the trailer, since the index it writes has to cover
        // every packet. The trailer is written without the `muxing` lock, which relies on the
        // pumps having stopped.
        encode(*video, *videoStream, *videoPacket, nullptr);
        if (audio) encode(*audio, *audioStream, *audioPacket, nullptr);
        if (const int status = av_write_trailer(output.get()); status < 0) fail("cannot complete the file", status);
        // Closing flushes the bytes still buffered, so a full disk may show only here. It has to
        // succeed before the commit, or an incomplete file could take the target's place.
        if (const int status = avio_closep(&output->pb); status < 0) fail("cannot complete the file", status);
        try {
            // With a naming function the file may end up under another name than the target, so
            // the path the commit returns is passed on.
            if (numbered) return part.commitUnderFreeName(numbered);
            part.commit();
            return part.target();
        } catch (const base::FileError& error) {
            throw MediaError(target, std::string("cannot complete the file (") + error.what() + ")");
        }
    }
};

Writer::Writer(std::filesystem::path target, Settings settings)
    : impl_(std::make_unique<Impl>(std::move(target), settings)) {}

// Defined here, where Impl is complete, as unique_ptr needs for deleting it.
Writer::~Writer() = default;

void Writer::appendVideo(const VideoFrame& frame) { impl_->appendVideo(frame); }
void Writer::appendAudio(std::span<const float> samples) { impl_->appendAudio(samples); }
std::filesystem::path Writer::finish(const base::NumberedName& numbered) { return impl_->finish(numbered); }

}  // namespace quarrow::media
