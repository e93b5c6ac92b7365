/*
 * Shows the sidebar over a fixture's model and works it as a person would, with mouse clicks at
 * points computed from row rectangles, then checks what the model, the command signals and the
 * recording desktop received. In the other direction, tests change the model and read the rows or
 * the view. Row changes are gathered and applied when the rows are read or on the next turn of the
 * event loop, and file listings arrive later still, so tests look indexes up afresh and wait for
 * results.
 */
#include "Shell/Views/RideList.h"

#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "Export/ExportJob.h"
#include "ProjectFiles/ProjectSession.h"
#include "RideEditor/SensorBadgeList.h"
#include "Shell/MenuCommands.h"
#include "Shell/Views/SidebarItemModel.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingDesktop.h"
#include "Support/ScriptedWriter.h"
#include "Support/Views/MeasuredText.h"
#include "Support/WaitFor.h"

#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::ModelFixture;
using Kind = SidebarRow::Kind;

// A model with a scratch folder for its files and a list that is built on request. The list is
// declared last so that it is destroyed first, while the commands, the desktop and the model it
// refers to still exist.
struct ListFixture : ModelFixture {
    ListFixture() {
        model.settings().setProjectsFolder(scratch.path() / "Projects");
        // With exports kept per project, the list reads the exports folder beside the project
        // file, inside the scratch folder.
        model.settings().setExportsPerProject(true);
    }
    // Called after a test has filled the model, so the list starts from that content. The size is
    // fixed and the window exposed before returning, because the tests take row rectangles from
    // the laid-out view.
    RideList& show() {
        list = std::make_unique<RideList>(model, commands, desktop);
        list->resize(280, 800);
        list->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        return *list;
    }
    // Gives the first row of the kind, or the one with the id if one is passed, and an invalid
    // index if there is none. An index does not outlive a model reset, so look the row up again
    // after a change instead of keeping it.
    QModelIndex find(Kind kind, std::optional<base::Uuid> id = std::nullopt) const {
        return list->rows().find([&](const SidebarRow& row) { return row.kind == kind && (!id || row.id == id); });
    }
    QPoint centre(const QModelIndex& index) const { return list->list().visualRect(index).center(); }
    // The point is measured from the row's top left corner, not its centre, so it stays on the
    // chevron when the row grows taller. A row at left 0 and top 40 gives (12, 52).
    QPoint chevron(const QModelIndex& index) const {
        const QRect rect = list->list().visualRect(index);
        return {rect.left() + 6 + 6, rect.top() + 12};
    }
    // An item view takes its mouse events on the viewport, and visualRect speaks in viewport
    // coordinates, so points from centre and chevron can be passed on unchanged.
    void click(const QPoint& point) { QTest::mouseClick(list->list().viewport(), Qt::LeftButton, {}, point); }

    quarrow::testing::ScratchDirectory scratch;
    MenuCommands commands;
    testing::RecordingDesktop desktop;
    std::unique_ptr<RideList> list;
};

// A project holding names of millions of characters froze the window: every paint measured them whole.
TEST(RideList, AHugeRideNameIsPaintedFromItsCutEnds) {
    ListFixture f;
    testing::RideShape shape;
    // 6 + 2,000,000 + 4 characters. The distinct start and end let the checks below tell that the
    // middle was cut and both ends kept.
    shape.name = "Start " + std::string(2'000'000, 'w') + " end";
    const auto ride = f.addRide(testing::makeRide(shape));
    RideList& list = f.show();
    const QModelIndex row = f.find(Kind::ride, ride->id());
    ASSERT_TRUE(row.isValid());
    const QString shown = list.rows().data(row, Qt::DisplayRole).toString();
    EXPECT_LE(shown.size(), kMeasuredTextLimit) << "what the list and its delegate are handed";
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Start ww")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("ww end")));
    const QImage painted = list.grab().toImage();
    EXPECT_FALSE(painted.isNull());
    // The help text goes through text measuring too when it is shown, so it has to keep the same
    // limit as the title.
    EXPECT_LE(list.helpAt(f.centre(row)).size(), kMeasuredTextLimit);
}

