/*
 * Tests the form behind the save sheet and what happens once that sheet closes. A form is a
 * request, a typed name and a folder; SaveSheetForm::opening proposes the last two from the model,
 * and the target path, caption, button title and refusal are worked out from them.
 * saveSheetFollowUp maps the request and the way the sheet ended to one action, which
 * runSaveSheetFollowUp carries out. Some actions run as tasks on the fixture's scheduler, so the
 * tests advance its clock before they look at the result. Tables that need a model build a fresh
 * ModelFixture per row, so no setting carries over.
 */
#include "Shell/SaveSheetForm.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/ProjectSession.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <QDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using testing::ModelFixture;
using testing::waitFor;
using Path = std::filesystem::path;
using Kind = SaveSheetRequest::Kind;

// A function rather than a constant, so the folder is looked up while a test runs and matches the
// one the captions shorten to ~.
Path home() { return QDir::homePath().toStdString(); }

TEST(SaveSheetForm, OpensWithTheNameAndFolderTheRequestProposes) {
    struct Row {
        const char* sheet;
        SaveSheetRequest request;
        bool saved;
        std::string name;
        Path location;  // relative to the home folder; empty for the projects folder
    };
    // Trip.json lies in ~/Movies/P/Trip, and Save As proposes the folder above that, ~/Movies/P,
    // so the copy becomes a sibling. The save before an import keeps the name Trip but proposes
    // the projects folder, although the project has its file elsewhere.
    const std::vector<Row> rows = {
        {"Save As of a saved project: beside its folder", SaveSheetRequest::saveAs(), true, "Trip copy", "Movies/P"},
        {"Save As, never saved", SaveSheetRequest::saveAs(), false, "Untitled Project copy", {}},
        {"Save, never saved", SaveSheetRequest::save(), false, "Untitled Project", {}},
        {"before an import, saved", SaveSheetRequest::beforeImport(2), true, "Trip", {}},
        {"before copying media, never saved", SaveSheetRequest::beforeCopyMedia(), false, "Untitled Project", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sheet);
        ModelFixture f;
        // The test only tells the model this path and writes no file there, so the names expected
        // above carry no number.
        if (row.saved) f.model.setProjectURL(home() / "Movies" / "P" / "Trip" / "Trip.json");
        const auto form = SaveSheetForm::opening(f.model, row.request);
        EXPECT_EQ(form.request, row.request);
        EXPECT_EQ(form.name, row.name);
        EXPECT_EQ(form.location, row.location.empty() ? f.model.settings().projectsFolder() : home() / row.location);
    }
}

// The sheet offered the name of a project already there, which Return then replaced: two Returns after New
// Project wrote over another project. The name offered is one no project there has.
TEST(SaveSheetForm, TheNameOfferedLeavesTheProjectsAlreadyThereAlone) {
    const quarrow::testing::ScratchDirectory scratch;
    // With Untitled Project and Untitled Project 2 both taken, the next free name is Untitled
    // Project 3. Trip copy is taken too, so Save As of Trip has to go on to Trip copy 2.
    for (const char* name : {"Untitled Project", "Untitled Project 2", "Trip", "Trip copy"}) {
        std::filesystem::create_directories(scratch / name);
        // Folder and file are both made, in the layout target() gives, so the name is taken
        // whichever of the two is looked for.
        base::writeFileAtomically(scratch / name / (std::string(name) + ".json"), "{}");
    }
    struct Row {
        const char* sheet;
        SaveSheetRequest request;
        std::optional<Path> projectURL;
        std::string name;
    };
    const std::vector<Row> rows = {
        {"Save, never saved", SaveSheetRequest::save(), std::nullopt, "Untitled Project 3"},
        {"Save As of a saved project", SaveSheetRequest::saveAs(), scratch / "Trip" / "Trip.json", "Trip copy 2"},
        {"its own name, before an import", SaveSheetRequest::beforeImport(1), scratch / "Trip" / "Trip.json", "Trip"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sheet);
        ModelFixture f;
        // Has to be set before the form opens, as that is where an unsaved project looks for a
        // free name.
        f.model.settings().setProjectsFolder(scratch.path());
        if (row.projectURL) f.model.setProjectURL(*row.projectURL);
        const auto form = SaveSheetForm::opening(f.model, row.request);
        EXPECT_EQ(form.name, row.name);
        // For Trip before an import the target file does exist, but it is the project's own, so
        // saving over it is no replacement.
        EXPECT_FALSE(form.replaces(row.projectURL));
    }
}

