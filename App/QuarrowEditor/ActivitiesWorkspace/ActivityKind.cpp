/*
 * Labels a path by its extension alone, without opening the file, so "ride.fit" gives "FIT".
 */
#include "ActivitiesWorkspace/ActivityKind.h"

#include <cctype>

namespace quarrow::app {

std::string activityKind(const std::filesystem::path& file) {
    std::string kind = file.extension().string();
    if (!kind.empty()) kind.erase(0, 1);
    // toupper is undefined for negative values, hence the cast to unsigned char first.
    for (auto& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return kind;
}

}  // namespace quarrow::app
