#include "Export/UnsavedExports.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "Export/ExportJob.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/ScriptedWriter.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QObject>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using quarrow::testing::namesIn;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::waitFor;

std::vector<std::string> namesOf(const std::vector<fs::path>& files) {
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Exporting : testing::ModelFixture {
    quarrow::testing::ScratchDirectory scratch;
    fs::path projects = scratch / "Projects";
    fs::path shared = projects / "Untitled" / "exports";
    fs::path saved = projects / "Trip";

    Exporting() {
        model.settings().setProjectsFolder(projects);
        model.settings().setExportsPerProject(true);
    }
    // An export of the project as it is now, run to its end.
    void exportTo(const fs::path& file) {
        testing::ScriptedWriter writer;
        QObject listener;
        bool ended = false;
        startExport(
            model, ExportPreset::defaultPreset(), AppSettings::prepare(file.parent_path()) / file.filename(),
            [](const ExportPreset&, std::stop_token) { return BuiltComposition{}; }, &listener, [](double) {},
            [&](const ExportEnd&) { ended = true; }, writer.writer());
        writer.release();
        ASSERT_TRUE(waitFor([&] { return ended; }));
    }
};

// What a project exported before its first save stayed in the exports folder every unsaved project shares:
// the saved project listed none of it, and every later unsaved project listed it.
TEST(UnsavedExports, TheFirstSaveTakesWhatThisProjectExportedIntoItsOwnExportsFolder) {
    struct Row {
        const char* name;
        std::function<void(Exporting&)> beforeSave;
        std::vector<std::string> savedExports;  // in the saved project's exports folder
        std::vector<std::string> sharedAfter;   // left in the shared folder
        const char* exported;                   // where the export is then, in the projects folder
        std::optional<std::string> why;         // the alert's reason when it could not move
    };
    const Row rows[] = {
        {"its own name", {}, {"Ride.mp4"}, {"Other.mp4"}, "Trip/exports/Ride.mp4", std::nullopt},
        {"a name already taken there",
         [](Exporting& e) {
             base::writeFileAtomically(AppSettings::prepare(e.saved / "exports") / "Ride.mp4", "older");
         },
         {"Ride 2.mp4", "Ride.mp4"},
         {"Other.mp4"},
         "Trip/exports/Ride 2.mp4",
         std::nullopt},
        {"no folder to move into",
         [](Exporting& e) { base::writeFileAtomically(AppSettings::prepare(e.saved) / "exports", "not a folder"); },
         {},
         {"Other.mp4", "Ride.mp4"},
         "Untitled/exports/Ride.mp4",
         "not a directory."},
        {"exported by the project New Project replaced",
         [](Exporting& e) { ProjectSession::of(e.model).newProject(); },
         {},
         {"Other.mp4", "Ride.mp4"},
         "Untitled/exports/Ride.mp4",
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Exporting e;
        auto& session = ProjectSession::of(e.model);
        // Another editor's unsaved project exported into the same folder.
        base::writeFileAtomically(AppSettings::prepare(e.shared) / "Other.mp4", "other");
        e.exportTo(e.shared / "Ride.mp4");
        ASSERT_THAT(namesOf(session.exportFiles()), ElementsAre("Other.mp4", "Ride.mp4"));
        if (row.beforeSave) row.beforeSave(e);
        const int revision = e.model.exportsRevision();

        ASSERT_TRUE(session.saveProject(e.projects / "Trip.json"));
        EXPECT_EQ(namesIn(e.shared), row.sharedAfter);
        EXPECT_EQ(base::readFile(e.projects / row.exported), "video");
        if (!row.why) {
            EXPECT_EQ(namesIn(e.saved / "exports"), row.savedExports);
            EXPECT_EQ(namesOf(session.exportFiles()), row.savedExports);
            EXPECT_FALSE(e.model.errorMessage());
        } else {
            EXPECT_EQ(e.model.errorTitle(), "Couldn't move the export into the project");
            EXPECT_THAT(e.model.errorMessage().value_or(""), AllOf(HasSubstr("Ride.mp4"), HasSubstr(*row.why)));
        }
        if (!row.savedExports.empty()) {
            EXPECT_GT(e.model.exportsRevision(), revision) << "the list is read again";
        }

        // The next unsaved project lists what is still in the shared folder, and nothing of the saved one's.
        session.newProject();
        EXPECT_EQ(namesOf(session.exportFiles()), row.sharedAfter);
    }
}

}  // namespace
}  // namespace quarrow::app
