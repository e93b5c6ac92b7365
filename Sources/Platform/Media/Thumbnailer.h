#pragma once

#include "Platform/Media/Asset.h"
#include "Platform/Media/VideoFrameReader.h"

#include <memory>

namespace quarrow::media {

/// Small pictures of a video at chosen times: the picture shown at a time, turned upright and scaled
/// down to fit a maximum size with its shape kept. Pictures asked for in rising order (a filmstrip) are
/// decoded forward without seeking back, and a keyframe within the tolerance is decoded alone. Used from one
/// thread at a time.
class Thumbnailer {
public:
    /// Throws `MediaError` when the file has no video track or cannot be decoded. `decoderThreads`: 0 for as
    /// many as suit the machine; 1 gives a lone picture soonest, since a decoder's frame threads each take
    /// a picture of their own before the first comes out (filmstrips ask one picture per keyframe).
    Thumbnailer(std::shared_ptr<const Asset> asset, Size maxSize, int decoderThreads = 0);

    /// The size of every picture: the display size scaled to fit `maxSize`, never enlarged.
    Size size() const { return reader_.size(); }

    /// The picture shown at `at` (limited to the track's time line), or any picture starting within
    /// `tolerance` of it, whichever is quicker to decode. Throws `MediaError` when none can be decoded.
    std::shared_ptr<const VideoFrame> image(MediaTime at, MediaTime tolerance = {});
    /// `image(at, tolerance)` for times in seconds, taken to the track's own ticks by `Track::time`.
    std::shared_ptr<const VideoFrame> image(double seconds, double tolerance = 0);

    /// The display size `size` scaled to fit `maxSize` (each side at least 1), never enlarged.
    static Size fitted(Size size, Size maxSize);

private:
    std::shared_ptr<const Asset> asset_;
    VideoFrameReader reader_;
};

}  // namespace quarrow::media
