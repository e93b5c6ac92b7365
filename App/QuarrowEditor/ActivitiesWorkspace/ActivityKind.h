#pragma once

#include <filesystem>
#include <string>

namespace quarrow::app {

/// An activity file's kind as the badges name it: its extension in upper case without the dot ("FIT",
/// "GPX"); empty for a file without one.
std::string activityKind(const std::filesystem::path& file);

}  // namespace quarrow::app
