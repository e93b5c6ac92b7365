/*
 * Brings up the editor's questions and sheets, presses Return or Escape as a rider would, and
 * checks what that leaves in the model, on disk and in the answer given to the quit. A test case
 * gets its own `Asking`, whose helpers put the project, export or kept ride into the state that
 * raises the dialog. `asked()` then waits for the active modal dialog, the key goes to it, and
 * `settle()` lets background work end before the outcome is checked. The export cases lean on a
 * scripted writer that holds an export running until it is released. Rows of a table share only
 * the application, so each loop closes leftover dialogs before the next row starts.
 */
#include "ActivitiesWorkspace/Views/ActivityTimeSheet.h"
#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "EngineWorkspace/BikeListing.h"
#include "EngineWorkspace/Views/AddBikeSheet.h"
#include "EngineWorkspace/Views/BikeEditor.h"
#include "EngineWorkspace/Views/BikesSection.h"
#include "Export/Views/ExportSheet.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "ProjectFiles/Views/KeptMediaSheet.h"
#include "PublishWorkspace/PublishViewRules.h"
#include "PublishWorkspace/Views/PostList.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "RideEditor/Views/SensorInspector.h"
#include "Shell/MenuCommands.h"
#include "Shell/QuitDecision.h"
#include "Shell/Views/AppDelegate.h"
#include "Shell/Views/ContentQuitWindow.h"
#include "Shell/Views/ContentView.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingDesktop.h"
#include "Support/RecordingOutput.h"
#include "Support/ScriptedWriter.h"
#include "Support/Views/Alert.h"
#include "Support/Views/Colors.h"
#include "Support/WaitFor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using testing::waitFor;

// The main window with its quit decision, over a ride and an hour-long activity of a project never saved.
struct Asking : testing::ModelFixture {
    // Members are built top to bottom and destroyed in reverse. `commands` stands before the
    // window that is constructed with it, and `delegate` comes after the window and the output it
    // is given, so it is gone before them.
    MenuCommands commands;
    ContentView window{model, commands, scheduler};
    testing::RecordingOutput output;
    testing::RecordingDesktop desktop;
    testing::ScriptedWriter writer;
    quarrow::testing::ScratchDirectory scratch;
    // Counts the calls to the exit function handed to the delegate, so a finished quit shows as 1
    // here and the test process goes on.
    int exits = 0;
    std::unique_ptr<AppDelegate> delegate;
    std::shared_ptr<RideItem> ride = addRide();
    std::shared_ptr<ActivityItem> activity = testing::hourActivity();

