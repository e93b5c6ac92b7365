#include "Shell/Views/ContentView.h"
#include "Shell/Views/ModePicker.h"

#include "ScreenChecks.h"

#include "ApplicationModel/TimelineSet.h"
#include "CompareWorkspace/ComparePreview.h"
#include "CompareWorkspace/Views/CompareView.h"
#include "CompareWorkspace/Views/MarkingPanel.h"
#include "Inspectors/TextTitleRules.h"
#include "Platform/Foundation/AtomicFile.h"
#include "PublishWorkspace/PostPanelRules.h"
#include "PublishWorkspace/Views/PostEditor.h"
#include "PublishWorkspace/Views/PostList.h"
#include "PublishWorkspace/Views/PublishView.h"
#include "QuarrowKit/Project/Ride.h"
#include "RideEditor/Views/EditorInspector.h"
#include "RideEditor/Views/EditorView.h"
#include "Shell/MenuCommands.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/SegmentedControl.h"
#include "Support/WaitFor.h"
#include "TimelineWorkspace/Views/TimelineView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

// The main window on a screen, as small as it allows there: the room a small screen (800 × 600 or 1280 × 720)
// has, and its least size on a large one, where it opens wider and is narrowed to it.
struct SmallWindow : testing::ModelFixture {
    MenuCommands commands;
    ContentView window{model, commands, scheduler};

    explicit SmallWindow(QSize screen) {
        Colors::useDarkLook();
        testing::showOn(window, testing::screenOfSize(screen));
        window.resize(window.minimumSize());
        testing::settle();
        testing::expectInsideItsScreen(window);
    }
};

class SmallScreen : public ::testing::TestWithParam<QSize> {};

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreen, ::testing::Values(QSize(800, 600), QSize(1280, 720), QSize(1920, 1080)),
                         testing::sizeName);

// On a small screen the window is as small as it allows, inside the screen with its frame; every control of
// the window, its workspace and its inspector is shown whole there, none cut by a column or the window's edge,
// each with the room its text needs.
TEST_P(SmallScreen, AtTheSmallestWindowEveryControlIsWhole) {
    SmallWindow w(GetParam());
    // The camera's own file: its name, times and lanes are what a rider sees.
    const auto ride = w.addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
    // Compare's pair, the camera's file as ride A: its name and date are longer than the column on a small screen.
    w.model.setCompareAID(ride->id());
    w.model.setCompareBID(w.addRide()->id());
    TimelineSet::of(w.model).addToTimeline(ride, false);
    TimelineSet::of(w.model).addToTimeline(ride, false);
    w.model.setSelectedRideID(ride->id());
    // The Timeline shows its clip bar and trimmer for the selected clip.
    w.model.setSelectedClipID(w.model.timeline().front().id);
    // Compare's status line tells the pair's alignment once it is made.
    const auto lineUp = [&w] {
        const auto* compare = qobject_cast<CompareView*>(w.window.workspace());
        ASSERT_TRUE(compare);
        const ComparePreview& preview = compare->preview();
        w.scheduler.advance(ComparePreview::kRealignPause);
        ASSERT_TRUE(testing::waitFor([&] { return preview.alignmentCurrent() || preview.alignError(); }));
        testing::settle();
    };
    for (const auto mode : {WorkspaceMode::edit, WorkspaceMode::timeline, WorkspaceMode::compare}) {
        SCOPED_TRACE(static_cast<int>(mode));
        w.model.setMode(mode);
        testing::settle();
        ASSERT_TRUE(w.window.workspace());
        if (mode == WorkspaceMode::compare) lineUp();
        testing::expectEveryControlWhole(w.window);
    }
    // Compare synced by hand: the sync bar also holds the marks' view and count, and the mark editor with its
    // two players, its hint and the strip of marks takes the preview's place.
    w.model.setCompareSync(RideAlignment::Method::manual);
    testing::settle();
    SCOPED_TRACE("compare, manual marks");
    ASSERT_TRUE(w.window.findChild<MarkingPanel*>());
    EXPECT_TRUE(w.window.findChild<MarkingPanel*>()->isVisible());
    testing::expectEveryControlWhole(w.window);
    // Both rides side by side in the column, neither beyond a scroll bar of the editor's own.
    const auto* marks = w.window.findChild<QScrollArea*>(QStringLiteral("MarkEditorScroll"));
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->horizontalScrollBar()->maximum(), 0) << "ride B off to the side";
    for (const QToolButton* step : w.window.findChild<MarkingPanel*>()->findChildren<QToolButton*>()) {
        if (!step->isVisible() || step->toolTip() != QStringLiteral("Forward 1 s")) continue;
        EXPECT_EQ(testing::shownPart(*step).size(), step->size()) << "each ride's last button in view";
    }
    // With marks: the other hint, and the strip of marks under it.
    w.model.setCompareMarks({SyncMark(5, 6), SyncMark(10, 12)});
    testing::settle();
    lineUp();
    SCOPED_TRACE("two marks");
    testing::expectEveryControlWhole(w.window);
}

