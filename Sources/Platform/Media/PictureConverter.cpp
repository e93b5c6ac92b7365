/*
 * Converts decoded FFmpeg pictures to BGRA with libswscale and turns them upright for rotated
 * tracks. For each picture, convert works out the colour matrix and range, rebuilds the cached
 * scaler if the input has changed, and scales. Without rotation libswscale writes straight into
 * the target through a wrapper frame that borrows its pixels; with rotation it writes into an
 * intermediate frame, which is then copied pixel by pixel into the target. The scaler, its key and
 * both frames are reused from call to call, so calls on one converter must not overlap.
 */
#include "Platform/Media/PictureConverter.h"

#include "Platform/Media/MediaError.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace quarrow::media::detail {
namespace {

// Decoders mark full-range JPEG-style pictures by these formats; libswscale wants the plain format and
// the range stated separately.
AVPixelFormat withoutJpegRange(AVPixelFormat format) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

// Free callback for borrowed pixels: their owner releases them, so dropping the last reference
// does nothing.
void keepBuffer(void*, std::uint8_t*) {}

// Copies a BGRA picture pixel by pixel to where `place` puts each, in tiles so that both sides stay in the
// cache.
template <class Place>
void turnWith(const AVFrame& from, VideoFrame& to, Place place) {
    // In a quarter turn, neighbouring pixels of a source row land in different target rows. A tile
    // touches at most 32 rows on either side, with 128 bytes of pixels in each.
    constexpr int kTile = 32;
    for (int y0 = 0; y0 < from.height; y0 += kTile) {
        for (int x0 = 0; x0 < from.width; x0 += kTile) {
            // The last tiles are cut at the picture's edge: a width of 70 gives columns 0 to 31,
            // 32 to 63 and 64 to 69.
            const int y1 = std::min(y0 + kTile, from.height);
            const int x1 = std::min(x0 + kTile, from.width);
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* source = from.data[0] + static_cast<std::ptrdiff_t>(y) * from.linesize[0];
                for (int x = x0; x < x1; ++x) {
                    // The target column comes first, then the target row.
                    const auto [tx, ty] = place(x, y);
                    std::memcpy(to.mutableRow(ty) + 4 * tx, source + 4 * x, 4);
                }
            }
        }
    }
}

// Turns a BGRA picture by quarter turns clockwise.
void turn(const AVFrame& from, VideoFrame& to, int rotation) {
    const int width = from.width;
    const int height = from.height;
    switch (rotation) {
    case 90:
        // For a picture 4 wide and 3 high, the top left pixel (0, 0) goes to (2, 0), the top right
        // of a target 3 wide and 4 high. Width and height here are the source's.
        turnWith(from, to, [=](int x, int y) { return std::pair{height - 1 - y, x}; });
        break;
    case 180:
        turnWith(from, to, [=](int x, int y) { return std::pair{width - 1 - x, height - 1 - y}; });
        break;
    case 270:
        // The same 4 by 3 picture has its top left pixel sent to (0, 3), the bottom left.
        turnWith(from, to, [=](int x, int y) { return std::pair{y, width - 1 - x}; });
        break;
    default:
        turnWith(from, to, [](int x, int y) { return std::pair{x, y}; });
        break;
    }
}

}  // namespace

ColorConversion conversionOf(const AVFrame& picture) {
    ColorConversion conversion;
    // Full range may be stated by the range field or only by the pixel format; withoutJpegRange
    // changes nothing but the JPEG-style formats, so a difference means full range.
    conversion.fullRange = picture.color_range == AVCOL_RANGE_JPEG ||
                           withoutJpegRange(static_cast<AVPixelFormat>(picture.format)) != picture.format;
    switch (picture.colorspace) {
    case AVCOL_SPC_BT709:
        conversion.matrix = SWS_CS_ITU709;
        break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        conversion.matrix = SWS_CS_ITU601;
        break;
    case AVCOL_SPC_FCC:
        conversion.matrix = SWS_CS_FCC;
        break;
    case AVCOL_SPC_SMPTE240M:
        conversion.matrix = SWS_CS_SMPTE240M;
        break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        conversion.matrix = SWS_CS_BT2020;
        break;
    default:
        // This also takes colour spaces not listed above. The decoded height decides, not the
        // display size: 1280×720 gets BT.709, 720×576 gets BT.601.
        conversion.matrix = picture.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        break;
    }
    return conversion;
}