    Asking() {
        Colors::useDarkLook();
        // Both folders point into the scratch directory, so projects and exports are written there
        // and not into the rider's own folders.
        model.settings().setProjectsFolder(scratch / "Projects");
        model.settings().setExportsFolder(scratch / "Exports");
        model.setActivities({activity});
        delegate = std::make_unique<AppDelegate>(model, window, scheduler, output, LaunchArguments({"olvara"}),
                                                 [this] { ++exits; });
        // The window must be on screen before a question is asked: `asked()` accepts only a
        // visible dialog, and key presses need an active window.
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~Asking() {
        // An export left running must not outlive the model.
        writer.release();
        // Members are destroyed only after this body, so waiting here keeps the model, the window
        // and the writer alive until the released export has ended.
        waitFor([&] { return RunningWork::of(model).count(WorkKind::videoExport) == 0; });
    }

    // Only builds the path and creates nothing: "Coast" gives Projects/Coast/Coast.json under the
    // scratch directory.
    fs::path projectFile(const std::string& name) const { return scratch / "Projects" / name / (name + ".json"); }
    // A failed ASSERT leaves only this helper. The failure is recorded, but the calling row
    // carries on.
    void saveAs(const std::string& name) { ASSERT_TRUE(ProjectSession::of(model).saveProject(projectFile(name))); }
    // Puts one clip on the timeline. Done after `saveAs`, it makes the project differ from its
    // file, so a later `savedClips` of 1 proves that a second save took place.
    void edit() { TimelineSet::of(model).addToTimeline(ride, false); }
    /// The clips the saved project's timeline holds.
    std::size_t savedClips(const std::string& name) const {
        // Reads the file back from disk and not the model, so it shows what a save really wrote.
        // `front()` needs the file to hold at least one timeline.
        return ProjectDocument::read(projectFile(name)).allTimelines().front().clips.size();
    }
    // A project file outside the Projects folder for the open requests. The two bytes "{}" are
    // enough for the open to go through and make it the current project.
    fs::path other() {
        const fs::path file = scratch / "Other.json";
        base::writeFileAtomically(file, "{}");
        return file;
    }
    /// Another project, "{}", where a project of that name is saved.
    void otherProject(const std::string& name) {
        // The project's folder does not exist yet, so it is made before the file is written. The
        // file is exactly 2 bytes, which lets a test tell by its size that nobody wrote over it.
        fs::create_directories(projectFile(name).parent_path());
        base::writeFileAtomically(projectFile(name), "{}");
    }
    /// A question of the quit, shown as the quit shows it; its answer lands in `quitAnswer`.
    void askQuitting(const QuitQuestion& question) {
        delegate->quitWindow().ask(question, [this](int response) { quitAnswer = response; });
    }
    // Empty until the question is answered, so `std::nullopt` means it is still open. Buttons
    // count up from `Alert::kFirstButton`, so that value plus 1 is the second button.
    std::optional<int> quitAnswer;
    ExportSheet* exportSheet() {
        // Offers a 60 second clip, 0:00 to 1:00, of one ride. The build function returns an empty
        // composition because the scripted writer takes the place of real rendering.
        auto* sheet = openExportSheet(&window, model,
                                      {"Ridge Loop \u00b7 clip 0:00\u20131:00",
                                       60,
                                       "Ridge Loop",
                                       [](const ExportPreset&, std::stop_token) { return BuiltComposition{}; },
                                       {}},
                                      &desktop);
        // Has to be set before `start()`, or the export would not go through the scripted writer
        // and could be neither held nor counted.
        sheet->setWriterForTesting(writer.writer());
        return sheet;
    }
    ExportSheet* exporting() {
        ExportSheet* sheet = exportSheet();
        sheet->start();
        // Waits for the progress the scripted writer reports, so the caller gets an export that is
        // truly under way. It stays so until `writer.release()`.
        EXPECT_TRUE(waitFor([&] { return sheet->progress() == 0.25; }));
        return sheet;
    }
    /// A ride of the card saved in the project "Coast", opened again with the card out: kept. The alert the open
    /// gives is left showing.
    base::Uuid keptRide() {
        // Starts from an empty project, so the card's ride is the only one in it. The count of one
        // left-out id below, and the rows that expect no rides at all, depend on this.
        ProjectSession::of(model).newProject();
        const fs::path card = scratch / "card" / "GX010045.MP4";
        fs::create_directories(card.parent_path());
        quarrow::testing::writeCameraChapter(card, {});
        bool done = false;
        // The import ends in a callback, so the save has to wait for `done`; saving earlier could
        // write a project without the ride.
        MediaLibrary::of(model).importURLs({card}, false, [&] { done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }));
        saveAs("Coast");
        // The file goes after the save and before the open: the saved project names it, and the
        // open then cannot find it and keeps the ride as left out.
        fs::remove(card);
        // Reset for the second wait, which would otherwise pass at once on the import's result.
        done = false;
        EXPECT_TRUE(ProjectSession::of(model).open(ProjectDocument::read(projectFile("Coast")), projectFile("Coast"),
                                                   [&] { done = true; }));
        EXPECT_TRUE(waitFor([&] { return done; }));
        EXPECT_EQ(model.leftOutIDs().size(), 1u);
        // The EXPECT above does not stop the function, so an empty set is answered with a default
        // id and `begin()` is not dereferenced.
        return model.leftOutIDs().empty() ? base::Uuid() : *model.leftOutIDs().begin();
    }
    /// Kept Media over the window, with the ride of `keptRide` in it and no alert in front of it.
    KeptMediaSheet* keptMedia() {
        keptRide();
        // Clearing the message takes down the alert the open raised, and `settle()` gives that
        // time to happen. Otherwise the alert would be the active modal dialog in place of Kept
        // Media.
        model.setErrorMessage(std::nullopt);
        settle();
        window.showKeptMedia();
        // Null when no sheet is shown or it is of another type, so callers assert on it before
        // use.
        return qobject_cast<KeptMediaSheet*>(window.keptMediaSheet());
    }
    /// Another recording of the name, chosen for the kept ride in Kept Media: the sheet asks.
    void chooseAnother() {
        // Has the file name of the kept recording but another look and a first second 600 seconds,
        // or ten minutes, later. The name alone matches, which is what makes the sheet ask before
        // taking it.
        const fs::path other = scratch / "elsewhere" / "GX010045.MP4";
        fs::create_directories(other.parent_path());
        quarrow::testing::CameraChapter made;
        made.look = 90;
        made.firstSecondOfDay += 600;
        quarrow::testing::writeCameraChapter(other, made);
        KeptMediaSheet* sheet = keptMedia();
        ASSERT_TRUE(sheet);
        // Answers the choice of a file directly. `other` is captured by value because the sheet
        // keeps the function after this helper's locals are gone.
        sheet->setPickForTesting([other](const KeptItem&, bool) { return other; });
        const auto id = *model.leftOutIDs().begin();
        ASSERT_TRUE(sheet->button(id, KeptMediaSheet::Way::locate));
        sheet->button(id, KeptMediaSheet::Way::locate)->click();
        // The question does not come with the click itself, so it is waited for. Callers can then
        // use `sheet->question()` straight away.
        ASSERT_TRUE(waitFor([&] { return sheet->question() != nullptr; }));
    }
    // Looks for a visible sheet because a closed one may still be a child of the window for a
    // while. Null therefore means that no Export sheet is on screen.
    ExportSheet* shownExportSheet() const {
        for (auto* sheet : window.findChildren<ExportSheet*>())
            if (sheet->isVisible()) return sheet;
        return nullptr;
    }
    /// Once the work on the pools has ended, but for the exports the stand-in writer holds.
    void settle() {
        // A held export still occupies a pool, so waiting for zero running jobs would never
        // succeed. With one held export both counts are 1 and the wait ends; with none, both must
        // reach 0.
        waitFor([&] {
            return static_cast<std::size_t>(WorkPools::runningCount()) ==
                   RunningWork::of(model).count(WorkKind::videoExport);
        });
        // Work that has ended may have queued its result for this thread; this pass of the event
        // loop delivers it before the caller checks anything.
        QCoreApplication::processEvents();
    }
};

