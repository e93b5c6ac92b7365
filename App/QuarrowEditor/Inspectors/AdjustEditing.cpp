/*
 * Turns the Adjust panel's gestures into writes of a whole settings set, and words the notes, help
 * and tick positions the panel shows. An edit of single keys copies the set that the scope selects
 * through `values`, changes the copy and hands it back through `set`; reset and paste hand over a
 * complete set instead. Auto is the exception: it goes straight to the clip's or photo's own
 * binding. Nothing is stored here between calls, so each function works from what the model and
 * the binding give at that moment.
 */
#include "Inspectors/AdjustEditing.h"

#include "ApplicationModel/AppModel.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Render/FrameMotion.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app::AdjustEditing {
namespace {

// Steps per unit of a key's slider: 10 for straighten, 20 for exposure, 1 for the others.
double stepsPerUnit(Key key) { return std::round(1 / step(key)); }

// Makes an owning string, because a `std::string_view` can't be joined to a string literal or a
// `std::string` with `+`.
std::string text(std::string_view view) { return std::string(view); }

}  // namespace

ImageAdjustments values(const AppModel& model, const AdjustBinding& own) {
    return model.adjustScope() == AdjustScope::all ? model.look() : own.get();
}

void set(AppModel& model, const AdjustBinding& own, const ImageAdjustments& values) {
    if (model.adjustScope() == AdjustScope::all) {
        model.setLook(values);
    } else {
        own.set(values);
    }
}

ImageAdjustments effective(const AppModel& model, const AdjustBinding& own) {
    return model.adjustScope() == AdjustScope::all ? model.look() : combined(model, own);
}

ImageAdjustments combined(const AppModel& model, const AdjustBinding& own) { return model.look().combined(own.get()); }

void setValue(AppModel& model, const AdjustBinding& own, Key key, double value) {
    ImageAdjustments edited = values(model, own);
    edited.set(key, value);
    set(model, own, edited);
}

// Dividing by a whole number of steps gives a cleaner decimal than multiplying by 0.05 would.
// Exposure 0.333 becomes 6.66 steps, rounds to 7 and returns 0.35. The result isn't held to the
// key's range here.
double snapped(Key key, double value) {
    const double n = stepsPerUnit(key);
    return std::round(value * n) / n;
}

int sliderTicks(Key key, double value) {
    const double ticks = std::round(value * stepsPerUnit(key));
    // NaN and both infinities give tick 0, since converting them to `int` would be undefined.
    if (!std::isfinite(ticks)) return 0;
    // The clamp runs while the number is still a double, so a huge value ends at the last tick
    // instead of overflowing the cast.
    return static_cast<int>(
        std::clamp(ticks, static_cast<double>(lowestTick(key)), static_cast<double>(highestTick(key))));
}

double tickValue(Key key, int ticks) { return ticks / stepsPerUnit(key); }

// Rounds rather than truncates, because a product that falls just below a whole number would
// otherwise lose a step at the end of the slider.
int lowestTick(Key key) { return static_cast<int>(std::lround(range(key).lower * stepsPerUnit(key))); }

int highestTick(Key key) { return static_cast<int>(std::lround(range(key).upper * stepsPerUnit(key))); }

std::string scopeNote(AdjustScope scope, const ImageAdjustments& look, std::string_view noun) {
    if (scope == AdjustScope::all) {
        return "The look for every clip and photo in the project. Each one's own adjustments add to it.";
    }
    if (look.isIdentity()) return "Changes only this " + text(noun) + ".";
    return "Changes only this " + text(noun) + ", on top of the look for all clips.";
}

bool showsSlider(Key key, AdjustScope scope, bool hasFootage) {
    if (hasFootage || scope == AdjustScope::all) return true;
    return key != Key::speedBlur && key != Key::horizon;
}

bool showsSpeedBlurOptions(const ImageAdjustments& effective) { return effective.speedBlur > 0; }

