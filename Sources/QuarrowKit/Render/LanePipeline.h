#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/ImageBuffer.h"
#include "Platform/Imaging/PointProgram.h"
#include "Platform/Media/Compositor.h"
#include "QuarrowKit/Render/RenderPlan.h"

namespace quarrow {

/// The working memory of one compositor thread, kept at its sizes from frame to frame so that steady
/// drawing allocates nothing. Used by one thread at a time.
struct LaneContext {
    imaging::Context pictures;
    imaging::PointProgram program;
    imaging::ImageBuffer turned;      // a track picture turned upright
    imaging::ImageBuffer turnedNext;  // the slow-motion next picture turned upright
    imaging::ImageBuffer lane;        // a lane picture that is not drawn straight into the frame
    imaging::ImageBuffer next;        // the slow-motion next picture placed
};

/// What happens to one picture lane of a frame: its source picture (a track's frame turned upright, or a
/// photo), framed, zoomed by a photo's slow zoom, a punch-in or a rush, placed into the lane's rectangle,
/// blended with the next source frame in slow motion, brightened by a flash, and laid onto the canvas.
namespace LanePipeline {

/// Draws `lane` at composition second `at` onto `canvas` (the frame being made, `request`'s render size).
/// Leaves the canvas as it was when the lane has no picture: no source frame at that time, no photo, or
/// an empty one. Never fails for want of a picture.
void draw(const media::CompositionRequest& request, const RenderPlan::Lane& lane, double at,
          const base::PixelView& canvas, LaneContext& context);

/// Whether `lane` will cover the whole canvas with an opaque picture at this request, so that nothing
/// drawn before it shows.
bool coversCanvas(const media::CompositionRequest& request, const RenderPlan::Lane& lane, base::Size canvas);

/// Scales the part `sourceRect` of `image` onto the whole of `destination`: Lanczos for strong reductions
/// (below 0.75), bilinear otherwise, and a plain copy where the part matches the destination pixel for pixel.
void place(const base::ConstPixelView& image, const base::Rect& sourceRect, const base::PixelView& destination,
           imaging::Context& context);

/// `rect` (output pixels) to whole pixels within a `width` × `height` picture.
imaging::PixelRect pixelRect(const base::Rect& rect, int width, int height);

}  // namespace LanePipeline
}  // namespace quarrow
