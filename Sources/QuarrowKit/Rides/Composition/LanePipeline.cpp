/*
 * Draws one picture lane of a composition frame and answers the questions that go with it: which
 * part of the source shows, how large a preview picture is needed, and whether the lane hides
 * everything below. draw fetches the picture, cuts it with visibleRect, places it with place and
 * then runs the effects over it in a fixed order. The preview size rests on the same visibleRect
 * and pixelRect as the drawing, so the two agree. Intermediate pictures live in the LaneContext
 * buffers, which each call overwrites.
 */
#include "QuarrowKit/Rides/Composition/LanePipeline.h"

#include "Platform/Imaging/Blend.h"
#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/Resample.h"
#include "QuarrowKit/Align/Interp.h"
#include "QuarrowKit/Render/FrameMotion.h"
#include "QuarrowKit/Render/PunchIn.h"
#include "QuarrowKit/Render/TransitionRender.h"

#include <algorithm>
#include <cmath>

namespace quarrow::LanePipeline {
namespace {

using Orientation = Ride::Orientation;

bool isTurned(Orientation orientation) { return orientation != Orientation::up; }

// The map from a stored picture of `width` × `height` to the same picture as shown.
imaging::Affine turning(Orientation orientation, double width, double height) {
    // Each row holds two factors and a shift, and `width` and `height` are those of the stored
    // picture. For a clockwise turn of 1920 × 1080, x becomes 1080 − y and y becomes the old x, so
    // the top left corner lands at (1080, 0), the top right of the turned picture.
    switch (orientation) {
    case Orientation::right:  // a quarter turn clockwise
        return {0, -1, height, 1, 0, 0};
    case Orientation::left:  // a quarter turn anticlockwise
        return {0, 1, 0, -1, 0, width};
    case Orientation::down:
        return {-1, 0, width, 0, -1, height};
    case Orientation::up:
        break;
    }
    return {};
}

// The track picture as shown: the frame itself when upright, else turned into `buffer`.
base::ConstPixelView upright(const media::VideoFrame& frame, Orientation orientation, imaging::ImageBuffer& buffer,
                             imaging::Context& context) {
    // The view points into the frame itself here, and into `buffer` otherwise, so whichever it is
    // must outlive the view and stay unchanged while it is used.
    if (!isTurned(orientation)) return frame.pixels();
    const bool quarter = orientation == Orientation::right || orientation == Orientation::left;
    // A quarter turn swaps the sides.
    buffer.resize(quarter ? frame.height() : frame.width(), quarter ? frame.width() : frame.height());
    imaging::warp(frame.pixels(), buffer.view(), turning(orientation, frame.width(), frame.height()),
                  imaging::Edges::replicate, context);
    return buffer.view();
}

// `rect` made smaller by `zoom` about the anchor (x, y) in −1 … 1, 0 being the centre.
base::Rect zoomed(const base::Rect& rect, double zoom, double x = 0, double y = 0) {
    return PunchIn::visibleRect(rect, zoom, x, y);
}

}  // namespace

// Rounds the edges and derives the size from them, so lanes that share an edge meet without a gap
// or an overlap: 0 … 540.4 and 540.4 … 1080 become 0 … 540 and 540 … 1080. Edges outside the
// picture are pulled to its border, and one that is not finite counts as 0.
imaging::PixelRect pixelRect(const base::Rect& rect, int width, int height) {
    const auto edge = [](double value, int limit) {
        return std::isfinite(value) ? static_cast<int>(std::clamp(std::round(value), 0.0, double(limit))) : 0;
    };
    const int left = edge(rect.minX(), width);
    const int top = edge(rect.minY(), height);
    return {left, top, std::max(0, edge(rect.maxX(), width) - left), std::max(0, edge(rect.maxY(), height) - top)};
}

void place(const base::ConstPixelView& image, const base::Rect& sourceRect, const base::PixelView& destination,
           media::CompositorUse use, imaging::Context& context) {
    if (destination.width == 0 || destination.height == 0) return;
    const double scale = destination.width / sourceRect.width;
    // The origin must be on whole pixels too, as a plain copy cannot shift a picture by part of a
    // pixel.
    const bool pixelForPixel = sourceRect.width == destination.width && sourceRect.height == destination.height &&
                               sourceRect.x == std::floor(sourceRect.x) && sourceRect.y == std::floor(sourceRect.y);
    if (pixelForPixel) {
        imaging::copy(imaging::subview(image, {static_cast<int>(sourceRect.x), static_cast<int>(sourceRect.y),
                                               destination.width, destination.height}),
                      destination, context);
        return;
    }
    // A preview shrinks by area averaging: as free of aliasing for a picture on screen, and a fraction of
    // the Lanczos filter's cost, which would hold a 1080p60 ride's preview far below its rate.
    const imaging::Resampling shrink =
        use == media::CompositorUse::preview ? imaging::Resampling::area : imaging::Resampling::lanczos;
    // The scale is taken from the widths: 1920 to 1280 gives 0.67 and uses the shrinking filter,
    // 1920 to 1600 gives 0.83 and stays bilinear.
    imaging::resample(image, sourceRect, destination, scale < 0.75 ? shrink : imaging::Resampling::bilinear, context);
}

// Starts from the framing's cut, which has the lane's shape, and lets each zoom work on the
// rectangle the one before it left, so that zooms active together build on each other.
base::Rect visibleRect(const RenderPlan::Lane& lane, base::Size source, double at) {
    const Framing framing = lane.framing ? lane.framing->value() : Framing::centered();
    base::Rect visible = framing.visibleRect(source, lane.rect.size());
    if (lane.still && lane.still->motion) visible = zoomed(visible, lane.still->motion->zoom(at));
    if (lane.clock) {
        if (const auto punch = lane.clock->punch(at)) {
            visible = zoomed(visible, punch->scale, punch->punch.x(), punch->punch.y());
        }
        // A speed rush zooms towards its sharp centre.
        if (const auto rush = lane.clock->rush(at); rush && rush->zoom() > 1.0001) {
            visible = zoomed(visible, rush->zoom(), rush->rush().x(), rush->rush().y());
        }
    }
    return visible;
}

// Takes the largest scale that a lane showing the track asks for. A 3840 × 2160 picture filling a
// 1280 × 720 lane needs a third, so 1280 × 720; zoomed by 1.1 it counts as 1.25 and gets 1600 ×
// 900.
std::optional<media::Size> previewPictureSize(const RenderPlan& plan, int trackID, media::Size stored, double at) {
    if (stored.width < 1 || stored.height < 1) return std::nullopt;
    double scale = 0;  // of the stored picture
    for (const RenderPlan::Lane& lane : plan.lanes) {
        // A slow-motion lane shows two tracks. Counting it for both lets their pictures come out
        // at one size, without which draw leaves the second out.
        const bool shows = lane.trackID == trackID ||
                           (lane.clock && lane.clock->slowMotion && lane.clock->slowMotion->nextTrackID == trackID);
        if (!shows || lane.still) continue;
        const bool quarter = lane.orientation == Orientation::right || lane.orientation == Orientation::left;
        // The lane sees the picture after its turn, so the sides are swapped for the comparison;
        // the size returned is again that of the stored picture.
        const base::Size extent{static_cast<double>(quarter ? stored.height : stored.width),
                                static_cast<double>(quarter ? stored.width : stored.height)};
        const imaging::PixelRect target =
            pixelRect(lane.rect, static_cast<int>(plan.renderSize.width), static_cast<int>(plan.renderSize.height));
        if (target.width == 0 || target.height == 0) continue;
        const base::Rect visible = visibleRect(lane, extent, at);
        const base::Rect filled = Framing::centered().visibleRect(extent, lane.rect.size());
        // With an empty or undefined rectangle no scale can be worked out, and the picture is
        // asked for whole.
        if (!(visible.width > 0 && visible.height > 0 && filled.width > 0 && filled.height > 0)) return std::nullopt;
        const double fill = std::max(target.width / filled.width, target.height / filled.height);
        // Never below 1, so a framing that shows more than the fill does not make the picture
        // smaller.
        const double zoom = std::max(1.0, std::max(filled.width / visible.width, filled.height / visible.height));
        // The tiny subtraction keeps a zoom of exactly 1.25 from being lifted to 1.5 by a rounding
        // error.
        scale = std::max(scale, fill * std::ceil(zoom * 4 - 1e-9) / 4);
    }
    // A scale of 1 or more would only enlarge the stored picture, so none is asked for.
    if (!(scale > 0) || scale >= 1) return std::nullopt;
    const auto side = [scale](int length) {
        return std::max(1, static_cast<int>(std::min<double>(length, std::round(length * scale))));
    };
    return media::Size{side(stored.width), side(stored.height)};
}

FrameMotion motion(const RenderPlan::Lane& lane, const ImageAdjustments& adjustments, double at) {
    if (!lane.clock) return FrameMotion::none();
    const LaneClock& clock = *lane.clock;
    // Returns before the lookups by source time when neither the settings nor a rush call for
    // them.
    if (!(adjustments.horizon > 0 || adjustments.speedBlur > 0 || !clock.rushes.empty())) return FrameMotion::none();
    FrameMotion motion;
    // Tilt and speed follow the ride; everything else the composition's time.
    const double source = clock.map.source(at);
    // Without horizon samples there is nothing to interpolate, and the tilt keeps its default.
    if (clock.horizon && !clock.horizon->times.empty()) {
        motion.tilt = Interp::at(clock.horizon->times, clock.horizon->degrees, source);
    }
    motion.tiltRange = clock.tiltRange;
    if (clock.series) motion.speed = clock.series->speed(source);
    motion.rush = clock.rush(at);
    return motion;
}

// A photo may be clear in places and a transition mixes with the canvas below, so neither counts
// as covering. A missing or empty frame does not count either, since draw would leave the canvas
// as it was. The rectangle is compared after rounding, as it will be drawn.
bool coversCanvas(const media::CompositionRequest& request, const RenderPlan::Lane& lane, base::Size canvas) {
    if (lane.still || lane.transition) return false;
    const std::shared_ptr<const media::VideoFrame> frame = request.sourceFrame(lane.trackID);
    if (!frame || frame->width() <= 0 || frame->height() <= 0) return false;
    const imaging::PixelRect covered =
        pixelRect(lane.rect, static_cast<int>(canvas.width), static_cast<int>(canvas.height));
    return covered.x == 0 && covered.y == 0 && covered.width == static_cast<int>(canvas.width) &&
           covered.height == static_cast<int>(canvas.height);
}

void draw(const media::CompositionRequest& request, const RenderPlan::Lane& lane, double at,
          const base::PixelView& canvas, LaneContext& context) {
    imaging::Context& pictures = context.render.pictures();

    // 1. The source picture, and in slow motion the one after it.
    std::shared_ptr<const base::Bitmap> photo;
    // The pictures are owned here, at the level of the whole function, because the views below
    // only point into them or into the context's buffers.
    std::shared_ptr<const media::VideoFrame> frame;
    std::shared_ptr<const media::VideoFrame> nextFrame;
    std::optional<SlowMotionFrames::Position> between;
    base::ConstPixelView source;
    base::ConstPixelView nextSource;
    if (lane.still) {
        photo = lane.still->photo ? lane.still->photo->image(lane.still->maxPixel) : nullptr;
        if (!photo) return;
        source = photo->view();
    } else {
        frame = request.sourceFrame(lane.trackID);
        if (!frame) return;
        source = upright(*frame, lane.orientation, context.turned, pictures);
        if (lane.clock && lane.clock->slowMotion) {
            between = lane.clock->slowMotion->position(at);
            // Close to either end the in-between picture would hardly differ from a source frame,
            // so the current frame is shown alone and the second is not fetched.
            if (between && between->fraction > 0.02 && between->fraction < 0.98) {
                nextFrame = request.sourceFrame(lane.clock->slowMotion->nextTrackID);
                // Both pictures are cut with the same visible rectangle, which is measured in
                // pixels of the first, so their sizes must match.
                if (nextFrame && nextFrame->size() == frame->size()) {
                    // Needs a buffer of its own, as `source` may still point into `turned`.
                    nextSource = upright(*nextFrame, lane.orientation, context.turnedNext, pictures);
                }
            }
        }
    }
    // 2. An empty picture shows nothing.
    if (source.width <= 0 || source.height <= 0) return;
    const base::Size extent{static_cast<double>(source.width), static_cast<double>(source.height)};

    // 3.–5. and 8. The part shown: the framing, a photo's slow zoom, a punch-in, a speed rush.
    const base::Rect visible = visibleRect(lane, extent, at);
    // 6.–7. The picture settings and the motion they follow.
    const ImageAdjustments adjustments = lane.adjust ? lane.adjust->value() : ImageAdjustments{};
    const FrameMotion motion = LanePipeline::motion(lane, adjustments, at);

    // 9. Placement: into the frame, or over black into the incoming picture of a transition; photos,
    // which may be clear in places, through a picture of their own.
    const imaging::PixelRect target = pixelRect(lane.rect, canvas.width, canvas.height);
    if (target.width == 0 || target.height == 0) return;
    base::PixelView base = canvas;
    if (lane.transition) {
        // The buffer still holds the last picture drawn into it, and the lane may not fill it,
        // hence the black below.
        context.incoming.resize(canvas.width, canvas.height);
        base = context.incoming.view();
        imaging::fill(base, imaging::Colour::black(), pictures);
    }
    base::PixelView picture = imaging::subview(base, target);
    if (lane.still) {
        // Later steps work on this separate picture, so the settings and the flash touch the photo
        // and not what lies below it.
        context.lane.resize(target.width, target.height);
        picture = context.lane.view();
    }
    place(source, visible, picture, context.use, pictures);

    // 10. Slow motion: the in-between picture of the two source frames, or their cross-dissolve.
    if (nextSource.data) {
        // nextSource is set only after a position was found, so `between` and the lane's clock
        // hold values here.
        context.next.resize(target.width, target.height);
        place(nextSource, visible, context.next.view(), context.use, pictures);
        context.between.resize(target.width, target.height);
        // A false result means there is no interpolated picture, and the two frames are dissolved
        // into each other instead.
        if (context.interpolator->frame(lane.trackID, picture, context.next.view(), between->fraction, between->frame,
                                        lane.clock->slowMotion->frameDuration, visible, context.between.view(),
                                        context.render, context.use)) {
            imaging::copy(context.between.view(), picture, pictures);
        } else {
            mix(picture, context.next.view(), between->fraction, picture, context.render);
        }
    }

    // 11.–12. The picture settings, the left part shown without them for a before/after view.
    if (!adjustments.isIdentity() || motion.rush) {
        const std::optional<double> split = lane.adjust ? lane.adjust->split() : std::nullopt;
        // The settings are applied in place, so the left columns are saved before and put back
        // after. A split of 0.5 in a lane 1280 pixels wide keeps 640 columns.
        const int unadjusted = split ? static_cast<int>(std::round(*split * target.width)) : 0;
        if (unadjusted > 0) {
            context.before.resize(unadjusted, target.height);
            imaging::copy(imaging::subview(picture, {0, 0, unadjusted, target.height}), context.before.view(),
                          pictures);
        }
        adjustments.apply(picture, picture, motion, context.render);
        if (unadjusted > 0) {
            imaging::copy(context.before.view(), imaging::subview(picture, {0, 0, unadjusted, target.height}),
                          pictures);
        }
    }

    // 13. A flash brightens the lane towards white.
    if (lane.clock) {
        const double flash = lane.clock->flash(at);
        // White takes at most a share of 0.9, so some of the picture remains even at the peak of a
        // flash.
        if (flash > 0.001) context.render.program().mix(imaging::Colour::white(), 0.9 * flash).apply(picture, pictures);
    }

    // 14. Onto the canvas, straight or through the transition.
    if (lane.still) imaging::compositeOver(picture, {double(target.x), double(target.y)}, 1, base, pictures);
    if (lane.transition) {
        // The canvas is both the outgoing picture and the target, so whatever the transition leads
        // away from must already have been drawn onto it.
        render(lane.transition->kind, canvas, base, lane.transition->progress(at), canvas, context.render);
    }
}

}  // namespace quarrow::LanePipeline
