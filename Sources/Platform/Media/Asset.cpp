#include "Platform/Media/Asset.h"

#include "Platform/Foundation/Digest.h"
#include "Platform/Media/FfmpegSupport.h"
#include "Platform/Media/MediaError.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace quarrow::media {
namespace {

TrackKind kindOf(const AVStream& stream) {
    switch (stream.codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        // Cover art of songs is stored as a one-picture video stream; it is no video.
        return (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) ? TrackKind::other : TrackKind::video;
    case AVMEDIA_TYPE_AUDIO:
        return TrackKind::audio;
    case AVMEDIA_TYPE_DATA:
        return TrackKind::data;
    case AVMEDIA_TYPE_SUBTITLE:
        return TrackKind::subtitle;
    default:
        return TrackKind::other;
    }
}

std::string fourCC(std::uint32_t tag) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((tag >> (8 * i)) & 0xff);
        // WAV and other formats store numeric codes here, which are no four-character names.
        if (!std::isprint(static_cast<unsigned char>(c))) return {};
        text += c;
    }
    return text;
}

// Encrypted samples decode to noise, so such a track counts as one that cannot be decoded. The sample
// entries of protected MP4 tracks are renamed ("drms" for a protected purchase, "enca" for common
// encryption); a stream whose key system is stated carries its initialisation data.
bool isEncrypted(const AVStream& stream, std::string_view formatTag) {
    constexpr std::array<std::string_view, 6> kProtectedEntries = {"drms", "drmi", "enca", "encv", "encs", "enct"};
    if (std::find(kProtectedEntries.begin(), kProtectedEntries.end(), formatTag) != kProtectedEntries.end()) {
        return true;
    }
    return av_stream_get_side_data(&stream, AV_PKT_DATA_ENCRYPTION_INIT_INFO, nullptr) != nullptr ||
           av_stream_get_side_data(&stream, AV_PKT_DATA_ENCRYPTION_INFO, nullptr) != nullptr;
}

Rational rational(AVRational value) {
    if (value.num <= 0 || value.den <= 0) return {};
    return {value.num, value.den};
}

// The frame rate a track states: a constant-rate track has its exact rate both as FFmpeg's "real" rate
// and as its average; where the two differ the track's rate varies and the average is what it plays at.
Rational nominalRate(const AVStream& stream) {
    const Rational real = rational(stream.r_frame_rate);
    const Rational average = rational(stream.avg_frame_rate);
    if (real.value() <= 0) return average;
    if (average.value() <= 0) return real;
    return std::abs(real.value() - average.value()) <= 0.01 * average.value() ? real : average;
}

void readDisplayMatrix(const AVStream& stream, VideoTrackInfo& info) {
    const auto* matrix =
        reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix) return;
    constexpr double kOne = 65536.0;  // 16.16 fixed point
    info.preferredTransform = {matrix[0] / kOne, matrix[1] / kOne, matrix[3] / kOne,
                               matrix[4] / kOne, matrix[6] / kOne, matrix[7] / kOne};
    // FFmpeg gives the angle counter-clockwise; only whole quarter turns are shown turned.
    const double clockwise = -av_display_rotation_get(matrix);
    if (std::isnan(clockwise)) return;
    const long quarters = std::lround(clockwise / 90.0);
    info.rotation = static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

bool isFullRangeFormat(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
           format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

VideoTrackInfo videoInfo(const AVStream& stream) {
    const AVCodecParameters& parameters = *stream.codecpar;
    VideoTrackInfo info;
    info.codedSize = {parameters.width, parameters.height};
    readDisplayMatrix(stream, info);
    info.displaySize = info.rotation % 180 == 0 ? info.codedSize : Size{parameters.height, parameters.width};
    info.nominalFrameRate = nominalRate(stream);
    info.averageFrameRate = rational(stream.avg_frame_rate);
    info.frameCount = std::max<std::int64_t>(stream.nb_frames, 0);
    const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(parameters.format));
    info.pixelFormat = format ? format : "unknown";
    info.color.primaries = av_color_primaries_name(parameters.color_primaries);
    info.color.transfer = av_color_transfer_name(parameters.color_trc);
    info.color.matrix = av_color_space_name(parameters.color_space);
    info.color.fullRange = parameters.color_range == AVCOL_RANGE_JPEG || isFullRangeFormat(parameters.format);
    return info;
}

