/*
 * Writes a widget's whole numbers as text, either through DataLane's formatter or as plain digits.
 */
#include "QuarrowKit/Widgets/GroupedNumber.h"

#include "Platform/Foundation/CheckedCast.h"
#include "QuarrowKit/Telemetry/DataLane.h"

namespace quarrow {

std::string grouped(double value) { return DataLane::number(value); }

// Converting to an integer first means that -0.4 gives "0", without a sign.
std::string plainInteger(double value) { return std::to_string(base::clampedRound<long long>(value)); }

}  // namespace quarrow