TEST(SaveSheetForm, SaveAsOfASavedProjectWritesBesideIt) {
    ModelFixture f;
    f.model.setProjectURL(home() / "Movies" / "P" / "Trip" / "Trip.json");
    const auto form = SaveSheetForm::opening(f.model, SaveSheetRequest::saveAs());
    EXPECT_EQ(form.target(), home() / "Movies" / "P" / "Trip copy" / "Trip copy.json");
    // The fixture starts with exports kept per project and no media copied, hence this ending; the
    // caption table further down has the other combinations.
    EXPECT_EQ(form.caption(f.model.settings()),
              "Creates the folder ~/Movies/P/Trip copy for the project file and its exports.");
}

TEST(SaveSheetForm, TargetIsTheSafeNameFolderAndFile) {
    struct Row {
        std::string typed;
        std::string safe;
    };
    // White space at both ends goes, the line break included, and slash and colon each become a
    // dash. A name that starts with a dot gives way to Untitled Project, while a lone slash still
    // counts as a name once it is a dash.
    const std::vector<Row> rows = {
        {"Trip", "Trip"}, {"  Trip \n", "Trip"}, {"a/b:c", "a-b-c"}, {".draft", "Untitled Project"}, {"/", "-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        const SaveSheetForm form{SaveSheetRequest::save(), row.typed, "/projects"};
        // The safe name serves twice: a/b:c gives /projects/a-b-c/a-b-c.json. A slash let through
        // would add folder levels to the path.
        EXPECT_EQ(form.target(), Path("/projects") / row.safe / (row.safe + ".json"));
    }
}

TEST(SaveSheetForm, ReplacesOnlyAnotherProjectsFile) {
    const quarrow::testing::ScratchDirectory scratch;
    const Path own = scratch / "Trip" / "Trip.json";
    const Path other = scratch / "Alps" / "Alps.json";
    for (const auto& file : {own, other}) {
        std::filesystem::create_directories(file.parent_path());
        base::writeFileAtomically(file, "{}");
    }

    struct Row {
        const char* case_;
        std::string name;
        std::optional<Path> projectURL;
        bool replaces;
    };
    // A replacement needs a file at the target and a project that does not own it. Ownership goes
    // by the file meant, not by its spelling: Trip/./Trip.json is Trip/Trip.json. A project never
    // saved owns nothing, so a file found there counts as another's.
    const std::vector<Row> rows = {
        {"nothing there", "Coast", own, false},
        {"the project's own file", "Trip", own, false},
        {"its own file, spelt with a dot step", "Trip", scratch / "Trip" / "." / "Trip.json", false},
        {"another project's file", "Alps", own, true},
        {"a file there and the project never saved", "Trip", std::nullopt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.case_);
        const SaveSheetForm form{SaveSheetRequest::save(), row.name, scratch.path()};
        EXPECT_EQ(form.replaces(row.projectURL), row.replaces);
        // The button follows replaces(), so the user reads Replace before anything is written
        // over.
        EXPECT_EQ(form.saveTitle(row.projectURL), row.replaces ? "Replace" : "Save");
    }
}

// Offered "Untitled" for a project without a date, the sheet saved it into the folder every unsaved project
// exports into, which it then took as its own.
TEST(SaveSheetForm, TheFolderUnsavedProjectsShareIsRefusedBeforeSaveIsPressed) {
    const quarrow::testing::ScratchDirectory scratch;
    const Path projects = scratch / "Projects";
    const std::string refusal = "“Untitled” in " + homeAbbreviated(projects) +
                                " is where projects not saved yet keep their exports. Pick "
                                "another name.";
    struct Row {
        const char* case_;
        std::string name;
        Path location;
        std::optional<Path> projectURL;
        bool refused;
    };
    // The name is trimmed and compared without regard to case, so a blank followed by untitled is
    // refused as well. The rule holds in the projects folder alone, and a project whose own file
    // already lies in Untitled may go on saving there.
    const std::vector<Row> rows = {
        {"the name offered", "Untitled Project", projects, std::nullopt, false},
        {"Untitled", "Untitled", projects, std::nullopt, true},
        {"untitled", " untitled", projects, std::nullopt, true},
        {"Untitled in another folder", "Untitled", scratch / "Elsewhere", std::nullopt, false},
        {"Untitled for a project an earlier version saved there", "Untitled", projects,
         projects / "Untitled" / "Untitled.json", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.case_);
        ModelFixture f;
        f.model.settings().setProjectsFolder(projects);
        if (row.projectURL) f.model.setProjectURL(*row.projectURL);
        const SaveSheetForm form{SaveSheetRequest::save(), row.name, row.location};
        // The message says Untitled even where untitled was typed. The string is wrapped in an
        // optional because it has no common type with nullopt in a conditional.
        EXPECT_EQ(form.refusal(f.model), row.refused ? std::optional(refusal) : std::nullopt);
    }
    // The name the sheet itself proposes must pass its own check: it is Untitled Project, not the
    // shared Untitled.
    ModelFixture f;
    f.model.settings().setProjectsFolder(projects);
    EXPECT_FALSE(SaveSheetForm::opening(f.model, SaveSheetRequest::save()).refusal(f.model));
}

TEST(SaveSheetForm, TextsAndButtonsFollowTheRequest) {
    struct Row {
        SaveSheetRequest request;
        std::string title;
        std::optional<std::string> explanation;
        bool dontCopy;
    };
    const std::string later = " copied into the project's folder, so the project needs a name first.";
    // One file reads "This file is", three read "These 3 files are". Don't copy is offered only
    // before an import, where the files can still come in without the project being saved.
    const std::vector<Row> rows = {
        {SaveSheetRequest::save(), "Save Project", std::nullopt, false},
        {SaveSheetRequest::saveAs(), "Save Project As", std::nullopt, false},
        {SaveSheetRequest::beforeImport(1), "Save Project", "This file is" + later, true},
        {SaveSheetRequest::beforeImport(3), "Save Project", "These 3 files are" + later, true},
        {SaveSheetRequest::beforeCopyMedia(), "Save Project",
         "The media is copied into the project's folder, so the project needs a name first.", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.request.identity());
        const SaveSheetForm form{row.request, "Trip", "/p"};
        EXPECT_EQ(form.title(), row.title);
        EXPECT_EQ(form.explanation(), row.explanation);
        EXPECT_EQ(form.offersDontCopy(), row.dontCopy);
    }
}

TEST(SaveSheetForm, BlankNamesCannotBeSaved) {
    // Spelt as std::string, not auto, so that each literal is converted and can be joined to the
    // quote mark in the trace.
    for (const std::string name : {"", "   ", "\n\t"}) {
        SCOPED_TRACE("«" + name + "»");
        // The inner parentheses are needed: without them the preprocessor takes the commas between
        // the braces as separators of macro arguments.
        EXPECT_FALSE((SaveSheetForm{SaveSheetRequest::save(), name, "/p"}.canSave()));
    }
    EXPECT_TRUE((SaveSheetForm{SaveSheetRequest::save(), " a ", "/p"}.canSave()));
}

TEST(SaveSheetForm, CaptionNamesWhatTheFolderWillHold) {
    struct Row {
        bool exportsPerProject;
        ImportCopy importCopy;
        std::string ending;
    };
    // Exports are named only when they are kept per project, copied media only when imports are
    // copied, be it removable or always. Two things are joined by "and", three become a list with
    // a comma.
    const std::vector<Row> rows = {
        {true, ImportCopy::never, " for the project file and its exports."},
        {false, ImportCopy::never, " for the project file."},
        {false, ImportCopy::removable, " for the project file and copied media."},
        {true, ImportCopy::always, " for the project file, its exports and copied media."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ending);
        ModelFixture f;
        f.model.settings().setExportsPerProject(row.exportsPerProject);
        f.model.settings().setImportCopy(row.importCopy);
        // The typed a/b shows that the caption gives the safe name, a-b, as target() does, and the
        // home folder as ~.
        const SaveSheetForm form{SaveSheetRequest::save(), "a/b", home() / "P"};
        EXPECT_EQ(form.caption(f.model.settings()), "Creates the folder ~/P/a-b" + row.ending);
    }
}

TEST(SaveSheetFollowUp, DependsOnTheRequestAndHowTheSheetEnded) {
    using F = SaveSheetFollowUp;
    struct Row {
        SaveSheetRequest request;
        bool saved;
        // True is copy, false is don't copy, and no value means the sheet was cancelled.
        std::optional<bool> copy;
        F expected;
    };
    // An import goes ahead after a save and also after don't copy without a save; only a cancel
    // drops it. The copy question follows only a save, since the media go into the project's
    // folder.
    const std::vector<Row> rows = {
        {SaveSheetRequest::save(), true, true, F::nothing},
        {SaveSheetRequest::saveAs(), true, true, F::nothing},
        {SaveSheetRequest::saveAs(), false, std::nullopt, F::nothing},
        {SaveSheetRequest::beforeCopyMedia(), true, true, F::askToCopyMedia},
        {SaveSheetRequest::beforeCopyMedia(), false, std::nullopt, F::nothing},
        {SaveSheetRequest::beforeImport(2), true, true, F::importPending},
        {SaveSheetRequest::beforeImport(2), false, false, F::importPending},
        {SaveSheetRequest::beforeImport(2), false, std::nullopt, F::dropPendingImport},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.request.identity() + (row.saved ? " saved" : " not saved") +
                     (row.copy ? (*row.copy ? " copy" : " don't copy") : " cancelled"));
        EXPECT_EQ(saveSheetFollowUp(row.request, row.saved, row.copy), row.expected);
    }
}

