#pragma once

#include <string>
#include <string_view>

namespace quarrow {

/// A count as a sentence reads it: the number in decimal digits, a space and the noun, singular for exactly
/// one ("0 clips", "1 clip", "2 clips"). `many` is the plural where an added "s" would be wrong ("activity",
/// "activities"). Every count the program shows goes through here, so that none reads "1 clips".
std::string countText(long long count, std::string_view one, std::string_view many = {});

/// The noun alone as it goes with `count`, for a number written another way (grouped digits): `one` for
/// exactly one, else `many`, or `one` with "s" when `many` is empty.
std::string countNoun(long long count, std::string_view one, std::string_view many = {});

}  // namespace quarrow