// A preset id that names no preset falls back to the default preset, so there's a size in either
// case.
base::Size exportSize(const AppModel& model) {
    return ExportPreset::named(model.presetID()).value_or(ExportPreset::defaultPreset()).size();
}

std::vector<std::string> notes(const AppModel& model, const AdjustBinding& own, Group group,
                               const std::optional<FootageData>& footage) {
    const ImageAdjustments c = combined(model, own);
    // In "This clip" this is the own set alone, while `c` also has the look in it. Notes tested on
    // `edited` speak of what the visible sliders hold, those tested on `c` of what the picture
    // shows.
    const ImageAdjustments edited = values(model, own);
    std::vector<std::string> found;
    if (group == Group::detail) {
        if (c.speedBlur > 0 && c.speedBlurAlways < 0.5 && footage && footage->lacksSpeed) {
            found.emplace_back(
                "This video has no GPS speed, so Speed blur only shows when it's set to Always. Or line the video up "
                "with an activity that has GPS (Data tab) to use its speed.");
        }
    } else if (group == Group::level) {
        const base::Size size = exportSize(model);
        // The three cases exclude each other: with a lock set in the edited set and no gravity
        // data, only this note shows, even if straighten is set too.
        if (edited.horizon > 0 && footage && footage->lacksGravity) {
            found.emplace_back(
                "This video has no gravity data (it isn't from a GoPro HERO9 or later), so Horizon lock does "
                "nothing.");
        } else if (c.horizon > 0 && footage && footage->tiltRange) {
            const ClosedRange tilt = *footage->tiltRange;
            FrameMotion motion;
            motion.tilt = 0.0;
            motion.tiltRange = tilt;
            const double zoom = c.level(motion, size).zoom;
            found.push_back(
                base::formatted("Turns with the camera's tilt (%.0f\u00B0 to %.0f\u00B0 in this clip), "
                                "zooming in %.2f\u00D7 so the picture always fills the frame.",
                                tilt.lower, tilt.upper, zoom));
            // Uses the combined value, so a straighten that comes from the look alone is mentioned
            // here as well.
            if (c.straighten != 0) {
                found.push_back("Straighten turns it a further " + format(Key::straighten, c.straighten) + " on top.");
            }
        } else if (edited.straighten != 0) {
            // A frame with a side under 1 counts as no zoom, so the zoom is never worked out for
            // an empty picture.
            const double zoom =
                size.width < 1 || size.height < 1 ? 1.0 : ImageAdjustments::zoom(size, edited.straighten);
            found.push_back(base::formatted("Zooms in %.2f\u00D7 so the turned picture still fills the frame.", zoom));
        }
    }
    return found;
}

std::string blurModeHelp(UnitSystem units) {
    // The figure is derived from the upper end of the blur's speed range, so the text follows if
    // that constant changes.
    const double full = speed(units, ImageAdjustments::kSpeedBlurSpeeds.upper);
    return base::formatted(
        "With speed: more blur the faster you go, from the GPS speed (all of it from %.0f %s). "
        "Always: the same blur all the time, also on videos without GPS.",
        full, units == UnitSystem::imperial ? "mph" : "km/h");
}

// The choice is kept as a number like the other keys. `setBlursAlways` writes 0 or 1, and the
// midpoint splits whatever else is stored; `notes` tests the same 0.5.
bool blursAlways(const ImageAdjustments& values) { return values.speedBlurAlways >= 0.5; }

void setBlursAlways(AppModel& model, const AdjustBinding& own, bool always) {
    setValue(model, own, Key::speedBlurAlways, always ? 1 : 0);
}

EdgeBlur padBlur(const ImageAdjustments& effective) {
    // The keys are percentages and the blur takes fractions: a `speedBlurX` of 50 becomes 0.5.
    // `setPadPoint` multiplies by 100 to go the other way.
    return EdgeBlur(1, effective.speedBlurX / 100, effective.speedBlurY / 100, effective.speedBlurMiddle / 100,
                    effective.speedBlurBottom / 100, 0);
}