TEST(SaveSheetFollowUp, ASaveBeforeCopyingMediaAsksTheCopyQuestionAfterThePause) {
    const quarrow::testing::ScratchDirectory scratch;
    ModelFixture f;
    const auto photo = f.addPhoto();
    // The follow-up is merely told that a save took place, so the project has to be saved for real
    // beforehand.
    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(scratch / "Trip" / "Trip.json"));

    runSaveSheetFollowUp(f.model, SaveSheetRequest::beforeCopyMedia(), true, true);
    // Nothing at 0.39, the question by 0.39 + 0.02 = 0.41: the two steps bracket the pause without
    // relying on its exact end.
    f.scheduler.advance(0.39);
    EXPECT_EQ(f.model.copyMediaPrompt(), std::nullopt);
    f.scheduler.advance(0.02);
    ASSERT_TRUE(f.model.copyMediaPrompt().has_value());
    EXPECT_EQ(f.model.copyMediaPrompt()->files, std::vector<Path>{photo->photo()->url()});

    SCOPED_TRACE("cancelled: nothing is asked");
    // Cleared so that a prompt found below could only come from the cancelled run.
    f.model.setCopyMediaPrompt(std::nullopt);
    runSaveSheetFollowUp(f.model, SaveSheetRequest::beforeCopyMedia(), false, std::nullopt);
    // Well past the pause, so a question queued by mistake would show by now.
    f.scheduler.advance(1);
    EXPECT_EQ(f.model.copyMediaPrompt(), std::nullopt);
    EXPECT_EQ(f.model.saveSheet(), std::nullopt);
}

