#pragma once

#include <nlohmann/json_fwd.hpp>

namespace quarrow::base {

/// A JSON value (Json.h has the whole type and the reading and writing helpers). Record headers that only
/// declare `fromJson` and `toJson` include this one, so that their users don't compile all of nlohmann.
using Json = nlohmann::json;

}  // namespace quarrow::base
