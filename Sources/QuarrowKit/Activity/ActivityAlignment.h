#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/StoredEnum.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow {

/// Where an activity sits on a ride clip's clock, how that was found and how sure it is. Stored in the
/// project file's ride entry.
struct ActivityAlignment {
    enum class Method { gpsClock, cameraClock, matched, manual };

    double offset = 0;  // seconds; activity time = ride time + offset
    Method method = Method::manual;
    std::optional<double> score;        // Pearson correlation at `offset`, −1 to 1
    std::optional<double> clockOffset;  // seconds: what the camera's clock alone gives
    std::optional<double> margin;       // best score minus the best one more than 15 s away

    /// The method's text ("GPS clock", "Set by hand", …).
    std::string_view summary() const;
    /// Whether the user should be asked to check the placement.
    bool needsCheck() const;
    /// How far the placement lies from the camera clock's ("+12.3 s"), when it has one and they differ
    /// by 0.05 s or more.
    std::optional<std::string> clockDifference() const;

    /// The one text of an offset or time shift: "12.3 s" under 90 s, else a clock text ("1:40",
    /// "1:02:05", "2 d 3:00:00"); with `withSign`, "+" or "−" (U+2212) in front.
    static std::string duration(double seconds, bool withSign);

    /// Throws `base::DataError` when "offset" or "method" is missing or a value has the wrong form.
    static ActivityAlignment fromJson(const base::Json& json);
    base::Json toJson() const;

    bool operator==(const ActivityAlignment&) const = default;
};

constexpr std::array<base::EnumCase<ActivityAlignment::Method>, 4> enumCases(ActivityAlignment::Method) {
    return {{{ActivityAlignment::Method::gpsClock, "gpsClock", "GPS clock"},
             {ActivityAlignment::Method::cameraClock, "cameraClock", "Camera clock"},
             {ActivityAlignment::Method::matched, "matched", "Matched"},
             {ActivityAlignment::Method::manual, "manual", "Set by hand"}}};
}

}  // namespace quarrow
