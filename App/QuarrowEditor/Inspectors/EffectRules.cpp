/*
 * Derives what the effects list and its editors show from an effect's numbers and its place in the
 * clip, keeping no state between calls. Row opacity and row help both start from whether the
 * effect begins inside the clip. The two speed functions belong together: an index from
 * `nearestSpeedOption` is meaningful only in the list that `speedOptions` returns for the same
 * speed. The label functions format a number that is already in its final unit, and the rush
 * labels share one threshold below which a setting reads as off.
 */
#include "Inspectors/EffectRules.h"

#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Render/SpeedChange.h"

#include <cmath>

namespace quarrow::app::effectRules {

namespace {

// Rounds to a whole percent, halves away from zero: 0.125 becomes 12.5 and reads "13%".
std::string percent(double fraction) { return std::to_string(std::lround(fraction * 100)) + "%"; }

// A slider at its lowest stores exactly 0, but one that was dragged may land a hair above it.
constexpr double kOff = 0.001;

}  // namespace

double rowOpacity(const ClipEffect& effect, ClosedRange clip) {
    if (clip.contains(effect.start())) return 1;
    const ClosedRange span = effect.mark().range;
    // Both comparisons are strict, so a span that only touches the clip stays whole: for a clip of
    // 10 to 20, a span of 5 to 10 gives 1, while one of 5 to 9.9 gives 0.5.
    return span.upper < clip.lower || span.lower > clip.upper ? 0.5 : 1;
}

std::string rowHelp(const ClipEffect& effect, ClosedRange clip) {
    if (clip.contains(effect.start())) return "Click to edit it";
    return "Outside the clip's In\u2013Out: it does nothing until the clip covers it";
}

// The views point at string literals, so a caller may keep them for as long as it likes.
std::string_view explanation(EffectKind kind) {
    switch (kind) {
    case EffectKind::slowMotion:
        return "Your clips are 30 frames a second, so the frames in between are made up from the ones either side. "
               "Footage shot at 120 or 240 frames a second slows down cleanly. The ride's sound slows too, keeping "
               "its pitch; widgets slow with the video.";
    case EffectKind::fastForward:
        return "The widgets race along with the video. The ride's sound fades out above 2\u00d7 (a fast-forwarded "
               "engine is just noise).";
    case EffectKind::freezeFrame:
        return "The widgets hold their readings, and the ride's sound stops while the frame holds; music plays on.";
    case EffectKind::punchIn:
        return "Pushes in fast, holds, then eases back out. Drag the box to choose what it zooms toward; that spot "
               "stays put while everything else grows around it.";
    case EffectKind::speedRush:
        return "Builds up, holds and fades back out, with or without GPS. Drag the dot to where the trail leads: the "
               "blur streams out from there and the shaded middle stays sharp. Sharp bottom keeps the handlebars "
               "crisp.";
    }
    // Reached by a kind without a case above. Leaving out a default case lets the compiler warn
    // when a new kind has no text.
    return {};
}

std::string deleteTitle(EffectKind kind) { return "Delete " + std::string(lookOf(kind).name); }

std::span<const double> speedOptions(double speed) {
    // Speed 1 itself takes the fast list, and so does NaN, for which the comparison is false.
    if (speed < 1) return SpeedChange::slowSpeeds;
    return SpeedChange::fastSpeeds;
}

std::size_t nearestSpeedOption(double speed) {
    const auto options = speedOptions(speed);
    std::size_t best = 0;
    // The distance is a plain difference, not a ratio: between options 2 and 8, a speed of 4.5
    // picks 2 (2.5 away against 3.5). An empty list would leave the index at 0, which is then no
    // valid position.
    for (std::size_t i = 1; i < options.size(); ++i)
        if (std::abs(options[i] - speed) < std::abs(options[best] - speed)) best = i;
    return best;
}

// `steps` counts the steps in one unit: 1.26 at 10 steps becomes 12.6, then 13, then 1.3. It must
// not be 0, which would make a finite value NaN.
double rounded(double value, double steps) { return std::round(value * steps) / steps; }

std::string easeLabel(double ease) { return base::formatted("Ease in and out %.1f s", ease); }
std::string holdLabel(double hold) { return base::formatted("Hold %.1f s", hold); }
std::string zoomLabel(double zoom) { return base::formatted("Zoom %.1f\u00d7", zoom); }
std::string lengthLabel(double length) { return base::formatted("Length %.1f s", length); }

std::string rushBlurLabel(double strength) { return "Blur " + percent(strength); }

std::string rushZoomLabel(double zoom) {
    // The zoom is a factor, so the label shows its excess over 1: a factor of 1.25 reads as 25%.
    if (zoom > 1 + kOff) return "Zoom in " + percent(zoom - 1);
    return "Zoom in: off";
}

std::string rushDarkenLabel(double darken) {
    // Already a fraction, so nothing is subtracted before the percent: 0.4 reads as 40%, while
    // 0.0005 reads as off.
    if (darken > kOff) return "Darken edges " + percent(darken);
    return "Darken edges: off";
}

std::string rushBottomLabel(double bottom) {
    if (bottom > kOff) return "Sharp bottom " + percent(bottom);
    return "Sharp bottom: off";
}

std::string rangeText(double start, double end) {
    // The length is taken from the unrounded ends, so it can differ by a tenth from the difference
    // of the two times shown.
    return TimeFormat::clock(start, true) + " \u2013 " + TimeFormat::clock(end, true) + " \u00b7 " +
           base::formatted("%.1f s", end - start);
}

base::Size spotPadFrame(std::string_view presetID) {
    if (const auto preset = ExportPreset::named(presetID)) return preset->size();
    return ExportPreset::defaultPreset().size();
}

}  // namespace quarrow::app::effectRules
