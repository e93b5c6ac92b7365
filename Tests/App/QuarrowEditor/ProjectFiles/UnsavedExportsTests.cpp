#include "Export/UnsavedExports.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "Export/ExportJob.h"
#include "Export/ExportNames.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "Support/BackgroundTask.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/ScriptedWriter.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QObject>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using quarrow::testing::namesIn;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::waitFor;

// What a file holds; nothing when it is not there.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> namesOf(const std::vector<fs::path>& files) {
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An editor with its projects in `projects`, exports per project, as every editor of the rider's shares them.
struct Editor : testing::ModelFixture {
    fs::path projects;
    fs::path shared = projects / "Untitled" / "exports";
    fs::path discarded = projects / "Untitled" / "Discarded exports";

    explicit Editor(fs::path folder) : projects(std::move(folder)) {
        model.settings().setProjectsFolder(projects);
        model.settings().setExportsPerProject(true);
    }
    ~Editor() {
        waitFor([] { return WorkPools::runningCount() == 0; });
    }
    ProjectSession& session() { return ProjectSession::of(model); }
};

// An export of the project as it is when made, held before it writes until `finish`.
struct HeldExport {
    testing::ScriptedWriter writer;
    QObject listener;
    std::optional<ExportEnd> end;

    HeldExport(AppModel& model, const fs::path& file, std::string content = "video") {
        writer.content = std::move(content);
        startExport(
            model, ExportPreset::defaultPreset(), AppSettings::prepare(file.parent_path()) / file.filename(),
            [](const ExportPreset&, std::stop_token) { return BuiltComposition{}; }, &listener, [](double) {},
            [this](const ExportEnd& ended) { end = ended; }, writer.writer());
        EXPECT_TRUE(waitFor([&] { return writer.callCount() == 1; }));
    }
    ~HeldExport() {
        writer.release();
        waitFor([&] { return end.has_value(); });
    }
    void finish() {
        writer.release();
        ASSERT_TRUE(waitFor([&] { return end.has_value(); }));
        ASSERT_EQ(end->kind, ExportEnd::Kind::written);
    }
};

// An export run to its end.
void exportTo(AppModel& model, const fs::path& file, std::string content = "video") {
    HeldExport(model, file, std::move(content)).finish();
}

// What a project exported before its first save stayed in the exports folder every unsaved project shares:
// the saved project listed none of it, and every later unsaved project listed it.
TEST(UnsavedExports, TheFirstSaveTakesWhatThisProjectExportedIntoItsOwnExportsFolder) {
    struct Row {
        const char* name;
        std::function<void(Editor&)> beforeSave;
        std::vector<std::string> savedExports;  // in the saved project's exports folder
        std::vector<std::string> sharedAfter;   // left in the shared folder
        const char* exported;                   // where the export is then, in the projects folder
        std::optional<std::string> why;         // the alert's reason when it could not move
    };
    const Row rows[] = {
        {"its own name", {}, {"Ride.mp4"}, {"Other.mp4"}, "Trip/exports/Ride.mp4", std::nullopt},
        {"a name already taken there",
         [](Editor& e) {
             base::writeFileAtomically(AppSettings::prepare(e.projects / "Trip" / "exports") / "Ride.mp4", "older");
         },
         {"Ride 2.mp4", "Ride.mp4"},
         {"Other.mp4"},
         "Trip/exports/Ride 2.mp4",
         std::nullopt},
        {"no folder to move into",
         [](Editor& e) {
             base::writeFileAtomically(AppSettings::prepare(e.projects / "Trip") / "exports", "not a folder");
         },
         {},
         {"Other.mp4", "Ride.mp4"},
         "Untitled/exports/Ride.mp4",
         "not a directory."},
        {"exported by the project New Project discarded",
         [](Editor& e) { e.session().newProject(); },
         {},
         {"Other.mp4"},
         "Untitled/Discarded exports/Ride.mp4",
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const quarrow::testing::ScratchDirectory scratch;
        Editor e(scratch / "Projects");
        // Another editor's unsaved project exported into the same folder: not this project's.
        base::writeFileAtomically(AppSettings::prepare(e.shared) / "Other.mp4", "other");
        exportTo(e.model, e.shared / "Ride.mp4");
        ASSERT_THAT(namesOf(e.session().exportFiles()), ElementsAre("Ride.mp4"));
        if (row.beforeSave) row.beforeSave(e);
        const int revision = e.model.exportsRevision();

        ASSERT_TRUE(e.session().saveProject(e.projects / "Trip.json"));
        EXPECT_EQ(namesIn(e.shared), row.sharedAfter);
        EXPECT_EQ(contentOf(e.projects / row.exported), "video");
        if (!row.why) {
            EXPECT_EQ(namesIn(e.projects / "Trip" / "exports"), row.savedExports);
            EXPECT_EQ(namesOf(e.session().exportFiles()), row.savedExports);
            EXPECT_FALSE(e.model.errorMessage());
        } else {
            EXPECT_EQ(e.model.errorTitle(), "Couldn't move the export into the project");
            EXPECT_THAT(e.model.errorMessage().value_or(""), AllOf(HasSubstr("Ride.mp4"), HasSubstr(*row.why)));
        }
        if (!row.savedExports.empty()) {
            EXPECT_GT(e.model.exportsRevision(), revision) << "the list is read again";
        }

        // The next unsaved project lists nothing it did not export itself.
        e.session().newProject();
        EXPECT_THAT(e.session().exportFiles(), IsEmpty());
    }
}

// The first save took what the project had exported out of the folder untitled projects share, and left that folder
// empty behind it for good. A folder that holds another editor's exports stays.
TEST(UnsavedExports, TheFirstSaveLeavesNoFolderEmptyBehind) {
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another editor's export beside it" : "its own export alone");
        const quarrow::testing::ScratchDirectory scratch;
        Editor e(scratch / "Projects");
        if (another) base::writeFileAtomically(AppSettings::prepare(e.shared) / "Other.mp4", "other");
        exportTo(e.model, e.shared / "Ride.mp4");
        ASSERT_TRUE(e.session().saveProject(e.projects / "Trip.json"));
        EXPECT_EQ(contentOf(e.projects / "Trip" / "exports" / "Ride.mp4"), "video");
        EXPECT_EQ(fs::exists(e.shared), another);
        EXPECT_EQ(fs::exists(e.projects / "Untitled"), another);
    }
}

