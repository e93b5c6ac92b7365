/*
 * Rules that turn the editor's modes and the built composition into what is laid over the preview.
 * They keep no state, and those that take a composition accept null, which is how things stand
 * before the first build. The title edits work on their own copy and return the whole list,
 * leaving it to the caller to store it.
 */
#include "RideEditor/EditorOverlays.h"

#include <algorithm>
#include <utility>

namespace quarrow::app::editoroverlays {

Shown shown(bool cropping, bool movingWidgets, bool beforeAfter, bool widgetArea, bool texts) {
    // Members not named keep their defaults, so the divider and the texts are hidden here whatever
    // their flags say.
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

std::optional<std::vector<TextOverlay>> withTextChanged(std::vector<TextOverlay> texts, const base::Uuid& id,
                                                        const std::function<void(TextOverlay&)>& change) {
    const auto found = std::ranges::find(texts, id, &TextOverlay::id);
    if (found == texts.end()) return std::nullopt;
    change(*found);
    return texts;
}

std::optional<std::vector<TextOverlay>> placed(std::vector<TextOverlay> texts, const base::Uuid& id,
                                               const TextPlacement& placement) {
    // Capturing by reference is enough because the change is made before `withTextChanged` returns
    // and is not kept.
    return withTextChanged(std::move(texts), id, [&](TextOverlay& text) { text.placement = placement; });
}

}  // namespace quarrow::app::editoroverlays