// What an inspector column shows is laid out no wider than the column: nothing in it scrolls sideways, so a part
// wider than the column would be cut off at its right edge, scroll bar and all.
void expectKeptToItsColumn(QWidget& inspector) {
    QList<QScrollArea*> areas = inspector.findChildren<QScrollArea*>();
    if (auto* self = qobject_cast<QScrollArea*>(&inspector)) areas.append(self);
    for (const QScrollArea* area : areas) {
        if (!area->isVisible() || !area->widget() || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            continue;
        SCOPED_TRACE(testing::nameOf(*area));
        EXPECT_LE(area->widget()->width(), area->viewport()->width()) << "laid out wider than its column";
        const QScrollBar& bar = *area->verticalScrollBar();
        if (bar.isVisible()) {
            EXPECT_EQ(testing::shownSpan(bar, Qt::Horizontal), bar.width()) << "its scroll bar cut off";
        }
    }
}

// Every state of the inspectors at the least window size, in Edit and in Timeline: each keeps to its column, and
// every control in it is shown whole.
TEST_P(SmallScreen, AtTheSmallestWindowEveryInspectorStateKeepsToItsColumn) {
    SmallWindow w(GetParam());
    const auto ride = w.addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
    const auto photo = w.addPhoto();
    TimelineSet::of(w.model).addToTimeline(ride, false);
    TimelineSet::of(w.model).addToTimeline(photo);
    const TextOverlay rideTitle = newText({1, 6}, base::Uuid::random());
    const TextOverlay photoTitle = newText({0, 3}, base::Uuid::random());
    // Before the ride's In point, which the editor tells.
    const TextOverlay outsideTitle = newText({0, 1}, base::Uuid::random());
    ride->setClipStart(2);
    ride->setTexts({rideTitle, outsideTitle});
    photo->setTexts({photoTitle});
    w.model.setSelectedRideID(ride->id());
    const base::Uuid rideClip = w.model.timeline().front().id;
    const base::Uuid photoClip = w.model.timeline().back().id;

    struct State {
        const char* name;
        WorkspaceMode mode;
        EditorInspectorTab tab;
        std::optional<base::Uuid> clip;
        std::optional<base::Uuid> text;
        const char* tile;  // an effect added from its tile, which opens its editor
    };
    const auto none = std::optional<base::Uuid>();
    const auto widgets = EditorInspectorTab::widgets;
    const State states[] = {
        {"Edit, Widgets", WorkspaceMode::edit, widgets, none, none, nullptr},
        {"Edit, Text, none selected", WorkspaceMode::edit, EditorInspectorTab::text, none, none, nullptr},
        {"Edit, Text, a title selected", WorkspaceMode::edit, EditorInspectorTab::text, none, rideTitle.id, nullptr},
        {"Edit, Text, a title outside the clip", WorkspaceMode::edit, EditorInspectorTab::text, none, outsideTitle.id,
         nullptr},
        {"Edit, Adjust", WorkspaceMode::edit, EditorInspectorTab::adjust, none, none, nullptr},
        {"Edit, Engine", WorkspaceMode::edit, EditorInspectorTab::engine, none, none, nullptr},
        {"Edit, Data", WorkspaceMode::edit, EditorInspectorTab::data, none, none, nullptr},
        {"Timeline, no clip", WorkspaceMode::timeline, widgets, none, none, nullptr},
        {"Timeline, a ride clip", WorkspaceMode::timeline, widgets, rideClip, none, nullptr},
        {"Timeline, a ride clip with its title selected", WorkspaceMode::timeline, widgets, rideClip, rideTitle.id,
         nullptr},
        {"Timeline, a photo clip with its title selected", WorkspaceMode::timeline, widgets, photoClip, photoTitle.id,
         nullptr},
        {"Timeline, a ride clip's slow motion", WorkspaceMode::timeline, widgets, rideClip, none, "Slow Motion"},
        {"Timeline, a ride clip's fast-forward", WorkspaceMode::timeline, widgets, rideClip, none, "Fast-Forward"},
        {"Timeline, a ride clip's freeze frame", WorkspaceMode::timeline, widgets, rideClip, none, "Freeze Frame"},
        {"Timeline, a ride clip's punch-in", WorkspaceMode::timeline, widgets, rideClip, none, "Punch-In"},
        {"Timeline, a ride clip's speed rush", WorkspaceMode::timeline, widgets, rideClip, none, "Speed Rush"},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        w.model.setEditorInspectorTab(state.tab);
        w.model.setSelectedClipID(state.clip);
        w.model.setSelectedTextID(state.text);
        w.model.setMode(state.mode);
        testing::settle();
        QWidget* workspace = w.window.workspace();
        ASSERT_TRUE(workspace);
        if (state.tile) {
            // Each effect on a clip of its own: one would refuse another over it.
            auto clips = w.model.timeline();
            clips.front().effects = ClipEffects();
            w.model.setTimeline(std::move(clips));
            auto* timeline = qobject_cast<TimelineView*>(workspace);
            ASSERT_TRUE(timeline);
            QAbstractButton* tile = nullptr;
            for (QAbstractButton* button : timeline->inspector()->findChildren<QAbstractButton*>())
                if (button->isVisible() && button->text() == QString::fromUtf8(state.tile)) tile = button;
            ASSERT_TRUE(tile);
            tile->click();
            testing::settle();
            ASSERT_TRUE(w.model.selectedEffectID());
        }
        if (auto* editor = qobject_cast<EditorView*>(workspace)) {
            expectKeptToItsColumn(*editor->inspector());
        } else {
            expectKeptToItsColumn(*qobject_cast<TimelineView*>(workspace)->inspector());
        }
        testing::expectEveryControlWhole(w.window);
    }

    // A photo in Edit: its Photo and Adjust tabs.
    w.model.setSelectedClipID(std::nullopt);
    w.model.setSelectedRideID(std::nullopt);
    w.model.setSelectedPhotoID(photo->id());
    w.model.setMode(WorkspaceMode::edit);
    testing::settle();
    ASSERT_TRUE(w.window.workspace());
    auto* inspector = w.window.workspace()->findChild<QWidget*>(QStringLiteral("PhotoInspector"));
    ASSERT_TRUE(inspector);
    const auto* tabs = inspector->findChild<SegmentedControl*>();
    ASSERT_TRUE(tabs);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        SCOPED_TRACE("Edit, a photo, tab " + std::to_string(tab));
        tabs->segment(tab)->click();
        testing::settle();
        expectKeptToItsColumn(*inspector);
        testing::expectEveryControlWhole(w.window);
    }
}