struct Scratch {
    quarrow::testing::ScratchDirectory scratch;
};

// A project never saved with a ride of a card's chapter outside its folder, in an editor of its own.
struct UnsavedTrip : Scratch, Editor {
    fs::path card = scratch / "card" / "GX010045.MP4";

    UnsavedTrip() : Editor(scratch / "Projects") {
        fs::create_directories(card.parent_path());
        quarrow::testing::writeCameraChapter(card, {});
        bool imported = false;
        MediaLibrary::of(model).importURLs({card}, false, [&] { imported = true; });
        EXPECT_TRUE(waitFor([&] { return imported; }));
        EXPECT_EQ(model.rides().size(), 1u);
    }
    void copyMedia() {
        bool done = false;
        MediaLibrary::of(model).copyMediaIntoProject([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        ASSERT_FALSE(model.errorMessage()) << model.errorMessage().value_or("");
        ASSERT_TRUE(liesInside(model.rides().at(0)->ride()->urls().at(0), projects / "Trip"));
    }
    void rename(std::string_view name) {
        std::optional<bool> renamed;
        session().renameProject(name, [&](bool ok) { renamed = ok; });
        ASSERT_TRUE(waitFor([&] { return renamed.has_value(); }));
        ASSERT_TRUE(*renamed) << model.errorMessage().value_or("");
    }
    void openOther() {
        const fs::path other = projects / "Other" / "Other.json";
        fs::create_directories(other.parent_path());
        ProjectDocument().write(other);
        bool opened = false;
        ASSERT_TRUE(session().open(ProjectDocument::read(other), other, [&] { opened = true; }));
        ASSERT_TRUE(waitFor([&] { return opened; }));
    }
};

// An export still running at the first save is the saved project's: it stayed in the shared folder when Copy
// Media into Project (which reads the project again) or New Project came before its end.
TEST(UnsavedExports, AnExportRunningAtTheFirstSaveLandsWithTheSavedProjectWhateverCameBeforeItsEnd) {
    const struct {
        const char* name;
        std::function<void(UnsavedTrip&)> then;
        const char* lands;  // in the projects folder
    } rows[] = {
        {"nothing", {}, "Trip/exports/Ride.mp4"},
        {"Copy Media into Project", [](UnsavedTrip& t) { t.copyMedia(); }, "Trip/exports/Ride.mp4"},
        {"New Project", [](UnsavedTrip& t) { t.session().newProject(); }, "Trip/exports/Ride.mp4"},
        {"Open", [](UnsavedTrip& t) { t.openOther(); }, "Trip/exports/Ride.mp4"},
        {"Rename", [](UnsavedTrip& t) { t.rename("Alps"); }, "Alps/exports/Ride.mp4"},
        {"Copy Media into Project, then a Rename that reads the project again",
         [](UnsavedTrip& t) {
             t.copyMedia();
             t.rename("Alps");
         },
         "Alps/exports/Ride.mp4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        UnsavedTrip t;
        HeldExport running(t.model, t.shared / "Ride.mp4");
        ASSERT_TRUE(t.session().saveProject(t.projects / "Trip.json"));
        if (row.then) row.then(t);
        running.finish();

        EXPECT_EQ(running.end->file, t.projects / row.lands);
        EXPECT_EQ(contentOf(t.projects / row.lands), "video");
        EXPECT_THAT(namesIn(t.shared), IsEmpty());
        EXPECT_FALSE(t.model.errorMessage());
        t.session().newProject();
        EXPECT_THAT(t.session().exportFiles(), IsEmpty());
    }
}

// Two editors' untitled projects share one exports folder, and each picks a free name from the disk and its
// own exports: both may pick the same. The second to finish took the first one's place, and the first to save
// took the other's video; each project's video is its own, known by its file.
TEST(UnsavedExports, TwoEditorsExportingUnderOneNameEachKeepAndSaveTheirOwnVideo) {
    for (const bool firstSavesFirst : {true, false}) {
        SCOPED_TRACE(firstSavesFirst ? "the first to finish saves first" : "the last to finish saves first");
        const quarrow::testing::ScratchDirectory scratch;
        Editor first(scratch / "Projects");
        Editor second(scratch / "Projects");
        {
            HeldExport one(first.model, first.shared / "Ride.mp4", "the first's video");
            HeldExport other(second.model, second.shared / "Ride.mp4", "the second's video");
            one.finish();
            other.finish();
            EXPECT_EQ(one.end->file, first.shared / "Ride.mp4");
            EXPECT_EQ(other.end->file, first.shared / "Ride 2.mp4");
        }
        EXPECT_EQ(contentOf(first.shared / "Ride.mp4"), "the first's video");
        EXPECT_EQ(contentOf(first.shared / "Ride 2.mp4"), "the second's video");
        EXPECT_THAT(namesOf(first.session().exportFiles()), ElementsAre("Ride.mp4"));
        EXPECT_THAT(namesOf(second.session().exportFiles()), ElementsAre("Ride 2.mp4"));

        Editor& savesFirst = firstSavesFirst ? first : second;
        Editor& savesLast = firstSavesFirst ? second : first;
        ASSERT_TRUE(savesFirst.session().saveProject(scratch / "Projects" / "Early.json"));
        EXPECT_THAT(namesOf(savesLast.session().exportFiles()),
                    ElementsAre(firstSavesFirst ? "Ride 2.mp4" : "Ride.mp4"));
        ASSERT_TRUE(savesLast.session().saveProject(scratch / "Projects" / "Late.json"));

        const fs::path firstsFolder = scratch / "Projects" / (firstSavesFirst ? "Early" : "Late") / "exports";
        const fs::path secondsFolder = scratch / "Projects" / (firstSavesFirst ? "Late" : "Early") / "exports";
        EXPECT_THAT(namesIn(firstsFolder), ElementsAre("Ride.mp4"));
        EXPECT_EQ(contentOf(firstsFolder / "Ride.mp4"), "the first's video");
        EXPECT_THAT(namesIn(secondsFolder), ElementsAre("Ride 2.mp4"));
        EXPECT_EQ(contentOf(secondsFolder / "Ride 2.mp4"), "the second's video");
        EXPECT_THAT(namesIn(first.shared), IsEmpty());
        EXPECT_FALSE(first.model.errorMessage());
        EXPECT_FALSE(second.model.errorMessage());
    }

    // The rider removed the first's video, and the second's export took its name: known by that name, it was
    // the first's to list and to take along.
    const quarrow::testing::ScratchDirectory scratch;
    Editor first(scratch / "Projects");
    Editor second(scratch / "Projects");
    exportTo(first.model, first.shared / "Ride.mp4", "the first's video");
    fs::remove(first.shared / "Ride.mp4");
    exportTo(second.model, second.shared / "Ride.mp4", "the second's video");
    EXPECT_THAT(first.session().exportFiles(), IsEmpty());
    ASSERT_TRUE(first.session().saveProject(scratch / "Projects" / "Early.json"));
    EXPECT_THAT(namesIn(scratch / "Projects" / "Early" / "exports"), IsEmpty());
    ASSERT_TRUE(second.session().saveProject(scratch / "Projects" / "Late.json"));
    EXPECT_EQ(contentOf(scratch / "Projects" / "Late" / "exports" / "Ride.mp4"), "the second's video");
}

// A project left without ever being saved: its exports stayed in the shared folder, where every later untitled
// project listed them, also after a restart, and the next export of that name was numbered " 2" after them.
// They go aside, out of every list; another editor's export there is not this project's and stays.
TEST(UnsavedExports, ADiscardedProjectsExportsGoAsideOutOfLaterProjectsListsAndNames) {
    const struct {
        const char* name;
        std::function<void(UnsavedTrip&)> discard;
    } rows[] = {
        {"New Project", [](UnsavedTrip& t) { t.session().newProject(); }},
        {"Open", [](UnsavedTrip& t) { t.openOther(); }},
    };
    const ExportPreset preset = ExportPreset::defaultPreset();
    const std::string named = exportFileName("Quarrow Edit", preset);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        UnsavedTrip t;
        base::writeFileAtomically(AppSettings::prepare(t.shared) / "Other.mp4", "another editor's video");
        exportTo(t.model, t.shared / named);
        HeldExport running(t.model, t.shared / "Running.mp4");
        EXPECT_THAT(namesOf(t.session().exportFiles()), ElementsAre(named));
        const int revision = t.model.exportsRevision();

        row.discard(t);
        EXPECT_GT(t.model.exportsRevision(), revision) << "the list is read again";
        EXPECT_THAT(namesIn(t.shared), ElementsAre("Other.mp4"));
        EXPECT_EQ(contentOf(t.discarded / named), "video");
        EXPECT_THAT(t.session().exportFiles(), IsEmpty());
        EXPECT_EQ(uniqueExportPath(t.shared, "Quarrow Edit", preset), t.shared / named);

        // Still running when its project was left: it lands aside too.
        running.finish();
        EXPECT_EQ(running.end->file, t.discarded / "Running.mp4");
        EXPECT_THAT(namesIn(t.discarded), ElementsAre(named, "Running.mp4"));
        EXPECT_THAT(namesIn(t.shared), ElementsAre("Other.mp4"));
        EXPECT_THAT(t.session().exportFiles(), IsEmpty());
        EXPECT_FALSE(t.model.errorMessage());

        Editor restarted(t.projects);
        EXPECT_THAT(ProjectSession::of(restarted.model).exportFiles(), IsEmpty());
    }
}

// A project saved as "Untitled" in the projects folder (the name the save sheet offered a project without a date)
// took the folder every unsaved project exports into: it listed another editor's unsaved export as its own, and a
// rename carried that video and the discarded exports away. No project takes that folder now, however it is
// named; one an earlier version saved there goes on saving where it is.
TEST(UnsavedExports, NoProjectTakesTheFolderUnsavedProjectsShare) {
    const auto refusal = [](const Editor& e) {
        return "“Untitled” in " + homeAbbreviated(e.projects) +
               " is where projects not saved yet keep their exports. Pick another name.";
    };
    const struct {
        const char* name;
        std::function<bool(Editor&)> take;  // whether it said it did
        const char* title;
    } rows[] = {
        {"saved as the save sheet names it",
         [](Editor& e) { return e.session().saveProject(e.projects / "Untitled" / "Untitled.json"); }, "Couldn't save"},
        {"saved as a file beside the folder",
         [](Editor& e) { return e.session().saveProject(e.projects / "Untitled.json"); }, "Couldn't save"},
        {"saved in other letter case",
         [](Editor& e) { return e.session().saveProject(e.projects / "untitled" / "untitled.json"); }, "Couldn't save"},
        {"an unsaved project renamed",
         [](Editor& e) {
             std::optional<bool> renamed;
             e.session().renameProject("Untitled", [&](bool ok) { renamed = ok; });
             return waitFor([&] { return renamed.has_value(); }) && *renamed;
         },
         "Couldn't rename"},
        {"a saved project renamed",
         [](Editor& e) {
             EXPECT_TRUE(e.session().saveProject(e.projects / "Trip" / "Trip.json"));
             std::optional<bool> renamed;
             e.session().renameProject(" Untitled ", [&](bool ok) { renamed = ok; });
             return waitFor([&] { return renamed.has_value(); }) && *renamed;
         },
         "Couldn't rename"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const quarrow::testing::ScratchDirectory scratch;
        Editor other(scratch / "Projects");
        exportTo(other.model, other.shared / "Ride.mp4", "the other's video");
        Editor e(scratch / "Projects");
        e.addRide();

        EXPECT_FALSE(row.take(e));
        EXPECT_EQ(e.model.errorTitle(), row.title);
        EXPECT_EQ(e.model.errorMessage(), refusal(e));
        EXPECT_FALSE(fs::exists(e.projects / "Untitled" / "Untitled.json"));
        EXPECT_THAT(namesIn(e.projects / "Untitled"), ElementsAre("exports"));
        EXPECT_THAT(namesIn(other.shared), ElementsAre("Ride.mp4"));
        ASSERT_TRUE(other.session().saveProject(scratch / "Projects" / "Other.json"));
        EXPECT_EQ(contentOf(scratch / "Projects" / "Other" / "exports" / "Ride.mp4"), "the other's video");
    }

    // Saved there by an earlier version: it opens and saves where it is.
    const quarrow::testing::ScratchDirectory scratch;
    Editor e(scratch / "Projects");
    const fs::path older = e.projects / "Untitled" / "Untitled.json";
    fs::create_directories(older.parent_path());
    ProjectDocument().write(older);
    bool opened = false;
    ASSERT_TRUE(e.session().open(ProjectDocument::read(older), older, [&] { opened = true; }));
    ASSERT_TRUE(waitFor([&] { return opened; }));
    e.addRide();
    EXPECT_TRUE(e.session().saveProject(older)) << e.model.errorMessage().value_or("");
    EXPECT_EQ(ProjectDocument::read(older).rides.size(), 1u);
}

// A first save that could not find what its project had exported (moved away with the folder by a project an
// earlier version saved there, or removed by the rider) took nothing and said nothing.
TEST(UnsavedExports, AFirstSaveSaysWhichOfItsExportsItCannotFind) {
    const struct {
        const char* name;
        std::function<void(Editor& e, const fs::path& projects)> meanwhile;
    } rows[] = {
        {"removed by the rider", [](Editor& e, const fs::path&) { fs::remove(e.shared / "Ride.mp4"); }},
        {"carried away by the rename of a project an earlier version saved in the shared folder",
         [](Editor&, const fs::path& projects) {
             Editor older(projects);
             const fs::path file = projects / "Untitled" / "Untitled.json";
             ProjectDocument().write(file);
             bool opened = false;
             ASSERT_TRUE(older.session().open(ProjectDocument::read(file), file, [&] { opened = true; }));
             ASSERT_TRUE(waitFor([&] { return opened; }));
             std::optional<bool> renamed;
             older.session().renameProject("Alps", [&](bool ok) { renamed = ok; });
             ASSERT_TRUE(waitFor([&] { return renamed.has_value(); }));
             ASSERT_TRUE(*renamed) << older.model.errorMessage().value_or("");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const quarrow::testing::ScratchDirectory scratch;
        Editor e(scratch / "Projects");
        exportTo(e.model, e.shared / "Ride.mp4");
        row.meanwhile(e, e.projects);
        ASSERT_FALSE(fs::exists(e.shared / "Ride.mp4"));

        ASSERT_TRUE(e.session().saveProject(e.projects / "Trip.json"));
        EXPECT_EQ(e.model.errorTitle(), "Couldn't find an export");
        EXPECT_EQ(e.model.errorMessage(), "\u2068Ride.mp4\u2069 was exported into \u2068" + homeAbbreviated(e.shared) +
                                              "\u2069 before the first save and has been moved or removed since, so "
                                              "it isn't among the project's exports.");
        EXPECT_THAT(e.session().exportFiles(), IsEmpty());
    }
}

// With one exports folder for every project, the rider's, what an untitled project exported is listed by every
// project as before, and stays where it is when the project is discarded.
TEST(UnsavedExports, InTheOneExportsFolderOfEveryProjectNothingGoesAside) {
    const quarrow::testing::ScratchDirectory scratch;
    Editor e(scratch / "Projects");
    e.model.settings().setExportsFolder(scratch / "Exports");
    e.model.settings().setExportsPerProject(false);
    base::writeFileAtomically(AppSettings::prepare(scratch / "Exports") / "Older.mp4", "older");
    exportTo(e.model, scratch / "Exports" / "Ride.mp4");
    EXPECT_THAT(namesOf(e.session().exportFiles()), ElementsAre("Older.mp4", "Ride.mp4"));
    EXPECT_FALSE(UnsavedExports::of(e.model).discardNote(true));
    e.session().newProject();
    EXPECT_THAT(namesIn(scratch / "Exports"), ElementsAre("Older.mp4", "Ride.mp4"));
    EXPECT_THAT(namesOf(e.session().exportFiles()), ElementsAre("Older.mp4", "Ride.mp4"));
    EXPECT_FALSE(fs::exists(e.discarded));
}

}  // namespace
}  // namespace quarrow::app
