#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/ImageBuffer.h"
#include "Platform/Media/Compositor.h"
#include "QuarrowKit/Render/FrameInterpolator.h"
#include "QuarrowKit/Render/RenderContext.h"
#include "QuarrowKit/Rides/Composition/RenderPlan.h"

#include <memory>
#include <optional>

namespace quarrow {

/// The working memory of one compositor thread, kept at its sizes from frame to frame so that steady
/// drawing allocates nothing. Used by one thread at a time.
struct LaneContext {
    RenderContext render;
    FrameInterpolator::Use use = FrameInterpolator::Use::preview;
    /// Slow motion's in-between pictures: the compositor's, shared by its threads; a context of its own
    /// where it is made alone.
    std::shared_ptr<FrameInterpolator> interpolator = std::make_shared<FrameInterpolator>();
    imaging::ImageBuffer turned;      // a track picture turned upright
    imaging::ImageBuffer turnedNext;  // the slow-motion next picture turned upright
    imaging::ImageBuffer lane;        // a photo's picture, laid over what lies below
    imaging::ImageBuffer next;        // the slow-motion next picture placed
    imaging::ImageBuffer between;     // the interpolated picture
    imaging::ImageBuffer before;      // the part of a lane shown without its picture settings
    imaging::ImageBuffer incoming;    // the incoming side of a transition: the lane over black
};

/// What happens to one picture lane of a frame: its source picture (a track's frame turned upright, or a
/// photo), framed, zoomed by a photo's slow zoom, a punch-in or a rush, placed into the lane's rectangle,
/// completed by the in-between picture in slow motion, run through the picture settings with the frame's
/// motion (the left part left alone for a before/after view), brightened by a flash, and laid onto the
/// canvas directly or through a transition.
namespace LanePipeline {

/// Draws `lane` at composition second `at` onto `canvas` (the frame being made, `request`'s render size).
/// Leaves the canvas as it was when the lane has no picture: no source frame at that time, no photo, or
/// an empty one. Never fails for want of a picture.
void draw(const media::CompositionRequest& request, const RenderPlan::Lane& lane, double at,
          const base::PixelView& canvas, LaneContext& context);

/// The motion the picture settings of `lane` follow at `at`: the horizon's tilt and the GPS speed at the
/// lane's source time and the speed rush under way; none unless the settings level the horizon or blur by
/// speed, or the lane has rushes.
FrameMotion motion(const RenderPlan::Lane& lane, const ImageAdjustments& adjustments, double at);

/// The part of a `source`-sized picture, as shown, that `lane` places into its rectangle at `at`, in that
/// picture's pixels: the framing, a photo's slow zoom, a punch-in and a speed rush.
base::Rect visibleRect(const RenderPlan::Lane& lane, base::Size source, double at);

/// The size at which a preview wants the stored pictures (`stored`, before the lanes' turns) of track
/// `trackID` at `at`: the smallest that the lanes showing it place at no less than one picture pixel per
/// output pixel, so that the picture is scaled once on its way in and placed nearly as it is. Zooms beyond
/// the framing's fill go up in steps of a quarter, so that a punch-in or a zoom drag changes the size a few
/// times rather than every frame. None where no lane shows the track's frames or they are needed whole.
std::optional<media::Size> previewPictureSize(const RenderPlan& plan, int trackID, media::Size stored, double at);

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
