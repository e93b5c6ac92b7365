#pragma once

#include "Inspectors/TextTitleRules.h"
#include "QuarrowKit/Widgets/TextOverlay.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// The titles of one piece of footage as the text list reads and writes them: the host's getter and
/// setter (a ride item's or a photo item's `texts`), so the list keeps no copy of its own.
struct TextsBinding {
    std::function<std::vector<TextOverlay>()> get;
    std::function<void(std::vector<TextOverlay>)> set;
};

/// The writes of the text list and its editor: adding a title, the row click that selects, deselects or
/// asks the host to show a title, and the editor's changes to the selected title. Each change is one write
/// through the binding (the "Whole" button two, start first) and the selection goes through
/// `AppModel::setSelectedTextID`; the project's history makes the undo steps. The footage is read anew at
/// every call, since the playhead moves. GUI thread only, as the model.
class TextTitleEdits {
public:
    using Show = std::function<void(const TextOverlay&)>;

    TextTitleEdits(AppModel& model, TextsBinding texts, std::function<TextFootage()> footage, Show show = {});

    std::vector<TextOverlay> texts() const { return texts_.get(); }
    TextFootage footage() const { return footage_(); }
    /// The index of the selected title among this footage's titles, and that title.
    std::optional<std::size_t> selectedIndex() const;
    std::optional<TextOverlay> selected() const;

    /// Appends a new title at the playhead and selects it.
    void add();
    /// A click on the row of the title `id`.
    void click(const base::Uuid& id);

    // The editor's changes to the selected title; without one, they do nothing.
    void setText(std::string text);
    void setSubtitle(std::string subtitle);
    void setStyle(TextOverlay::Style style);
    void setTint(TextOverlay::Tint tint);
    void setSize(double size);
    void setPreset(TextPlacement::Preset preset);
    /// The steppers' new values, clamped.
    void setStart(double value);
    void setEnd(double value);
    /// "Start Here" and "End Here"; nothing without a playhead.
    void startHere();
    void endHere();
    /// Spans the used part of the footage.
    void whole();
    /// Removes the title (every copy of its id) and clears the selection.
    void remove();

private:
    void edit(const std::function<void(TextOverlay&)>& change);

    AppModel& model_;
    TextsBinding texts_;
    std::function<TextFootage()> footage_;
    Show show_;
};

}  // namespace quarrow::app
