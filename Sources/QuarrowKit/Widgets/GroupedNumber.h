#pragma once

#include <string>

namespace quarrow {

/// A widget's whole number: `value` rounded half away from zero and grouped as the current locale groups
/// thousands ("1,250" in English), the same text as a data lane's readout. The overlay renderer writes
/// elevations, gains and RPM with it, and the data trace its counts.
std::string grouped(double value);

/// A widget's whole number as plain digits: `value` rounded half away from zero, never grouped ("1250",
/// "-1" for -0.5). Power, heart rate, cadence, temperature and dial readings are written so.
std::string plainInteger(double value);

}  // namespace quarrow
