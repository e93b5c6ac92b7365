/*
 * Turns an arrangement of widgets per slot into pixel rectangles, in three passes run by place().
 * The corner pass goes first and records its rectangles in a shared Placed, which the middle and
 * centre passes only read to find the room left between the stacks; running them earlier would let
 * them overlap the corners. Each pass scales the unit sizes from size() by `u` and steps a running
 * y coordinate through the stack. The logo narrows the area of the top and bottom rows through
 * slotArea(), and the middle slots feel it only through the corner stacks it has shifted.
 */
#include "QuarrowKit/Widgets/OverlayLayout.h"

#include <algorithm>

namespace quarrow::OverlayLayout {
namespace {

using Arrangement = std::map<WidgetSlot, std::vector<WidgetKind>>;

// The order matters: slotArea() casts these values to int and compares them with column(slot), so
// left must stay 0, center 1 and right 2.
enum class Column { left, center, right };

bool isCenter(WidgetSlot slot) { return slot == WidgetSlot::topCenter || slot == WidgetSlot::bottomCenter; }

bool isStretchy(WidgetKind kind) { return kind == WidgetKind::elevation || kind == WidgetKind::trace; }

// The comparisons are strict, so rectangles that merely share an edge do not overlap.
bool overlaps(const base::Rect& a, const base::Rect& b) {
    return std::max(a.minX(), b.minX()) < std::min(a.maxX(), b.maxX()) &&
           std::max(a.minY(), b.minY()) < std::min(a.maxY(), b.maxY());
}

/// The part of the area a top-row or bottom-row slot may use: below a logo in the top third of its column,
/// above one in the bottom third. A logo in the middle third, and every middle slot, leave the area whole.
base::Rect slotArea(WidgetSlot slot, const base::Rect& area, double spacing, const std::optional<base::Rect>& logo) {
    if (!logo || !overlaps(*logo, area) || row(slot) == 1) return area;
    Column logoColumn = Column::center;
    // The logo's midpoint decides its column. In an area from 0 to 900 wide, a midpoint of 250 is
    // left, 450 is center and 650 is right.
    if (logo->midX() < area.minX() + area.width / 3) {
        logoColumn = Column::left;
    } else if (logo->midX() > area.maxX() - area.width / 3) {
        logoColumn = Column::right;
    }
    if (static_cast<int>(logoColumn) != column(slot)) return area;
    // With an area from 0 to 900 high, a logo from 20 to 80 and a spacing of 10, the midpoint 50
    // lies in the top third, so the slot's area starts at 90 and is 810 high. The height stops at
    // zero when the logo leaves nothing.
    if (logo->midY() < area.minY() + area.height / 3 && row(slot) == 0) {
        const double top = logo->maxY() + spacing;
        return {area.minX(), top, area.width, std::max(area.maxY() - top, 0.0)};
    }
    if (logo->midY() > area.maxY() - area.height / 3 && row(slot) == 2) {
        return {area.minX(), area.minY(), area.width, std::max(logo->minY() - spacing - area.minY(), 0.0)};
    }
    return area;
}

/// What a corner stack placed, for the stacks beside and between them.
struct Placed {
    std::map<WidgetSlot, std::vector<base::Rect>> bySlot;

