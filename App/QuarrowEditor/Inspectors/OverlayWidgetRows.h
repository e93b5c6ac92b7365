#pragma once

#include "QuarrowKit/Widgets/WidgetKind.h"
#include "QuarrowKit/Widgets/WidgetSlot.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

/// The widget rows of a two-ride comparison, in their own order: the time gap and rider label belong here
/// and nowhere in the single-ride sections.
extern const std::array<WidgetKind, 7> kCompareWidgetKinds;

/// The single-ride sections that hold widget rows, in the panel's order.
enum class WidgetSection { widgets, riderData, motion, engine };

inline constexpr std::array<WidgetSection, 4> kWidgetSections = {WidgetSection::widgets, WidgetSection::riderData,
                                                                 WidgetSection::motion, WidgetSection::engine};

/// "Widgets", "Rider data", "Motion", "Engine".
std::string_view title(WidgetSection section);
/// The single-ride kinds of a section, in the order of `kSingleWidgetKinds`.
std::vector<WidgetKind> widgetRows(WidgetSection section);

/// The symbol that stands for a spot on its menu button and menu items.
std::string_view spotSymbol(WidgetSlot slot);
/// The spot button's help text: "Speedometer: bottom left. Click to move it."
std::string spotHelp(WidgetKind kind, WidgetSlot slot);

}  // namespace quarrow::app
