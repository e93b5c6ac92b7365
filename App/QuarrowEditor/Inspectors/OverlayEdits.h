#pragma once

#include "QuarrowKit/Telemetry/UnitSystem.h"
#include "QuarrowKit/Widgets/OverlayColor.h"
#include "QuarrowKit/Widgets/WidgetKind.h"
#include "QuarrowKit/Widgets/WidgetSlot.h"

#include <QLocale>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

class AppModel;
class RideItem;

// The rules of the widget overlay inspector's controls and the edits they make to the model's working
// overlay. Each edit is one write of `AppModel::overlay` (or none when nothing changes), so the history
// records it like any other change. GUI thread only.

/// The lowest redline kept; a smaller number is taken for a slip and means the automatic redline.
inline constexpr double kLowestRedline = 500;
/// The speedometer's top when the automatic range is switched off.
inline constexpr double kFixedGaugeMax = 60;
inline constexpr double kGaugeMaxLow = 20;
inline constexpr double kGaugeMaxHigh = 300;
inline constexpr double kGaugeMaxStep = 10;

/// The three number fields of the panel.
enum class OverlayNumber { ftp, maxHeartRate, redline };

/// What a number field shows for the overlay: its value in the locale's number format, or nothing.
std::string numberFieldText(std::optional<double> value, const QLocale& locale = QLocale());
/// Stores what was typed into a number field: an empty field stores nothing (for the redline also a number
/// below 500); text that is no number in the locale's format changes nothing. Whether the text was
/// understood.
bool enterNumber(AppModel& model, OverlayNumber field, std::string_view text, const QLocale& locale = QLocale());
/// The value of a field in the overlay.
std::optional<double> numberValue(const AppModel& model, OverlayNumber field);

/// The redline field's prompt: the redline an empty field means for the first of `rides` that has an
/// engine reading (90 % of its bike's top RPM raised to a whole thousand), in the locale's grouping; "auto"
/// when none has a reading.
std::string autoRedline(const std::vector<std::shared_ptr<RideItem>>& rides, const QLocale& locale = QLocale());

/// "Full scale 60 mph" / "Full scale 60 km/h": the stepper's label, the top cut to a whole number.
std::string fullScaleLabel(double gaugeMax, UnitSystem units);
/// Whether a stepper step up (`up`) or down still moves the speedometer's top within 20 … 300.
bool canStepGaugeMax(double gaugeMax, bool up);

/// Replaces the widgets shown with a ready-made set; placement, colours and the rest stay.
void applyWidgetPreset(AppModel& model, WidgetPreset preset);
/// Shows or hides one widget; its spot stays, so it comes back where it was.
void setWidgetShown(AppModel& model, WidgetKind kind, bool shown);
/// Puts every widget back in its default spot and order.
void resetWidgetPositions(AppModel& model);
/// Moves a widget, shown or hidden, into a spot after the widgets already there.
void moveWidget(AppModel& model, WidgetKind kind, WidgetSlot spot);
/// Automatic range on clears the speedometer's top; off fixes it at 60.
void setAutoGaugeRange(AppModel& model, bool automatic);
/// One stepper step of the speedometer's top, kept within 20 … 300; nothing while the range is automatic.
void stepGaugeMax(AppModel& model, bool up);
/// The accent, which is also rider A's colour.
void setAccentColor(AppModel& model, OverlayColor color);
/// Rider B's colour in a comparison.
void setRiderBColor(AppModel& model, OverlayColor color);

}  // namespace quarrow::app
