#include "QuarrowKit/Widgets/GroupedNumber.h"

#include "QuarrowKit/Telemetry/DataLane.h"

namespace quarrow {

std::string grouped(double value) { return DataLane::number(value); }

}  // namespace quarrow
