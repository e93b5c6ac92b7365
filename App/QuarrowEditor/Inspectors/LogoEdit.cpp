/*
 * Holds the logo section's decisions apart from its widgets. A picked file or a moved control
 * becomes a changed copy of the current logo, and `editLogo` is the one place that hands such a
 * copy to the model. The slider conversions count in whole thousandths in both directions, so a
 * value read from a step leads back to that step.
 */
#include "Inspectors/LogoEdit.h"

#include "ApplicationModel/AppModel.h"
#include "Platform/Foundation/CheckedCast.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace quarrow::app {

namespace {

constexpr double kSliderResolution = 1000;  // steps per unit

// Rounded because a decimal bound times 1000 can land a hair below the whole number, which cutting
// would lower by one.
int thousandths(double value) { return base::clampedRound<int>(value * kSliderResolution); }

}  // namespace

LogoOverlay shownLogo(const std::optional<LogoOverlay>& logo) { return logo.value_or(LogoOverlay{}); }

LogoOverlay chosenLogo(const std::optional<LogoOverlay>& current, const std::filesystem::path& file) {
    LogoOverlay logo = shownLogo(current);
    logo.path = file.string();
    // Cleared because the copy above would otherwise carry over the bookmark of the replaced file.
    logo.bookmark = std::nullopt;
    return logo;
}

std::string unreadableImageMessage(const std::filesystem::path& file) {
    return file.filename().string() + " isn't an image Olvara can read.";
}

std::string logoImageFilter() {
    std::string filter = "Images (";
    const char* separator = "";
    for (const std::string_view extension :
         {"png", "heic", "heif", "hif", "tif", "tiff", "jpg", "jpeg", "jpe", "svg"}) {
        for (const bool upper : {false, true}) {
            std::string name(extension);
            // This shift is right for the letters a to z only; a digit in a new extension would
            // turn into another character.
            if (upper) std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c - 'a' + 'A'; });
            filter += separator;
            filter += "*." + name;
            separator = " ";
        }
    }
    return filter + ")";
}

void editLogo(AppModel& model, const std::function<void(LogoOverlay&)>& change, bool remember) {
    auto logo = model.overlay().logo;
    if (!logo) return;
    change(*logo);
    model.setLogo(std::move(logo), remember);
}

// Each end is rounded before subtracting: 0.1 to 1.0 gives 1000 - 100 = 900 steps.
int SliderScale::steps() const { return thousandths(upper) - thousandths(lower); }

int SliderScale::step(double value) const {
    if (std::isnan(value)) return 0;
    // On a scale from 0.1 to 1.0, a value of 0.5 gives step 400; values outside the range give the
    // first or last step.
    return std::clamp(base::clampedRound<int>((value - lower) * kSliderResolution), 0, steps());
}

double SliderScale::value(int step) const {
    // Whole thousandths over the resolution, so that a step gives back the same double as its literal.
    return (thousandths(lower) + std::clamp(step, 0, steps())) / kSliderResolution;
}

std::vector<CheckerCell> checkerboardGreyCells(double width, double height) {
    std::vector<CheckerCell> cells;
    // Written as a negated comparison so that NaN is turned away too.
    if (!(width > 0) || !(height > 0)) return cells;
    const int columns = base::clampedCast<int>(std::floor(width / kCheckerCell));
    const int rows = base::clampedCast<int>(std::floor(height / kCheckerCell));
    for (int i = 0; i <= rows; ++i) {
        // Starting at `i % 2` shifts every other row by one cell. An area of 13 × 7 has columns 0
        // to 2 and rows 0 to 1, giving (0, 0), (2, 0) and (1, 1) as column and row.
        for (int j = i % 2; j <= columns; j += 2) cells.push_back({j, i});
    }
    return cells;
}

}  // namespace quarrow::app
