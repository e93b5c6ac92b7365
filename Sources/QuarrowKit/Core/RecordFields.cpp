/*
 * Words the key part of the error messages that the field templates raise on reading.
 */
#include "QuarrowKit/Core/RecordFields.h"

namespace quarrow::record::detail {

std::string keyText(std::string_view key) { return "key \"" + std::string(key) + "\""; }

void missing(std::string_view key) { throw base::DataError("missing key \"" + std::string(key) + "\""); }

}  // namespace quarrow::record::detail
