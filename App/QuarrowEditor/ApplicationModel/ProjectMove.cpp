#include "ApplicationModel/ProjectMove.h"

#include "ApplicationModel/AppSettings.h"
#include "Platform/Foundation/UnicodeText.h"

namespace quarrow::app {

std::optional<std::string> ProjectMove::movedMedia(const std::string& path) const {
    if (const auto found = media.find(path); found != media.end()) return found->second;
    // Paths come from file dialogs, drops and project files, which may spell one name in two normal forms.
    const std::string composed = base::canonicallyComposed(path);
    for (const auto& [from, to] : media)
        if (base::canonicallyComposed(from) == composed) return to;
    return std::nullopt;
}

std::filesystem::path ProjectMove::inMovedFolder(const std::filesystem::path& path) const {
    if (standardized(fromFolder) == standardized(toFolder) || !liesInside(path, fromFolder)) return path;
    return standardized(toFolder) / standardized(path).lexically_relative(standardized(fromFolder));
}

}  // namespace quarrow::app