// The question or sheet on top: the one the rider's keys go to.
QDialog* asked() {
    QDialog* dialog = nullptr;
    // Dialogs can appear only after some turns of the event loop, so the active modal widget is
    // looked up afresh on each try. The result is null if it is no dialog, and callers assert on
    // that.
    waitFor([&] {
        dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return dialog && dialog->isVisible();
    });
    return dialog;
}

// Presses Return where the keys go in `dialog`, as a rider would; gives the title of the button it pressed, ""
// for none.
QString returnChooses(QDialog& dialog) {
    // Keyboard focus belongs to the active window, so the dialog is made active before the focus
    // widget is read below.
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The title is held outside the dialog because the click may close and delete it. Button texts
    // are compared without their mnemonic mark, so "&Save" counts as "Save".
    auto chosen = std::make_shared<QString>();
    std::vector<QMetaObject::Connection> watches;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        watches.push_back(QObject::connect(button, &QAbstractButton::clicked,
                                           [chosen, button] { *chosen = Alert::withoutMnemonic(button->text()); }));
    QWidget* focus = QApplication::focusWidget();
    // Return goes to the focused widget when that lies inside the dialog, since a focused button
    // or field may handle the key itself. Otherwise the dialog gets it, and QDialog presses its
    // default button, if it has one.
    QTest::keyClick(focus && dialog.isAncestorOf(focus) ? focus : &dialog, Qt::Key_Return);
    // Works on the connections and not on the buttons, which may be gone by now. Disconnecting a
    // connection whose sender was deleted does nothing.
    for (const auto& watch : watches) QObject::disconnect(watch);
    return *chosen;
}

// One question or sheet: how to bring it up, what Return should press, and what must hold
// afterwards.
struct Row {
    // Goes into the failure trace, so a failed check names the row it came from.
    const char* asked;
    // Must leave a modal dialog on screen, since the loop picks up whatever `asked()` finds next.
    std::function<void(Asking&)> ask;
    const char* returnChooses;  // the button Return presses; "" for none
    // What Return leaves: nothing discarded, stopped or done twice.
    std::function<void(Asking&)> kept;
};

