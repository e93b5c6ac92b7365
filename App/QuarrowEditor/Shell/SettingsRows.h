#pragma once

#include "ApplicationModel/AppSettings.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow::app {

/// What the settings window shows, without its widgets: the texts of its rows and the two texts worked out
/// from the preferences and the open project's file (`projectURL`, none before the first save). The window
/// holds no copy of either and asks again whenever one of them changes.
namespace SettingsRows {

/// The name that stands for the project's own in the example and the note while it has none.
inline constexpr std::string_view kProjectName = "PROJECT_NAME";

inline constexpr std::string_view kProjectsTitle = "New projects go in";
inline constexpr std::string_view kProjectsNote =
    "Each project gets its own folder here. Open Project starts here too.";
inline constexpr std::string_view kExportsToggle = "Save exports in the project's folder";
inline constexpr std::string_view kExportsTitle = "Save all exports in";
inline constexpr std::string_view kExportsNote = "Every export goes straight in here.";
inline constexpr std::string_view kExampleTitle = "Exports go to";
inline constexpr std::string_view kUntitledCaption =
    "PROJECT_NAME is the project's name. Until the project is saved, its exports go in “Untitled”.";
inline constexpr std::string_view kImportTitle = "When importing files";

/// The import choices in the order of `ImportCopy`'s cases, each with its title.
struct ImportChoice {
    ImportCopy value;
    std::string_view title;
};
inline constexpr std::array<ImportChoice, 3> kImportChoices{{
    {ImportCopy::never, "Leave them where they are"},
    {ImportCopy::removable, "Copy from cards and external drives"},
    {ImportCopy::always, "Always copy"},
}};

/// The folder exports go to: PROJECT_NAME/exports in the projects folder while exports go per project and
/// the project has no file, else the project's own exports folder by the preferences' rule.
std::filesystem::path exampleExports(const AppSettings& settings,
                                     const std::optional<std::filesystem::path>& projectURL);

/// The caption under the example: shown while exports go per project and the project has no file.
bool showsUntitledCaption(const AppSettings& settings, const std::optional<std::filesystem::path>& projectURL);

/// The explanation under the import choices for the chosen one, naming the project's "media" folder ("~"
/// for the home folder), or PROJECT_NAME/media before the project has a file.
std::string importNote(const AppSettings& settings, const std::optional<std::filesystem::path>& projectURL);

/// Where the folder chooser opens for `folder`: the folder itself, or while it is missing (a default folder
/// not made yet) the deepest folder above it that exists, so that the chooser shows where it would be
/// instead of an empty list with its name typed in.
std::filesystem::path chooserStart(const std::filesystem::path& folder);

}  // namespace SettingsRows

}  // namespace quarrow::app
