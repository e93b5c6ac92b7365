/*
 * Turns a caught exception into a per-file warning and keeps a list of such warnings free of
 * repeats.
 */
#include "QuarrowKit/Core/FileWarning.h"

#include <algorithm>
#include <utility>

namespace quarrow {

FileWarning FileWarning::of(const std::filesystem::path& file, const std::exception& error) {
    std::string reason = error.what();
    // The break removes one prefix at most, so for a.mp4 the message "a.mp4: a.mp4: bad" becomes
    // "a.mp4: bad".
    for (const std::string& name : {file.string(), file.filename().string()}) {
        const std::string prefix = name + ": ";
        if (!name.empty() && reason.starts_with(prefix)) {
            reason.erase(0, prefix.size());
            break;
        }
    }
    return {file, std::move(reason)};
}

void addWarning(std::vector<FileWarning>& warnings, FileWarning warning) {
    if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) warnings.push_back(std::move(warning));
}

}  // namespace quarrow
