/*
 * Checks what the settings rows show for the exports folder, the import choice and the folder
 * chooser. The functions under test work from an AppSettings and an optional project file, or from
 * a folder path, so the table rows about settings each build their own Preferences and compare the
 * text or path returned. Those project files need not exist, while the chooser test makes real
 * folders, because its answer depends on what is on the disk.
 */
#include "Shell/SettingsRows.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Support/Fixtures.h"
#include "Support/MemorySettingsStore.h"

#include <QDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace quarrow::app {
namespace {

using testing::MemorySettingsStore;
using Path = std::filesystem::path;

// Read when a test runs: the test program sets its own home folder first.
Path home() { return QDir::homePath().toStdString(); }

// The store comes first because members are built in the order declared and settings is built from
// it; swapped, settings would be handed a store not yet constructed. The folders /P and /E differ,
// so a result shows which of the two settings it came from.
struct Preferences {
    MemorySettingsStore store;
    AppSettings settings{store};

    explicit Preferences(bool perProject, ImportCopy importCopy = ImportCopy::never) {
        settings.setProjectsFolder("/P");
        settings.setExportsFolder("/E");
        settings.setExportsPerProject(perProject);
        settings.setImportCopy(importCopy);
    }
};

TEST(SettingsRows, TheExampleAndItsCaptionFollowTheExportsRuleAndTheProjectFile) {
    const struct {
        bool perProject;
        std::optional<Path> projectURL;
        Path example;
        // True only for exports per project without a project file, when the example has to show
        // PROJECT_NAME in place of a real name.
        bool caption;
    } rows[] = {
        {true, std::nullopt, "/P/PROJECT_NAME/exports", true},
        {true, Path("/P/Ride/Ride.json"), "/P/Ride/exports", false},
        {true, Path("/Q/Loose.json"), "/Q/Loose/exports", false},          // a loose file: a folder named like it
        {true, Path("/Q/ride/Ride.json"), "/Q/ride/Ride/exports", false},  // letter case counts
        {false, std::nullopt, "/E", false},
        {false, Path("/P/Ride/Ride.json"), "/E", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.projectURL.value_or("no file").string() + (row.perProject ? ", per project" : ", one folder"));
        const Preferences preferences(row.perProject);
        EXPECT_EQ(SettingsRows::exampleExports(preferences.settings, row.projectURL), row.example);
        EXPECT_EQ(SettingsRows::showsUntitledCaption(preferences.settings, row.projectURL), row.caption);
    }
}

TEST(SettingsRows, TheImportNoteNamesTheProjectsMediaFolderForEachChoice) {
    const std::string never =
        "Projects point at files where they are, so keep the card or drive connected while you edit.";
    // The media folder is the one part of the sentence that changes, so the rows below pass just
    // that.
    const auto removable = [](const std::string& media) {
        return "Files on a memory card or external drive are copied into " + media +
               ", so the card can go back in the camera. Files already on this computer stay put. 4K clips take a "
               "few minutes to copy.";
    };
    const auto always = [](const std::string& media) {
        return "Every imported file is copied into " + media +
               ", so the project folder holds everything it uses. On the same disk the copy is instant and takes no "
               "extra space.";
    };
    // Built from home() so that the note can shorten it to ~. Ride.json lies in a folder named
    // Ride, which makes the media folder Ride/media.
    const Path inHome = home() / "Videos" / "Olvara" / "Ride" / "Ride.json";
    const struct {
        ImportCopy choice;
        std::optional<Path> projectURL;
        std::string note;
    } rows[] = {
        {ImportCopy::never, std::nullopt, never},
        {ImportCopy::never, inHome, never},
        {ImportCopy::removable, std::nullopt, removable("PROJECT_NAME/media")},
        {ImportCopy::removable, inHome, removable("~/Videos/Olvara/Ride/media")},
        {ImportCopy::always, std::nullopt, always("PROJECT_NAME/media")},
        {ImportCopy::always, inHome, always("~/Videos/Olvara/Ride/media")},
        // Outside the home folder the path stays whole; a loose file's media go in the folder named like it.
        {ImportCopy::always, Path("/mnt/rides/Alps.json"), always("/mnt/rides/Alps/media")},
        // A folder whose name only begins like the home folder's is not inside it.
        {ImportCopy::always, Path(home().string() + "2/Ride/Ride.json"), always(home().string() + "2/Ride/media")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        const Preferences preferences(true, row.choice);
        EXPECT_EQ(SettingsRows::importNote(preferences.settings, row.projectURL), row.note);
    }
}

TEST(SettingsRows, TheChooserOpensInTheFolderOrTheDeepestFolderAboveItThatExists) {
    const quarrow::testing::ScratchDirectory scratch;
    std::filesystem::create_directories(scratch / "Videos" / "Olvara");
    base::writeFileAtomically(scratch / "Videos" / "notes.txt", "a file, no folder");
    // The search goes up parent by parent until it meets a folder: Gone/Deeper/Still falls back
    // three levels to the scratch folder, and a path with nothing real in it ends at the root. The
    // row with the empty last part has a trailing separator, which path comparison counts, so a
    // folder that exists must come back just as it was given.
    const struct {
        Path folder;
        Path start;
    } rows[] = {
        {scratch / "Videos" / "Olvara", scratch / "Videos" / "Olvara"},
        {scratch / "Videos" / "Olvara" / "", scratch / "Videos" / "Olvara" / ""},
        {scratch / "Videos" / "Quarrow Editor", scratch / "Videos"},
        {scratch / "Gone" / "Deeper" / "Still", scratch.path()},
        {scratch / "Videos" / "notes.txt", scratch / "Videos"},  // a file where the folder was
        {"/no such folder/at all", "/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder.string());
        EXPECT_EQ(SettingsRows::chooserStart(row.folder), row.start);
    }
}

}  // namespace
}  // namespace quarrow::app
