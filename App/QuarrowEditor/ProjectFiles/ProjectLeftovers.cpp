#include "ProjectFiles/ProjectLeftovers.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RenameRecord.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/ProjectLock.h"
#include "Support/BackgroundTask.h"
#include "Support/MediaCopier.h"

#include <algorithm>
#include <set>
#include <string>
#include <system_error>
#include <utility>

namespace quarrow::app {

namespace {

namespace fs = std::filesystem;

/// The folders the editor writes into for a project in `projectFolder`, each once: the project folder, its
/// "analysis" and "media" folders, its exports folder (the common one when exports are not kept per project)
/// and each post folder under "Publish". Lists the disk.
std::vector<fs::path> writeFolders(const fs::path& projectFolder, const fs::path& exportsFolder) {
    std::vector<fs::path> folders{projectFolder, projectFolder / "analysis", projectFolder / "media", exportsFolder};
    std::vector<fs::path> posts;
    std::error_code error;
    for (fs::directory_iterator entry(projectFolder / "Publish", error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code notFolder;
        if (entry->is_directory(notFolder)) posts.push_back(entry->path());
    }
    std::sort(posts.begin(), posts.end());
    folders.insert(folders.end(), posts.begin(), posts.end());
    // An exports folder set to one of the project's own is swept once.
    std::set<fs::path> seen;
    std::erase_if(folders, [&](const fs::path& folder) { return !seen.insert(standardized(folder)).second; });
    return folders;
}

}  // namespace

void removeProjectLeftovers(AppModel& model, const fs::path& projectFile,
                            std::function<void(std::vector<fs::path>)> done) {
    const fs::path projectFolder = model.settings().projectFolder(projectFile);
    const fs::path exportsFolder = model.settings().projectExportsFolder(projectFile);
    const fs::path fileFolder = projectFile.parent_path();
    startTask(
        WorkPool::longWork, &model,
        [projectFolder, exportsFolder, fileFolder](std::stop_token) {
            const fs::path media = standardized(projectFolder / "media");
            const fs::path publish = standardized(projectFolder / "Publish");
            std::vector<fs::path> removed;
            for (const auto& folder : writeFolders(projectFolder, exportsFolder)) {
                std::vector<fs::path> gone;
                if (standardized(folder) == media) {
                    gone = MediaCopier::removeLeftovers(folder);
                } else if (standardized(folder).parent_path() == publish) {
                    gone = base::removeLeftovers(folder, {kStagedPostVideo});
                } else {
                    gone = base::removeLeftovers(folder);
                }
                removed.insert(removed.end(), gone.begin(), gone.end());
            }
            // A rename cut short leaves the lock of the name it did not end under, and its record, or the
            // record's part file, beside the folder.
            std::vector<fs::path> lockFolders{projectFolder};
            if (standardized(fileFolder) != standardized(projectFolder)) lockFolders.push_back(fileFolder);
            for (const auto& folder : lockFolders) {
                const auto gone = ProjectLock::removeDeadLocks(folder);
                removed.insert(removed.end(), gone.begin(), gone.end());
            }
            const auto records = RenameRecord::removeLeftovers(projectFolder);
            removed.insert(removed.end(), records.begin(), records.end());
            return removed;
        },
        [done = std::move(done)](TaskResult<std::vector<fs::path>> result) {
            if (done) done(result.ok() ? std::move(result.value()) : std::vector<fs::path>());
        });
}

}  // namespace quarrow::app
