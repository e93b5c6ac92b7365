/*
 * Applies the overlay controls' changes to the model and formats the numbers shown beside them.
 * Every change goes through `editOverlay`, as a function that alters an `OverlayConfig`. Typed
 * text is parsed in the given locale and checked before it reaches the field that `member`
 * selects, and `numberValue` reads through the same mapping. No state is kept here between calls:
 * the model holds it all.
 */
#include "Inspectors/OverlayEdits.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Support/Observable.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quarrow::app {

namespace {

// Returns a pointer to a member, so that one mapping serves both reading and writing and the two
// cannot drift apart.
std::optional<double> OverlayConfig::*member(OverlayNumber field) {
    switch (field) {
    case OverlayNumber::ftp:
        return &OverlayConfig::ftp;
    case OverlayNumber::maxHeartRate:
        return &OverlayConfig::maxHeartRate;
    case OverlayNumber::redline:
        return &OverlayConfig::redline;
    }
    // A value without a case above ends up on `ftp`, so a new `OverlayNumber` needs its own case.
    return &OverlayConfig::ftp;
}

void editOverlay(AppModel& model, const std::function<void(OverlayConfig&)>& change) {
    // Handing over the getter and setter keeps the writing with the model's own `setOverlay`.
    edit(model, &AppModel::overlay, &AppModel::setOverlay, change);
}

// The overlay promises two rider colours; one read from an odd file still gets both before an edit.
void ensureRiderColors(OverlayConfig& overlay) {
    const OverlayConfig defaults;
    // Starts at the present size, so colours already there are kept: a list of one gains only the
    // second default.
    for (std::size_t i = overlay.riderColors.size(); i < defaults.riderColors.size(); ++i) {
        overlay.riderColors.push_back(defaults.riderColors[i]);
    }
}

}  // namespace

std::string numberFieldText(std::optional<double> value, const QLocale& locale) {
    if (!value) return {};
    // The 'f' format rules out exponents, and the shortest precision writes no needless zeros: 250
    // reads "250", not "250.000000".
    return locale.toString(*value, 'f', QLocale::FloatingPointShortest).toStdString();
}

bool enterNumber(AppModel& model, OverlayNumber field, std::string_view text, const QLocale& locale) {
    // The length is passed along because a string view need not end in a null character.
    const QString typed = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    // Stays empty for blank text, which clears the field instead of being refused.
    std::optional<double> value;
    if (!typed.isEmpty()) {
        bool ok = false;
        const double number = locale.toDouble(typed, &ok);
        // Refused before the model is touched, so the earlier number stays. The finite test also
        // turns away infinities and NaN.
        if (!ok || !std::isfinite(number)) return false;
        value = number;
    }
    // A redline below the lowest is stored as none, and the entry still counts as accepted.
    if (field == OverlayNumber::redline && value && *value < kLowestRedline) value.reset();
    editOverlay(model, [&](OverlayConfig& o) { o.*member(field) = value; });
    return true;
}

std::optional<double> numberValue(const AppModel& model, OverlayNumber field) { return model.overlay().*member(field); }

std::string autoRedline(const std::vector<std::shared_ptr<RideItem>>& rides, const QLocale& locale) {
    // The first ride with a reading decides, in list order; null rides are skipped.
    const auto read = std::find_if(rides.begin(), rides.end(), [](const auto& ride) { return ride && ride->engine(); });
    if (read == rides.end()) return "auto";
    // What the dials draw for an overlay without a redline of its own.
    const double redline = OverlayConfig{}.rpmScale((*read)->engine()->profile.maxRPM).redline;
    return locale.toString(base::clampedRound<qlonglong>(redline)).toStdString();
}

std::string fullScaleLabel(double gaugeMax, UnitSystem units) {
    return "Full scale " + std::to_string(base::clampedCast<long long>(gaugeMax)) + " " +
           base::asciiLowercased(speedUnit(units));
}

// Strict at both ends, so a gauge standing on a limit cannot step past it. `stepGaugeMax` asks the
// same question before it changes anything.
bool canStepGaugeMax(double gaugeMax, bool up) { return up ? gaugeMax < kGaugeMaxHigh : gaugeMax > kGaugeMaxLow; }

void applyWidgetPreset(AppModel& model, WidgetPreset preset) {
    editOverlay(model, [&](OverlayConfig& o) { o.widgets = widgets(preset); });
}

void setWidgetShown(AppModel& model, WidgetKind kind, bool shown) {
    editOverlay(model, [&](OverlayConfig& o) {
        if (shown) {
            o.widgets.insert(kind);
        } else {
            o.widgets.erase(kind);
        }
    });
}

void resetWidgetPositions(AppModel& model) {
    editOverlay(model, [](OverlayConfig& o) { o.layout.clear(); });
}

void moveWidget(AppModel& model, WidgetKind kind, WidgetSlot spot) {
    editOverlay(model, [&](OverlayConfig& o) { o.move(kind, spot, std::nullopt); });
}

void setAutoGaugeRange(AppModel& model, bool automatic) {
    editOverlay(model, [&](OverlayConfig& o) {
        if (automatic) {
            o.gaugeMax.reset();
        } else if (!o.gaugeMax) {
            o.gaugeMax = kFixedGaugeMax;
        }
    });
}

void stepGaugeMax(AppModel& model, bool up) {
    editOverlay(model, [&](OverlayConfig& o) {
        // An automatic range has no number to step. This return leaves only the lambda, with the
        // config unchanged.
        if (!o.gaugeMax || !canStepGaugeMax(*o.gaugeMax, up)) return;
        // The clamp matters when the maximum is less than one step from a limit: it then lands on
        // the limit itself.
        o.gaugeMax = std::clamp(*o.gaugeMax + (up ? kGaugeMaxStep : -kGaugeMaxStep), kGaugeMaxLow, kGaugeMaxHigh);
    });
}

void setAccentColor(AppModel& model, OverlayColor color) {
    editOverlay(model, [&](OverlayConfig& o) {
        // Must come before the indexing below, which would be undefined on an empty list.
        ensureRiderColors(o);
        o.accent = color;
        // Written together with the accent, so the first rider's colour matches it after this
        // edit.
        o.riderColors[0] = color;
    });
}

void setRiderBColor(AppModel& model, OverlayColor color) {
    editOverlay(model, [&](OverlayConfig& o) {
        // Index 1 exists only once both colours are there. The accent is left alone.
        ensureRiderColors(o);
        o.riderColors[1] = color;
    });
}

}  // namespace quarrow::app