TEST(RideList, SelectionIsBoundToTheModelBothWays) {
    ListFixture f;
    const auto first = f.addRide();
    const auto second = f.addRide();
    const auto photo = f.addPhoto();
    auto& list = f.show();
    // Reads the selection from the view and turns it into an id, so the checks see what the list
    // shows and not what the model believes. No selected row gives no id.
    auto selected = [&] {
        const auto rows = list.list().selectionModel()->selectedIndexes();
        return rows.isEmpty() ? std::optional<base::Uuid>() : list.rows().row(rows.front())->id;
    };
    EXPECT_EQ(selected(), std::nullopt);

    f.click(f.centre(f.find(Kind::ride, second->id())));
    EXPECT_EQ(f.model.selectedRideID(), second->id());
    f.click(f.centre(f.find(Kind::photo, photo->id())));
    EXPECT_EQ(f.model.selectedPhotoID(), photo->id());
    EXPECT_EQ(f.model.selectedRideID(), second->id()) << "a photo keeps the ride selection";

    // From here the model leads and the view has to follow. Selecting a ride also drops the photo
    // that the click above had selected.
    f.model.setListSelection(first->id());
    EXPECT_EQ(selected(), first->id());
    EXPECT_EQ(f.model.selectedPhotoID(), std::nullopt);
    f.model.setListSelection(std::nullopt);
    EXPECT_EQ(selected(), std::nullopt);

    f.click(f.centre(f.find(Kind::timeline)));
    EXPECT_EQ(selected(), std::nullopt) << "a timeline row opens the timeline, it is not selected";
    EXPECT_EQ(f.model.mode(), WorkspaceMode::timeline);
    EXPECT_TRUE(f.model.showingDetail());
    EXPECT_EQ(f.model.selectedRideID(), std::nullopt);
}

TEST(RideList, ChevronsOpenFileListsWithoutSelectingAndExpandFilesKeepsThemOpen) {
    ListFixture f;
    const auto ride = f.addRide();
    auto& list = f.show();
    const auto row = f.find(Kind::ride, ride->id());
    EXPECT_FALSE(list.list().isExpanded(row));
    // The row is looked up again after each click, since an index taken before may no longer be
    // valid.
    f.click(f.chevron(row));
    EXPECT_TRUE(list.list().isExpanded(f.find(Kind::ride, ride->id())));
    EXPECT_EQ(f.model.selectedRideID(), std::nullopt) << "the chevron is no part of the row's selection";
    f.click(f.chevron(f.find(Kind::ride, ride->id())));
    EXPECT_FALSE(list.list().isExpanded(f.find(Kind::ride, ride->id())));

    // While this is on, the rows are held open against both ways of closing them: a click on the
    // chevron, and a collapse of the view, which is what the keyboard uses.
    list.setExpandAll(true);
    EXPECT_TRUE(list.list().isExpanded(f.find(Kind::ride, ride->id())));
    f.click(f.chevron(f.find(Kind::ride, ride->id())));
    EXPECT_TRUE(list.list().isExpanded(f.find(Kind::ride, ride->id()))) << "forced open";
    list.list().collapse(f.find(Kind::ride, ride->id()));
    EXPECT_TRUE(list.list().isExpanded(f.find(Kind::ride, ride->id()))) << "keys cannot close it either";

    // A new ride rebuilds the rows, which on its own would make a tree view forget which of them
    // were open. The list has to restore that by itself.
    f.addRide();
    EXPECT_TRUE(list.list().isExpanded(f.find(Kind::ride, ride->id()))) << "open rows stay open when rows change";
}

