/*
 * Works out the settings window's texts and folders that depend on the preferences and on whether
 * the open project has a file. The functions keep no state between calls, so the window can ask
 * again after any change.
 */
#include "Shell/SettingsRows.h"

namespace quarrow::app::SettingsRows {

std::filesystem::path exampleExports(const AppSettings& settings,
                                     const std::optional<std::filesystem::path>& projectURL) {
    if (!projectURL && settings.exportsPerProject()) {
        return settings.projectsFolder() / std::string(kProjectName) / "exports";
    }
    return settings.projectExportsFolder(projectURL);
}

// The same condition picks the PROJECT_NAME path in exampleExports, so change both together or the
// caption will explain a path that is not shown.
bool showsUntitledCaption(const AppSettings& settings, const std::optional<std::filesystem::path>& projectURL) {
    return settings.exportsPerProject() && !projectURL;
}

std::string importNote(const AppSettings& settings, const std::optional<std::filesystem::path>& projectURL) {
    const std::string media = projectURL ? homeAbbreviated(settings.projectFolder(projectURL) / "media")
                                         : std::string(kProjectName) + "/media";
    switch (settings.importCopy()) {
    case ImportCopy::never:
        return "Projects point at files where they are, so keep the card or drive connected while you edit.";
    case ImportCopy::removable:
        return "Files on a memory card or external drive are copied into " + media +
               ", so the card can go back in the camera. Files already on this computer stay put. 4K clips take a "
               "few minutes to copy.";
    case ImportCopy::always:
        return "Every imported file is copied into " + media +
               ", so the project folder holds everything it uses. On the same disk the copy is instant and takes "
               "no extra space.";
    }
    return {};
}

std::filesystem::path chooserStart(const std::filesystem::path& folder) {
    std::filesystem::path candidate = folder;
    std::error_code error;
    // Climbs one folder at a time: if only /home/a exists, /home/a/Projects/Exports ends at
    // /home/a. The has_relative_path test stops the climb at the root, whose parent is itself and
    // would otherwise loop forever.
    while (!std::filesystem::is_directory(candidate, error) && candidate.has_relative_path()) {
        candidate = candidate.parent_path();
    }
    return candidate;
}

}  // namespace quarrow::app::SettingsRows
