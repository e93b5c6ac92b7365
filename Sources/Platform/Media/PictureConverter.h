#pragma once

// Internal to Platform/Media (see FfmpegSupport.h).

#include "Platform/Media/FfmpegSupport.h"
#include "Platform/Media/VideoFrame.h"

namespace quarrow::media::detail {

/// The colour matrix and range a picture is converted with.
struct ColorConversion {
    int matrix = SWS_CS_ITU709;  ///< one of libswscale's SWS_CS_… coefficient sets
    bool fullRange = false;
};

/// The matrix and range of a decoded picture: what its stream states, else BT.709 for HD and larger
/// and BT.601 below, as players assume for untagged video.
ColorConversion conversionOf(const AVFrame& picture);

/// A scaler between two pixel formats and sizes with an explicit matrix and ranges, spreading its work
/// over the machine's cores; it shrinks by averaging areas and otherwise filters bicubically. Throws
/// `MediaError` naming `path` when libswscale refuses the formats.
ScalerPtr makeScaler(Size from, AVPixelFormat fromFormat, Size to, AVPixelFormat toFormat, ColorConversion yuv,
                     bool fromFull, bool toFull, const std::filesystem::path& path);

/// Points `wrapper` at pixels it does not own (one plane), so that libswscale reads or writes them in
/// place. The pixels must outlive every use of the wrapper.
void wrapPixels(AVFrame& wrapper, std::uint8_t* pixels, int stride, Size size, AVPixelFormat format);

/// Turns decoded pictures into BGRA frames of one display size: scaled, converted with the picture's
/// own matrix and range, and turned by the track's rotation. Not thread-safe; one per reader.
class PictureConverter {
public:
    PictureConverter(Size displaySize, int rotation, std::filesystem::path path);

    /// Fills `target`, whose size is the display size, from `picture`. Throws `MediaError`.
    void convert(const AVFrame& picture, VideoFrame& target);

private:
    struct ScalerKey {
        int width = 0, height = 0, format = -1, matrix = -1;
        bool fullRange = false;
        friend bool operator==(const ScalerKey&, const ScalerKey&) = default;
    };

    Size displaySize_;
    int rotation_;
    std::filesystem::path path_;  // of the file the pictures come from, for messages
    Size unturnedSize_;           // the display size before rotation
    ScalerKey key_;
    ScalerPtr scaler_;
    FramePtr unturned_;  // BGRA before rotation, for turned tracks
    FramePtr wrapper_;
};

}  // namespace quarrow::media::detail