    // Null for an empty stack as well as an absent one, so a non-null result holds at least one
    // rectangle.
    const std::vector<base::Rect>* of(WidgetSlot slot) const {
        const auto found = bySlot.find(slot);
        return found == bySlot.end() || found->second.empty() ? nullptr : &found->second;
    }
    std::optional<double> maxY(std::initializer_list<WidgetSlot> slots) const {
        return extreme(
            slots, [](const base::Rect& r) { return r.maxY(); }, true);
    }
    std::optional<double> minY(std::initializer_list<WidgetSlot> slots) const {
        return extreme(
            slots, [](const base::Rect& r) { return r.minY(); }, false);
    }
    std::optional<double> maxX(WidgetSlot slot) const {
        return extreme(
            {slot}, [](const base::Rect& r) { return r.maxX(); }, true);
    }
    std::optional<double> minX(WidgetSlot slot) const {
        return extreme(
            {slot}, [](const base::Rect& r) { return r.minX(); }, false);
    }

private:
    // Scans the rectangles of the given slots for the largest or smallest value of one edge. The
    // result is empty when none of the slots holds a widget, which callers take as leave to use
    // the area's own edge.
    template <class Edge>
    std::optional<double> extreme(std::initializer_list<WidgetSlot> slots, Edge edge, bool largest) const {
        std::optional<double> result;
        for (const auto slot : slots) {
            const auto* rects = of(slot);
            if (!rects) continue;
            for (const auto& rect : *rects) {
                const double value = edge(rect);
                if (!result || (largest ? value > *result : value < *result)) result = value;
            }
        }
        return result;
    }
};

// An empty list counts as no list, so the passes below can rely on at least one kind after their
// null check.
const std::vector<WidgetKind>* kindsIn(const Arrangement& arrangement, WidgetSlot slot) {
    const auto found = arrangement.find(slot);
    return found == arrangement.end() || found->second.empty() ? nullptr : &found->second;
}

void placeCorners(const Arrangement& arrangement, double u, const base::Rect& area, double spacing,
                  const std::optional<base::Rect>& logo, std::vector<PlacedWidget>& out, Placed& placed) {
    for (const auto slot :
         {WidgetSlot::topLeft, WidgetSlot::topRight, WidgetSlot::bottomLeft, WidgetSlot::bottomRight}) {
        const auto* kinds = kindsIn(arrangement, slot);
        if (!kinds) continue;
        const base::Rect a = slotArea(slot, area, spacing, logo);
        const bool top = row(slot) == 0;
        // The cursor is the edge where the next widget begins: its top in a top slot, its bottom
        // in a bottom slot. From a bottom edge of 1000, two widgets 44 high with a spacing of 10
        // get y 956 and then 902.
        double cursor = top ? a.minY() : a.maxY();
        for (const auto kind : *kinds) {
            const base::Size s = size(kind, slot);
            const double w = s.width * u;
            const double h = s.height * u;
            const double x = column(slot) == 0 ? a.minX() : a.maxX() - w;
            double y = cursor;
            if (top) {
                cursor += h + spacing;
            } else {
                y = cursor - h;
                cursor -= h + spacing;
            }
            // The widened rectangle is also the one recorded, so neighbouring stacks keep their
            // distance from what is drawn. The cursor itself stays unrounded, so rounding does not
            // add up along the stack.
            const base::Rect rect = base::Rect{x, y, w, h}.integral();
            out.emplace_back(kind, rect);
            placed.bySlot[slot].push_back(rect);
        }
    }
}

void placeMiddles(const Arrangement& arrangement, double u, const base::Rect& area, double spacing,
                  std::vector<PlacedWidget>& out, const Placed& placed) {
    struct Side {
        WidgetSlot slot, above, below;
    };
    for (const Side side : {Side{WidgetSlot::middleLeft, WidgetSlot::topLeft, WidgetSlot::bottomLeft},
                            Side{WidgetSlot::middleRight, WidgetSlot::topRight, WidgetSlot::bottomRight}}) {
        const auto* kinds = kindsIn(arrangement, side.slot);
        if (!kinds) continue;
        // One gap fewer than there are widgets. The unsigned subtraction cannot wrap, because
        // kindsIn() returned a list that is not empty.
        double stackHeight = spacing * static_cast<double>(kinds->size() - 1);
        for (const auto kind : *kinds) stackHeight += size(kind, side.slot).height * u;
        const auto above = placed.maxY({side.above});
        const auto below = placed.minY({side.below});
        // A missing corner stack leaves the area's edge as the bound. In an area from 0 to 1000
        // with a spacing of 10, a stack above ending at 300 and none below, the bounds are 310 and
        // 1000; a stack 200 high is centred on 655 and starts at 555.
        const double topBound = above ? *above + spacing : area.minY();
        const double bottomBound = below ? *below - spacing : area.maxY();
        // Centred between the bounds, pushed back inside the area; the top edge wins when it is too tall.
        double y =
            std::max(area.minY(), std::min(area.maxY() - stackHeight, (topBound + bottomBound) / 2 - stackHeight / 2));
        for (const auto kind : *kinds) {
            const base::Size s = size(kind, side.slot);
            const double w = s.width * u;
            const double h = s.height * u;
            const double x = side.slot == WidgetSlot::middleLeft ? area.minX() : area.maxX() - w;
            out.emplace_back(kind, base::Rect{x, y, w, h}.integral());
            y += h + spacing;
        }
    }
}

void placeCenters(const Arrangement& arrangement, double u, const base::Rect& area, double spacing,
                  const std::optional<base::Rect>& logo, std::vector<PlacedWidget>& out, const Placed& placed) {
    struct Row {
        WidgetSlot slot, left, right;
    };
    for (const Row r : {Row{WidgetSlot::topCenter, WidgetSlot::topLeft, WidgetSlot::topRight},
                        Row{WidgetSlot::bottomCenter, WidgetSlot::bottomLeft, WidgetSlot::bottomRight}}) {
        const auto* kinds = kindsIn(arrangement, r.slot);
        if (!kinds) continue;
        const bool top = r.slot == WidgetSlot::topCenter;
        const base::Rect a = slotArea(r.slot, area, spacing, logo);
        double cursor = top ? a.minY() : a.maxY();
        const auto leftEdge = placed.maxX(r.left);
        const auto rightEdge = placed.minX(r.right);
        // The free strip between the corner stacks, measured from the widest widget on each side.
        double left = leftEdge ? *leftEdge + spacing : a.minX();
        double right = rightEdge ? *rightEdge - spacing : a.maxX();

        double leastWidth = 0;
        for (const auto kind : *kinds) {
            // The curves can shrink to 260 units; a label takes no width of its own.
            const double width = isStretchy(kind) ? 260 : kind == WidgetKind::label ? 0 : size(kind, r.slot).width;
            // The widest minimum decides for the whole stack, so its widgets either all fit
            // between the corners or all move past them.
            leastWidth = std::max(leastWidth, width * u);
        }
        // At one pixel per unit, an area 1000 wide with stacks 290 wide on both sides and a
        // spacing of 10 leaves 300 to 700. A trace needs only 260 and stays there, while a barDash
        // of 460 does not fit and sends the stack past the corners.
        if (right - left < leastWidth) {
            // No room between the corner stacks: the whole width, past both of them.
            left = a.minX();
            right = a.maxX();
            if (top) {
                // Continues beyond whichever corner stack reaches further in. With no stack on
                // either side, the cursor keeps its start from slotArea().
                if (const auto past = placed.maxY({r.left, r.right})) cursor = *past + spacing;
            } else if (const auto past = placed.minY({r.left, r.right})) {
                cursor = *past - spacing;
            }
        }
        const double available = right - left;
        for (const auto kind : *kinds) {
            const base::Size s = size(kind, r.slot);
            // Stretchy widgets only shrink, never grow: 600 wide in a strip of 400 becomes 400,
            // and in a strip of 800 stays 600. Their height does not change.
            const double w = isStretchy(kind) && available < s.width * u ? available : s.width * u;
            const double h = s.height * u;
            const double x = (left + right) / 2 - w / 2;
            double y = cursor;
            if (top) {
                cursor += h + spacing;
            } else {
                y = cursor - h;
                cursor -= h + spacing;
            }
            out.emplace_back(kind, base::Rect{x, y, w, h}.integral());
        }
    }
}

}  // namespace

base::Size size(WidgetKind kind, WidgetSlot slot) {
    switch (kind) {
    case WidgetKind::speedometer:
    case WidgetKind::tachometer:
    case WidgetKind::revDial:
        return {290, 290};
    case WidgetKind::map:
        return {320, 320};
    case WidgetKind::gap:
        return {300, 96};
    case WidgetKind::label:
        // With no width, a centred label's x is the centre line itself, and in a right-hand slot
        // it is the area's right edge.
        return {0, 54};
    case WidgetKind::lean:
        return {290, 150};
    case WidgetKind::gear:
        return {132, 132};
    case WidgetKind::barDash:
        return {460, 140};
    case WidgetKind::elevation:
    case WidgetKind::trace:
        return {isCenter(slot) ? 600.0 : 290.0, 112};
    // Kinds not named above share this one tile size, including any kind added without a case of
    // its own.
    default:
        return {290, 88};
    }
}

std::vector<PlacedWidget> place(const Arrangement& arrangement, double u, const base::Rect& area, double spacing,
                                const std::optional<base::Rect>& logo) {
    std::vector<PlacedWidget> out;
    Placed placed;
    placeCorners(arrangement, u, area, spacing, logo, out, placed);
    placeMiddles(arrangement, u, area, spacing, out, placed);
    placeCenters(arrangement, u, area, spacing, logo, out, placed);
    return out;
}

}  // namespace quarrow::OverlayLayout