// On a small screen the workspace picker keeps its place from one workspace to the next, whatever each adds to
// the toolbar (the empty Edit workspace adds nothing), so that a click meant for one segment never lands on
// another.
TEST_P(SmallScreen, TheWorkspacePickerKeepsItsPlaceInEveryWorkspace) {
    SmallWindow w(GetParam());
    const auto ride = w.addRide();
    w.addRide();
    TimelineSet::of(w.model).addToTimeline(ride, false);
    const struct {
        WorkspaceMode mode;
        bool ride;
    } steps[] = {{WorkspaceMode::edit, false},    {WorkspaceMode::edit, true},    {WorkspaceMode::timeline, true},
                 {WorkspaceMode::compare, true},  {WorkspaceMode::publish, true}, {WorkspaceMode::edit, false},
                 {WorkspaceMode::timeline, false}};
    std::optional<QRect> edit;
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(static_cast<int>(step.mode)) + (step.ride ? " with a ride" : " empty"));
        w.model.setSelectedRideID(step.ride ? std::optional(ride->id()) : std::nullopt);
        w.model.setMode(step.mode);
        testing::settle();  // the toolbar lays out the new workspace's controls
        const QWidget& picker = *w.window.modePicker();
        const QRect placed(picker.mapTo(&w.window, QPoint(0, 0)), picker.size());
        EXPECT_EQ(testing::shownPart(picker), placed) << "shown whole";
        if (!edit) edit = placed;
        EXPECT_EQ(placed, *edit);
    }
}

