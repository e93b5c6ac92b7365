#include "Platform/Media/VideoFrameReader.h"

#include "Platform/Foundation/NumberText.h"
#include "Platform/Media/FfmpegSupport.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/PictureConverter.h"
#include "Platform/Media/StreamDecoder.h"

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace quarrow::media {
namespace {

// Reading up to a second ahead decodes forward without looking for a keyframe to seek to. A seek that
// lands after the time asked for (reordered or dropped leading pictures) steps back a second, then
// twice as far, and so on.
std::int64_t oneSecond(AVRational timeBase) {
    return std::max<std::int64_t>(1, av_rescale(1, timeBase.den, timeBase.num));
}

// A preview that fell behind decodes on from this few pictures before a keyframe, rather than move to it.
constexpr std::int64_t kNearPictures = 8;

// Times, lengths and tolerances, also those read from a damaged file, are capped so that sums with them
// cannot overflow.
constexpr std::int64_t kMaxTime = std::int64_t{1} << 60;
constexpr std::int64_t kMaxTolerance = std::int64_t{1} << 48;

Size outputSize(const Asset& asset, const Track& track, const VideoFrameReader::Options& options) {
    if (options.size) {
        if (options.size->width < 1 || options.size->height < 1) throw std::invalid_argument("empty video frame size");
        return *options.size;
    }
    const VideoTrackInfo& video = *track.video;
    const Size size = options.rotate ? video.displaySize : video.codedSize;
    if (size.width < 1 || size.height < 1) throw MediaError(asset.path(), "the video track states no picture size");
    return size;
}

// A decoded picture with its presentation time in the stream's time base.
struct Picture {
    detail::FramePtr frame = detail::makeFrame();
    std::int64_t pts = 0;
    bool valid = false;
};

}  // namespace

// The converter and frame pool of one reader, shared with its deferred pictures. The lock lets pictures be
// converted on another thread than the one decoding; each conversion still spreads over the cores.
struct VideoFrameReader::Deferred::Conversion {
    Conversion(Size size, int rotation, const std::filesystem::path& path)
        : size(size), converter(size, rotation, path), pool(VideoFramePool::make(size)) {}

    const Size size;
    std::mutex mutex;
    detail::PictureConverter converter;  // guarded by mutex
    const std::shared_ptr<VideoFramePool> pool;
};

// A decoded picture, referenced rather than copied, with its timing.
struct VideoFrameReader::Deferred::Picture {
    detail::FramePtr frame = detail::makeFrame();
    MediaTime time;
    MediaTime duration;
};

VideoFrameReader::Deferred::Deferred(std::shared_ptr<Conversion> conversion, std::unique_ptr<Picture> picture)
    : conversion_(std::move(conversion)), picture_(std::move(picture)) {}

VideoFrameReader::Deferred::~Deferred() = default;

std::shared_ptr<const VideoFrame> VideoFrameReader::Deferred::get() {
    const std::lock_guard lock(mutex_);
    if (!frame_) {
        auto frame = conversion_->pool->acquire();
        {
            const std::lock_guard converting(conversion_->mutex);
            conversion_->converter.convert(*picture_->frame, *frame);
        }
        frame->setTiming(picture_->time, picture_->duration);
        frame_ = std::move(frame);
        picture_.reset();
    }
    return frame_;
}

struct VideoFrameReader::Impl {
    std::shared_ptr<const Asset> asset;
    const Track* track;
    int rotation;
    detail::StreamDecoder decoder;
    std::shared_ptr<Deferred::Conversion> conversion;
    // The conversion of the size used before the last change, kept for a preview that goes back to it.
    std::shared_ptr<Deferred::Conversion> previousConversion;
    AVRational timeBase;
    std::int64_t trackEnd;        // in the time base; 0 when the file does not state it
    std::int64_t fallbackLength;  // one picture's length when nothing better is known

    Picture current;  // the picture returned last
    Picture ahead;    // the one after it; invalid at the end of the stream
    // Pictures before `current` that the decoder had under way when the reader moved on to a keyframe, the
    // oldest first: handed out before it.
    std::deque<Picture> kept;
    // Where the kept pictures end while `current` is invalid (the move failed): later times seek again.
    std::int64_t keptUntil = 0;
    std::shared_ptr<Deferred> keptImage;  // of the first kept picture
    std::shared_ptr<Deferred> currentImage;
    std::int64_t lastPts = INT64_MIN;
    int seeks = 0;
    const bool keyframesAlone;
    bool alone = false;  // the current picture was decoded alone: nothing follows it until a seek

    Impl(std::shared_ptr<const Asset> source, const Options& options)
        : asset(std::move(source)),
          track(&asset->track(options.trackID, TrackKind::video)),
          rotation(options.rotate ? track->video->rotation : 0),
          decoder(asset->path(), track->id, options.threads, asset->gate()),
          conversion(
              std::make_shared<Deferred::Conversion>(outputSize(*asset, *track, options), rotation, asset->path())),
          timeBase(decoder.stream().time_base),
          keyframesAlone(options.keyframesAlone) {
        const MediaTime end = track->start + track->duration;
        trackEnd = track->duration.value > 0 ? detail::streamTimestamp(end, timeBase, Rounding::up) : 0;
        const Rational rate = track->video->nominalFrameRate;
        fallbackLength =
            rate.numerator > 0
                ? std::max<std::int64_t>(1, av_rescale_q(1, AVRational{rate.denominator, rate.numerator}, timeBase))
                : 1;
    }

    void resize(Size size) {
        if (size.width < 1 || size.height < 1) throw std::invalid_argument("empty video frame size");
        if (size == conversion->size) return;
        std::swap(conversion, previousConversion);
        if (!conversion || conversion->size != size) {
            conversion = std::make_shared<Deferred::Conversion>(size, rotation, asset->path());
        }
        currentImage.reset();
    }

    std::int64_t ticks(MediaTime time) const { return detail::streamTimestamp(time, timeBase, Rounding::down); }

    // Decodes the next picture into `picture`; invalid at the end.
    void decode(Picture& picture) {
        picture.valid = decoder.receive(*picture.frame);
        if (picture.valid) setTime(picture);
    }

    void setTime(Picture& picture) {
        std::int64_t pts = picture.frame->best_effort_timestamp;
        // Pictures without a time, or out of order in a broken stream, follow the previous one.
        if (pts == AV_NOPTS_VALUE || (lastPts != INT64_MIN && pts <= lastPts)) {
            pts = lastPts == INT64_MIN ? 0 : lastPts + fallbackLength;
        }
        picture.pts = lastPts = std::clamp(pts, -kMaxTime, kMaxTime);
    }

    void step() {
        std::swap(current, ahead);
        currentImage.reset();
        decode(ahead);
    }

    // The last picture lasts to the track's stated end, also when the file breaks off before it.
    std::int64_t endOfCurrent() const {
        if (ahead.valid) return ahead.pts;
        if (trackEnd > current.pts && !alone) return trackEnd;
        const std::int64_t own = current.frame->pkt_duration;
        return current.pts + (own > 0 ? std::min(own, kMaxTolerance) : fallbackLength);
    }

    // Moves forward while the next picture still starts at or before `at`, stopping early once the
    // current picture is within `tolerance` of it.
    void advance(std::int64_t at, std::int64_t tolerance) {
        while (ahead.valid && ahead.pts <= at && current.pts < at - tolerance) step();
        if (ahead.valid && current.pts < at - tolerance && ahead.pts <= at + tolerance) step();
    }

    bool shouldSeek(std::int64_t at) const {
        if (!current.valid || at < current.pts || alone) return true;
        if (!ahead.valid) return false;
        if (at - ahead.pts <= oneSecond(timeBase)) return false;
        // Far ahead: seeking pays only when a keyframe lies between here and there.
        AVStream& stream = decoder.stream();
        const int index = av_index_search_timestamp(&stream, at, AVSEEK_FLAG_BACKWARD);
        if (index < 0) return true;
        return avformat_index_get_entry(&stream, index)->timestamp > decoder.lastPacketTimestamp();
    }

    // Whether, by the file's index, the keyframe before `at` starts within `tolerance` of it (give or take
    // the few pictures by which a reordering decoder shows it later than it decodes it).
    bool keyframeWithin(std::int64_t at, std::int64_t tolerance) const {
        if (trackEnd > 0 && at >= trackEnd) return false;
        AVStream& stream = decoder.stream();
        const int index = av_index_search_timestamp(&stream, at, AVSEEK_FLAG_BACKWARD);
        if (index < 0) return false;
        return avformat_index_get_entry(&stream, index)->timestamp >= at - tolerance - 4 * fallbackLength;
    }

    // The keyframe before `at` decoded alone, when it starts within `tolerance` of it.
    bool seekAlone(std::int64_t at, std::int64_t tolerance) {
        ++seeks;
        if (!decoder.seek(at)) return false;
        lastPts = INT64_MIN;
        currentImage.reset();
        ahead.valid = false;
        alone = true;
        current.valid = decoder.receiveAlone(*current.frame);
        if (current.valid) setTime(current);
        return current.valid && current.pts >= at - tolerance && current.pts <= at + tolerance;
    }

    void forgetKept() {
        kept.clear();
        keptImage.reset();
    }

    void seek(std::int64_t at, std::int64_t tolerance, bool passOver = true) {
        forgetKept();
        if (keyframesAlone && tolerance > 0 && keyframeWithin(at, tolerance) && seekAlone(at, tolerance)) return;
        alone = false;
        const std::int64_t start = track->start.value > 0 ? ticks(track->start) : 0;
        std::int64_t target = at;
        for (std::int64_t step = oneSecond(timeBase);; step *= 2) {
            ++seeks;
            if (!decoder.seek(target)) {
                if (target <= start || !decoder.seek(start)) {
                    throw MediaError(asset->path(),
                                     "cannot move to " +
                                         base::formatted("%.3f", detail::mediaTime(at, timeBase).seconds()) +
                                         " s in the video");
                }
                target = start;
            }
            // The pictures on the way that nothing refers to are not needed.
            if (passOver) decoder.passOverUnreferencedBefore(at - tolerance);
            lastPts = INT64_MIN;
            currentImage.reset();
            decode(current);
            const bool landedLate = !current.valid || current.pts > at + tolerance;
            if (!landedLate || target <= start) break;
            target = std::max(start, std::min(target, current.valid ? current.pts : target) - step);
        }
        ahead.valid = false;
        if (current.valid) decode(ahead);
    }

    // Seeks take presentation times, which for a stream of reordered pictures run ahead of the decoding
    // times of the index by the first picture's delay.
    std::int64_t presentationShift() const {
        AVStream& stream = decoder.stream();
        const AVIndexEntry* first = avformat_index_get_entry(&stream, 0);
        if (!first || stream.start_time == AV_NOPTS_VALUE) return 0;
        return std::clamp<std::int64_t>(stream.start_time - first->timestamp, 0, kMaxTolerance);
    }

    std::optional<KeyframeMove> moveToKeyframe(MediaTime fromTime, MediaTime untilTime) {
        if (!kept.empty()) return std::nullopt;
        const std::int64_t from = std::clamp<std::int64_t>(ticks(fromTime), -kMaxTime, kMaxTime);
        const std::int64_t until = std::clamp<std::int64_t>(ticks(untilTime), -kMaxTime, kMaxTime);
        AVStream& stream = decoder.stream();
        // The container's index holds decoding times; without the backward flag, this finds the first
        // keyframe that decodes at or after `from`, which is shown then or later.
        const int index = av_index_search_timestamp(&stream, from, 0);
        if (index < 0) return std::nullopt;
        const std::int64_t decodes = avformat_index_get_entry(&stream, index)->timestamp;
        const std::int64_t keyframe = decodes + presentationShift();
        if (keyframe > until) return std::nullopt;
        // A keyframe whose bytes do not decode leaves the decoder at the next one that does; landing there
        // would skip pictures the file holds.
        const int following = av_index_search_timestamp(&stream, decodes + 1, 0);
        const std::int64_t landBefore =
            following > index
                ? std::min(until + 1, avformat_index_get_entry(&stream, following)->timestamp + presentationShift())
                : until + 1;
        // Draining the decoder and seeking there would leave nothing to go on from.
        if (!decoder.holdsIndexEntry(index)) return std::nullopt;
        // A reader that stands at the keyframe or beyond, or a few pictures before it, decodes on: a seek
        // empties the decoder, which then starts again from a single picture at a time.
        if (current.valid && !alone &&
            (current.pts >= keyframe || !ahead.valid || keyframe - ahead.pts <= kNearPictures * fallbackLength)) {
            return std::nullopt;
        }
        // The pictures under way come out first: decoded, or nearly, they are worth showing, where the seek
        // would wait for them and throw them away.
        std::deque<Picture> under;
        if (current.valid && !alone && ahead.valid) {
            under.push_back(std::move(ahead));
            for (;;) {
                Picture picture;
                if (!decoder.receiveRemaining(*picture.frame)) break;
                picture.valid = true;
                setTime(picture);
                // A picture whose packet the decoder has not had yet (one that follows a later one in decoding
                // order) would leave a gap; what comes after it is left out too.
                if (picture.pts >= keyframe || picture.pts > under.back().pts + fallbackLength * 3 / 2) break;
                under.push_back(std::move(picture));
            }
        }
        ahead = Picture();
        // The last kept picture lasts a frame at the track's rate; the pictures after it are left out.
        const std::int64_t keptEnd = under.empty() ? from : under.back().pts + fallbackLength;
        ++seeks;
        const bool moved = decoder.seek(keyframe);
        alone = false;
        lastPts = under.empty() ? INT64_MIN : under.back().pts;
        currentImage.reset();
        if (moved) decode(current);
        kept = std::move(under);
        keptImage.reset();
        if (!moved || !current.valid || current.pts >= landBefore) {
            // Nowhere to go on from (the keyframe's bytes would not decode): the kept pictures are handed out up
            // to where the first left out starts, then the reader seeks again.
            current.valid = false;
            keptUntil = keptEnd;
            return std::nullopt;
        }
        decode(ahead);
        // A picture shown before `from` (reordered ahead of the keyframe) would not be the one asked for.
        if (current.pts < from) {
            forgetKept();
            return std::nullopt;
        }
        return KeyframeMove{detail::mediaTime(std::min(keptEnd, current.pts), timeBase),
                            detail::mediaTime(current.pts, timeBase)};
    }

    // Where the kept pictures end: at the current picture, or where the failed move left them.
    std::int64_t endOfKept() const { return current.valid ? current.pts : keptUntil; }

    // The first kept picture, for a time before `endOfKept`, converted by whoever asks first.
    std::shared_ptr<Deferred> keptFrame(std::int64_t at) {
        while (kept.size() > 1 && kept[1].pts <= at) {
            kept.pop_front();
            keptImage.reset();
        }
        if (!keptImage) {
            const Picture& first = kept.front();
            const std::int64_t end = kept.size() > 1 ? kept[1].pts : endOfKept();
            keptImage = makeDeferred(first, end);
        }
        return keptImage;
    }

    std::shared_ptr<Deferred> makeDeferred(const Picture& source, std::int64_t end) {
        auto picture = std::make_unique<Deferred::Picture>();
        if (const int status = av_frame_ref(picture->frame.get(), source.frame.get()); status < 0) {
            throw MediaError(asset->path(), "cannot hold a decoded picture: " + detail::errorText(status));
        }
        picture->time = detail::mediaTime(source.pts, timeBase);
        picture->duration = detail::mediaTime(end - source.pts, timeBase);
        return std::shared_ptr<Deferred>(new Deferred(conversion, std::move(picture)));
    }

    // The current picture, converted by whoever asks first; the same object while it stays current.
    std::shared_ptr<Deferred> deferred() {
        if (!currentImage) currentImage = makeDeferred(current, endOfCurrent());
        return currentImage;
    }

    std::shared_ptr<const VideoFrame> image() { return deferred()->get(); }

    std::shared_ptr<Deferred> deferredFrame(MediaTime atTime, MediaTime toleranceTime) {
        const std::int64_t at = std::clamp<std::int64_t>(ticks(atTime), -kMaxTime, kMaxTime);
        const std::int64_t tolerance = std::clamp<std::int64_t>(ticks(toleranceTime), 0, kMaxTolerance);
        if (!kept.empty()) {
            if (kept.front().pts <= at && at < endOfKept()) return keptFrame(at);
            forgetKept();
        }
        if (shouldSeek(at)) {
            seek(at, tolerance);
            if (current.valid) advance(at, tolerance);
            // A file that breaks off on the way may have had its last picture passed over.
            if (!ahead.valid && decoder.passedOver()) seek(at, tolerance, false);
        }
        if (!current.valid) return nullptr;
        advance(at, tolerance);
        if (at >= endOfCurrent() + tolerance) return nullptr;
        return deferred();
    }

    std::shared_ptr<const VideoFrame> frame(MediaTime at, MediaTime tolerance) {
        const std::shared_ptr<Deferred> picture = deferredFrame(at, tolerance);
        return picture ? picture->get() : nullptr;
    }

    std::shared_ptr<const VideoFrame> next() {
        forgetKept();
        if (alone) {
            // Decoding goes on from the picture on hand, with the pictures around it.
            const std::int64_t at = current.pts;
            seek(at, 0);
            if (current.valid) advance(at, 0);
        }
        if (!current.valid) {
            // Fresh, or past the end: the first picture, once.
            if (seeks > 0 || lastPts != INT64_MIN) return nullptr;
            decode(current);
            if (!current.valid) return nullptr;
            decode(ahead);
            return image();
        }
        if (!ahead.valid) {
            current.valid = false;
            currentImage.reset();
            return nullptr;
        }
        step();
        return image();
    }
};

VideoFrameReader::VideoFrameReader(std::shared_ptr<const Asset> asset)
    : VideoFrameReader(std::move(asset), Options{}) {}

VideoFrameReader::VideoFrameReader(std::shared_ptr<const Asset> asset, Options options)
    : impl_(std::make_unique<Impl>(std::move(asset), options)) {}

VideoFrameReader::~VideoFrameReader() = default;

const Track& VideoFrameReader::track() const { return *impl_->track; }
Size VideoFrameReader::size() const { return impl_->conversion->size; }

void VideoFrameReader::setSize(Size size) { impl_->resize(size); }

std::shared_ptr<const VideoFrame> VideoFrameReader::frame(MediaTime at, MediaTime tolerance) {
    return impl_->frame(at, tolerance);
}

std::shared_ptr<const VideoFrame> VideoFrameReader::frame(double seconds) {
    return impl_->frame(impl_->track->time(seconds), {});
}

std::shared_ptr<VideoFrameReader::Deferred> VideoFrameReader::deferredFrame(MediaTime at, MediaTime tolerance) {
    return impl_->deferredFrame(at, tolerance);
}

std::shared_ptr<const VideoFrame> VideoFrameReader::next() { return impl_->next(); }

std::optional<VideoFrameReader::KeyframeMove> VideoFrameReader::moveToKeyframe(MediaTime from, MediaTime until) {
    return impl_->moveToKeyframe(from, until);
}

int VideoFrameReader::seekCountForTesting() const { return impl_->seeks; }

}  // namespace quarrow::media