ScalerPtr makeScaler(Size from, AVPixelFormat fromFormat, Size to, AVPixelFormat toFormat, ColorConversion yuv,
                     bool fromFull, bool toFull, const std::filesystem::path& path) {
    ScalerPtr scaler(sws_alloc_context());
    if (!scaler) throw std::bad_alloc();
    SwsContext* s = scaler.get();
    av_opt_set_int(s, "srcw", from.width, 0);
    av_opt_set_int(s, "srch", from.height, 0);
    // The range lost with the JPEG-style format must reach the scaler through fromFull.
    av_opt_set_int(s, "src_format", withoutJpegRange(fromFormat), 0);
    av_opt_set_int(s, "dstw", to.width, 0);
    av_opt_set_int(s, "dsth", to.height, 0);
    av_opt_set_int(s, "dst_format", toFormat, 0);
    // Shrinking averages areas: free of aliasing, and at a third of the size of a 4K picture more than
    // half again as fast as the bicubic filter, which keeps its sharper edges where the size stays or grows.
    const bool shrinks = to.width < from.width && to.height < from.height;
    av_opt_set_int(s, "sws_flags", shrinks ? SWS_AREA : SWS_BICUBIC, 0);
    av_opt_set_int(s, "threads", 0, 0);  // as many slices as cores
    // The options above have to be set before the context is initialised.
    if (const int status = sws_init_context(s, nullptr, nullptr); status < 0) {
        const char* name = av_get_pix_fmt_name(fromFormat);
        throw MediaError(path, "cannot convert pictures of pixel format " + std::string(name ? name : "unknown") +
                                   ": " + errorText(status));
    }
    const int* coefficients = sws_getCoefficients(yuv.matrix);
    // The last three arguments are neutral: brightness 0, and contrast and saturation 1.0 in 16.16
    // fixed point.
    sws_setColorspaceDetails(s, coefficients, fromFull ? 1 : 0, coefficients, toFull ? 1 : 0, 0, 1 << 16, 1 << 16);
    return scaler;
}

void wrapPixels(AVFrame& wrapper, std::uint8_t* pixels, int stride, Size size, AVPixelFormat format) {
    // Drops what an earlier use left and resets the fields, so one wrapper can serve picture after
    // picture; it must come before the new fields are set.
    av_frame_unref(&wrapper);
    wrapper.format = format;
    wrapper.width = size.width;
    wrapper.height = size.height;
    wrapper.data[0] = pixels;
    wrapper.linesize[0] = stride;
    // libswscale takes a reference to the frames it works on; a buffer that frees nothing lets it
    // reference pixels owned elsewhere instead of copying them.
    wrapper.buf[0] = av_buffer_create(pixels, static_cast<std::size_t>(stride) * size.height, keepBuffer, nullptr, 0);
    if (!wrapper.buf[0]) throw std::bad_alloc();
}

PictureConverter::PictureConverter(Size displaySize, int rotation, std::filesystem::path path)
    : displaySize_(displaySize),
      rotation_(rotation),
      path_(std::move(path)),
      unturnedSize_(rotation % 180 == 0 ? displaySize : Size{displaySize.height, displaySize.width}),
      wrapper_(makeFrame()) {
    // Only turned tracks pay for an intermediate picture. For a display size of 1080×1920 at 90
    // degrees it is 1920×1080.
    if (rotation_ != 0) {
        unturned_ = makeFrame();
        unturned_->format = AV_PIX_FMT_BGRA;
        unturned_->width = unturnedSize_.width;
        unturned_->height = unturnedSize_.height;
        // av_frame_get_buffer reads format, width and height, so they are set first.
        if (const int status = av_frame_get_buffer(unturned_.get(), 64); status < 0) {
            throw MediaError(path_, "cannot hold the turned pictures: " + errorText(status));
        }
    }
}

void PictureConverter::convert(const AVFrame& picture, VideoFrame& target) {
    const ColorConversion conversion = conversionOf(picture);
    const ScalerKey key{picture.width, picture.height, picture.format, conversion.matrix, conversion.fullRange};
    // The size, format or colour tags can change within a stream, and a scaler fits just one
    // combination.
    if (!scaler_ || !(key == key_)) {
        scaler_ = makeScaler({picture.width, picture.height}, static_cast<AVPixelFormat>(picture.format), unturnedSize_,
                             AV_PIX_FMT_BGRA, conversion, conversion.fullRange, true, path_);
        // Stored only once makeScaler has succeeded; if it throws, the old scaler and its key
        // still belong together.
        key_ = key;
    }
    // Null for unrotated tracks, where the display size and the size before rotation are the same.
    AVFrame* destination = unturned_.get();
    if (!destination) {
        wrapPixels(*wrapper_, target.mutableData(), target.stride(), displaySize_, AV_PIX_FMT_BGRA);
        destination = wrapper_.get();
    }
    if (const int status = sws_scale_frame(scaler_.get(), destination, &picture); status < 0) {
        throw MediaError(path_, "cannot convert a picture: " + errorText(status));
    }
    // Lets go of the target's pixels, which the wrapper does not own and which may not outlive
    // this call.
    av_frame_unref(wrapper_.get());
    if (unturned_) turn(*unturned_, target, rotation_);
}

}  // namespace quarrow::media::detail
