#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarrow::app {

/// What the trim strip's add button and clip menu offer for the clip between In and Out, built by the
/// strip's host; the strip only shows it and calls back. A function left empty is not offered.
struct TrimClipActions {
    /// The number of the working-timeline clip that already uses exactly this In–Out.
    std::optional<int> onTimeline;
    std::function<void()> showOnTimeline;
    std::string addTitle;
    std::function<void()> add;
    std::function<void()> addAfterSelected;
    /// The other timelines the clip can go to, each by its name, for the menu's "Add Clip to" submenu.
    std::vector<std::pair<std::string, std::function<void()>>> others;
    /// The 1-based place of the selected timeline clip.
    std::optional<int> selectedNumber;
    /// Plays the clip from its In point.
    std::function<void()> play;
};

}  // namespace quarrow::app
