/*
 * Puts a number and its noun together, choosing the noun by comparing the count with exactly 1, so
 * -1 takes the plural.
 */
#include "QuarrowKit/Core/CountText.h"

namespace quarrow {

std::string countNoun(long long count, std::string_view one, std::string_view many) {
    if (count == 1) return std::string(one);
    if (!many.empty()) return std::string(many);
    return std::string(one) + "s";
}

std::string countText(long long count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + countNoun(count, one, many);
}

}  // namespace quarrow