// Return answered "Start a new project?" with Discard Changes, the quit question during an export with Stop and
// Quit, and the Export sheet after a written export with Export, which wrote the video again as "… 2". Every
// question and sheet of the editor, and what Return chooses in it: never the answer that discards, stops,
// removes or repeats work.
TEST(Questions, ReturnNeverDiscardsStopsOrRepeatsWork) {
    // The lambdas capture nothing and work on the `Asking` passed in, so rows can be added or
    // reordered freely. A `nullptr` as the last entry means that only the pressed button is
    // checked.
    const Row rows[] = {
        // ── Leaving the project ─────────────────────────────────────────────────────────────────────────────
        {"Start a new project? (never saved)",
         [](Asking& a) {
             a.edit();
             a.commands.newProject();
         },
         "Save and Start New",
         [](Asking& a) {
             EXPECT_TRUE(a.model.saveSheet()) << "the Save sheet names the project first";
             // The ride and the clip are still there, so the new project has not started while the
             // Save sheet waits for a name.
             EXPECT_EQ(a.model.rides().size(), 1u);
             EXPECT_EQ(a.model.timeline().size(), 1u);
         }},
        {"Start a new project? (saved, then edited)",
         [](Asking& a) {
             // With a file already chosen, Save and Start New can write without asking for a name.
             // The clip is added after the first save, so finding 1 clip on disk shows the edit
             // was saved.
             a.saveAs("Coast");
             a.edit();
             a.commands.newProject();
         },
         "Save and Start New", [](Asking& a) { EXPECT_EQ(a.savedClips("Coast"), 1u); }},
        {"Open \u201cOther\u201d? (never saved)",
         [](Asking& a) {
             a.edit();
             a.window.requestOpen(a.other());
         },
         "Save and Open",
         [](Asking& a) {
             EXPECT_TRUE(a.model.saveSheet());
             // Neither project has a file at this point: the open waits for the Save sheet, and
             // Other.json has not become the current project.
             EXPECT_FALSE(a.model.projectURL());
             EXPECT_EQ(a.model.timeline().size(), 1u);
         }},
        {"Open \u201cOther\u201d? (saved, then edited)",
         [](Asking& a) {
             a.saveAs("Coast");
             a.edit();
             a.window.requestOpen(a.other());
         },
         "Save and Open",
         [](Asking& a) {
             EXPECT_EQ(a.savedClips("Coast"), 1u);
             EXPECT_EQ(a.model.projectURL(), a.scratch / "Other.json");
         }},
        {"Stop rendering a video? (quitting while the Export sheet exports)",
         [](Asking& a) {
             a.exporting();
             a.window.requestQuit();
         },
         "Cancel",
         [](Asking& a) {
             // The answer reaches the quit decision through the event loop, so the decision must
             // have stopped asking before a zero in `exits` means anything.
             ASSERT_TRUE(waitFor([&] { return !a.delegate->decision().asking(); }));
             EXPECT_EQ(a.exits, 0);
             ASSERT_TRUE(a.shownExportSheet());
             EXPECT_TRUE(a.shownExportSheet()->isExporting());
         }},
        {"Save changes to \u201cCoast\u201d before quitting?",
         [](Asking& a) {
             a.saveAs("Coast");
             a.edit();
             a.window.requestQuit();
         },
         "Save",
         [](Asking& a) {
             ASSERT_TRUE(waitFor([&] { return a.exits == 1; }));
             EXPECT_EQ(a.savedClips("Coast"), 1u);
         }},
        {"Replace \u201cHills.json\u201d? (another project where Save As writes)",
         [](Asking& a) {
             a.saveAs("Coast");
             a.otherProject("Hills");
             a.edit();
             // Returns false because the path holds another project: nothing is written, and the
             // question is raised in its place.
             EXPECT_FALSE(ProjectSession::of(a.model).saveProject(a.projectFile("Hills")));
         },
         "Keep Both",
         [](Asking& a) {
             EXPECT_EQ(fs::file_size(a.projectFile("Hills")), 2u) << "the other project as it was";
             // Keep Both saves beside the other project under the next free name: "Hills" is
             // taken, so the file is Hills 2/Hills 2.json.
             EXPECT_EQ(a.model.projectURL(), a.projectFile("Hills 2"));
             EXPECT_EQ(a.savedClips("Hills 2"), 1u);
         }},
        {"The post \u201cDay 1\u201d isn't saved yet. (quitting)",
         [](Asking& a) {
             // The question is built from a made-up failure and shown directly, so no disk has to
             // be full. The row covers the dialog and its answer, not the quit that would follow.
             a.askQuitting(QuitDecision::postsQuestion({{"\u201cDay 1\u201d", "No space left on device.", false}}));
         },
         "Save", [](Asking& a) { EXPECT_EQ(a.quitAnswer, Alert::kFirstButton); }},
        {"Your settings aren't saved yet. (quitting)",
         [](Asking& a) {
             a.askQuitting(QuitDecision::sharedFilesQuestion({{"your settings", std::nullopt}}));
         },
         "Keep Waiting", [](Asking& a) { EXPECT_EQ(a.quitAnswer, Alert::kFirstButton); }},
        // Said once the changes are given up, after Quit Anyway and their last chance: nothing is left to keep.
        {"Your settings weren't saved. (quitting)",
         [](Asking& a) {
             a.askQuitting(QuitDecision::givenUpQuestion({{"your settings", std::nullopt}}));
         },
         "Quit", [](Asking& a) { EXPECT_EQ(a.quitAnswer, Alert::kFirstButton); }},
        {"Couldn't move the folder of the post \u201cDay 1\u201d to the Trash. (quitting)",
         [](Asking& a) {
             a.askQuitting(QuitDecision::refusedQuestion(
                 {{"the folder of the post \u201cDay 1\u201d", "No space left on device. It stays."}}));
         },
         "Cancel", [](Asking& a) { EXPECT_EQ(a.quitAnswer, Alert::kFirstButton + 1) << "the window stays"; }},
        {"Open \u201cShared\u201d Anyway? (held on another computer)",
         [](Asking& a) {
             a.model.setOpenAnywayQuestion(OpenAnywayQuestion{
                 a.projectFile("Shared"), "Open \u201cShared\u201d Anyway?",
                 "It is open on another computer. If it is, changes saved there and here would replace each other."});
         },
         "Cancel", [](Asking& a) { EXPECT_FALSE(a.model.openAnywayQuestion()); }},
        // ── Removing ───────────────────────────────────────────────────────────────────────────────────────
        {"Delete the timeline?",
         [](Asking& a) {
             // The second timeline joins the one the project starts with, so 2 left after Cancel
             // means that neither was deleted.
             TimelineSet::of(a.model).newTimeline();
             a.model.setTimelineToDelete(a.model.activeTimelineID());
         },
         "Cancel", [](Asking& a) { EXPECT_EQ(a.model.timelines().size(), 2u); }},
        {"Delete this post?",
         [](Asking& a) {
             a.saveAs("Coast");
             a.model.setPosts({PublishPost("Ridge", PublishPlatform::youtube, PublishPost::Source::timeline())});
             a.model.setMode(WorkspaceMode::publish);
             // Lets the change to the publish workspace finish before its post list is looked up.
             a.settle();
             auto* list = a.window.findChild<PostList*>();
             ASSERT_TRUE(list);
             list->confirmDelete(a.model.posts().front().id);
         },
         "Cancel", [](Asking& a) { EXPECT_EQ(a.model.posts().size(), 1u); }},
        {"Replace the CSV files?",
         [](Asking& a) {
             auto real = a.addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
             a.model.setEditorInspectorTab(EditorInspectorTab::data);
             a.model.setSelectedRideID(real->id());
             a.model.setMode(WorkspaceMode::edit);
             // The sensor streams are loaded in the background and stay null until then, and the
             // export below needs them.
             ASSERT_TRUE(waitFor([&] { return real->sensors() != nullptr; }));
             auto* inspector = a.window.findChild<SensorInspector*>();
             ASSERT_TRUE(inspector);
             // Takes the name the gyro stream's CSV would get in the chosen folder, and that clash
             // raises the question. Its content "old" is 3 bytes, so a size of 3 afterwards shows
             // it was not replaced.
             base::writeFileAtomically(a.scratch / "max-heromode-GYRO.csv", "old");
             std::vector<const SensorStream*> streams;
             for (const auto& stream : real->sensors()->streams) streams.push_back(&stream);
             inspector->exportStreams(streams);
             QFileDialog* chooser = inspector->fileDialog();
             ASSERT_TRUE(chooser);
             chooser->selectFile(QString::fromStdString(a.scratch.path().string()));
             // `QFileDialog` declares `accept()` protected while `QDialog` has it public. The call
             // is virtual, so through the base pointer it still runs the file dialog's own
             // version.
             static_cast<QDialog*>(chooser)->accept();
         },
         "Cancel",
         [](Asking& a) {
             a.settle();
             EXPECT_EQ(fs::file_size(a.scratch / "max-heromode-GYRO.csv"), 3u) << "as it was";
         }},
        // ── Keeping ────────────────────────────────────────────────────────────────────────────────────────
        {"Copy media into the project?",
         [](Asking& a) {
             a.saveAs("Coast");
             a.model.setCopyMediaPrompt(MediaSummary{{a.ride->cameraRide()->urls().front()}, {}, 1000, 1000, {}});
         },
         "Copy",
         [](Asking& a) {
             // Copying is background work, so it has to end before the check that the ride is
             // still in the project.
             a.settle();
             EXPECT_EQ(a.model.rides().size(), 1u);
         }},
        {"Add \u201cTrail\u201d back to your bikes?",
         [](Asking& a) {
             EngineProfile bike = bikes::handMadeBike();
             bike.name = "Trail";
             a.model.settings().setRemovedBike(AppSettings::RemovedBike{std::nullopt, bike});
         },
         "Add Back", [](Asking& a) { EXPECT_EQ(a.model.settings().bikes().size(), 1u); }},
        {"Remove \u201cTrail\u201d from your bikes?",
         [](Asking& a) {
             EngineProfile bike = bikes::handMadeBike();
             bike.name = "Trail";
             // The section created below is a child of the window, which deletes it. Index 0 is
             // the only bike in the list.
             a.model.settings().setBikes({bike});
             (new BikesSection(a.model, &a.window))->remove(0);
         },
         "Cancel", [](Asking& a) { EXPECT_EQ(a.model.settings().bikes().size(), 1u); }},
        {"Couldn't save (an error)", [](Asking& a) { a.model.setError("Couldn't save", "The disk is full."); }, "OK",
         [](Asking& a) { EXPECT_FALSE(a.model.errorMessage()); }},
        {"Opened without 1 file (with Kept Media…)", [](Asking& a) { a.keptRide(); }, "OK",
         [](Asking& a) {
             EXPECT_FALSE(a.window.keptMediaSheet()) << "Return does not open Kept Media";
             EXPECT_EQ(a.model.leftOutIDs().size(), 1u);
         }},
        {"Use “GX010045.MP4” for “GX010045”?", [](Asking& a) { a.chooseAnother(); }, "Cancel",
         [](Asking& a) {
             EXPECT_EQ(a.model.leftOutIDs().size(), 1u) << "the other recording is not taken for the ride";
             // The fixture's own ride went with the new project in `keptRide`, so an empty list
             // means the chosen recording was not added.
             EXPECT_TRUE(a.model.rides().empty());
         }},
        {"Remove “GX010045” from the project?",
         [](Asking& a) {
             KeptMediaSheet* sheet = a.keptMedia();
             ASSERT_TRUE(sheet);
             sheet->button(*a.model.leftOutIDs().begin(), KeptMediaSheet::Way::remove)->click();
         },
         "Cancel", [](Asking& a) { EXPECT_EQ(a.model.leftOutIDs().size(), 1u); }},
        // ── Sheets ─────────────────────────────────────────────────────────────────────────────────────────
        {"Kept Media", [](Asking& a) { a.keptMedia(); }, "Done",
         [](Asking& a) {
             EXPECT_FALSE(a.window.keptMediaSheet());
             EXPECT_EQ(a.model.leftOutIDs().size(), 1u);
         }},
        {"Save Project", [](Asking& a) { a.model.setSaveSheet(SaveSheetRequest::save()); }, "Save",
         [](Asking& a) { EXPECT_TRUE(a.model.projectURL()); }},
        {"Save Project, under the name of another project",
         [](Asking& a) {
             fs::create_directories(a.projectFile("Coast").parent_path());
             base::writeFileAtomically(a.projectFile("Coast"), "{}");
             a.model.setSaveSheet(SaveSheetRequest::save());
             // The row needs the sheet on screen before Return is pressed, because the name has to
             // be typed first.
             auto* sheet = asked();
             ASSERT_TRUE(sheet);
             auto* name = sheet->findChild<QLineEdit*>();
             ASSERT_TRUE(name);
             // Selects the suggested name so that the typing replaces it and the field reads just
             // "Coast", the name already taken.
             name->selectAll();
             QTest::keyClicks(name, QStringLiteral("Coast"));
         },
         "",
         [](Asking& a) {
             EXPECT_FALSE(a.model.projectURL());
             EXPECT_EQ(fs::file_size(a.projectFile("Coast")), 2u) << "the other project as it was";
         }},
        {"Export", [](Asking& a) { a.exportSheet(); }, "Export",
         [](Asking& a) {
             // One call to the writer shows the export began. The writer holds it, so the sheet
             // must still be exporting.
             ASSERT_TRUE(waitFor([&] { return a.writer.callCount() == 1; }));
             EXPECT_TRUE(a.shownExportSheet()->isExporting());
         }},
        {"Stop the export? (Escape while exporting)", [](Asking& a) { QTest::keyClick(a.exporting(), Qt::Key_Escape); },
         "Keep Exporting",
         [](Asking& a) {
             ASSERT_TRUE(a.shownExportSheet());
             EXPECT_TRUE(a.shownExportSheet()->isExporting()) << "Return does not stop the export";
         }},
        {"Export, exporting", [](Asking& a) { a.exporting(); }, "",
         [](Asking& a) {
             ASSERT_TRUE(a.shownExportSheet());
             EXPECT_TRUE(a.shownExportSheet()->isExporting()) << "Return does not stop the export";
         }},
        {"Export, written",
         [](Asking& a) {
             ExportSheet* sheet = a.exporting();
             // Lets the held export finish. Only then does the sheet have an output file and offer
             // Done in place of Export.
             a.writer.release();
             ASSERT_TRUE(waitFor([&] { return !sheet->isExporting(); }));
             ASSERT_TRUE(sheet->outputFile());
         },
         "Done",
         [](Asking& a) {
             a.settle();
             EXPECT_FALSE(a.shownExportSheet());
             EXPECT_EQ(a.writer.callCount(), 1) << "the video is not written again as \u201c\u2026 2\u201d";
         }},
        {"Export, written, then another preset chosen",
         [](Asking& a) {
             ExportSheet* sheet = a.exporting();
             a.writer.release();
             ASSERT_TRUE(waitFor([&] { return !sheet->isExporting(); }));
             // Another preset makes a different video, so Export is again what Return should
             // press. The second call to the writer is expected here, unlike in the row above.
             sheet->choose(ExportPreset::all().back().id);
         },
         "Export", [](Asking& a) { ASSERT_TRUE(waitFor([&] { return a.writer.callCount() == 2; })); }},
        {"Rename Timeline", [](Asking& a) { a.model.setTimelineToRename(a.model.activeTimelineID()); }, "Rename",
         nullptr},
        {"New Post",
         [](Asking& a) {
             // The post is made from a saved project with a clip on its timeline, and the request
             // is built from the model as it stands after both steps.
             a.saveAs("Coast");
             a.edit();
             a.model.setNewPostRequest(publish::newPostRequest(a.model));
         },
         "Make Post", [](Asking& a) { EXPECT_EQ(a.model.posts().size(), 1u); }},
        {"Align Data", [](Asking& a) { a.model.setAlignRideID(a.ride->id()); }, "Done", nullptr},
        {"Adjust Activity Time", [](Asking& a) { a.model.setAdjustTimeActivityID(a.activity->id()); }, "Apply",
         nullptr},
        {"Analyze Engine Sound",
         [](Asking& a) {
             a.model.settings().setBikes({bikes::handMadeBike()});
             a.model.setEngineSheet(EngineSheetRequest{base::Uuid::random(), {a.ride->id()}});
         },
         "Analyze", nullptr},
        {"Add Bike",
         [](Asking& a) {
             auto* sheet = new AddBikeSheet(UnitSystem::metric, {}, LaunchArguments({"olvara"}), &a.window);
             sheet->open();
             // Switches the sheet to the bike editor, whose name field then takes the typed name.
             sheet->setUpByHand();
             QTest::keyClicks(sheet->editor()->nameField(), QStringLiteral("Trail"));
         },
         "Add Bike", nullptr},
        {"Edit Bike",
         [](Asking& a) {
             EngineProfile bike = bikes::handMadeBike();
             bike.name = "Trail";
             (new BikeEditorSheet(bike, UnitSystem::metric, false, {}, &a.window))->open();
         },
         "Save", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.asked);
        // A new window, model and scratch directory for each row, destroyed at the end of the
        // pass. No answer, file or running export carries over.
        Asking a;
        row.ask(a);
        // A QPointer turns null if the dialog is deleted. A failed ASSERT below ends the whole
        // test, so later rows do not run.
        QPointer<QDialog> dialog = asked();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(returnChooses(*dialog).toStdString(), row.returnChooses);
        // Saves, copies and queued answers may still be under way after the key press, and `kept`
        // reads their results.
        a.settle();
        if (row.kept) row.kept(a);
        // What the row left open goes before the next.
        a.model.setSaveSheet(std::nullopt);
        // Dialogs count as top-level widgets even with a parent, so this finds sheets and alerts
        // alike. `done(0)` closes them as rejected, which accepts nothing.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* left = qobject_cast<QDialog*>(top); left && left->isVisible()) left->done(0);
        // Removes a quit question that is still up. Rows without one delete a null pointer, which
        // does nothing.
        delete a.delegate->quitWindow().question();
    }
}