TEST(RideList, ProgressKeepsTheRowsOpenRowsAndSelection) {
    ListFixture f;
    const auto ride = f.addRide();
    auto& list = f.show();
    f.click(f.chevron(f.find(Kind::ride, ride->id())));
    f.model.setListSelection(ride->id());
    f.model.setCopyStatus(CopyStatus{"a.mp4", 1, 2, 0.1});
    // The spy starts after the first status has asked for the progress row, so it is concerned
    // with updates to a copy already under way.
    const QSignalSpy resets(&list.rows(), &QAbstractItemModel::modelReset);
    // File name and counts stay the same and the fraction alone moves. The title then shows the
    // last value, 0.45, as 45%. A reset here would cost the open rows and the selection checked
    // below.
    for (double fraction : {0.2, 0.3, 0.45}) f.model.setCopyStatus(CopyStatus{"a.mp4", 1, 2, fraction});
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(list.rows().row(f.find(Kind::copyProgress))->title, "Copying into the project… 45%");
    EXPECT_TRUE(list.list().isExpanded(f.find(Kind::ride, ride->id())));
    EXPECT_TRUE(list.list().selectionModel()->isSelected(f.find(Kind::ride, ride->id())));
}

TEST(RideList, ABurstOfChangesRebuildsTheRowsOnceAndReadingThemCatchesUp) {
    ListFixture f;
    f.addRide();
    auto& list = f.show();
    const SidebarItemModel& rows = list.rows();
    const QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    std::shared_ptr<RideItem> last;
    // Five rides and then a timeline make six changes. They cost one reset, which happens inside
    // the find below because that is the first read of the rows.
    for (int i = 0; i < 5; ++i) last = f.addRide();
    TimelineSet::of(f.model).newTimeline();
    EXPECT_EQ(resets.count(), 0) << "nothing is rebuilt while the changes come";
    EXPECT_TRUE(f.find(Kind::ride, last->id()).isValid()) << "reading the rows brings them up to date";
    EXPECT_EQ(resets.count(), 1);

    // Left unread, they catch up on the next turn of the loop, once.
    f.addRide();
    f.addRide();
    ASSERT_TRUE(testing::waitFor([&] { return resets.count() == 2; }));
    // One more pass over the event loop gives a second queued rebuild the chance to run, so the
    // count of 2 proves that there was none.
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 2);
}

TEST(RideList, TheStopButtonStopsEveryCopyWithoutSelecting) {
    ListFixture f;
    f.addRide();
    int stopped = 0;
    // Both tickets are kept in variables so that the two works are still registered when the
    // button is clicked.
    const auto copy = RunningWork::of(f.model).add(WorkKind::mediaCopy, [&] { ++stopped; });
    const auto other = RunningWork::of(f.model).add(WorkKind::mediaCopy, [&] { ++stopped; });
    f.model.setCopyStatus(CopyStatus{"a.mp4", 1, 1, 0.5});
    auto& list = f.show();
    const QModelIndex row = f.find(Kind::copyProgress);
    ASSERT_TRUE(row.isValid());
    const QRect rect = list.list().visualRect(row);
    // The button sits at the right end of the row, so the point is counted from the right edge. A
    // rectangle from 0 with width 280 has right() 279, which puts the click at x 265.
    f.click({rect.right() - 6 - 8, rect.center().y()});
    // Both copies are told to stop, although the status shown speaks of a single file.
    EXPECT_EQ(stopped, 2);
    f.model.setCopyStatus(std::nullopt);
}

