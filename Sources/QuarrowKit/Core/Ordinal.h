#pragma once

#include <string>

namespace quarrow {

/// The English ordinal of a number: "1st", "2nd", "3rd", "4th", "11th", "21st", "102nd"; negative numbers
/// take "th". Data lanes, gear names and engine notes all count this way.
std::string ordinal(int number);

}  // namespace quarrow