void setPadPoint(AppModel& model, const AdjustBinding& own, double x, double y) {
    // The pad shows the combined centre, so in "This clip" the own offsets are what the look leaves to go.
    const ImageAdjustments base = model.adjustScope() == AdjustScope::all ? ImageAdjustments::identity() : model.look();
    // Both coordinates go into one copy, so a drag makes one write rather than one for each axis.
    ImageAdjustments edited = values(model, own);
    // With the pad at x = 0.5 and a look of 20, the own offset becomes 50 - 20 = 30, which
    // together with the look gives 50 again.
    edited.set(Key::speedBlurX, 100 * x - base.speedBlurX);
    edited.set(Key::speedBlurY, 100 * y - base.speedBlurY);
    set(model, own, edited);
}

ImageAdjustments autoResult(const ImageAdjustments& proposal, const ImageAdjustments& own,
                            const ImageAdjustments& look) {
    // Starting from the own set is what keeps its footage keys, since the loop skips them.
    ImageAdjustments result = own;
    for (const Key key : ImageAdjustments::allKeys()) {
        if (!ImageAdjustments::isFootageKey(key)) result.set(key, proposal[key]);
    }
    // A horizon lock already levels the picture; Auto's straightening would turn it twice.
    const double kept = 1 - std::min(own.horizon + look.horizon, 100.0) / 100;
    // An own lock of 40 and a look of 20 leave 0.4 of the turn, so a proposed 3.2 becomes 1.28 and
    // is stored as 1.3. Locks that add up to 100 or more leave no straightening.
    result.set(Key::straighten, std::round(proposal.straighten * kept * 10) / 10);
    return result;
}

std::string autoNote(const ImageAdjustments& result, std::string_view noun) {
    std::string items;
    for (const Key key : ImageAdjustments::allKeys()) {
        // Keys at zero are left out, and "already looks right" appears only when every key is
        // zero. Footage keys carried over from the own set are listed too.
        if (result[key] == 0) continue;
        if (!items.empty()) items += ", ";
        items += text(base::title(key)) + " " + format(key, result[key]);
    }
    std::string note = items.empty() ? "Auto: this " + text(noun) + " already looks right." : "Auto: " + items + ".";
    if (result.straighten != 0) note += " Straighten comes from the camera's gravity sensor.";
    return note;
}

std::string unreadableNote(std::string_view noun) { return "Couldn't read this " + text(noun) + "'s pictures."; }

std::string applyAuto(const AppModel& model, const AdjustBinding& own, const ImageAdjustments& proposal,
                      std::string_view noun) {
    // The own set has to be read before the write below, because its horizon lock and footage keys
    // shape the result.
    const ImageAdjustments result = autoResult(proposal, own.get(), model.look());
    own.set(result);
    return autoNote(result, noun);
}

// In "This clip" the look still applies afterwards, so the picture returns to the look and not
// necessarily to the untouched footage.
void reset(AppModel& model, const AdjustBinding& own) { set(model, own, ImageAdjustments::identity()); }

std::string copy(AppModel& model, const AdjustBinding& own) {
    // Takes the set of the current scope without combining. A look copied in "All clips" can
    // therefore be pasted as one clip's own set, and the other way round.
    model.setAdjustClipboard(values(model, own));
    return "Copied. Select another clip or photo and paste.";
}

std::optional<std::string> paste(AppModel& model, const AdjustBinding& own) {
    const std::optional<ImageAdjustments> clipboard = model.adjustClipboard();
    // With nothing copied, the edited set stays as it is and no write happens.
    if (!clipboard) return std::nullopt;
    set(model, own, *clipboard);
    return "Pasted.";
}

std::optional<Group> groupNamed(std::string_view text) { return base::fromStoredText<Group>(text); }

}  // namespace quarrow::app::AdjustEditing
