#pragma once

#include "Platform/Foundation/Date.h"
#include "QuarrowKit/Publish/PostOptions.h"

#include <string>

namespace quarrow {

/// Ride facts as the texts of template fields, in the post's units (imperial, metric, or the imperial text
/// followed by the metric one in parentheses), locale and time zone. Inputs are in SI units. Made once
/// per formatting job; it makes its number and date formats on each call, so any thread may use it.
struct FactFormatter {
    PublishUnits units = PublishUnits::imperial;
    std::string locale;    // ICU locale name; empty means the current locale
    std::string timeZone;  // IANA identifier; empty means the current time zone

    /// The date alone in the locale's abbreviated style ("Jun 1, 2024").
    std::string date(base::Date date) const;
    /// The time of day alone, hours and minutes ("8:30 AM").
    std::string time(base::Date date) const;
    /// "1.0 mi", "160 km": one decimal below 100 of the unit, none from 100 on.
    std::string distance(double metres) const;
    /// "59 s", "12 min", "1 h", "1 h 30 min".
    std::string duration(double seconds) const;
    /// "22 mph", "36 km/h".
    std::string speed(double metresPerSecond) const;
    /// "328 ft", "100 m".
    std::string height(double metres) const;
    /// "68 °F", "20 °C".
    std::string temperature(double celsius) const;

private:
    std::string number(double value, int decimals) const;
    std::string inUnits(const std::string& imperial, const std::string& metric) const;
    std::string dateText(base::Date date, base::DateStyle dateStyle, base::TimeStyle timeStyle) const;
};

}  // namespace quarrow