// What the quit says after it gave changes up has one button: taken down with the sheet it sat on, it was answered by
// nobody, and the quit would have waited for ever and refused every later one.
TEST(Questions, AQuitAlertOfOneButtonTakenDownUnreadIsAnsweredByIt) {
    Asking a;
    a.askQuitting(QuitDecision::givenUpQuestion({{"the hashtag sets and links", std::nullopt}}));
    QPointer<QDialog> dialog = asked();
    ASSERT_TRUE(dialog);
    // Deletes the alert without pressing its button, as happens when the sheet under it is
    // destroyed. The answer must still arrive, as that of the first and only button.
    delete a.delegate->quitWindow().question();
    a.settle();
    EXPECT_EQ(a.quitAnswer, Alert::kFirstButton);
}

// Escape at each question of Kept Media keeps what is kept, as Return does; only Use It takes another recording for
// the kept ride, and only Remove takes it out.
TEST(Questions, KeptMediaAnswersEscapeAsCancelAndActsOnlyWhenTold) {
    Asking a;
    a.chooseAnother();
    auto* sheet = qobject_cast<KeptMediaSheet*>(a.window.keptMediaSheet());
    ASSERT_TRUE(sheet);
    // Copied while the ride is still left out: the set no longer holds the id once the recording
    // is taken, but the checks go on using it.
    const auto id = *a.model.leftOutIDs().begin();
    // Becomes null when the alert is deleted, which is how the waits below see that Escape closed
    // it.
    QPointer<Alert> question = sheet->question();
    ASSERT_TRUE(question);
    // The order matters further down: `press(0)` means Use It, the first title.
    EXPECT_EQ(question->printedTitles(), QStringList({QStringLiteral("Use It"), QStringLiteral("Cancel")}));
    EXPECT_EQ(question->informativeText(),
              QStringLiteral("Its pictures differ from the recording this project was edited on."));
    QTest::keyClick(question, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !question; }));
    EXPECT_TRUE(a.model.leftOutIDs().contains(id));

    // This question is there as soon as the button is clicked, so unlike the one for another
    // recording it needs no wait.
    sheet->button(id, KeptMediaSheet::Way::remove)->click();
    question = sheet->question();
    ASSERT_TRUE(question);
    QTest::keyClick(question, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !question; }));
    EXPECT_TRUE(a.model.leftOutIDs().contains(id));

    // Asks the same question again, which also shows that the two Escapes left the row and its
    // buttons working.
    sheet->button(id, KeptMediaSheet::Way::locate)->click();
    ASSERT_TRUE(waitFor([&] { return sheet->question() != nullptr; }));
    sheet->question()->press(0);
    // Waits for both halves of the change: the id leaves the left-out set and the model finds an
    // item under that same id, so the ride comes back as itself and not as a new one.
    ASSERT_TRUE(waitFor([&] { return !a.model.leftOutIDs().contains(id) && a.model.item(id); }));
    ASSERT_TRUE(waitFor([&] { return sheet->rowCount() == 0; })) << "its row goes once it is back";
    // `sheet` is a plain pointer and cannot tell when the sheet is deleted, so this one watches
    // for it.
    QPointer<QDialog> shown = sheet;
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !shown; }));
    EXPECT_TRUE(a.model.item(id)) << "closing takes nothing back";
}