// Publish in a saved project, with its post selected and then with none: the post list, the post's editor
// and the empty state all fit the column beside the sidebar and the post's panel.
TEST_P(SmallScreen, AtTheSmallestWindowThePublishWorkspaceIsWhole) {
    SmallWindow w(GetParam());
    quarrow::testing::ScratchDirectory folder;
    // A draft and a rendered video for YouTube, and a draft for each other platform: their editors differ.
    std::vector<PublishPost> posts;
    for (const auto platform : base::allCases<PublishPlatform>()) {
        PublishPost& post = posts.emplace_back("Ride over the pass", platform, PublishPost::Source::timeline());
        // The longest choice and a long place's name, each to be read whole.
        postPanel::setSetting(post, "category", "Autos & Vehicles");
        postPanel::setSetting(post, "location", "Myrtle Beach, South Carolina");
        // Where the ride starts and a title template, each longer than its field on a small screen.
        post.startPlace = PlaceName{"Kershaw County Trailhead", "Kershaw", "South Carolina", "USA"};
        post.titleTemplate = "{sport} ride on the {distance} loop \u00b7 {date}";
    }
    PublishPost& rendered =
        posts.emplace_back("Down to the lake", PublishPlatform::youtube, PublishPost::Source::timeline());
    rendered.videoFile = "Down to the lake.mp4";
    std::filesystem::create_directories(folder / "Trip");
    for (const PublishPost& post : posts) post.writeFiles(folder / "Trip" / "Publish" / post.folderName(), "text");
    base::writeFileAtomically(folder / "Trip" / "Publish" / rendered.folderName() / *rendered.videoFile, "video");
    w.model.setProjectURL(folder / "Trip" / "Trip.json");
    TimelineSet::of(w.model).addToTimeline(w.addRide(), false);
    w.model.setMode(WorkspaceMode::publish);
    QApplication::processEvents();
    auto* view = qobject_cast<PublishView*>(w.window.workspace());
    ASSERT_TRUE(view);
    ASSERT_EQ(w.model.posts().size(), posts.size());

    for (const PublishPost& post : posts) {
        SCOPED_TRACE(post.name + " " + std::string(id(post.platform)));
        w.model.setSelectedPostID(post.id);
        testing::settle();
        ASSERT_TRUE(view->editor());
        EXPECT_TRUE(view->editor()->isVisible());
        EXPECT_EQ(view->editor()->showInFolderButton()->isVisible(), post.videoFile.has_value());
        testing::expectEveryControlWhole(*view);
        testing::expectEveryCutFieldShowsItsStart(*view);
        // A short hint asks its field for the room to show it; only a long one goes to the tooltip.
        if (const auto* schedule = view->findChild<QLineEdit*>(QStringLiteral("Setting-schedule"))) {
            EXPECT_TRUE(schedule->toolTip().isEmpty())
                << "\"" << schedule->placeholderText().toStdString() << "\" shortened";
        }
        // The post's row stays in reach in the list.
        const QTreeWidget& tree = *view->list()->tree();
        const QTreeWidgetItem* item = view->list()->itemOf(post.id);
        ASSERT_TRUE(item);
        EXPECT_TRUE(tree.viewport()->rect().contains(tree.visualItemRect(item)));
        // The editor is as wide as its form needs, and every segment as wide as its word.
        EXPECT_GE(view->editor()->width(), view->editor()->minimumSizeHint().width());
        for (const SegmentedControl* segments : view->editor()->findChildren<SegmentedControl*>()) {
            for (int i = 0; i < segments->count(); ++i) {
                const QAbstractButton* segment = segments->segment(i);
                EXPECT_GE(segment->width(), segment->sizeHint().width()) << segment->text().toStdString();
            }
        }
    }

    w.model.setSelectedPostID(std::nullopt);
    testing::settle();
    {
        SCOPED_TRACE("no post selected");
        ASSERT_EQ(view->mainArea()->currentWidget(), view->emptyState());
        testing::expectEveryControlWhole(*view);
        // Its title, text and button are shown whole, each label as tall as its wrapped words.
        for (const char* name : {"PublishEmptyTitle", "PublishEmptyText"}) {
            SCOPED_TRACE(name);
            const auto* label = view->emptyState()->findChild<QLabel*>(name);
            ASSERT_TRUE(label);
            EXPECT_EQ(testing::shownPart(*label).size(), label->size());
            const int wrapped = label->fontMetrics()
                                    .boundingRect(QRect(0, 0, label->contentsRect().width(), 10000),
                                                  Qt::TextWordWrap | Qt::AlignCenter, label->text())
                                    .height();
            EXPECT_GE(label->contentsRect().height(), wrapped);
        }
        EXPECT_EQ(testing::shownPart(*view->emptyStateButton()).size(), view->emptyStateButton()->size());
    }
}

}  // namespace
}  // namespace quarrow::app