// The decoding time of the first sample that the track's index lists past the file's end, as a copy that broke
// off leaves it; none when the file holds every sample or its size cannot be told.
std::optional<std::int64_t> firstLostTimestamp(AVStream& stream, std::int64_t fileSize) {
    if (fileSize < 0) return std::nullopt;
    std::optional<std::int64_t> lost;
    const int count = avformat_index_get_entries_count(&stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(&stream, i);
        if (!entry || entry->timestamp == AV_NOPTS_VALUE || entry->pos + entry->size <= fileSize) continue;
        if (!lost || entry->timestamp < *lost) lost = entry->timestamp;
    }
    return lost;
}

MediaTime readablePart(AVStream& stream, const Track& track, std::int64_t fileSize) {
    const auto lost = firstLostTimestamp(stream, fileSize);
    if (!lost) return track.duration;
    const MediaTime held =
        (detail::mediaTime(*lost, stream.time_base) - track.start).convertedTo(track.timescale, Rounding::down);
    if (held.value < 0) return MediaTime(0, track.timescale);
    return std::min(held, track.duration);
}

Track trackOf(const AVFormatContext& input, unsigned index, std::int64_t fileSize) {
    AVStream& stream = *input.streams[index];
    Track track;
    track.id = detail::trackID(input, index);
    track.kind = kindOf(stream);
    track.codec = avcodec_get_name(stream.codecpar->codec_id);
    track.formatTag = fourCC(stream.codecpar->codec_tag);
    track.decodable =
        avcodec_find_decoder(stream.codecpar->codec_id) != nullptr && !isEncrypted(stream, track.formatTag);
    track.timescale = stream.time_base.den;
    if (stream.start_time != AV_NOPTS_VALUE) track.start = detail::mediaTime(stream.start_time, stream.time_base);
    if (stream.duration > 0) track.duration = detail::mediaTime(stream.duration, stream.time_base);
    track.start = track.start.convertedTo(track.timescale);
    track.duration = track.duration.convertedTo(track.timescale);
    track.readableDuration = readablePart(stream, track, fileSize);
    if (track.kind == TrackKind::video) track.video = videoInfo(stream);
    if (track.kind == TrackKind::audio) {
        track.audio = AudioTrackInfo{stream.codecpar->sample_rate, stream.codecpar->ch_layout.nb_channels};
    }
    return track;
}

bool hasSampleDigest(TrackKind kind) {
    return kind == TrackKind::video || kind == TrackKind::audio || kind == TrackKind::data;
}

// The index entry of the sample decoded first. MP4 indexes list each track's samples by decoding time; the
// lowest is taken rather than the first listed, so that no container's order is relied on.
const AVIndexEntry* firstDecoded(AVStream& stream) {
    const AVIndexEntry* first = nullptr;
    const int count = avformat_index_get_entries_count(&stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(&stream, i);
        if (!entry || entry->timestamp == AV_NOPTS_VALUE) continue;
        if (!first || entry->timestamp < first->timestamp) first = entry;
    }
    return first;
}

// The sizes of the first `kSampleSizesCount` samples in decoding order: the lowest decoding times, taken in one
// pass over the index without relying on its order, the earlier listed first among equal times.
std::optional<SampleSizes> sampleSizes(AVStream& stream) {
    struct Listed {
        std::int64_t timestamp;
        int index;
        int size;
        bool operator<(const Listed& other) const {
            return timestamp != other.timestamp ? timestamp < other.timestamp : index < other.index;
        }
    };
    std::vector<Listed> first;  // a heap whose top is the latest of those kept
    first.reserve(kSampleSizesCount + 1);
    const int count = avformat_index_get_entries_count(&stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(&stream, i);
        if (!entry || entry->timestamp == AV_NOPTS_VALUE) continue;
        const Listed listed{entry->timestamp, i, entry->size};
        if (first.size() == static_cast<std::size_t>(kSampleSizesCount) && !(listed < first.front())) continue;
        first.push_back(listed);
        std::push_heap(first.begin(), first.end());
        if (first.size() > static_cast<std::size_t>(kSampleSizesCount)) {
            std::pop_heap(first.begin(), first.end());
            first.pop_back();
        }
    }
    if (first.empty()) return std::nullopt;
    std::sort_heap(first.begin(), first.end());
    std::string text;
    for (const Listed& listed : first) text += std::to_string(listed.size) + "\n";
    return SampleSizes{static_cast<int>(first.size()),
                       base::digestHex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})};
}

