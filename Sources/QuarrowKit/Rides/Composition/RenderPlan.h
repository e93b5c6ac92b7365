#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/PhotoMotion.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/AdjustRef.h"
#include "QuarrowKit/Render/FramingRef.h"
#include "QuarrowKit/Render/Transition.h"
#include "QuarrowKit/Rides/Composition/LaneClock.h"
#include "QuarrowKit/Widgets/OverlayRenderer.h"
#include "QuarrowKit/Widgets/TextLayer.h"

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace quarrow {

/// What one output frame of a stretch of a composition is made of: picture lanes drawn in order over a
/// black canvas, divider bars, widget overlays, text titles, the logo and the film's fade. Rectangles are
/// output pixels with the origin at the top left; times are composition seconds.
///
/// Built by the composition builders and not changed once the composition is handed out; shared as
/// `std::shared_ptr<const RenderPlan>` by the instructions and read by the compositor's threads. What
/// changes while a preview plays lives in the boxes the plan points to (framing, adjustments, titles),
/// each guarded by its own lock.
struct RenderPlan {
    /// How a lane enters over what is already drawn, over a stretch of composition time.
    struct LaneTransition {
        TransitionKind kind = TransitionKind::cut;
        ClosedRange range;  // lower bound: the start

        /// How far the transition is at `at`: 0 … 1, finished (1) for a range without length.
        double progress(double at) const;
    };

    /// A photo shown in place of the lane track's frames.
    struct Still {
        std::shared_ptr<const Photo> photo;
        int maxPixel = 0;  // the longest side of the image to load
        std::optional<PhotoMotion> motion;
    };

    /// One picture area and where its picture comes from.
    struct Lane {
        int trackID = 0;  // the composition video track shown (a photo's: the blank track under it)
        base::Rect rect;
        Ride::Orientation orientation = Ride::Orientation::up;  // applied to track frames, not to stills
        std::shared_ptr<FramingRef> framing;
        std::shared_ptr<AdjustRef> adjust;
        std::optional<LaneTransition> transition;  // none: drawn straight over what lies below
        std::optional<Still> still;
        std::optional<LaneClock> clock;
    };

    /// A widget layer drawn while `from` ≤ t < `until`, fading with its clip through a transition.
    struct TimedOverlay {
        struct Fade {
            LaneTransition transition;
            bool incoming = false;  // belongs to the clip that comes in (else the one that goes out)
        };

        std::shared_ptr<const OverlayRenderer> renderer;
        double from = -std::numeric_limits<double>::infinity();
        double until = std::numeric_limits<double>::infinity();
        std::optional<Fade> transition;

        /// How strongly the layer shows at `at`: 0 outside its window, 1 without a transition, else its
        /// clip's share of the transition's overlay opacity.
        double opacity(double at) const;
    };

    struct Logo {
        std::shared_ptr<const base::Bitmap> image;
        base::Rect rect;
    };

    RenderPlan(base::Size renderSize, std::vector<Lane> lanes, std::vector<TimedOverlay> overlays,
               std::vector<base::Rect> dividers)
        : renderSize(renderSize),
          lanes(std::move(lanes)),
          overlays(std::move(overlays)),
          dividers(std::move(dividers)) {}

    base::Size renderSize;
    std::vector<Lane> lanes;
    std::vector<TimedOverlay> overlays;
    std::vector<base::Rect> dividers;
    std::shared_ptr<TextLayer> texts;
    std::optional<Logo> logo;
    std::optional<FrameFade> fade;
};

}  // namespace quarrow
