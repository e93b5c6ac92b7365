/*
 * Holds the arithmetic and wording for moving an activity's start away from its recorded one.
 * timeShift gives the difference in seconds, and timeShiftShown is the one threshold that decides
 * whether timeShiftText yields anything. pickedStart merges a picked minute with the current
 * seconds.
 */
#include "ActivitiesWorkspace/ActivityTimeRules.h"

#include "Platform/Foundation/DateWithSeconds.h"
#include "QuarrowKit/Activity/ActivityAlignment.h"

#include <cmath>

namespace quarrow::app {

namespace {

// The seconds past the minute of an instant; minutes begin on whole multiples of 60 s in every zone in use.
double secondsPastMinute(base::Date date) {
    const double rest = std::fmod(date.secondsSince1970, 60.0);
    // fmod keeps the sign of its input, so an instant before 1970 can leave -30, which means 30 s
    // past the minute.
    return rest < 0 ? rest + 60.0 : rest;
}

}  // namespace

std::string timeShiftLabel(double step) {
    const std::string sign = step > 0 ? "+" : "\u2212";
    const double magnitude = std::abs(step);
    if (magnitude == 86400) return sign + "1 d";
    if (magnitude == 3600) return sign + "1 h";
    if (magnitude == 60) return sign + "1 m";
    return sign + "1 s";
}

double timeShift(base::Date start, base::Date recordedStart) { return start - recordedStart; }

bool timeShiftShown(double shift) { return std::abs(shift) >= 0.5; }

std::optional<std::string> timeShiftText(double shift) {
    if (!timeShiftShown(shift)) return std::nullopt;
    return "\u00b7 " + ActivityAlignment::duration(shift, true);
}

std::string recordedAsText(base::Date recordedStart, std::string_view locale, std::string_view timeZone) {
    return "Recorded as " + base::localizedDateWithSeconds(recordedStart, locale, timeZone);
}

base::Date pickedStart(base::Date current, base::Date picked) {
    // With a current start of 10:15:42.5, picking 11:20 gives 11:20:42.5, whatever seconds the
    // picker itself passed along.
    return picked - secondsPastMinute(picked) + secondsPastMinute(current);
}

}  // namespace quarrow::app