TEST(RideList, ExportsAreListedAgainWhenTheRevisionRises) {
    ListFixture f;
    // The project's place decides the folder listed: Trip.json in Projects/Trip leads to
    // Projects/Trip/exports.
    f.model.setProjectURL(f.scratch.path() / "Projects/Trip/Trip.json");
    const fs::path folder = f.scratch.path() / "Projects/Trip/exports";
    fs::create_directories(folder);
    std::ofstream(folder / "First.mp4") << "x";
    auto& list = f.show();
    ASSERT_TRUE(testing::waitFor([&] { return list.exports().size() == 1; }));
    ASSERT_TRUE(f.find(Kind::exportFile).isValid());

    std::ofstream(folder / "Second.png") << "xx";
    // Two files written in quick succession can carry the same time, so the second is set an hour
    // later to make the order by date certain.
    fs::last_write_time(folder / "Second.png", fs::last_write_time(folder / "First.mp4") + std::chrono::hours(1));
    // Raising the revision is the signal to read the folder again. The test does not count on the
    // new file being noticed by itself.
    f.model.setExportsRevision(f.model.exportsRevision() + 1);
    ASSERT_TRUE(testing::waitFor([&] { return list.exports().size() == 2; }));
    EXPECT_THAT(list.exports(), ElementsAre(folder / "Second.png", folder / "First.mp4")) << "newest on top";
    // The file facts arrive after the listing; then the export rows say their size and date.
    ASSERT_TRUE(testing::waitFor([&] { return !list.rows().row(f.find(Kind::exportFile))->lines.empty(); }));

    // Looked up after the file facts have arrived. Without an id this is the first export row, and
    // as the newest file is on top it is Second.png.
    const QModelIndex exported = f.find(Kind::exportFile);
    // A double click as a person makes it: a click, then the second press.
    f.click(f.centre(exported));
    QTest::mouseDClick(list.list().viewport(), Qt::LeftButton, {}, f.centre(exported));
    // Exactly one call is recorded, so the single click before the double click opened nothing.
    EXPECT_THAT(f.desktop.calls, ElementsAre("open " + (folder / "Second.png").string()));

    f.model.settings().setExportsPerProject(false);
    // This folder is never created. A missing folder has to give an empty list, and the export row
    // then goes as well.
    f.model.settings().setExportsFolder(f.scratch.path() / "Nothing");
    ASSERT_TRUE(testing::waitFor([&] { return list.exports().empty(); }));
    EXPECT_FALSE(f.find(Kind::exportFile).isValid());
}

// The folder untitled projects share holds other editors' exports and those of projects discarded: a project
// never saved lists only what it exported itself.
TEST(RideList, AnUntitledProjectListsOnlyItsOwnExports) {
    ListFixture f;
    const fs::path shared = f.scratch.path() / "Projects/Untitled/exports";
    fs::create_directories(shared);
    // This file is in the folder before the list is shown, so a plain listing of the folder would
    // pick it up.
    std::ofstream(shared / "Other.mp4") << "another editor's video";
    f.addRide();
    auto& list = f.show();
    testing::ScriptedWriter writer;
    QObject listener;
    bool ended = false;
    // The export runs through the model as usual but with a scripted writer, so no video is
    // rendered. The end callback sets the flag that the test waits on before it looks at the list.
    startExport(
        f.model, ExportPreset::defaultPreset(), shared / "Ride.mp4",
        [](const ExportPreset&, std::stop_token) { return BuiltComposition{}; }, &listener, [](double) {},
        [&](const ExportEnd&) { ended = true; }, writer.writer());
    writer.release();
    ASSERT_TRUE(testing::waitFor([&] { return ended; }));
    // Comparing with the whole list, and not just looking for Ride.mp4, is what proves that
    // Other.mp4 was left out.
    ASSERT_TRUE(testing::waitFor([&] { return list.exports() == std::vector<fs::path>{shared / "Ride.mp4"}; }))
        << list.exports().size() << " listed";

    // The next untitled project must not inherit what the last one exported, so its list starts
    // empty.
    ProjectSession::of(f.model).newProject();
    ASSERT_TRUE(testing::waitFor([&] { return list.exports().empty(); }));
    EXPECT_FALSE(f.find(Kind::exportFile).isValid());
}

TEST(RideList, ImportButtonAsksForTheImporterAndMenusPostCommands) {
    ListFixture f;
    auto& list = f.show();
    QSignalSpy importing(&list, &RideList::importRequested);
    QSignalSpy fromPhotos(&f.commands, &MenuCommands::importFromPhotos);
    QSignalSpy opening(&f.commands, &MenuCommands::openProject);
    list.importButton().click();
    EXPECT_EQ(importing.count(), 1);
    const auto actions = list.importButton().menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Files…");
    actions[0]->trigger();
    // The first entry does the same as clicking the button itself, which brings that signal to 2.
    // The second is posted through the shared commands instead.
    actions[1]->trigger();
    EXPECT_EQ(importing.count(), 2);
    EXPECT_EQ(fromPhotos.count(), 1);
    QStringList projectTitles;
    for (auto* action : list.projectButton().menu()->actions()) {
        projectTitles << (action->isSeparator() ? "—" : action->text());
        // Triggered while the titles are being gathered, so one pass checks both the order of the
        // menu and that the entry reaches the commands.
        if (action->text() == "Open Project…") action->trigger();
    }
    EXPECT_EQ(projectTitles, QStringList({"New Project", "Open Project…", "Open Recent", "Save Project",
                                          "Save Project As…", "—", "Kept Media…", "Project Settings…"}));
    EXPECT_EQ(opening.count(), 1);
}

