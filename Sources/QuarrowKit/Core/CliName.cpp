/*
 * Folds typed text into the lower-case form that name tables are searched by, optionally with
 * dashes for underscores.
 */
#include "QuarrowKit/Core/CliName.h"

#include "Platform/Foundation/UnicodeText.h"

#include <algorithm>

namespace quarrow {

std::string cliKey(std::string_view text, Underscores underscores) {
    std::string key = base::lowercased(text);
    if (underscores == Underscores::asDashes) std::replace(key.begin(), key.end(), '_', '-');
    return key;
}

}  // namespace quarrow
