/*
 * Pure functions over `AlignState`: some derive the sheet's texts, colours and Done's arguments
 * from it, the others change its offset as the clip is moved. Every move ends in `set`, which
 * keeps method, margin, note and slider range in step with the new offset. The score isn't stored:
 * `score` works it out from the two series on each call, so status text, pill and Done agree with
 * the offset of that moment. A chart drag spans several calls and keeps its starting offset in the
 * state until `dragEnded`.
 */
#include "ActivitiesWorkspace/AlignState.h"

#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <fmt/format.h>

#include <cmath>

namespace quarrow::app {

using Method = ActivityAlignment::Method;
using ActivityAligner::MatchKind;

namespace {

// Text and not a char, since U+2212 takes three bytes in UTF-8. Callers format the magnitude and
// put this in front.
constexpr std::string_view kMinus = "\u2212";

}  // namespace

// The pointer leads into the signal that `state.signal` shares, so it must not be kept beyond that
// signal's life.
const std::vector<double>* cameraSeries(const AlignState& state) {
    if (!state.kind || !state.signal) return nullptr;
    switch (*state.kind) {
    case MatchKind::speed:
        return &state.signal->speed;
    case MatchKind::turns:
        return &state.signal->turns;
    case MatchKind::shake:
        return &state.signal->shake;
    }
    // Reached only when the kind is none of the cases above; callers treat it like a missing
    // signal.
    return nullptr;
}

std::optional<double> score(const AlignState& state) {
    const auto* camera = cameraSeries(state);
    // The camera series is picked by `kind` here, but `reference` is stored ready-made, so whoever
    // changes `kind` must replace `reference` too or unlike series get compared.
    if (!camera || state.reference.empty()) return std::nullopt;
    return ActivityAligner::score(*camera, state.reference, state.offset, *state.kind);
}

ActivityAlignment current(const AlignState& state) {
    ActivityAlignment alignment;
    alignment.offset = state.offset;
    alignment.method = state.method;
    alignment.score = score(state);
    alignment.clockOffset = state.clockOffset;
    // A margin describes the spot the search found, so it isn't passed on with a placement that
    // came from a clock or by hand.
    if (state.method == Method::matched) alignment.margin = state.margin;
    return alignment;
}

std::string statusText(const AlignState& state) {
    std::string text;
    switch (state.method) {
    case Method::gpsClock:
        text = "GPS clock";
        break;
    case Method::cameraClock:
        text = "Camera clock · check it";
        break;
    case Method::matched:
        // A margin of 0.05 warns that a rival spot fits almost as well; exactly 0.1, or no margin
        // at all, reads as a plain match.
        text = state.margin && *state.margin < 0.1 ? "Matched · could be elsewhere" : "Matched by the data";
        break;
    case Method::manual:
        text = "Set by hand";
        break;
    }
    if (const auto value = score(state)) text += base::formatted(" · match %.2f", *value);
    return text;
}

PillTone pillTone(const AlignState& state) { return current(state).needsCheck() ? PillTone::orange : PillTone::green; }

bool farFromClock(const AlignState& state) {
    // The clock offset is tested for presence, so 0 counts as known. With 30 from the clocks, an
    // offset of 90 is still near and 90.1 is far.
    return state.clockOffset && std::abs(state.offset - *state.clockOffset) > 60;
}

std::string readoutText(double offset) {
    return "Clip starts " + std::string(offset < 0 ? kMinus : "") + TimeFormat::clock(std::abs(offset), true) +
           " into the activity";
}

std::optional<std::string> clockDifferenceText(const AlignState& state) {
    const auto difference = current(state).clockDifference();
    if (!difference) return std::nullopt;
    // While the signals load the camera's clock is not known to be GPS time.
    const bool gps = state.signal && state.signal->clockIsGPS;
    return "· " + *difference + " from the " + (gps ? "camera's GPS" : "camera's") + " clock";
}

std::string overviewCaption(double activityDuration) {
    return "Whole activity · " + TimeFormat::clock(activityDuration, false) + " · drag your clip to place it roughly";
}

std::string cameraLegend(const std::optional<MatchKind>& kind) {
    return kind ? std::string(ActivityAligner::cameraTitle(*kind)) : "Camera";
}

std::string activityLegend(const std::optional<MatchKind>& kind, const std::optional<std::string>& fileExtension) {
    const std::string file = fileExtension ? *fileExtension : "Activity";
    return file + " " + (kind ? std::string(ActivityAligner::activityTitle(*kind)) : "speed");
}

std::optional<Explanation> explanation(const AlignState& state) {
    // The note comes first, so it hides the standing explanations until `set` clears it.
    if (state.note) return Explanation{*state.note, true};
    // A signal without a kind means loading has ended with nothing to compare; without a signal
    // the sheet is still loading and stays silent.
    if (state.signal && !state.kind) {
        return Explanation{
            "Nothing to match: the clip has no GPS speed or gyro data, or the activity has no speed or "
            "GPS track. Place it by hand.",
            false};
    }
    if (state.kind == MatchKind::turns) {
        return Explanation{
            "No GPS fix in the clip, so it's matched on turns: the camera's gyro against the bends in "
            "the activity's GPS track.",
            false};
    }
    return std::nullopt;
}

std::optional<ClockFixTexts> clockFix(const AlignState& state, const ClockFacts& facts, std::string_view locale,
                                      std::string_view timeZone) {
    // `farFromClock` is true only with a clock offset, which is what allows the dereference below.
    if (!farFromClock(state) || !facts.cameraDate) return std::nullopt;
    // Positive when the clip lies later in the activity than the clocks say. With offset 3700
    // against 100, d is 3600: the activity would have to start an hour earlier to agree, hence the
    // −d in its label.
    const double d = state.offset - *state.clockOffset;
    if (facts.hasGPSClock) {
        return ClockFixTexts{
            "Correct " + facts.activityName + "'s time by " + ActivityAlignment::duration(-d, true),
            "The camera's GPS time is right, so the activity's clock is off. Correcting it lets other clips line up "
            "with it automatically."};
    }
    const auto date = [&](base::Date value) {
        return base::localizedDate(value, base::DateStyle::abbreviated, base::TimeStyle::shortened, locale, timeZone);
    };
    std::string caption = "Saved in the project; the video files aren't changed. ";
    if (facts.sameCameraWithoutGPS < 1) {
        caption += "Its date shows corrected in the sidebar.";
    } else {
        caption += "Also corrects " + countText(facts.sameCameraWithoutGPS, "other clip") +
                   " from this camera without GPS time, and lines them up.";
    }
    // The left date is the camera's with the correction already in force. The right one follows
    // from activity time = clip time + offset: clip time 0 falls `offset` seconds after the
    // activity's start, so a 10:00 start and 900 s give 10:15.
    return ClockFixTexts{"Correct the camera's clock: " + date(*facts.cameraDate + facts.clockCorrection) + " → " +
                             date(facts.activityStart + state.offset),
                         std::move(caption)};
}

GPSChoiceTexts gpsChoice(bool cameraSeriesValid, std::string_view activityFileName, double cameraGPSShare) {
    if (!cameraSeriesValid) {
        return {false, {}, "The camera never got a GPS fix, so position, speed and gears come from this file."};
    }
    const auto percent = static_cast<long long>(std::round(cameraGPSShare * 100));
    return {true, "Use " + std::string(activityFileName) + "'s GPS for this whole clip",
            "The camera's GPS is good for " + base::formatted("%lld", percent) +
                "% of the clip. With this on, position, speed and gears come from this file instead."};
}

bool correctsCamera(const AlignState& state, bool hasGPSClock) {
    // `doneArguments` applies the same three conditions; they must change together, or the sheet
    // would hide the also-move toggle for a correction Done doesn't make.
    return state.fixClock && farFromClock(state) && !hasGPSClock;
}

std::optional<std::string> alsoMoveText(const AlignState& state, std::size_t others, bool hasGPSClock) {
    if (others == 0 || correctsCamera(state, hasGPSClock)) return std::nullopt;
    return "Also move " + countText(others, "other clip");
}

std::optional<DoneArguments> doneArguments(const AlignState& state, bool hasGPSClock) {
    if (!state.activityID) return std::nullopt;
    // `fixClock` starts out true, so it counts only together with this distance; otherwise Done
    // would correct a clock that is within a minute.
    const bool far = farFromClock(state);
    DoneArguments arguments{*state.activityID, current(state)};
    // The two corrections exclude each other through `hasGPSClock`: a camera on GPS time is taken
    // as right and the activity is corrected, otherwise the camera is. Only the camera's
    // correction suppresses `shiftOthers`.
    arguments.correctCamera = state.fixClock && far && !hasGPSClock;
    arguments.correctActivity = state.fixClock && far && hasGPSClock;
    arguments.shiftOthers = state.shiftOthers && !arguments.correctCamera;
    arguments.useActivityGPS = state.useActivityGPS;
    return arguments;
}

// `clockOffset` stays, so the distance from the clocks can still be judged after a move by hand.
void set(AlignState& state, double offset) {
    state.offset = offset;
    state.method = Method::manual;
    state.margin.reset();
    state.note.reset();
    // The slider reaches 60 s either way, so re-centring past 55 leaves at least 5 s of travel.
    // With the anchor at 100, offset 155 keeps the range at 40 to 160, while 156 moves it to 96 to
    // 216.
    if (std::abs(offset - state.anchor) > 55) state.anchor = offset;
}

double secondsPerPoint(double span, double width) { return span / (width > 1 ? width : 1); }

void overviewDrag(AlignState& state, double startX, double translationX, double width, double activityDuration,
                  double clipDuration) {
    const double s = secondsPerPoint(activityDuration, width);
    // Decided on the first call of a drag only. `translationX` counts from the press, so later
    // calls add it to this fixed start; adding it to the current offset would count earlier
    // movement again.
    if (!state.dragStart) {
        const double t = s * startX;
        const bool onClip = state.offset <= t && t <= state.offset + clipDuration;
        // With 3600 s over 900 points, s is 4 and a press at 200 means t = 800. A 120 s clip at
        // offset 100 isn't under it, so the drag starts from 740, and 10 points to the right give
        // 780.
        state.dragStart = onClip ? state.offset : t - 0.5 * clipDuration;
    }
    set(state, std::round(*state.dragStart + s * translationX));
}

// The chart spans the clip's length: 600 s over 300 points is 2 s a point, so 10 points to the
// right take 20 s off the starting offset.
void detailDrag(AlignState& state, double translationX, double width, double clipDuration) {
    if (!state.dragStart) state.dragStart = state.offset;
    set(state, *state.dragStart - secondsPerPoint(clipDuration, width) * translationX);
}

// Must follow each chart drag; a leftover start would make the next drag jump back to where this
// one began.
void dragEnded(AlignState& state) { state.dragStart.reset(); }

double roundedToTenth(double seconds) { return std::round(seconds * 10) / 10; }

// Whole tenths suit an integer slider: anchor 100 and offset 112.3 give 400, 1600 and 1123. After
// `set` the value lies inside the range, because the offset is then within 55 s of the anchor.
SliderTenths slider(const AlignState& state) {
    const auto tenths = [](double seconds) { return static_cast<int>(std::lround(seconds * 10)); };
    return {tenths(state.anchor - 60), tenths(state.anchor + 60), tenths(state.offset)};
}

// Takes seconds, although `slider` hands out tenths, so a slider value has to be divided by ten
// first.
void sliderMoved(AlignState& state, double seconds) { set(state, roundedToTenth(seconds)); }

std::string stepLabel(double step) {
    if (std::abs(step) >= 60) return step > 0 ? "+1 m" : std::string(kMinus) + "1 m";
    // `%g` drops trailing zeros, giving "+10" and "+0.1". A negative step is negated before
    // formatting so that no ASCII hyphen appears beside the minus sign.
    return step > 0 ? base::formatted("+%g", step) : std::string(kMinus) + base::formatted("%g", -step);
}

std::string stepTooltip(double step) {
    std::string amount;
    if (std::abs(step) >= 60) {
        amount = "1 minute";
    } else {
        // The shortest text that reads back as the magnitude, with one fractional digit at least.
        amount = fmt::format("{}", std::abs(step));
        // fmt writes 10.0 as "10", which becomes "10.0"; text that already has a point or an
        // exponent is left alone.
        if (amount.find_first_of(".e") == std::string::npos) amount += ".0";
        amount += " s";
    }
    return "Move the clip " + amount + (step > 0 ? " later" : " earlier") + " in the activity";
}

void nudge(AlignState& state, double step) { set(state, roundedToTenth(state.offset + step)); }

}  // namespace quarrow::app
