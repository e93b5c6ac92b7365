#pragma once

// What the logo section decides without drawing: the logo a chosen file makes, the edit rule of its
// picker and sliders, the sliders' steps, the alert for a file that is no image, and the cells of the
// checkerboard behind the thumbnail.

#include "QuarrowKit/Widgets/LogoOverlay.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// What the controls show: the logo, or while there is none a logo of no file at the top left, 0.18 and
/// fully opaque (the values a first chosen image starts with).
LogoOverlay shownLogo(const std::optional<LogoOverlay>& logo);

/// The logo of a newly chosen image: the current logo's place, size and opacity, so that replacing the
/// image moves nothing, or a new logo's without one; the file's path and no bookmark (Linux has none).
LogoOverlay chosenLogo(const std::optional<LogoOverlay>& current, const std::filesystem::path& file);

/// The alert for a chosen file that does not read as an image: "notes.txt isn't an image Olvara can read."
std::string unreadableImageMessage(const std::filesystem::path& file);

/// The chooser's name filter: PNG, HEIC, TIFF, JPEG and the other images the photo layer knows, in both
/// letter cases, since Linux file names are case-sensitive.
std::string logoImageFilter();

/// Applies `change` to a copy of the current logo and sets it through `AppModel::setLogo` (remembered for
/// new projects when `remember`); nothing at all without a logo, since the controls then show defaults
/// of no file.
void editLogo(AppModel& model, const std::function<void(LogoOverlay&)>& change, bool remember = true);

/// A continuous range laid on a slider's integer steps of 0.001, fine enough that a drag reads as smooth
/// and coarse enough that the range's ends and the usual values (0.18, 0.5) fall on a step exactly.
struct SliderScale {
    double lower;
    double upper;

    /// The last step; the first is 0.
    int steps() const;
    /// The step nearest `value`, kept within the range; NaN gives the first.
    int step(double value) const;
    /// The value of `step`, kept within the range.
    double value(int step) const;
};

inline constexpr SliderScale kLogoSizeScale{LogoOverlay::kMinSize, LogoOverlay::kMaxSize};
inline constexpr SliderScale kLogoOpacityScale{0.1, 1.0};

/// One square of the checkerboard, by column and row of `kCheckerCell`-sized cells.
struct CheckerCell {
    int column;
    int row;
    friend bool operator==(const CheckerCell&, const CheckerCell&) = default;
};

inline constexpr double kCheckerCell = 6;

/// The grey squares over a white area of `width` × `height`: for every row i from 0 to ⌊height / 6⌋ and
/// column j from 0 to ⌊width / 6⌋, both inclusive so that the partial cells at the edges are drawn, the
/// cell at (6j, 6i) when i + j is even. Row by row, top first. None for an area that is not a number or
/// not positive.
std::vector<CheckerCell> checkerboardGreyCells(double width, double height);

}  // namespace quarrow::app
