#pragma once

#include "Platform/Foundation/StoredEnum.h"

#include <array>
#include <string_view>

namespace quarrow {

/// The units every number is shown in, stored as its text alone.
enum class UnitSystem { imperial, metric };

constexpr std::array<base::EnumCase<UnitSystem>, 2> enumCases(UnitSystem) {
    return {{{UnitSystem::imperial, "imperial"}, {UnitSystem::metric, "metric"}}};
}

/// Metres per second in the system's speed unit.
constexpr double speed(UnitSystem units, double metresPerSecond) {
    return units == UnitSystem::imperial ? metresPerSecond * 2.236936 : metresPerSecond * 3.6;
}

/// Metres in miles or kilometres.
constexpr double distance(UnitSystem units, double metres) {
    return units == UnitSystem::imperial ? metres / 1609.344 : metres / 1000;
}

/// Metres in feet or metres.
constexpr double elevation(UnitSystem units, double metres) {
    return units == UnitSystem::imperial ? metres * 3.28084 : metres;
}

/// Degrees Celsius in Fahrenheit or Celsius.
constexpr double temperature(UnitSystem units, double celsius) {
    return units == UnitSystem::imperial ? celsius * 9 / 5 + 32 : celsius;
}

constexpr std::string_view speedUnit(UnitSystem units) { return units == UnitSystem::imperial ? "MPH" : "KM/H"; }
constexpr std::string_view distanceUnit(UnitSystem units) { return units == UnitSystem::imperial ? "MI" : "KM"; }
constexpr std::string_view elevationUnit(UnitSystem units) { return units == UnitSystem::imperial ? "FT" : "M"; }
constexpr std::string_view temperatureUnit(UnitSystem units) { return units == UnitSystem::imperial ? "°F" : "°C"; }

}  // namespace quarrow
