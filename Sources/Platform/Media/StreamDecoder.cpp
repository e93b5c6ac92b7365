#include "Platform/Media/StreamDecoder.h"

#include "Platform/Foundation/FileGate.h"
#include "Platform/Media/MediaError.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace quarrow::media::detail {

namespace {

const std::filesystem::path& admitted(const std::filesystem::path& path, base::FileGate* gate) {
    if (gate) gate->admit();
    return path;
}

}  // namespace

StreamDecoder::StreamDecoder(const std::filesystem::path& path, int trackID, int threads,
                             std::shared_ptr<base::FileGate> gate)
    : path_(path),
      gate_(std::move(gate)),
      input_(openInput(admitted(path, gate_.get()), false)),
      packet_(makePacket()) {
    stream_ = streamWithID(*input_, trackID, path);
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
        if (input_->streams[i] != stream_) input_->streams[i]->discard = AVDISCARD_ALL;
    }
    codec_ = openDecoder(*stream_, threads, path);
    const AVCodecParameters& parameters = *stream_->codecpar;
    if (parameters.extradata) {
        references_ =
            NalReferences::of(avcodec_get_name(parameters.codec_id),
                              {parameters.extradata, static_cast<std::size_t>(std::max(parameters.extradata_size, 0))});
    }
}

bool StreamDecoder::passesOver(const AVPacket& packet) const {
    if (!references_ || passOverBefore_ == INT64_MIN || (packet.flags & AV_PKT_FLAG_KEY)) return false;
    std::int64_t end = 0;
    if (packet.pts == AV_NOPTS_VALUE || packet.duration <= 0 ||
        __builtin_add_overflow(packet.pts, packet.duration, &end) || end > passOverBefore_) {
        return false;
    }
    return references_->unreferenced({packet.data, static_cast<std::size_t>(std::max(packet.size, 0))});
}

bool StreamDecoder::receive(AVFrame& frame) {
    for (;;) {
        const int status = avcodec_receive_frame(codec_.get(), &frame);
        if (status == 0) return true;
        if (status == AVERROR_EOF) return false;
        // EAGAIN wants another packet; any other code is a picture or sound that could not be decoded,
        // which is skipped. Each round hands over a packet, so a damaged stream still comes to its end.
        if (!feed()) return false;
    }
}

// Hands the decoder its next packet, or the end of the stream; false when even that was given.
bool StreamDecoder::feed() {
    if (decoderDrained_) return false;
    while (!inputEnded_) {
        if (gate_) gate_->admitPeriodically();
        if (const int status = av_read_frame(input_.get(), packet_.get()); status < 0) {
            // A file cut short or a damaged box ends the stream where it is. A failed read can also come out
            // of the demuxer as the end or as damage; the file's own error tells it apart.
            const int readError = input_->pb && input_->pb->error != AVERROR_EOF ? input_->pb->error : 0;
            if ((status != AVERROR_EOF && status != AVERROR_INVALIDDATA) || readError < 0) {
                throw MediaError(path_, readFailure(readError < 0 ? readError : status, "cannot read the file"));
            }
            inputEnded_ = true;
            break;
        }
        if (packet_->stream_index != stream_->index) {
            av_packet_unref(packet_.get());
            continue;
        }
        if (packet_->dts != AV_NOPTS_VALUE) lastPacketTimestamp_ = packet_->dts;
        if (passesOver(*packet_)) {
            passedOver_ = true;
            av_packet_unref(packet_.get());
            continue;
        }
        // A damaged packet is refused and skipped; the decoder picks up again at the next keyframe.
        avcodec_send_packet(codec_.get(), packet_.get());
        av_packet_unref(packet_.get());
        return true;
    }
    avcodec_send_packet(codec_.get(), nullptr);
    decoderDrained_ = true;
    return true;
}

bool StreamDecoder::receiveAlone(AVFrame& frame) {
    if (!feed() || decoderDrained_) return false;
    avcodec_send_packet(codec_.get(), nullptr);
    decoderDrained_ = true;
    return avcodec_receive_frame(codec_.get(), &frame) == 0;
}

bool StreamDecoder::receiveRemaining(AVFrame& frame) {
    if (!decoderDrained_) {
        avcodec_send_packet(codec_.get(), nullptr);
        decoderDrained_ = true;
    }
    return avcodec_receive_frame(codec_.get(), &frame) == 0;
}

bool StreamDecoder::statesExactLength() const {
    return std::strcmp(input_->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") == 0;
}

bool StreamDecoder::holdsIndexEntry(int index) const {
    const AVIndexEntry* entry = avformat_index_get_entry(stream_, index);
    if (!entry) return false;
    // An input that does not know its size (a pipe) is taken to hold it.
    const std::int64_t size = input_->pb ? avio_size(input_->pb) : -1;
    return size < 0 || (entry->pos >= 0 && entry->pos + entry->size <= size);
}

bool StreamDecoder::seek(std::int64_t timestamp) {
    if (av_seek_frame(input_.get(), stream_->index, timestamp, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(codec_.get());
    inputEnded_ = false;
    decoderDrained_ = false;
    lastPacketTimestamp_ = INT64_MIN;
    passOverBefore_ = INT64_MIN;
    passedOver_ = false;
    return true;
}

}  // namespace quarrow::media::detail
