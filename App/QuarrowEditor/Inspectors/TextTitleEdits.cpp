/*
 * Changes a footage's titles by fetching the list through the binding, altering that copy and
 * handing the whole list back. The setters share edit(), which looks up the model's selected id in
 * the fresh list, so a selection belonging to other footage changes nothing. The rules for spans,
 * clamps and row clicks come from the free functions of TextTitleRules.
 */
#include "Inspectors/TextTitleEdits.h"

#include "ApplicationModel/AppModel.h"

#include <algorithm>

namespace quarrow::app {

TextTitleEdits::TextTitleEdits(AppModel& model, TextsBinding texts, std::function<TextFootage()> footage, Show show)
    : model_(model), texts_(std::move(texts)), footage_(std::move(footage)), show_(std::move(show)) {}

std::optional<std::size_t> TextTitleEdits::selectedIndex() const {
    return selectedTextIndex(texts_.get(), model_.selectedTextID());
}

std::optional<TextOverlay> TextTitleEdits::selected() const {
    const auto texts = texts_.get();
    const auto index = selectedTextIndex(texts, model_.selectedTextID());
    if (!index) return std::nullopt;
    return texts[*index];
}

void TextTitleEdits::add() {
    auto texts = texts_.get();
    const TextOverlay title = newText(newTextSpan(footage_()), base::Uuid::random());
    texts.push_back(title);
    texts_.set(std::move(texts));
    // The list is written before the selection, so the id can already be found in it when the
    // selection changes. The title is a separate copy, still valid after the list was moved away.
    model_.setSelectedTextID(title.id);
}

void TextTitleEdits::click(const base::Uuid& id) {
    const auto texts = texts_.get();
    const auto found = std::find_if(texts.begin(), texts.end(), [&](const TextOverlay& t) { return t.id == id; });
    if (found == texts.end()) return;
    switch (textRowClick(*found, model_.selectedTextID(), footage_().playhead)) {
    case TextRowClick::deselect:
        model_.setSelectedTextID(std::nullopt);
        return;
    case TextRowClick::select:
        model_.setSelectedTextID(id);
        return;
    case TextRowClick::selectAndShow:
        model_.setSelectedTextID(id);
        // The title shown comes from the local copy of the list, so it stays valid whatever the
        // selection change sets off. A host that gave no show function gets the selection alone.
        if (show_) show_(*found);
        return;
    }
}

// Runs `change` at most once, which is why setText and setSubtitle may move their string into the
// title.
void TextTitleEdits::edit(const std::function<void(TextOverlay&)>& change) {
    auto texts = texts_.get();
    const auto index = selectedTextIndex(texts, model_.selectedTextID());
    if (!index) return;
    change(texts[*index]);
    texts_.set(std::move(texts));
}

void TextTitleEdits::setText(std::string text) {
    edit([&](TextOverlay& t) { t.text = std::move(text); });
}

void TextTitleEdits::setSubtitle(std::string subtitle) {
    edit([&](TextOverlay& t) { t.subtitle = std::move(subtitle); });
}

void TextTitleEdits::setStyle(TextOverlay::Style style) {
    edit([&](TextOverlay& t) { t.style = style; });
}

void TextTitleEdits::setTint(TextOverlay::Tint tint) {
    edit([&](TextOverlay& t) { t.tint = tint; });
}

void TextTitleEdits::setSize(double size) {
    edit([&](TextOverlay& t) { t.size = size; });
}

void TextTitleEdits::setPreset(TextPlacement::Preset preset) {
    edit([&](TextOverlay& t) { t.placement = TextPlacement::of(preset); });
}

void TextTitleEdits::setStart(double value) {
    edit([&](TextOverlay& t) { t.start = steppedStart(t, value); });
}

void TextTitleEdits::setEnd(double value) {
    const double duration = footage_().duration;
    edit([&](TextOverlay& t) { t.end = steppedEnd(t, value, duration); });
}

void TextTitleEdits::startHere() {
    const auto playhead = footage_().playhead;
    if (!playhead) return;
    edit([&](TextOverlay& t) { t.start = startAtPlayhead(t, *playhead); });
}

void TextTitleEdits::endHere() {
    const auto playhead = footage_().playhead;
    // An absent playhead returns before edit(), so there is no write through the binding.
    if (!playhead) return;
    edit([&](TextOverlay& t) { t.end = endAtPlayhead(t, *playhead); });
}

void TextTitleEdits::whole() {
    // Read once, so both writes take their bounds from the same span.
    const ClosedRange clip = footage_().clip;
    edit([&](TextOverlay& t) { t.start = clip.lower; });
    edit([&](TextOverlay& t) { t.end = clip.upper; });
}

void TextTitleEdits::remove() {
    const auto selected = model_.selectedTextID();
    auto texts = texts_.get();
    // Also guards the dereference below: without a selection there is no index, so `*selected` is
    // reached only when it holds an id.
    if (!selectedTextIndex(texts, selected)) return;
    std::erase_if(texts, [&](const TextOverlay& t) { return t.id == *selected; });
    texts_.set(std::move(texts));
    model_.setSelectedTextID(std::nullopt);
}

}  // namespace quarrow::app
