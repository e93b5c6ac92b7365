#include "RideEditor/EditorOverlays.h"

#include <algorithm>

namespace quarrow::app::editoroverlays {

Shown shown(bool cropping, bool movingWidgets, bool beforeAfter, bool widgetArea, bool texts) {
    if (cropping) return {.crop = true, .bar = Bar::crop};
    if (movingWidgets) return {.widgets = widgetArea, .bar = Bar::widgets};
    return {.divider = beforeAfter, .texts = texts};
}

bool hasTexts(const BuiltComposition* built, const std::vector<TextOverlay>& texts) {
    return built && built->texts && !texts.empty();
}

std::vector<CropLane> cropLanes(const BuiltComposition* built, const std::string& rideName, const OverlayColor& accent,
                                const FramingSet& framings) {
    if (!built || built->lanes.empty()) return {};
    const LaneGeometry& lane = built->lanes.front();
    return {CropLane{.id = 0,
                     .title = rideName,
                     .color = accent.cgColor(),
                     .geometry = lane,
                     .framing = framings[lane.rect.size()]}};
}

base::Size cropRenderSize(const BuiltComposition* built, base::Size presetSize) {
    return built ? built->renderSize : presetSize;
}

std::optional<std::vector<TextOverlay>> placed(std::vector<TextOverlay> texts, const base::Uuid& id,
                                               const TextPlacement& placement) {
    const auto found = std::ranges::find_if(texts, [&](const TextOverlay& text) { return text.id == id; });
    if (found == texts.end()) return std::nullopt;
    found->placement = placement;
    return texts;
}

}  // namespace quarrow::app::editoroverlays
