#pragma once

#include "ApplicationModel/AdjustScope.h"
#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Render/EdgeBlur.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

class AppModel;

/// The shown clip's or photo's own picture settings as the Adjust panel reads and writes them: the host's
/// getter and setter (a ride item's or a photo item's `adjust`), so the panel keeps no copy of its own.
struct AdjustBinding {
    std::function<ImageAdjustments()> get;
    std::function<void(ImageAdjustments)> set;
};

/// What the ride editor knows of a video's sensor data, for the panel's notes; a photo has none.
struct FootageData {
    /// The camera's sensor streams were read and hold no gravity (horizon) track.
    bool lacksGravity = false;
    /// The ride's telemetry has no usable GPS speed.
    bool lacksSpeed = false;
    /// The lowest to highest camera tilt over the In–Out clip, in degrees; none without gravity data.
    std::optional<ClosedRange> tiltRange;

    friend bool operator==(const FootageData&, const FootageData&) = default;
};

// The Adjust panel's rules and the writes it makes, without pixels. In scope "This clip" the panel edits
// the source's own set, which is laid over the project look; in "All clips" it edits the look itself. Every
// write is one write of the binding or of `AppModel::look` (none when nothing changes), so the project's
// history records it like any other change. GUI thread only.
namespace AdjustEditing {

using Key = ImageAdjustments::Key;
using Group = ImageAdjustments::Group;

/// The set the panel edits: the look in "All clips", the source's own set in "This clip".
ImageAdjustments values(const AppModel& model, const AdjustBinding& own);
/// Writes a whole set to where `values` reads it.
void set(AppModel& model, const AdjustBinding& own, const ImageAdjustments& values);
/// The picture as the panel sees it: the look alone in "All clips", the look combined with the source's
/// own set in "This clip".
ImageAdjustments effective(const AppModel& model, const AdjustBinding& own);
/// The look combined with the source's own set, whatever the scope.
ImageAdjustments combined(const AppModel& model, const AdjustBinding& own);

/// One key written into a copy of `values` through the clamping setter, then `set`.
void setValue(AppModel& model, const AdjustBinding& own, Key key, double value);

/// A slider's value snapped to its step: tenths for straighten, 0.05 for exposure, whole numbers for the
/// others, halves away from zero.
double snapped(Key key, double value);
/// The slider works in whole steps: the step count of a value, the value of a step count, and the range.
int sliderTicks(Key key, double value);
double tickValue(Key key, int ticks);
int lowestTick(Key key);
int highestTick(Key key);

/// The explanation under the scope picker.
std::string scopeNote(AdjustScope scope, const ImageAdjustments& look, std::string_view noun);
/// Whether a key's slider shows: a photo (no footage) in "This clip" has no speed blur and no horizon lock;
/// the look also reaches videos, so "All clips" shows them.
bool showsSlider(Key key, AdjustScope scope, bool hasFootage);
/// The speed-blur options follow the speed blur slider while the effective speed blur is above 0.
bool showsSpeedBlurOptions(const ImageAdjustments& effective);

/// The notes under a group section, in the order they show.
std::vector<std::string> notes(const AppModel& model, const AdjustBinding& own, Group group,
                               const std::optional<FootageData>& footage);

/// The frame the notes and the spot pad measure: the current export format's size, else the default's.
base::Size exportSize(const AppModel& model);

/// "Blur": With speed (false) or Always (true).
bool blursAlways(const ImageAdjustments& values);
void setBlursAlways(AppModel& model, const AdjustBinding& own, bool always);
/// The Blur choice's help, with the speed of full blur in `units`: "… (all of it from 25 mph) …".
std::string blurModeHelp(UnitSystem units);

/// The spot pad's blur: where the combined picture's blur centre, sharp middle and sharp bottom are.
EdgeBlur padBlur(const ImageAdjustments& effective);
/// Stores the pad's point (each −1 … 1) so that the picture's blur centre lands there: the own offsets
/// over the look in "This clip", the look itself in "All clips", each held to its key's range.
void setPadPoint(AppModel& model, const AdjustBinding& own, double x, double y);

/// The set Auto writes to the source's own set: the colour keys of `proposal`, its straighten scaled down
/// by the horizon lock already in force and taken to tenths, every other footage key as `own` has it. Each
/// value is held to its key's range.
ImageAdjustments autoResult(const ImageAdjustments& proposal, const ImageAdjustments& own,
                            const ImageAdjustments& look);
/// The note after Auto wrote `result`.
std::string autoNote(const ImageAdjustments& result, std::string_view noun);
/// The note when Auto could read no picture.
std::string unreadableNote(std::string_view noun);
/// Writes Auto's set to the own binding, whatever the scope, and gives its note.
std::string applyAuto(const AppModel& model, const AdjustBinding& own, const ImageAdjustments& proposal,
                      std::string_view noun);

/// Reset: the edited set back to the identity.
void reset(AppModel& model, const AdjustBinding& own);
/// Copy: every key of the edited set onto the adjustment clipboard; gives the note.
std::string copy(AppModel& model, const AdjustBinding& own);
/// Paste: the clipboard's set replaces the edited set, footage keys included; gives the note, or none when
/// the clipboard is empty.
std::optional<std::string> paste(AppModel& model, const AdjustBinding& own);

/// The section a "--adjust-group=" value names; none for any other text.
std::optional<Group> groupNamed(std::string_view text);

}  // namespace AdjustEditing
}  // namespace quarrow::app
