#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Widgets/TextPlacement.h"
#include "Support/OverlayScale.h"

#include <optional>
#include <vector>

/// The text layout overlay's geometry without pixels: the scale from render pixels to overlay points, the
/// boxes around the titles, and the steps of a drag that snaps a title to the area's guide lines. Render
/// coordinates are the composition's output pixels; overlay points are the overlay widget's own.
namespace quarrow::app::textlayout {

/// Room around a title inside its box, on every side, in overlay points.
constexpr double kBoxMargin = 3;
/// How far a box must travel before a press becomes a drag, in overlay points.
constexpr double kDragDistance = 2;
/// How near a dragged box's edge or middle must come to a guide line to snap, in overlay points: the same
/// on screen whatever the preview's size.
constexpr double kSnapPoints = 8;

using overlay::scale;
/// The snap tolerance in render pixels at scale `k`.
double snapTolerance(double k);
/// The box of a title placed at `rect` (render pixels), in overlay points: the title scaled, with the
/// margin on every side.
base::Rect boxFrame(const base::Rect& rect, double k);

/// One step of a drag: where the title lies now (render pixels), the guides it snapped to and the
/// placement that puts it there.
struct DragStep {
    base::Rect rect;
    std::vector<TextPlacement::Guide> guides;
    TextPlacement placement;
};
/// The title that lay at `start` when the drag began, moved by the pointer's travel (`dx`, `dy` overlay
/// points) and snapped within `area` at 8 overlay points.
DragStep dragStep(const base::Rect& start, double dx, double dy, double k, const base::Rect& area);

/// A press on a box and what becomes of it: released before it travels 2 points it is a click; the first
/// step past that begins a drag, which selects the title once. Also the dragged rectangle and the guides to
/// draw until the gesture ends.
class BoxGesture {
public:
    /// The pointer went down at `point` (overlay points) on the box of title `id`, which lies at `rect`.
    void press(const base::Uuid& id, const base::Rect& rect, base::Point point);

    struct Move {
        bool select = false;  // the drag began with this step: the title is selected first
        DragStep step;
    };
    /// The pointer is at `point`; nothing while no press is held or it has not yet travelled 2 points.
    std::optional<Move> move(base::Point point, double k, const base::Rect& area);
    /// The pointer went up: the title to select when it was a click, else nothing; the gesture ends.
    std::optional<base::Uuid> release();

    /// The title pressed on, while a press is held.
    std::optional<base::Uuid> pressed() const;
    /// The title being dragged, once the drag has begun.
    std::optional<base::Uuid> dragging() const { return dragging_ ? std::optional(pressed_->id) : std::nullopt; }
    /// The snapped rectangle of the dragged title.
    const std::optional<base::Rect>& dragRect() const { return dragRect_; }
    const std::vector<TextPlacement::Guide>& guides() const { return guides_; }

private:
    struct Press {
        base::Uuid id;
        base::Rect rect;
        base::Point point;
    };
    std::optional<Press> pressed_;
    bool dragging_ = false;
    std::optional<base::Rect> dragRect_;
    std::vector<TextPlacement::Guide> guides_;
};

}  // namespace quarrow::app::textlayout
