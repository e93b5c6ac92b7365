#include "Shell/Views/ContentView.h"

#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Export/ExportJob.h"
#include "Export/Views/ExportSheet.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/ProjectSession.h"
#include "ProjectFiles/TimelineTexts.h"
#include "ProjectFiles/Views/TimelineSwitcher.h"
#include "PublishWorkspace/Views/PostEditor.h"
#include "PublishWorkspace/Views/PublishView.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "QuarrowKit/Project/Ride.h"
#include "RideEditor/Views/TrimStripRow.h"
#include "Shell/MenuCommands.h"
#include "Shell/SidebarMenus.h"
#include "Shell/Views/ModePicker.h"
#include "Shell/Views/ProjectHeader.h"
#include "Shell/Views/ToastOverlay.h"
#include "Support/BackgroundTask.h"
#include "Support/DeletedDuring.h"
#include "Support/Fixtures.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Alert.h"
#include "Support/Views/Colors.h"
#include "Support/Views/SegmentedControl.h"
#include "Support/WaitFor.h"
#include "TimelineWorkspace/Views/TimelineView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::waitFor;
namespace fs = std::filesystem;

/// A title as Qt takes it: "&&" is an ampersand, a single "&" marks the letter or digit after it. The
/// ampersands that mark something else (a space, punctuation, nothing) are names' and texts' own, which Qt
/// drops: a title with one was never escaped.
bool hasStrayAmpersand(const QString& title) {
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title[i] != u'&') continue;
        if (i + 1 < title.size() && title[i + 1] == u'&') {
            ++i;
            continue;
        }
        if (i + 1 >= title.size() || !title[i + 1].isLetterOrNumber()) return true;
    }
    return false;
}

/// Every title the window shows now on its menus (filled as when they open), buttons and the labels that name
/// a control, with what shows it.
std::vector<std::pair<std::string, QString>> shownTitles(QMainWindow& window) {
    std::vector<std::pair<std::string, QString>> titles;
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        Q_EMIT menu->aboutToShow();
        titles.emplace_back("menu", menu->title());
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) titles.emplace_back("entry of " + menu->title().toStdString(), action->text());
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        titles.emplace_back("button " + button->objectName().toStdString(), button->text());
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->buddy()) titles.emplace_back("label of a control", label->text());
    return titles;
}

struct Window : testing::ModelFixture {
    MenuCommands commands;
    ContentView window{model, commands, scheduler};
    quarrow::testing::ScratchDirectory folder;

    Window() {
        Colors::useDarkLook();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    fs::path file(const std::string& name, const std::string& bytes) {
        const fs::path path = folder / name;
        base::writeFileAtomically(path, bytes);
        return path;
    }
    /// Waits until every read and open on the pools has been delivered.
    static void settle() {
        ASSERT_TRUE(waitFor([] { return WorkPools::runningCount() == 0; }));
        QCoreApplication::processEvents();
    }
    /// The Save sheet on screen; one closed a moment ago may wait for its deletion.
    QDialog* saveSheet() const {
        for (auto* sheet : window.findChildren<QDialog*>(QStringLiteral("SaveProjectSheet")))
            if (sheet->isVisible()) return sheet;
        return nullptr;
    }
};

// Remove on a ride's menu took it and its clips from every timeline at once without a word: a toast says what
// went, and its Undo puts all of it back. The toast takes clicks only while it offers Undo.
TEST(ContentView, RemovingARideSaysWhatWentInAToastWhoseUndoPutsItBack) {
    Window w;
    const auto ride = w.addRide();
    TimelineSet::of(w.model).addToTimeline(ride, false);
    TimelineSet::of(w.model).addToTimeline(ride, false);
    w.scheduler.advance(1);
    const auto entries = rideMenu(w.model, ride);
    const auto remove =
        std::find_if(entries.begin(), entries.end(), [](const MenuEntry& entry) { return entry.title == "Remove"; });
    ASSERT_NE(remove, entries.end());
    remove->action();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.model.rides().empty());
    auto* toast = w.window.findChild<ToastOverlay*>();
    ASSERT_TRUE(toast && toast->isVisible());
    EXPECT_EQ(toast->textLabel()->text().toStdString(),
              "Removed \u201c" + isolatedName(ride->ride()->name()) + "\u201d and 2 clips");
    ASSERT_TRUE(toast->undoButton()->isVisibleTo(toast));
    EXPECT_FALSE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(toast->undoButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w.model.rides().size() == 1; }));
    EXPECT_EQ(w.model.timeline().size(), 2u);
    EXPECT_EQ(w.model.toast(), std::nullopt);

    w.model.showToast("Saved Trip");
    QCoreApplication::processEvents();
    EXPECT_FALSE(toast->undoButton()->isVisibleTo(toast));
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a toast that only tells lets clicks by";
}

// A ride's engine reading of 30 s in one gear.
std::shared_ptr<const EngineAnalysis> oneGearReading() {
    EngineAnalysis engine;
    engine.rate = 10;
    engine.profile.name = "Trail";
    engine.profile.idleRPM = 1500;
    engine.profile.maxRPM = 12000;
    engine.duration = 30;
    for (int i = 0; i < 300; ++i) {
        engine.rpm.push_back(6000);
        engine.source.push_back(1);
        engine.confidence.push_back(80);
        engine.line.push_back(0);
        engine.speed.push_back(100);
    }
    GearLine first;
    first.rpmPerMps = 600;
    engine.lines = {first};
    return std::make_shared<const EngineAnalysis>(std::move(engine));
}

