#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Rides/Composition/PlacedWidgets.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "QuarrowKit/Widgets/WidgetKind.h"
#include "QuarrowKit/Widgets/WidgetSlot.h"
#include "Support/OverlayScale.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

/// The rules of the widget layout overlay and its bar, apart from the widgets that draw them: the scale,
/// where the drop targets, their labels and the widget boxes go, the boxes' context menu, and the drag and
/// drop state with its wait for the rebuilt preview. Render coordinates are the composition's pixels;
/// overlay points are those times k.
namespace widgetlayout {

/// A drag starts after this many points of movement, so a click or a right-click never moves a widget.
inline constexpr double kDragDistance = 2;
/// How long a drop waits for the rebuilt preview's widget places before the box springs back anyway.
inline constexpr int kWaitMilliseconds = 3000;

/// The bar's explanation, cut at the tail when the row is short.
inline constexpr std::string_view kBarHelp = "Drag a widget to another spot \u00b7 right-click to move or hide it";
inline constexpr std::string_view kResetHelp = "Put every widget back in its usual spot";

using overlay::scale;

/// Where a spot's title sits inside its drop target: in the corner or at the edge that faces the
/// picture's edge.
enum class Edge { start, centre, end };
struct LabelAlignment {
    Edge vertical = Edge::centre;
    Edge horizontal = Edge::centre;
    bool operator==(const LabelAlignment&) const = default;
};
LabelAlignment labelAlignment(WidgetSlot slot);

/// The spot's drop target in overlay points: its third-by-third cell of `area`, 6 points smaller each
/// way (never negative), on the same centre.
base::Rect targetFrame(WidgetSlot slot, const base::Rect& area, double k);
/// A widget's box in overlay points, moved by `offset` points while it is dragged.
base::Rect boxFrame(const base::Rect& widget, double k, base::Size offset = {});
/// The render point a drag of `widget` by `translation` overlay points aims at: the widget's centre moved
/// by translation / k.
base::Point dropPoint(const base::Rect& widget, base::Size translation, double k);
/// The pointer has moved far enough from the press to start a drag.
bool startsDrag(base::Size translation);

/// The box's help text.
std::string boxHelp(WidgetKind kind);

/// A box's context menu: "Move To" with every spot (the one the widget sits in checked), "Hide <title>",
/// and "Reset All Positions" only with a custom layout.
struct MoveItem {
    WidgetSlot slot;
    std::string title;
    bool checked = false;
    bool operator==(const MoveItem&) const = default;
};
struct BoxMenu {
    std::vector<MoveItem> moveTo;
    std::string hideTitle;
    bool offersReset = false;
};
BoxMenu boxMenu(const OverlayConfig& config, WidgetKind kind);

/// `config` with `kind` at the end of `slot`'s list, also when it sits there already.
OverlayConfig movedTo(OverlayConfig config, WidgetKind kind, WidgetSlot slot);
/// `config` without `kind`.
OverlayConfig hidden(OverlayConfig config, WidgetKind kind);
/// `config` with every widget back in its usual spot.
OverlayConfig resetPositions(OverlayConfig config);

/// The overlay's drag: idle → dragging → waiting for the rebuilt preview after a drop that changed the
/// arrangement → idle, or idle at once after a drop that changed nothing. While it waits, new drags are
/// ignored; new widget places, or the end of the wait that drop started, make it idle. Each drop that
/// waits gets a number of its own, so the end of an older wait never ends a newer one.
class DropState {
public:
    const std::optional<WidgetKind>& dragging() const { return dragging_; }
    /// The drag translation in overlay points.
    base::Size offset() const { return offset_; }
    const std::optional<WidgetSlot>& target() const { return target_; }
    bool waiting() const { return waiting_; }

    /// One step of a drag of `kind` (whose rectangle is `widget`) by `translation` overlay points. False
    /// when ignored: while waiting.
    bool change(WidgetKind kind, base::Size translation, const base::Rect& widget, const base::Rect& area, double k);

    /// What a drop hands the host: the edited copy and the number of the wait it started.
    struct Dropped {
        OverlayConfig config;
        std::uint64_t wait = 0;
    };
    /// The end of a drag of `kind`: moves it in a copy of `config` to the spot under the drop point among the
    /// `shown` widgets. A changed arrangement starts a wait and is handed back; an unchanged one makes the
    /// state idle at once and hands back nothing. Nothing either while waiting, or when `kind` is not
    /// the one being dragged.
    std::optional<Dropped> end(WidgetKind kind, base::Size translation, const base::Rect& widget,
                               const base::Rect& area, double k, const OverlayConfig& config,
                               const std::vector<PlacedWidget>& shown);
    /// The wait numbered `wait` has run its time: idle, when that is still the wait on. Whether it was.
    bool expire(std::uint64_t wait);
    /// New widget places came: whatever was dragged or waited for is over.
    void clear();

private:
    std::optional<WidgetKind> dragging_;
    base::Size offset_;
    std::optional<WidgetSlot> target_;
    bool waiting_ = false;
    std::uint64_t drops_ = 0;  // numbers the waits
};

}  // namespace widgetlayout
}  // namespace quarrow::app