TEST(RideList, RowsTellTheirHelpAndTheirMenus) {
    ListFixture f;
    const auto ride = f.addRide();
    // The timelines are copied, extended and set back as a whole, so that the model has a second
    // one beside Main. The ride is then added to the active one, Main.
    auto list2 = f.model.timelines();
    list2.push_back(ProjectTimeline::fresh(base::Uuid::random(), "Shorts"));
    f.model.setTimelines(list2);
    TimelineSet::of(f.model).addToTimeline(ride, false);
    MusicBed song;
    song.url = "/music/song.m4a";
    f.model.setMusic(song);
    auto& list = f.show();

    const QModelIndex rideRow = f.find(Kind::ride, ride->id());
    EXPECT_EQ(list.helpAt(f.chevron(rideRow)), "Show files");
    f.click(f.chevron(rideRow));
    // The same point tells the opposite help once the files are open, because the text follows the
    // state of the row.
    EXPECT_EQ(list.helpAt(f.chevron(f.find(Kind::ride, ride->id()))), "Hide files");
    const QModelIndex timeline = f.find(Kind::timeline, f.model.activeTimelineID());
    EXPECT_EQ(list.helpAt(f.centre(timeline)), "Open Main in the Timeline tab");
    const QRect timelineRect = list.list().visualRect(timeline);
    // A point 13 in from the right edge falls on the colour mark, which has a help of its own. The
    // centre of the same row tells what a click does.
    EXPECT_EQ(list.helpAt({timelineRect.right() - 13, timelineRect.center().y()}),
              "Rides and photos on Main show this colour");

    EXPECT_EQ(menuTitles(list.menuFor(f.find(Kind::file))), (std::vector<std::string>{"Show in Folder", "Share…"}));
    // Only the first entry is pinned here and in the next check, so later entries of these menus
    // can change without breaking the test.
    EXPECT_EQ(menuTitles(list.menuFor(rideRow)).front(), "Add Clip to Main");
    EXPECT_EQ(menuTitles(list.menuFor(timeline)).front(), "Rename…");
    EXPECT_TRUE(list.menuFor(f.find(Kind::section)).empty());
}

TEST(RideList, ARideRowTellsItsSensorBadges) {
    ListFixture f;
    // The badges come from sensor data in the recording, so this ride is loaded from a camera file
    // instead of being made up.
    const auto ride = f.addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
    auto& list = f.show();
    const auto badges = sensorBadges(*ride->ride(), false);
    ASSERT_EQ(badges.size(), 2u) << "the camera recorded its accelerometer and gyroscope";

    // Every help the row gives, point by point: each badge's own, besides the row's.
    const QRect rect = list.list().visualRect(f.find(Kind::ride, ride->id()));
    std::set<std::string> helps;
    // Both loops include their end, because bottom() and right() of a QRect are the last pixels
    // inside it. Scanning the points keeps the test free of where exactly the badges are drawn.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) helps.insert(list.helpAt({x, y}).toStdString());
    for (const auto& badge : badges) EXPECT_TRUE(helps.contains(badge.help)) << badge.help;
    EXPECT_TRUE(badges[0].help.starts_with("Accelerometer, ")) << badges[0].help;
}