// Removed while the Edit workspace showed it, rides with engine readings, a ride's toast came without Undo, though
// Ctrl+Z brought the ride back: the next ride's editor, loading its lanes, made its effective ride again, which no
// undo step records, and that took the offer away. A save within the toast's 5 s, which is no edit either, took the
// Undo away too. The toast offers Undo however the ride went, through a save, and the Undo puts the ride back with
// its clips.
TEST(ContentView, TheRemoveToastOffersUndoInEveryWorkspaceAndThroughASave) {
    const struct {
        const char* name;
        WorkspaceMode mode;
        bool reading;
        bool save;
    } rows[] = {
        {"Edit, rides with readings", WorkspaceMode::edit, true, false},
        {"Edit, rides without", WorkspaceMode::edit, false, false},
        {"Timeline, rides with readings", WorkspaceMode::timeline, true, false},
        {"Edit, rides with readings, saved meanwhile", WorkspaceMode::edit, true, true},
        {"Timeline, saved meanwhile", WorkspaceMode::timeline, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Window w;
        const auto ride = w.addRide();
        // The ride shown next, whose effective ride is made again as its lanes load in the editor.
        const auto next = w.addRide();
        if (row.reading) {
            ride->setEngine(oneGearReading());
            next->setEngine(oneGearReading());
        }
        TimelineSet::of(w.model).addToTimeline(ride, false);
        TimelineSet::of(w.model).addToTimeline(ride, false);
        w.model.setMode(row.mode);
        w.model.setSelectedRideID(ride->id());
        const fs::path file = w.folder / "Trip" / "Trip.json";
        fs::create_directories(file.parent_path());
        if (row.save) {
            ASSERT_TRUE(ProjectSession::of(w.model).saveProject(file));
        }
        w.scheduler.advance(1);
        QCoreApplication::processEvents();

        const auto entries = rideMenu(w.model, ride);
        const auto remove = std::find_if(entries.begin(), entries.end(),
                                         [](const MenuEntry& entry) { return entry.title == "Remove"; });
        ASSERT_NE(remove, entries.end());
        remove->action();
        const std::string removed = "Removed \u201c" + isolatedName(ride->ride()->name()) + "\u201d and 2 clips";
        // What the workspace does once the ride has gone (its editor goes, the next ride's opens) comes to rest.
        for (int turn = 0; turn < 10; ++turn) {
            QCoreApplication::processEvents();
            w.scheduler.advance(0.1);
        }
        if (row.save) {
            w.window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
            QTest::keyClick(&w.window, Qt::Key_S, Qt::ControlModifier);
            QCoreApplication::processEvents();
            EXPECT_FALSE(w.window.isWindowModified()) << "saved";
        }
        auto* toast = w.window.findChild<ToastOverlay*>();
        ASSERT_TRUE(toast && toast->isVisible());
        EXPECT_THAT(toast->textLabel()->text().toStdString(), StartsWith(removed));
        if (row.save) {
            EXPECT_EQ(toast->textLabel()->text().toStdString(), removed + " \u00b7 Saved Trip");
        }
        ASSERT_TRUE(toast->undoButton()->isVisibleTo(toast));
        QTest::mouseClick(toast->undoButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return w.model.rides().size() == 2; }));
        EXPECT_EQ(TimelineSet::of(w.model).clipsOf(ride->id()), 2u);
        EXPECT_EQ(w.model.toast(), std::nullopt);
    }
}

// "Import Rides & Photos…" showed as "Import Rides _Photos…": an "&" that is part of a text was read as the
// mark of a mnemonic. The same befell names on menus (a timeline's, "Hills & Dales" as "Hills _Dales").
TEST(ContentView, EveryMenuButtonAndLabelTitleShowsItsAmpersandsAsWritten) {
    Window w;
    const auto ride = w.addRide();
    w.addRide();
    TimelineSet::of(w.model).addToTimeline(ride, false);
    TimelineSet::of(w.model).renameTimeline(w.model.activeTimelineID(), "Hills & Dales");

    std::vector<std::pair<std::string, QString>> titles;
    for (const auto& mode : enumCases(WorkspaceMode{})) {
        w.model.setMode(mode.value);
        QCoreApplication::processEvents();
        for (auto& title : shownTitles(w.window)) titles.push_back(std::move(title));
    }
    for (const auto& [where, title] : titles) {
        SCOPED_TRACE(where);
        EXPECT_FALSE(hasStrayAmpersand(title)) << title.toStdString();
    }

    struct Row {
        const char* where;
        QString printed;
    };
    const std::vector<Row> rows = {
        {"the File menu", QStringLiteral("Import Rides & Photos…")},
        {"the Timeline menu's list of timelines", QStringLiteral("Hills & Dales")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        const bool shown = std::any_of(titles.begin(), titles.end(), [&](const auto& title) {
            return Alert::withoutMnemonic(title.second) == row.printed;
        });
        EXPECT_TRUE(shown) << row.printed.toStdString();
    }
}

TEST(ContentView, TheSaveRequestOpensOneSheetThatClearsItAndClosesWithIt) {
    Window w;
    EXPECT_EQ(w.saveSheet(), nullptr);

    w.model.setSaveSheet(SaveSheetRequest::beforeImport(2));
    QPointer<QDialog> sheet = w.saveSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // Another count of waiting files is the same kind of request: the sheet stays.
    w.model.setSaveSheet(SaveSheetRequest::beforeImport(3));
    EXPECT_EQ(w.saveSheet(), sheet.data());

    sheet->reject();
    EXPECT_FALSE(w.model.saveSheet());

    w.commands.saveProjectAs();
    ASSERT_EQ(w.model.saveSheet(), SaveSheetRequest::saveAs());
    sheet = w.saveSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    w.model.setSaveSheet(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !sheet; }));

    // Save without a file asks for the sheet; with one it writes.
    w.commands.saveProject();
    EXPECT_EQ(w.model.saveSheet(), SaveSheetRequest::save());
}