// One read at the sample's place through the input the index came from, so the bytes are of the file whose
// index names them. Anything but the whole wanted span gives none: a digest of fewer bytes would be another
// recording's by its looks.
std::optional<SampleDigest> sampleDigest(AVIOContext& io, const AVIndexEntry& entry, std::int64_t fileSize) {
    if (entry.pos < 0 || entry.size <= 0) return std::nullopt;
    const std::int64_t wanted = std::min<std::int64_t>(entry.size, kSampleDigestBytes);
    if (fileSize >= 0 && entry.pos > fileSize - wanted) return std::nullopt;
    if (avio_seek(&io, entry.pos, SEEK_SET) != entry.pos) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(wanted));
    if (avio_read(&io, bytes.data(), static_cast<int>(wanted)) != wanted) return std::nullopt;
    return SampleDigest{entry.size, base::digestHex(bytes)};
}

std::optional<base::Date> recordingDate(const AVDictionary* metadata) {
    // The QuickTime key keeps the camera's local offset; the movie header's time is UTC.
    for (const char* key : {"com.apple.quicktime.creationdate", "creation_time"}) {
        if (const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0)) {
            if (auto date = base::parseISO8601(entry->value, base::Fraction::allowed)) return date;
        }
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<const Asset> Asset::open(const std::filesystem::path& path, std::stop_token stop) {
    return openFile(path, std::move(stop), true);
}

std::shared_ptr<const Asset> Asset::openWithoutSampleDigestsForTesting(const std::filesystem::path& path) {
    return openFile(path, {}, false);
}

std::shared_ptr<const Asset> Asset::openFile(const std::filesystem::path& path, std::stop_token stop,
                                             bool sampleDigests) {
    // Taken before the file is read: a file swapped in meanwhile is then another than the one stamped.
    auto stamp = base::fileStamp(path);
    // The token outlives the input: the first samples are read after the open.
    const detail::InputPtr input = detail::openInput(path, true, stop);
    std::shared_ptr<Asset> asset(new Asset);
    asset->path_ = path;
    asset->gate_ = std::make_shared<base::FileGate>(path, stamp);
    asset->stamp_ = std::move(stamp);
    try {
        // An input that cannot tell its size (a pipe) is taken to hold what its index lists.
        const std::int64_t size = input->pb ? avio_size(input->pb) : -1;
        if (size >= 0) asset->bytes_ = size;
        for (unsigned i = 0; i < input->nb_streams; ++i) asset->tracks_.push_back(trackOf(*input, i, size));
        for (const Track& track : asset->tracks_) {
            if (track.duration.value > 0) asset->duration_ = std::max(asset->duration_, track.start + track.duration);
        }
    } catch (const std::overflow_error&) {
        throw MediaError(path, "states times beyond any recording; the file is damaged");
    }
    if (asset->duration_.value == 0 && input->duration > 0) asset->duration_ = MediaTime(input->duration, AV_TIME_BASE);
    asset->creationDate_ = recordingDate(input->metadata);
    if (sampleDigests && input->pb) {
        const std::int64_t size = asset->bytes_.value_or(-1);
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            Track& track = asset->tracks_[i];
            if (!hasSampleDigest(track.kind)) continue;
            if (const AVIndexEntry* first = firstDecoded(*input->streams[i]))
                track.firstSample = sampleDigest(*input->pb, *first, size);
            track.firstSizes = sampleSizes(*input->streams[i]);
        }
    }
    return asset;
}

const Track* Asset::firstTrack(TrackKind kind) const {
    const auto found = std::find_if(tracks_.begin(), tracks_.end(), [&](const Track& t) { return t.kind == kind; });
    return found == tracks_.end() ? nullptr : &*found;
}

const Track& Asset::track(int id) const {
    const auto found = std::find_if(tracks_.begin(), tracks_.end(), [&](const Track& t) { return t.id == id; });
    if (found == tracks_.end()) throw MediaError(path_, "has no track " + std::to_string(id));
    return *found;
}

const Track& Asset::track(int id, TrackKind kind) const {
    const char* name = kind == TrackKind::video ? "video" : kind == TrackKind::audio ? "audio" : "data";
    if (id == 0) {
        const Track* first = firstTrack(kind);
        if (!first) throw MediaError(path_, std::string("has no ") + name + " track");
        return *first;
    }
    const Track& found = track(id);
    if (found.kind != kind) throw MediaError(path_, "track " + std::to_string(id) + " is no " + name + " track");
    return found;
}

}  // namespace quarrow::media
