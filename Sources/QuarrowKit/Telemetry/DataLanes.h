#pragma once

#include <string>

namespace quarrow {

/// One chartable lane of values over a ride.
struct DataLane {
    /// The English ordinal of a number: "1st", "2nd", "3rd", "4th", "11th", "21st", "102nd"; negative
    /// numbers take "th".
    static std::string ordinal(int number);
};

}  // namespace quarrow