// An alert that came while the rider worked in a sheet (the export sheet, once a ride it showed went aside) left the
// keyboard with the main window once answered: Return, meant for the sheet's Export, did nothing. The sheet has it
// back.
TEST(ContentView, ASheetHasTheKeyboardBackOnceAnAlertOverItIsAnswered) {
    Window w;
    ExportSubject subject;
    subject.title = "Nothing";
    subject.make = [](const ExportPreset&, std::stop_token) -> BuiltComposition { throw std::runtime_error("none"); };
    const QPointer<ExportSheet> sheet = openExportSheet(&w.window, w.model, std::move(subject));
    sheet->activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == sheet; }));

    w.model.setError("A ride's file changed",
                     "GX010045.MP4 is another recording than the one this project was edited "
                     "on: the project keeps its ride as it was.");
    const QPointer<QDialog> alert = w.window.errorAlert();
    ASSERT_TRUE(alert);
    alert->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(alert));
    QTest::keyClick(alert, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !alert; }));
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == sheet; }));
    sheet->close();
}

TEST(ContentView, ANewPostRequestOpensItsOwnSheetWhoseSaveRowAsksForTheSaveSheet) {
    Window w;
    const auto shownSheet = [&]() -> QDialog* {
        for (auto* sheet : w.window.findChildren<QDialog*>(QStringLiteral("NewPostSheet")))
            if (sheet->isVisible()) return sheet;
        return nullptr;
    };
    w.model.setNewPostRequest(NewPostRequest{base::Uuid::random(), PublishPost::Source::timeline(), std::nullopt});
    QPointer<QDialog> first = shownSheet();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    // Every request carries a new id, so asking again starts a fresh sheet.
    w.model.setNewPostRequest(NewPostRequest{base::Uuid::random(), PublishPost::Source::compare(), std::nullopt});
    QPointer<QDialog> second = shownSheet();
    ASSERT_TRUE(second);
    EXPECT_NE(second.data(), first.data());

    // The project was never saved: the sheet's button closes it and saves as the window does.
    auto* save = second->findChild<QPushButton*>(QStringLiteral("NewPostSaveProject"));
    ASSERT_TRUE(save && save->isVisible());
    save->click();
    EXPECT_FALSE(w.model.newPostRequest());
    EXPECT_EQ(w.model.saveSheet(), SaveSheetRequest::save());
    EXPECT_FALSE(shownSheet());
}

