/*
 * Writes one value at a time as display text. A measured quantity is converted from SI by the
 * `UnitSystem` functions, rounded and grouped by `number`, given its unit, and built in both
 * systems before `inUnits` keeps one or joins the two. Durations and dates skip the unit choice;
 * dates go through `dateText`, which also evens out the spaces.
 */
#include "QuarrowKit/Publish/FactFormatter.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/NumberText.h"

#include <fmt/format.h>

#include <cstdint>

namespace quarrow {
namespace {

// Resumes the search after the inserted text, so a replacement is not scanned again. `from` must
// not be empty: an empty one matches at every position and the loop would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Takes the converted value, so each unit decides for itself: 80 miles gets one decimal while the
// same distance, about 128.7 km, gets none, giving "80.0 mi (129 km)".
int distanceDecimals(double value) { return value < 100 ? 1 : 0; }

}  // namespace

std::string FactFormatter::number(double value, int decimals) const {
    return base::groupedNumber(value, decimals, locale);
}

std::string FactFormatter::inUnits(const std::string& imperial, const std::string& metric) const {
    switch (units) {
    case PublishUnits::imperial:
        return imperial;
    case PublishUnits::metric:
        return metric;
    case PublishUnits::both:
        return imperial + " (" + metric + ")";
    }
    // Reached only when `units` holds a value outside the enumerators.
    return imperial;
}

std::string FactFormatter::dateText(base::Date date, base::DateStyle dateStyle, base::TimeStyle timeStyle) const {
    std::string text = base::localizedDate(date, dateStyle, timeStyle, locale, timeZone);
    // Post texts are pasted into web forms that show these spaces oddly or not at all.
    replaceAll(text, "\u202f", " ");
    replaceAll(text, "\u00a0", " ");
    return text;
}

std::string FactFormatter::date(base::Date date) const {
    return dateText(date, base::DateStyle::abbreviated, base::TimeStyle::omitted);
}

std::string FactFormatter::time(base::Date date) const {
    return dateText(date, base::DateStyle::omitted, base::TimeStyle::shortened);
}

std::string FactFormatter::distance(double metres) const {
    const double miles = quarrow::distance(UnitSystem::imperial, metres);
    const double kilometres = quarrow::distance(UnitSystem::metric, metres);
    return inUnits(number(miles, distanceDecimals(miles)) + " mi",
                   number(kilometres, distanceDecimals(kilometres)) + " km");
}

std::string FactFormatter::duration(double seconds) const {
    const auto s = base::clampedRound<std::int64_t>(seconds);
    if (s <= 59) return fmt::format("{} s", s);
    // Rounds the original seconds again, not `s`. Moving up a unit on the rounded count keeps "60
    // min" from appearing: 3599 seconds gives 60 minutes, hence "1 h".
    const auto minutes = base::clampedRound<std::int64_t>(seconds / 60);
    if (minutes <= 59) return fmt::format("{} min", minutes);
    const auto hours = minutes / 60;
    const auto rest = minutes % 60;
    return rest == 0 ? fmt::format("{} h", hours) : fmt::format("{} h {} min", hours, rest);
}

std::string FactFormatter::speed(double metresPerSecond) const {
    return inUnits(number(quarrow::speed(UnitSystem::imperial, metresPerSecond), 0) + " mph",
                   number(quarrow::speed(UnitSystem::metric, metresPerSecond), 0) + " km/h");
}

std::string FactFormatter::height(double metres) const {
    return inUnits(number(elevation(UnitSystem::imperial, metres), 0) + " ft",
                   number(elevation(UnitSystem::metric, metres), 0) + " m");
}

std::string FactFormatter::temperature(double celsius) const {
    return inUnits(number(quarrow::temperature(UnitSystem::imperial, celsius), 0) + " \u00b0F",
                   number(quarrow::temperature(UnitSystem::metric, celsius), 0) + " \u00b0C");
}

}  // namespace quarrow