TEST(RideList, PostAndNewTimelineRowsOpenTheirWorkspaces) {
    ListFixture f;
    f.addRide();
    PublishPost post("Ride", PublishPlatform::youtube, PublishPost::Source::timeline());
    // Ties the post to the active timeline, which is the source it names.
    post.timelineID = f.model.activeTimelineID();
    f.model.setPosts({post});
    auto& list = f.show();
    const QModelIndex postRow = f.find(Kind::post, post.id);
    ASSERT_TRUE(postRow.isValid());
    EXPECT_TRUE(list.list().isExpanded(postRow.parent())) << "posts start unfolded";
    f.click(f.centre(postRow));
    EXPECT_EQ(f.model.selectedPostID(), post.id);
    EXPECT_EQ(f.model.mode(), WorkspaceMode::publish);

    // The click above left the publish workspace open, so the timeline mode checked here has to
    // come from this click. It also creates the timeline, which takes the count from 1 to 2.
    f.click(f.centre(f.find(Kind::newTimeline)));
    EXPECT_EQ(f.model.timelines().size(), 2u);
    EXPECT_EQ(f.model.mode(), WorkspaceMode::timeline);
    EXPECT_TRUE(f.model.showingDetail());
}

TEST(RideList, TheEngineJobsStopButtonEmptiesTheQueueAndTheRowGoes) {
    ListFixture f;
    const auto ride = f.addRide();
    // One job is under way for a ride in the list and one waits with no progress, so an empty
    // queue shows that the button drops the waiting job too.
    f.model.setEngineJobs({EngineJob{ride->id(), "ride", {}, 0.47}, EngineJob{base::Uuid::random(), "B", {}, 0}});
    auto& list = f.show();
    const QModelIndex row = f.find(Kind::engineProgress);
    ASSERT_TRUE(row.isValid());
    const QRect rect = list.list().visualRect(row);
    f.click({rect.right() - 6 - 8, rect.center().y()});
    EXPECT_TRUE(f.model.engineJobs().empty()) << "the queue is emptied at once";
    EXPECT_FALSE(f.model.selectedRideID()) << "the button selects nothing";
    // The model is emptied within the click, but the row goes when the rows are next brought up to
    // date, so this check waits.
    EXPECT_TRUE(testing::waitFor([&] { return !f.find(Kind::engineProgress).isValid(); }));
}

TEST(RideList, TheEngineBadgeOfARideWithAReadingOpensItOnTheEngineTab) {
    ListFixture f;
    const auto ride = f.addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
    const auto other = f.addRide();
    // Another ride and another workspace are chosen first, so the ride, mode and tab checked at
    // the end can only come from clicking the badge.
    f.model.setSelectedRideID(other->id());
    f.model.setMode(WorkspaceMode::timeline);
    auto& list = f.show();
    // The height before the reading is kept so that the test can tell when the badge's extra line
    // has been laid out. The rectangle has to be taken again after that.
    const int before = list.list().visualRect(f.find(Kind::ride, ride->id())).height();
    EngineAnalysis reading;
    reading.profile.name = "KTM 350";
    ride->setEngine(std::make_shared<const EngineAnalysis>(reading));
    ASSERT_TRUE(testing::waitFor([&] {
        return list.list().visualRect(f.find(Kind::ride, ride->id())).height() > before;
    })) << "the badge takes a line of its own";

    // The badge is where the row tells its help; the sensor badges above it keep theirs.
    const QRect rect = list.list().visualRect(f.find(Kind::ride, ride->id()));
    const std::string help = "Engine sound read for KTM 350. Click to tune it.";
    std::optional<QPoint> badge;
    std::set<std::string> helps;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const std::string text = list.helpAt({x, y}).toStdString();
            helps.insert(text);
            // The scan goes from top to bottom and left to right, so the first match lies on the
            // badge's upper edge. The click is moved 2 in each direction to land inside: a match
            // at (20, 60) gives (22, 62).
            if (!badge && text == help) badge = QPoint(x + 2, y + 2);
        }
    }
    ASSERT_TRUE(badge);
    // The same scan has gathered the sensor badges' helps, which shows that the new line did not
    // cover them.
    for (const auto& sensor : sensorBadges(*ride->ride(), false)) EXPECT_TRUE(helps.contains(sensor.help));
    f.click(*badge);
    EXPECT_EQ(f.model.selectedRideID(), ride->id());
    EXPECT_EQ(f.model.mode(), WorkspaceMode::edit);
    EXPECT_EQ(f.model.editorInspectorTab(), EditorInspectorTab::engine);
}

}  // namespace
}  // namespace quarrow::app