TEST(ContentView, RequestsToOpenAskOnlyWhenUnsavedContentWouldBeLost) {
    struct Row {
        const char* name;
        std::function<void(Window&)> arrange;
        bool sameProject;
        bool asks;
        bool opens;
        QStringList buttons;
    };
    const Row rows[] = {
        {"no content", [](Window&) {}, false, false, true, {}},
        {"content never saved",
         [](Window& w) { w.addRide(); },
         false,
         true,
         false,
         {"Save and Open", "Discard Changes", "Cancel"}},
        {"saved and then edited",
         [](Window& w) {
             auto ride = w.addRide();
             ASSERT_TRUE(ProjectSession::of(w.model).saveProject(w.folder / "Coast" / "Coast.json"));
             TimelineSet::of(w.model).addToTimeline(ride, false);
         },
         false,
         true,
         false,
         {"Save and Open", "Discard Changes", "Cancel"}},
        {"the open project, unchanged",
         [](Window& w) {
             w.addRide();
             ASSERT_TRUE(ProjectSession::of(w.model).saveProject(w.folder / "Coast" / "Coast.json"));
         },
         true,
         false,
         false,
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Window w;
        row.arrange(w);
        const fs::path other = w.file("Other.json", "{}");
        const auto generation = w.model.projectGeneration();
        w.window.requestOpen(row.sameProject ? *w.model.projectURL() : other);
        Window::settle();
        ASSERT_EQ(w.window.question() != nullptr, row.asks);
        if (row.asks) {
            EXPECT_EQ(w.window.question()->printedTitles(), row.buttons);
            EXPECT_EQ(w.window.question()->text(), QStringLiteral("Open “Other”?"));
            EXPECT_EQ(w.window.pendingOpen(), other);
        }
        EXPECT_EQ(w.model.projectGeneration() != generation, row.opens);
        if (row.opens) {
            EXPECT_EQ(w.model.projectURL(), other);
        }
    }
}

TEST(ContentView, DiscardChangesOpensTheAskedFileAndCancelKeepsEverything) {
    Window w;
    const auto ride = w.addRide();
    const fs::path other = w.file("Other.json", "{}");
    w.window.requestOpen(other);
    ASSERT_TRUE(w.window.question());
    w.window.question()->press(2);  // Cancel
    Window::settle();
    EXPECT_EQ(w.model.rides().size(), 1u);
    EXPECT_FALSE(w.window.pendingOpen());

    w.window.requestOpen(other);
    ASSERT_TRUE(w.window.question());
    w.window.question()->press(1);  // Discard Changes
    Window::settle();
    EXPECT_EQ(w.model.projectURL(), other);
    EXPECT_TRUE(w.model.rides().empty());
    EXPECT_EQ(w.model.mode(), WorkspaceMode::edit);
}

TEST(ContentView, SaveAndOpenWithAFailingSaveOpensNothing) {
    Window w;
    auto ride = w.addRide();
    ASSERT_TRUE(ProjectSession::of(w.model).saveProject(w.folder / "Coast" / "Coast.json"));
    TimelineSet::of(w.model).addToTimeline(ride, false);
    // The project's folder becomes a file, so the save cannot make it again.
    fs::remove_all(w.folder / "Coast");
    base::writeFileAtomically(w.folder / "Coast", "in the way");

    const fs::path other = w.file("Other.json", "{}");
    w.window.requestOpen(other);
    ASSERT_TRUE(w.window.question());
    ASSERT_EQ(w.window.question()->printedTitles().first(), QStringLiteral("Save and Open"));
    w.window.question()->press(0);
    Window::settle();
    EXPECT_THAT(w.model.errorMessage().value_or(""), StartsWith("Couldn't save: "));
    ASSERT_TRUE(w.window.errorAlert());
    EXPECT_EQ(static_cast<Alert*>(w.window.errorAlert())->text(), QStringLiteral("Couldn't save"));
    EXPECT_EQ(w.model.projectURL(), w.folder / "Coast" / "Coast.json");
    EXPECT_EQ(w.model.rides().size(), 1u);
    EXPECT_EQ(w.model.timeline().size(), 1u);
}

TEST(ContentView, AFileThatIsNoProjectEndsInTheOneAlertAndAnEmptyObjectOpensInEdit) {
    Window w;
    w.model.setMode(WorkspaceMode::compare);
    w.window.requestOpen(w.file("List.json", "[]"));
    Window::settle();
    ASSERT_TRUE(w.window.errorAlert());
    auto* alert = static_cast<Alert*>(w.window.errorAlert());
    EXPECT_EQ(alert->text(), QStringLiteral("Couldn't open"));
    EXPECT_THAT(alert->informativeText().toStdString(), StartsWith("\u2068List.json\u2069 isn't an Olvara project: "));
    EXPECT_EQ(alert->printedTitles(), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(w.model.mode(), WorkspaceMode::compare);
    alert->press(0);
    EXPECT_FALSE(w.model.errorMessage());

    w.window.requestOpen(w.file("Empty.json", "{}"));
    Window::settle();
    EXPECT_FALSE(w.window.errorAlert());
    EXPECT_EQ(w.model.projectURL(), w.folder / "Empty.json");
    EXPECT_EQ(w.model.mode(), WorkspaceMode::edit);
}

TEST(ContentView, NewProjectAsksBeforeUnsavedContentIsLost) {
    Window w;
    w.commands.newProject();
    EXPECT_FALSE(w.window.question()) << "nothing to lose";

    w.addRide();
    w.commands.newProject();
    ASSERT_TRUE(w.window.question());
    EXPECT_EQ(w.window.question()->text(), QStringLiteral("Start a new project?"));
    w.window.question()->press(2);  // Cancel
    EXPECT_EQ(w.model.rides().size(), 1u);

    w.commands.newProject();
    ASSERT_TRUE(w.window.question());
    w.window.question()->press(1);  // Discard Changes
    EXPECT_TRUE(w.model.rides().empty());
}

// New Project and Open offer Save as Quit does: a project with a file is saved over it, one never saved through the
// Save sheet, and it is left only once saved; the sheet closed without saving leaves everything as it was.
TEST(ContentView, NewProjectAndOpenSaveFirstAndLeaveOnlyOnceSaved) {
    struct Leaving {
        const char* name;
        QString save;
        std::function<void(Window&, const fs::path& other)> ask;
        std::function<bool(Window&, const fs::path& other)> left;
    };
    const Leaving leavings[] = {
        {"New Project", QStringLiteral("Save and Start New"),
         [](Window& w, const fs::path&) { w.commands.newProject(); },
         [](Window& w, const fs::path&) { return w.model.rides().empty() && !w.model.projectURL(); }},
        {"Open", QStringLiteral("Save and Open"), [](Window& w, const fs::path& other) { w.window.requestOpen(other); },
         [](Window& w, const fs::path& other) { return w.model.projectURL() == other; }},
    };
    enum class Project { withFile, neverSavedThenSaved, neverSavedSheetClosed };
    for (const Leaving& leaving : leavings) {
        for (const Project project :
             {Project::withFile, Project::neverSavedThenSaved, Project::neverSavedSheetClosed}) {
            SCOPED_TRACE(std::string(leaving.name) + " " + std::to_string(static_cast<int>(project)));
            Window w;
            w.model.settings().setProjectsFolder(w.folder / "Projects");
            const auto ride = w.addRide();
            if (project == Project::withFile) {
                ASSERT_TRUE(ProjectSession::of(w.model).saveProject(w.folder / "Projects" / "Coast" / "Coast.json"));
            }
            TimelineSet::of(w.model).addToTimeline(ride, false);
            const fs::path other = w.file("Other.json", "{}");

            leaving.ask(w, other);
            ASSERT_TRUE(w.window.question());
            EXPECT_EQ(w.window.question()->printedTitles(),
                      (QStringList{leaving.save, QStringLiteral("Discard Changes"), QStringLiteral("Cancel")}));
            w.window.question()->press(0);
            Window::settle();
            if (project != Project::withFile) {
                QDialog* sheet = w.saveSheet();
                ASSERT_TRUE(sheet);
                EXPECT_FALSE(leaving.left(w, other)) << "not before the project is saved";
                if (project == Project::neverSavedSheetClosed) {
                    sheet->reject();
                } else {
                    auto buttons = sheet->findChildren<QPushButton*>();
                    const auto save = std::find_if(buttons.begin(), buttons.end(),
                                                   [](QPushButton* b) { return b->text() == QStringLiteral("Save"); });
                    ASSERT_NE(save, buttons.end());
                    (*save)->click();
                }
                Window::settle();
            }
            if (project == Project::neverSavedSheetClosed) {
                EXPECT_FALSE(leaving.left(w, other));
                EXPECT_EQ(w.model.rides().size(), 1u);
                EXPECT_EQ(w.model.timeline().size(), 1u);
                continue;
            }
            EXPECT_TRUE(leaving.left(w, other));
            std::vector<fs::path> saved;
            for (const auto& entry : fs::recursive_directory_iterator(w.folder / "Projects"))
                if (entry.path().extension() == ".json") saved.push_back(entry.path());
            ASSERT_EQ(saved.size(), 1u);
            const auto document = ProjectDocument::read(saved.front());
            EXPECT_EQ(document.rides.size(), 1u);
            EXPECT_EQ(document.allTimelines().front().clips.size(), 1u) << "the edit since the last save too";
        }
    }
}

TEST(ContentView, TheProjectChooserOffersOneJsonFileInTheProjectsFolderAndEveryChooserEndsAsMedia) {
    Window w;
    w.model.settings().setProjectsFolder(w.folder / "Projects");
    w.commands.openProject();
    QFileDialog* chooser = w.window.fileChooser(ImportKind::project);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(chooser->nameFilters(), QStringList{QStringLiteral("Olvara projects (*.json *.JSON)")});
    EXPECT_EQ(fs::path(chooser->directory().absolutePath().toStdString()), w.folder / "Projects");
    chooser->reject();

    w.commands.importRides();
    QFileDialog* media = w.window.fileChooser(ImportKind::media);
    ASSERT_TRUE(media);
    EXPECT_EQ(media->fileMode(), QFileDialog::ExistingFiles);
    media->reject();
}

TEST(ContentView, TheWorkspaceIsRebuiltForANewIdentityOnly) {
    Window w;
    QPointer<QWidget> empty = w.window.workspace();
    ASSERT_TRUE(empty);
    const auto first = w.addRide();
    const auto second = w.addRide();
    w.model.setSelectedRideID(first->id());
    QPointer<QWidget> editor = w.window.workspace();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(empty) << "the empty state is deleted";
    w.model.setPhotos({});  // the same workspace, nothing to rebuild
    EXPECT_EQ(w.window.workspace(), editor.data());
    w.model.setSelectedRideID(second->id());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor) << "another ride, a fresh editor";

    w.model.setMode(WorkspaceMode::timeline);
    QPointer<QWidget> timeline = w.window.workspace();
    TimelineSet::of(w.model).addToTimeline(first, false);
    EXPECT_EQ(w.window.workspace(), timeline.data());
    TimelineSet::of(w.model).newTimeline();
    EXPECT_TRUE(timeline && timeline->isHidden()) << "off screen at once";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(timeline) << "another active timeline, a fresh workspace, once the change's event is over";
}

TEST(ContentView, APostChosenInTheSidebarOpensInPublishAndAnotherKeepsTheWorkspace) {
    Window w;
    const PublishPost first("First", PublishPlatform::youtube, PublishPost::Source::timeline());
    const PublishPost second("Second", PublishPlatform::strava, PublishPost::Source::timeline());
    w.model.setPosts({first, second});
    // What the sidebar's post row does when chosen.
    const auto choose = [&w](const PublishPost& post) {
        w.model.setSelectedPostID(post.id);
        w.model.setMode(WorkspaceMode::publish);
        w.model.setShowingDetail(true);
    };
    choose(first);
    QPointer<PublishView> publish = qobject_cast<PublishView*>(w.window.workspace());
    ASSERT_TRUE(publish);
    ASSERT_NE(publish->editor(), nullptr);
    EXPECT_EQ(publish->editor()->postID(), first.id);
    choose(second);
    EXPECT_EQ(w.window.workspace(), publish.data()) << "the selection is the workspace's own";
    EXPECT_EQ(publish->editor()->postID(), second.id);
}

TEST(ContentView, TheTitleAndTheModePickerFollowTheModel) {
    Window w;
    EXPECT_EQ(w.window.windowTitle(), QStringLiteral("Untitled Project[*]"));
    auto ride = w.addRide();
    w.scheduler.advance(0.31);  // the import is a step of its own
    EXPECT_FALSE(w.window.isWindowModified()) << "a project without a file never shows the mark";
    ASSERT_TRUE(ProjectSession::of(w.model).saveProject(w.folder / "Coast" / "Coast.json"));
    EXPECT_EQ(w.window.windowTitle(), QStringLiteral("Coast[*]"));
    TimelineSet::of(w.model).addToTimeline(ride, false);
    w.scheduler.advance(0.31);  // the edit becomes a step
    EXPECT_TRUE(w.window.isWindowModified());
    w.window.undoAction()->trigger();
    EXPECT_FALSE(w.window.isWindowModified()) << "undone back to the saved state";
    w.window.redoAction()->trigger();
    EXPECT_TRUE(w.window.isWindowModified());
    ASSERT_TRUE(ProjectSession::of(w.model).saveProject(*w.model.projectURL()));
    EXPECT_FALSE(w.window.isWindowModified());

    SegmentedControl* picker = w.window.modePicker()->control();
    EXPECT_EQ(picker->labels(), (QStringList{"Edit", "Timeline (1)", "Compare", "Publish"}));
    EXPECT_EQ(w.window.modePicker()->width(), ModePicker::kWidth);
    QTest::mouseClick(picker->segment(2), Qt::LeftButton);
    EXPECT_EQ(w.model.mode(), WorkspaceMode::compare);
    EXPECT_EQ(picker->selectedIndex(), 2);
}

// The title's mark and the project card tell the same: switching timelines in a saved project changes nothing
// the file holds, though the timeline shown is rebuilt halfway through the switch.
TEST(ContentView, TheTitleMarksUnsavedChangesAsTheProjectCardDoes) {
    Window w;
    const auto ride = w.addRide();
    TimelineSet::of(w.model).addToTimeline(ride, false);
    TimelineSet::of(w.model).newTimeline();
    TimelineSet::of(w.model).addToTimeline(ride, false);
    TimelineSet::of(w.model).addToTimeline(ride, false);
    w.model.setMode(WorkspaceMode::timeline);
    ASSERT_TRUE(ProjectSession::of(w.model).saveProject(w.folder / "Kershaw Day" / "Kershaw Day.json"));
    auto* card = w.window.findChild<ProjectHeader*>();
    ASSERT_TRUE(card);
    const auto settle = [&w] {
        w.scheduler.advance(0.31);  // edits rest, and become a step
        QCoreApplication::processEvents();
    };
    const auto other = [&w] {
        for (const auto& timeline : w.model.timelines())
            if (timeline.id != w.model.activeTimelineID()) return timeline.id;
        return w.model.activeTimelineID();
    };
    const struct {
        const char* name;
        std::function<void()> act;
        bool edited;
    } steps[] = {
        {"saved", [] {}, false},
        {"the other timeline", [&] { TimelineSet::of(w.model).switchTimeline(other()); }, false},
        {"and back", [&] { TimelineSet::of(w.model).switchTimeline(other()); }, false},
        {"a clip added", [&] { TimelineSet::of(w.model).addToTimeline(ride, false); }, true},
        {"the other timeline, edited", [&] { TimelineSet::of(w.model).switchTimeline(other()); }, true},
        {"saved again", [&] { ASSERT_TRUE(ProjectSession::of(w.model).saveProject(*w.model.projectURL())); }, false},
        {"and back, saved", [&] { TimelineSet::of(w.model).switchTimeline(other()); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        settle();
        EXPECT_EQ(ProjectSession::of(w.model).isEdited(), step.edited);
        EXPECT_EQ(card->state().editedDot, step.edited);
        EXPECT_EQ(w.window.isWindowModified(), step.edited) << w.window.windowTitle().toStdString();
        EXPECT_THAT(w.window.windowTitle().toStdString(), StartsWith("Timeline — Kershaw Day"));
    }
}

TEST(ContentView, TheModePickerStaysInOnePlaceInEveryWorkspace) {
    Window w;
    const auto first = w.addRide();
    w.addRide();
    TimelineSet::of(w.model).addToTimeline(first, false);
    w.model.setSelectedRideID(first->id());
    const auto pickerLeft = [&w] {
        QCoreApplication::processEvents();  // the toolbar lays out the new workspace's controls
        return w.window.modePicker()->mapTo(&w.window, QPoint(0, 0)).x();
    };
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(1280, 720)}) {
        w.window.resize(size);
        w.model.setMode(WorkspaceMode::edit);
        const int edit = pickerLeft();
        EXPECT_NEAR(edit + ModePicker::kWidth / 2, size.width() / 2, 8) << size.width() << ": the window's middle";
        for (const auto mode : {WorkspaceMode::timeline, WorkspaceMode::compare, WorkspaceMode::publish}) {
            w.model.setMode(mode);
            EXPECT_EQ(pickerLeft(), edit) << size.width() << " mode " << static_cast<int>(mode);
        }
    }
}

TEST(ContentView, TheSidebarKeepsItsMinimumWidth) {
    Window w;
    auto* splitter = w.window.findChild<QSplitter*>();
    ASSERT_TRUE(splitter);
    EXPECT_EQ(splitter->sizes().front(), 280);
    splitter->setSizes({100, 1180});
    EXPECT_GE(splitter->sizes().front(), 240);
}

TEST(ContentView, TheTimelineMenuListsTheTimelinesWhenItOpens) {
    Window w;
    QMenu* menu = w.window.findChild<QMenu*>(QStringLiteral("TimelineMenu"));
    ASSERT_TRUE(menu);
    const auto action = [&](const QString& title) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text().remove('&') == title) return a;
        return nullptr;
    };
    Q_EMIT menu->aboutToShow();
    ASSERT_TRUE(action("Delete Timeline…"));
    EXPECT_FALSE(action("Delete Timeline…")->isEnabled());
    action("New Timeline")->trigger();
    EXPECT_EQ(w.model.mode(), WorkspaceMode::timeline);

    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(action("Delete Timeline…")->isEnabled());
    QAction* main = action("Main");
    ASSERT_TRUE(main);
    EXPECT_FALSE(main->isChecked());
    main->trigger();
    EXPECT_EQ(w.model.activeTimelineID(), w.model.timelines().front().id);
}

