/*
 * Builds an ordinal from the number's last two digits.
 */
#include "QuarrowKit/Core/Ordinal.h"

namespace quarrow {

std::string ordinal(int number) {
    const char* suffix = "th";
    // A tens digit of 1 keeps "th": 112 / 10 % 10 is 1, giving "112th", while 122 gives "122nd".
    if (number >= 0 && number / 10 % 10 != 1) {
        switch (number % 10) {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return std::to_string(number) + suffix;
}

}  // namespace quarrow
