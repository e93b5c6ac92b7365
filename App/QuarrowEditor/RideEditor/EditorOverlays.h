#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "QuarrowKit/Widgets/OverlayColor.h"
#include "QuarrowKit/Widgets/TextOverlay.h"
#include "QuarrowKit/Widgets/TextPlacement.h"
#include "Support/CropLane.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

/// What the ride editor lays over its preview and puts under it in each of its modes, and what those
/// views are made from: the rules, apart from the widgets.
namespace editoroverlays {

enum class Bar { none, crop, widgets };

/// The views shown: cropping shows the crop overlay and bar; moving widgets the widget overlay (when the
/// composition has a widget area) and bar; otherwise the before/after divider (while that view is on) and
/// the text boxes (when there are texts). Cropping wins should both modes be asked for.
struct Shown {
    bool crop = false;
    bool divider = false;
    bool widgets = false;
    bool texts = false;
    Bar bar = Bar::none;
    bool operator==(const Shown&) const = default;
};

/// `widgetArea`: the composition has one. `texts`: the composition has a text layer and the item texts.
Shown shown(bool cropping, bool movingWidgets, bool beforeAfter, bool widgetArea, bool texts);

/// The text boxes have something to show: a composition with a text layer, and the item has texts.
bool hasTexts(const BuiltComposition* built, const std::vector<TextOverlay>& texts);

/// The editor's one crop lane: none without a composition or its lanes; else its first lane, id 0, titled
/// with the ride's name, in the overlay's accent, with the item's framing for that lane's size.
std::vector<CropLane> cropLanes(const BuiltComposition* built, const std::string& rideName, const OverlayColor& accent,
                                const FramingSet& framings);

/// The crop overlay's render size: the composition's, or the preset's before there is one.
base::Size cropRenderSize(const BuiltComposition* built, base::Size presetSize);

/// `texts` with `change` made to the first title with `id`; none when no title has that id.
std::optional<std::vector<TextOverlay>> withTextChanged(std::vector<TextOverlay> texts, const base::Uuid& id,
                                                        const std::function<void(TextOverlay&)>& change);
/// `texts` with the placement of the first title with `id` replaced; none when no title has that id.
std::optional<std::vector<TextOverlay>> placed(std::vector<TextOverlay> texts, const base::Uuid& id,
                                               const TextPlacement& placement);

}  // namespace editoroverlays
}  // namespace quarrow::app