// Clicks the entry whose title starts with `entry` in the menu that `open` brings up, as a rider's click does
// (a button's menu runs its own event loop from inside the press, a context menu pops up and waits), and
// expects the menu to outlive the click: Qt's menu goes on using itself once the entry's action has run.
void chooseFromMenu(const std::function<void()>& open, const QString& entry) {
    bool done = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        poll.stop();
        done = true;
        for (QAction* action : menu->actions()) {
            if (!Alert::withoutMnemonic(action->text()).startsWith(entry)) continue;
            const QPoint at = menu->actionGeometry(action).center();
            EXPECT_FALSE(testing::deletedDuring(menu, [menu, at] { QTest::mouseClick(menu, Qt::LeftButton, {}, at); }))
                << "the menu was deleted under its own click";
            return;
        }
        QStringList entries;
        for (QAction* action : menu->actions()) entries << action->text();
        ADD_FAILURE() << "no entry " << entry.toStdString() << " in "
                      << entries.join(QStringLiteral(", ")).toStdString();
        menu->close();
    });
    poll.start();
    open();
    EXPECT_TRUE(waitFor([&] { return done; })) << entry.toStdString();
    QCoreApplication::processEvents();
}

// Each choice in the timeline workspace's menu of timelines rebuilds the workspace, the menu's own button with
// it, and Show in Timeline in the ride editor's clip menu replaces the editor that holds the menu: the old
// workspace goes once the click is over, where deleting it under the click broke the program's memory.
TEST(ContentView, AWorkspacesOwnMenuReplacesTheWorkspaceOnceItsClickIsOver) {
    Window w;
    const auto ride = w.addRide();
    TimelineSet::of(w.model).addToTimeline(ride, false);
    w.model.setMode(WorkspaceMode::timeline);
    QCoreApplication::processEvents();
    const base::Uuid first = w.model.activeTimelineID();
    const QString firstEntry = QString::fromStdString(w.model.timelines().front().name) + QStringLiteral(" \u00b7");
    const auto choose = [&](const QString& entry) {
        auto* switcher = w.window.findChild<TimelineSwitcher*>();
        ASSERT_TRUE(switcher);
        chooseFromMenu([switcher] { QTest::mouseClick(switcher, Qt::LeftButton); }, entry);
        switcher = w.window.findChild<TimelineSwitcher*>();
        ASSERT_TRUE(switcher) << "the rebuilt workspace's own button";
        EXPECT_EQ(switcher->text(), QString::fromStdString(timelineName(w.model, w.model.activeTimelineID())));
    };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        std::size_t count = w.model.timelines().size();
        choose(QStringLiteral("New Timeline"));
        EXPECT_EQ(w.model.timelines().size(), ++count);
        EXPECT_EQ(w.model.activeTimelineID(), w.model.timelines().back().id);
        choose(firstEntry);
        EXPECT_EQ(w.model.activeTimelineID(), first);
        choose(QStringLiteral("Duplicate"));
        EXPECT_EQ(w.model.timelines().size(), ++count);
        EXPECT_NE(w.model.activeTimelineID(), first);
        choose(firstEntry);
        EXPECT_EQ(w.model.activeTimelineID(), first);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.window.findChildren<TimelineView*>().size(), 1u) << "the old workspaces have gone";

    w.model.setSelectedRideID(ride->id());
    w.model.setMode(WorkspaceMode::edit);
    QCoreApplication::processEvents();
    TrimStripRow* row = nullptr;  // the timeline's trimmer goes once this turn of the event loop is over
    for (auto* each : w.window.findChildren<TrimStripRow*>())
        if (each->isVisible()) row = each;
    ASSERT_TRUE(row);
    const QPoint inClip = row->rowRect().center().toPoint();
    chooseFromMenu(
        [row, inClip] {
            QContextMenuEvent click(QContextMenuEvent::Mouse, inClip, row->mapToGlobal(inClip));
            QApplication::sendEvent(row, &click);
        },
        QStringLiteral("Show Clip 1 in Timeline"));
    EXPECT_EQ(w.model.mode(), WorkspaceMode::timeline);
    EXPECT_EQ(w.model.selectedClipID(), w.model.timeline().front().id);
    EXPECT_TRUE(qobject_cast<TimelineView*>(w.window.workspace()));
}