TEST(SaveSheetFollowUp, CancelBeforeAnImportDropsTheWaitingFiles) {
    ModelFixture f;
    f.model.setPendingImport(std::vector<Path>{quarrow::testing::sharedFixture("photos/Canon_40D.jpg")});
    runSaveSheetFollowUp(f.model, SaveSheetRequest::beforeImport(1), false, std::nullopt);
    EXPECT_EQ(f.model.pendingImport(), std::nullopt);
    // The list was dropped at once. Moving the clock on gives a task left in the queue its chance
    // to start an import, and none does.
    f.scheduler.advance(1);
    EXPECT_EQ(f.model.importing(), 0);
    EXPECT_TRUE(f.model.photos().empty());
}

TEST(SaveSheetFollowUp, TheImportTakesTheFilesWaitingWhenItRuns) {
    ModelFixture f;
    const Path first = quarrow::testing::sharedFixture("photos/Canon_40D.jpg");
    const Path second = quarrow::testing::sharedFixture("photos/portrait_6.jpg");
    f.model.setPendingImport(std::vector<Path>{first});
    // Not saved, with false for copy, is the answer don't copy: the import is still to run.
    runSaveSheetFollowUp(f.model, SaveSheetRequest::beforeImport(1), false, false);
    // Still waiting until the task runs; another request may replace the list meanwhile.
    EXPECT_TRUE(f.model.pendingImport().has_value());
    f.model.setPendingImport(std::vector<Path>{second});
    // Runs what is due now. The task reads the pending list at this moment, not when it was
    // queued, so it finds the second file instead of the first, and it empties the list.
    f.scheduler.advance(0);
    EXPECT_EQ(f.model.pendingImport(), std::nullopt);
    // Loading the photo is not finished by the scheduler step, so this waits. Both conditions
    // together mean that the photo has arrived and no import is still under way.
    ASSERT_TRUE(waitFor([&] { return f.model.photos().size() == 1 && f.model.importing() == 0; }));
    EXPECT_EQ(f.model.photos().front()->photo()->url(), second);
    EXPECT_EQ(f.model.projectURL(), std::nullopt);
}

TEST(SaveSheetFollowUp, FilesAnotherImportTookAreNotImportedAgain) {
    ModelFixture f;
    f.model.setPendingImport(std::vector<Path>{quarrow::testing::sharedFixture("photos/Canon_40D.jpg")});
    runSaveSheetFollowUp(f.model, SaveSheetRequest::beforeImport(1), true, true);
    // Plays the part of another import that empties the list between the follow-up and its task.
    f.model.setPendingImport(std::nullopt);
    f.scheduler.advance(0);
    // The task finds no list and starts nothing, so the count is zero without any waiting.
    EXPECT_EQ(f.model.importing(), 0);
    EXPECT_TRUE(f.model.photos().empty());
}

}  // namespace
}  // namespace quarrow::app