// Escape at the questions of saves and writes keeps the rider's work as Return does: a save over another project
// writes nothing and asks no more, a refusal told keeps the window, and a question whose answers both go on (write
// again, or quit without it) stays until one is chosen.
TEST(Questions, EscapeAtTheQuestionsOfSavesAndWritesKeepsTheRidersWork) {
    // Names no button, unlike the rows for Return: Escape is judged by whether the dialog stays
    // and by what `kept` finds.
    struct EscapeRow {
        const char* asked;
        std::function<void(Asking&)> ask;
        bool stays;  // Escape leaves the question up
        std::function<void(Asking&)> kept;
    };
    const EscapeRow rows[] = {
        {"Replace \u201cHills.json\u201d?",
         [](Asking& a) {
             a.saveAs("Coast");
             a.otherProject("Hills");
             a.edit();
             EXPECT_FALSE(ProjectSession::of(a.model).saveProject(a.projectFile("Hills")));
         },
         false,
         [](Asking& a) {
             EXPECT_FALSE(a.model.saveOverQuestion());
             EXPECT_EQ(fs::file_size(a.projectFile("Hills")), 2u);
             EXPECT_EQ(a.model.projectURL(), a.projectFile("Coast"));
             // Escape must not act as Keep Both either, so no second project folder appears. The
             // current project stays Coast, with its edit still unsaved.
             EXPECT_FALSE(fs::exists(a.projectFile("Hills 2")));
             EXPECT_TRUE(ProjectSession::of(a.model).isEdited());
         }},
        {"The post isn't saved yet.",
         [](Asking& a) {
             a.askQuitting(QuitDecision::postsQuestion({{"\u201cDay 1\u201d", "No space left on device.", false}}));
         },
         true, [](Asking& a) { EXPECT_EQ(a.quitAnswer, std::nullopt); }},
        {"Your settings aren't saved yet.",
         [](Asking& a) {
             a.askQuitting(QuitDecision::sharedFilesQuestion({{"your settings", std::nullopt}}));
         },
         true, [](Asking& a) { EXPECT_EQ(a.quitAnswer, std::nullopt); }},
        {"Couldn't move … to the Trash.",
         [](Asking& a) {
             // Escape counts as Cancel, the second button, so the answer is the first button's
             // value plus 1.
             a.askQuitting(QuitDecision::refusedQuestion({{"the folder of the post \u201cDay 1\u201d", "It stays."}}));
         },
         false, [](Asking& a) { EXPECT_EQ(a.quitAnswer, Alert::kFirstButton + 1) << "Cancel: the window stays"; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.asked);
        Asking a;
        row.ask(a);
        QPointer<QDialog> dialog = asked();
        ASSERT_TRUE(dialog);
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        // Sent to the dialog itself and not to a focused child, since the test is about how the
        // dialog takes Escape.
        QTest::keyClick(dialog, Qt::Key_Escape);
        a.settle();
        // The pointer is tested first because Escape may have deleted the dialog, and a deleted
        // one counts as gone. A question with `stays` set must still be visible.
        EXPECT_EQ(dialog && dialog->isVisible(), row.stays);
        // Called without a check for null, so each row of this table must supply it.
        row.kept(a);
        // Needed above all by the rows whose question stays: left open, it would be the modal
        // dialog that `asked()` finds in the next row.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* left = qobject_cast<QDialog*>(top); left && left->isVisible()) left->done(0);
        delete a.delegate->quitWindow().question();
    }
}

}  // namespace
}  // namespace quarrow::app