// A title field as the workspaces will have: every user edit is written into the model at once.
struct TitleField : Window {
    QLineEdit* field = new QLineEdit(&window);
    QPushButton* button = new QPushButton(QStringLiteral("Elsewhere"), &window);

    TitleField() {
        field->setGeometry(300, 200, 200, 30);
        button->setGeometry(300, 260, 200, 30);
        field->show();
        button->show();
        QObject::connect(field, &QLineEdit::textEdited, &window,
                         [this](const QString& text) { model.setNameA(text.toStdString()); });
        field->setFocus();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(waitFor([&] { return field->hasFocus(); }));
    }
};

TEST(ContentView, TypingATitleIsOneStepCommittedAfterEditingEnds) {
    TitleField w;
    QTest::keyClicks(w.field, QStringLiteral("F"));
    w.scheduler.advance(1.0);  // a pause in the middle of typing
    EXPECT_EQ(w.window.undoManager().undoCount(), 0u);
    QTest::keyClicks(w.field, QStringLiteral("ast"));
    QTest::keyClick(w.field, Qt::Key_Return);
    w.scheduler.advance(0.29);
    EXPECT_EQ(w.window.undoManager().undoCount(), 0u) << "the step waits for the settle time";
    w.scheduler.advance(0.02);
    ASSERT_EQ(w.window.undoManager().undoCount(), 1u);
    EXPECT_EQ(w.model.nameA(), "Fast");

    // The Edit menu names the step and takes it back.
    EXPECT_TRUE(w.window.undoAction()->isEnabled());
    EXPECT_EQ(w.window.undoAction()->text().toStdString(), w.window.undoManager().undoMenuItemTitle());
    EXPECT_THAT(w.window.undoAction()->text().toStdString(), StartsWith("Undo"));
    EXPECT_FALSE(w.window.redoAction()->isEnabled());

    // Ctrl+Z inside the field undoes its characters, not the window's step.
    QTest::keyClick(w.field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(w.field->text(), QStringLiteral("Fast"));
    EXPECT_EQ(w.window.undoManager().redoCount(), 0u);

    // Outside a text field the same keys undo a step: first the field's own undo, which the model took as
    // an edit and commits once the field loses the focus.
    w.button->setFocus();
    w.scheduler.advance(0.31);
    ASSERT_EQ(w.window.undoManager().undoCount(), 2u);
    QTest::keyClick(w.button, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.window.undoManager().redoCount(), 1u);
    EXPECT_EQ(w.model.nameA(), "Fast");
    EXPECT_TRUE(w.window.redoAction()->isEnabled());
    EXPECT_THAT(w.window.redoAction()->text().toStdString(), StartsWith("Redo"));
}

// Pointer and keys as the platform delivers them: to the window first, then to the widget under them.
TEST(ContentView, AHeldButtonKeepsChangesInOneStepUntilItIsReleased) {
    TitleField w;
    QWindow* window = w.window.windowHandle();
    const QPoint on = w.button->mapTo(&w.window, QPoint(5, 5));
    QTest::mousePress(window, Qt::LeftButton, {}, on);
    w.model.setNameA("Slow");
    w.scheduler.advance(1.0);  // the poll finds the button still down
    w.model.setNameA("Slower");
    w.scheduler.advance(1.0);
    EXPECT_EQ(w.window.undoManager().undoCount(), 0u);
    QTest::mouseRelease(window, Qt::LeftButton, {}, on);
    w.scheduler.advance(0.29);
    EXPECT_EQ(w.window.undoManager().undoCount(), 0u);
    w.scheduler.advance(0.02);
    EXPECT_EQ(w.window.undoManager().undoCount(), 1u);
}

TEST(ContentView, APressCommitsTypingAtOnceAndAKeyOutsideTextCommitsAWaitingEdit) {
    TitleField w;
    QTest::keyClicks(w.field, QStringLiteral("Fast"));
    const QPoint on = w.button->mapTo(&w.window, QPoint(5, 5));
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, on);
    EXPECT_EQ(w.window.undoManager().undoCount(), 1u) << "the typing is committed before the press holds";

    w.scheduler.advance(1.0);
    w.model.setNameA("Faster");
    QTest::keyClick(w.window.windowHandle(), Qt::Key_Space);
    EXPECT_EQ(w.window.undoManager().undoCount(), 2u) << "a key outside text fields commits at once";
}

