/*
 * Turns a requested time into one scaled picture. The output size is fixed at construction from
 * the first video track and handed to the frame reader, which does the decoding; each request is
 * then limited to the track's time line before the reader is asked.
 */
#include "Platform/Media/Thumbnailer.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Media/MediaError.h"

#include <algorithm>

namespace quarrow::media {
namespace {

VideoFrameReader::Options readerOptions(const Asset& asset, Size maxSize, int threads) {
    const Track* track = asset.firstTrack(TrackKind::video);
    if (!track) throw MediaError(asset.path(), "has no video track");
    VideoFrameReader::Options options;
    options.trackID = track->id;
    options.size = Thumbnailer::fitted(track->video->displaySize, maxSize);
    options.threads = threads;
    options.keyframesAlone = true;
    return options;
}

}  // namespace

Thumbnailer::Thumbnailer(std::shared_ptr<const Asset> asset, Size maxSize, int decoderThreads)
    : asset_(asset), reader_(asset, readerOptions(*asset, maxSize, decoderThreads)) {}

Size Thumbnailer::fitted(Size size, Size maxSize) {
    if (size.width < 1 || size.height < 1) return {1, 1};
    // The tighter side decides: 1920x1080 into 320x320 gives min(1, 0.167, 0.296), so 320x180.
    const double scale = std::min(
        {1.0, static_cast<double>(maxSize.width) / size.width, static_cast<double>(maxSize.height) / size.height});
    // A very flat picture keeps one pixel: 4000x2 into 100x100 would otherwise round to a height
    // of 0.
    return {std::max(1, base::clampedRound<int>(size.width * scale)),
            std::max(1, base::clampedRound<int>(size.height * scale))};
}

std::shared_ptr<const VideoFrame> Thumbnailer::image(double seconds, double tolerance) {
    const Track& track = reader_.track();
    return image(track.time(seconds), track.time(tolerance));
}

std::shared_ptr<const VideoFrame> Thumbnailer::image(MediaTime at, MediaTime tolerance) {
    const Track& track = reader_.track();
    MediaTime clamped = std::max(at, track.start);
    // Without a positive duration there is no upper limit.
    if (track.duration.value > 0) {
        // The end is excluded, so 3000 ticks from 0 allow at most tick 2999. The inner max below
        // keeps a duration shorter than one tick from landing before the start.
        const MediaTime lastTick = track.start + track.duration - MediaTime(1, track.timescale);
        clamped = std::min(clamped, std::max(track.start, lastTick));
    }
    auto frame = reader_.frame(clamped, tolerance);
    if (!frame) {
        throw MediaError(asset_->path(),
                         "no picture could be decoded at " + base::formatted("%.3f", at.seconds()) + " s");
    }
    return frame;
}

}  // namespace quarrow::media
