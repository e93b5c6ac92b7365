#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Activity/ActivityAlignment.h"
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

/// The Align Data sheet's working values. Nothing here reaches the model until Done or Unlink; every text,
/// colour and argument the sheet shows or passes is a function of it (below), so the sheet's rules are tested
/// without a widget. Activity time = clip time + `offset`.
struct AlignState {
    std::optional<base::Uuid> activityID;  // the activity chosen in the sheet
    double offset = 0;                     // seconds
    double anchor = 0;                     // centre of the fine slider's range
    ActivityAlignment::Method method = ActivityAlignment::Method::manual;
    std::optional<double> clockOffset;  // what the clocks alone give
    std::optional<double> margin;       // the whole-activity search's lead over its best rival
    std::shared_ptr<const ActivityAligner::CameraSignal> signal;
    std::optional<ActivityAligner::MatchKind> kind;
    std::vector<double> reference;    // the activity's series for `kind`, one value a second
    std::optional<double> dragStart;  // `offset` when the current chart drag began
    bool shiftOthers = true;
    bool fixClock = true;
    bool useActivityGPS = false;
    bool working = false;
    std::optional<std::string> note;
};

// ---- What the sheet shows -------------------------------------------------------------------------------

/// The camera's series for the match kind; null before the signals arrive or when nothing matches.
const std::vector<double>* cameraSeries(const AlignState& state);
/// The correlation of the camera with the activity at the current offset (its size for turns, since a
/// camera mounted the other way round turns with the opposite sign); nothing when it cannot be computed.
std::optional<double> score(const AlignState& state);
/// What Done stores: the margin only for a match found by the data.
ActivityAlignment current(const AlignState& state);
/// "GPS clock", "Matched · could be elsewhere", … with " · match 0.83" when there is a score.
std::string statusText(const AlignState& state);
enum class PillTone { green, orange };
/// Orange when the placement should be checked.
PillTone pillTone(const AlignState& state);
/// More than a minute from what the clocks say: the clock fix, the also-move toggle and Done follow it.
bool farFromClock(const AlignState& state);

/// "Clip starts −1:15.2 into the activity" (tenths cut, not rounded).
std::string readoutText(double offset);
/// "· +12.3 s from the camera's GPS clock"; nothing when no clock offset is known or the two lie within
/// 0.05 s.
std::optional<std::string> clockDifferenceText(const AlignState& state);
/// "Whole activity · 1:02:03 · drag your clip to place it roughly".
std::string overviewCaption(double activityDuration);
/// The blue legend entry: the camera series' title, or "Camera".
std::string cameraLegend(const std::optional<ActivityAligner::MatchKind>& kind);
/// The green legend entry: "GPX speed", "FIT turning (GPS track)", "Activity speed" when the file is gone.
std::string activityLegend(const std::optional<ActivityAligner::MatchKind>& kind,
                           const std::optional<std::string>& fileExtension);

/// The line under the detail chart: the placing's note (orange), or why nothing is matched, or how turns are
/// matched; nothing while the signals load.
struct Explanation {
    std::string text;
    bool warning = false;
};
std::optional<Explanation> explanation(const AlignState& state);

// ---- Clock fix, GPS choice, also-move ------------------------------------------------------------------

/// What the clock fix needs to know of the clip and the chosen activity.
struct ClockFacts {
    bool hasGPSClock = false;
    std::optional<base::Date> cameraDate;  // the file's creation date, else the clip's start date
    double clockCorrection = 0;
    std::string activityName;
    base::Date activityStart;
    std::size_t sameCameraWithoutGPS = 0;
};
struct ClockFixTexts {
    std::string toggle;
    std::string caption;
};
/// The clock fix panel's toggle label and caption; nothing when the clip lies within a minute of its clock or
/// the camera has no date. Dates are written in `locale` and `timeZone` (empty: the user's).
std::optional<ClockFixTexts> clockFix(const AlignState& state, const ClockFacts& facts, std::string_view locale = {},
                                      std::string_view timeZone = {});

struct GPSChoiceTexts {
    bool toggle = false;  // only a camera with a usable track can choose
    std::string label;
    std::string caption;
};
/// The GPS choice: a toggle with the camera's share of good GPS, or the note that the camera never got a fix.
GPSChoiceTexts gpsChoice(bool cameraSeriesValid, std::string_view activityFileName, double cameraGPSShare);

/// Correcting the camera's clock already moves its clips without GPS time, so the also-move toggle then hides.
bool correctsCamera(const AlignState& state, bool hasGPSClock);
/// "Also move 3 other clips"; nothing when there is nothing to move along or the camera's clock gets fixed.
std::optional<std::string> alsoMoveText(const AlignState& state, std::size_t others, bool hasGPSClock);
inline constexpr std::string_view kAlsoMoveTooltip =
    "Other clips from this camera placed by its clock are usually off by the same amount.";

/// What Done hands the model: the link with its corrections, whether the other clips move along, and the
/// GPS choice to apply afterwards. Nothing without a chosen activity (Done then only closes).
struct DoneArguments {
    base::Uuid activityID;
    ActivityAlignment alignment;
    bool correctCamera = false;
    bool correctActivity = false;
    bool shiftOthers = false;  // pass the sheet's other clips as the ones to move along
    bool useActivityGPS = false;
};
std::optional<DoneArguments> doneArguments(const AlignState& state, bool hasGPSClock);

// ---- Moving the clip ------------------------------------------------------------------------------------

/// The one way a control puts an offset by hand: the method becomes manual, the note and any search margin
/// go, and the slider's range re-centres once the offset is more than 55 s from its centre.
void set(AlignState& state, double offset);

/// Seconds per point of a chart `width` wide over `span` seconds (a width of a point or less counts as 1).
double secondsPerPoint(double span, double width);
/// A change of an overview drag that started at `startX` and has moved `translationX`: a press on the clip
/// holds it where it is, a press beside it centres the clip there; whole seconds.
void overviewDrag(AlignState& state, double startX, double translationX, double width, double activityDuration,
                  double clipDuration);
/// A change of a detail drag: the green curve follows the pointer, so dragging right lowers the offset;
/// not rounded.
void detailDrag(AlignState& state, double translationX, double width, double clipDuration);
void dragEnded(AlignState& state);

/// The fine slider in tenths of a second: its range around the anchor and its value.
struct SliderTenths {
    int minimum = 0;
    int maximum = 0;
    int value = 0;
};
SliderTenths slider(const AlignState& state);
/// The slider moved to `seconds`: the offset to the nearest tenth.
void sliderMoved(AlignState& state, double seconds);

/// The step buttons, left and right of the slider.
inline constexpr std::array<double, 4> kStepsBefore = {-60, -10, -1, -0.1};
inline constexpr std::array<double, 4> kStepsAfter = {0.1, 1, 10, 60};
/// "−10", "+0.1", "+1 m".
std::string stepLabel(double step);
/// "Move the clip 10.0 s earlier in the activity".
std::string stepTooltip(double step);
void nudge(AlignState& state, double step);

/// Rounded to the nearest tenth, halves away from zero.
double roundedToTenth(double seconds);

}  // namespace quarrow::app