// It opens at 1280 × 760 where the screen has room, and goes down to the least size it works at (what an
// 800 × 600 screen leaves it) on a screen of any size, where it asked for 1280 × 760 on a large one.
TEST(ContentView, StartsAt1280By760AndGoesDownToTheLeastSizeItWorksAt) {
    Window w;
    EXPECT_EQ(w.window.grab().size(), QSize(1280, 760));
    EXPECT_EQ(w.window.minimumSize(), QSize(798, 569));
}

TEST(ContentView, ABikeAnotherWindowRemovedComesBackOnlyWhenTheRiderSaysSo) {
    Window w;
    EngineProfile bike = EngineProfile::twoStrokeSingle();
    bike.id = base::Uuid::random();
    bike.name = "Trail";
    const auto question = [&]() -> Alert* {
        for (auto* alert : w.window.findChildren<Alert*>(QStringLiteral("RemovedBikeAlert")))
            if (alert->isVisible()) return alert;
        return nullptr;
    };
    const struct {
        int press;
        std::size_t bikes;
    } rows[] = {{1, 0}, {0, 1}};  // Cancel, then Add Back
    for (const auto& row : rows) {
        SCOPED_TRACE(row.press);
        w.model.settings().setRemovedBike(AppSettings::RemovedBike{std::nullopt, bike});
        Alert* alert = question();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->text(), QStringLiteral("Add \u201cTrail\u201d back to your bikes?"));
        EXPECT_EQ(alert->printedTitles(), (QStringList{QStringLiteral("Add Back"), QStringLiteral("Cancel")}));
        alert->press(row.press);
        EXPECT_FALSE(w.model.settings().removedBike());
        EXPECT_FALSE(question());
        ASSERT_EQ(w.model.settings().bikes().size(), row.bikes);
    }
    EXPECT_EQ(w.model.settings().bikes()[0], bike);
}

}  // namespace
}  // namespace quarrow::app
