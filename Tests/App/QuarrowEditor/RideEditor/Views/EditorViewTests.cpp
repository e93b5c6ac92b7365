/*
 * Tests the whole editor view: its lanes menu, inspector, modes, playback and the way the strip
 * and data lanes share the bottom panel. One fixture shows the view alone on a made-up ride, the
 * other puts it in the main window on a camera recording, where toolbar, title and workspace
 * changes count too. Menu items and actions are triggered as a user would, and the outcome is read
 * from the model or session and from the widgets that follow them. Geometry settles over several
 * turns of the event loop, so the layout tests call settle() before they measure.
 */
#include "RideEditor/Views/EditorView.h"

#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "Automation/Views/WindowAutomation.h"
#include "Export/Views/ExportSheet.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/LaneLayout.h"
#include "RideEditor/PanelHeights.h"
#include "RideEditor/Views/DataLanesView.h"
#include "RideEditor/Views/EditorBottomPanel.h"
#include "RideEditor/Views/EditorInspector.h"
#include "RideEditor/Views/SensorInspector.h"
#include "RideEditor/Views/TrimStrip.h"
#include "RideEditor/Views/TrimStripRow.h"
#include "RideEditor/Views/TrimStripRuler.h"
#include "Shell/MenuCommands.h"
#include "Shell/Views/ContentView.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Colors.h"
#include "Support/Views/InspectorVisibility.h"
#include "Support/Views/SegmentedPicker.h"
#include "Support/WaitFor.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolBar>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using testing::ModelFixture;
using testing::waitFor;

// The item titled so; the section headers, which are separators with a title, are passed over.
QAction* menuAction(QMenu* menu, const QString& title) {
    // The match is on the exact text, including the single ellipsis character of titles such as
    // "All Sensor Data…". The result is null when no item matches.
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->text() == title) return action;
    return nullptr;
}

struct Editor : ModelFixture {
    // Declared before the view, which is constructed from it.
    std::shared_ptr<RideItem> item = addRide(120);
    EditorView view;

    // The default holds just the program name. A test of a launch option passes its own list,
    // which the view reads while it is being constructed.
    explicit Editor(std::vector<std::string> arguments = {"olvara"})
        : view(model, item, LaunchArguments(std::move(arguments))) {
        Colors::useDarkLook();
        view.resize(1100, 700);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QAction* lane(const char* title) const { return menuAction(view.lanesMenu(), QString::fromUtf8(title)); }
};

TEST(EditorView, TheLanesMenuListsTheKindsUnderTheirGroupsAndFollowsTheVisibleLanes) {
    Editor e;
    // Flattens the menu into one list. Separators appear in brackets, so a titled one reads
    // "[Motion]" and a plain line reads "[]".
    QStringList layout;
    for (QAction* action : e.view.lanesMenu()->actions())
        layout << (action->isSeparator() ? QStringLiteral("[") + action->text() + QStringLiteral("]") : action->text());
    EXPECT_EQ(layout,
              (QStringList{"[Motion]",   "Lean",     "G-force",    "[Audio]",          "Sound level",
                           "[Content]",  "Scene",    "Brightness", "[Activity]",       "Power",
                           "Heart rate", "Cadence",  "Elevation",  "Gradient",         "Temperature",
                           "[Engine]",   "RPM",      "Gear",       "Sounds",           "[]",
                           "Show All",   "Hide All", "[]",         "All Sensor Data…", "Analyze Engine Sound…"}));

    // It opens on the lanes the model has (its stored choice, or the default).
    for (const auto& entry : enumCases(DataLaneKind{})) {
        // Built from pointer and length, without counting on a terminating zero.
        const QString title = QString::fromUtf8(entry.title.data(), static_cast<qsizetype>(entry.title.size()));
        EXPECT_EQ(e.lane(title.toUtf8().constData())->isChecked(), e.model.visibleLanes().contains(entry.value))
            << entry.text;
    }
    // Starts from an empty set, so each trigger below turns a known lane on or off whatever the
    // defaults are.
    e.model.setVisibleLanes({});
    e.lane("Lean")->trigger();
    e.lane("RPM")->trigger();
    EXPECT_EQ(e.model.visibleLanes(), (std::set<DataLaneKind>{DataLaneKind::lean, DataLaneKind::rpm}));
    e.lane("Lean")->trigger();
    EXPECT_EQ(e.model.visibleLanes(), std::set<DataLaneKind>{DataLaneKind::rpm});
    // The session's list follows the same set, and that list is what the lanes are laid out from.
    EXPECT_EQ(e.view.session().laneKinds(), std::vector<DataLaneKind>{DataLaneKind::rpm});

    // The toggles follow the set however it changes.
    e.model.setVisibleLanes({DataLaneKind::gear, DataLaneKind::audio});
    // Nothing was triggered here: the menu has to listen to the model, or its ticks would go stale
    // when another part changes the lanes.
    EXPECT_TRUE(e.lane("Gear")->isChecked());
    EXPECT_TRUE(e.lane("Sound level")->isChecked());
    EXPECT_FALSE(e.lane("RPM")->isChecked());

    menuAction(e.view.lanesMenu(), "Show All")->trigger();
    EXPECT_EQ(e.model.visibleLanes().size(), kDataLaneKindCount);
    // Four lanes from four different groups stand for the rest, with the size check above covering
    // the total.
    for (const char* title : {"Lean", "Scene", "Temperature", "Sounds"})
        EXPECT_TRUE(e.lane(title)->isChecked()) << title;
    menuAction(e.view.lanesMenu(), "Hide All")->trigger();
    EXPECT_TRUE(e.model.visibleLanes().empty());
    for (const char* title : {"Lean", "Scene", "Temperature", "Sounds"})
        EXPECT_FALSE(e.lane(title)->isChecked()) << title;
}

TEST(EditorView, AllSensorDataShowsTheInspectorOnTheDataTab) {
    Editor e;
    EditorInspector* inspector = e.view.inspector();
    EXPECT_TRUE(inspector->isVisible()) << "shown while never chosen";
    EXPECT_EQ(inspector->currentPanel(), inspector->panel(EditorInspectorTab::widgets));

    // Hidden first, so that its return below can only come from the menu item.
    e.view.inspectorAction()->trigger();
    EXPECT_FALSE(inspector->isVisible());
    EXPECT_FALSE(e.view.inspectorAction()->isChecked());

    menuAction(e.view.lanesMenu(), "All Sensor Data…")->trigger();
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_TRUE(e.view.inspectorAction()->isChecked());
    EXPECT_EQ(e.model.editorInspectorTab(), EditorInspectorTab::data);
    EXPECT_EQ(inspector->currentPanel(), inspector->sensorInspector());

    // Asked again on the data tab, it writes nothing.
    int writes = 0;
    // Counts writes of the tab alone. An unchanged value must not be announced as a change.
    QObject::connect(&e.model, &AppModel::changed, &e.view, [&](AppModel::Field field) {
        if (field == AppModel::Field::editorInspectorTab) ++writes;
    });
    menuAction(e.view.lanesMenu(), "All Sensor Data…")->trigger();
    EXPECT_EQ(writes, 0);

    // The tab switch writes the model, and the tab outlives the editor.
    QTest::mouseClick(inspector->tabs()->control()->segment(2), Qt::LeftButton);
    EXPECT_EQ(e.model.editorInspectorTab(), EditorInspectorTab::adjust);
    EXPECT_EQ(inspector->currentPanel(), inspector->panel(EditorInspectorTab::adjust));
    // A second view on the same model opens on the same tab, so the choice lives in the model and
    // not in the view.
    EditorView another(e.model, e.addRide(30), LaunchArguments({"olvara"}));
    EXPECT_EQ(another.inspector()->currentPanel(), another.inspector()->panel(EditorInspectorTab::adjust));
}

TEST(EditorView, TheLastLaneItemTunesAReadingOnceTheRideHasOne) {
    Editor e;
    // The pointer is kept for the whole test: the item changes its text and its task in place and
    // is not replaced by another.
    QAction* engine = e.view.lanesMenu()->actions().back();
    EXPECT_EQ(engine->text(), QStringLiteral("Analyze Engine Sound…"));
    EXPECT_TRUE(engine->isEnabled());
    EXPECT_TRUE(e.view.lanesMenu()->toolTipsVisible());
    engine->trigger();
    ASSERT_TRUE(e.model.engineSheet()) << "analysing asks for the engine sheet for this ride";
    EXPECT_EQ(e.model.engineSheet()->rides, std::vector{e.item->id()});
    EXPECT_EQ(e.model.editorInspectorTab(), EditorInspectorTab::widgets) << "analysing leaves the inspector alone";

    // An empty analysis will do, since having one at all is what switches the item from analysing
    // to tuning.
    e.item->setEngine(std::make_shared<const EngineAnalysis>());
    EXPECT_EQ(engine->text(), QStringLiteral("Tune Engine Reading…"));
    EXPECT_TRUE(engine->isEnabled());
    // Closes the inspector so that the last check shows that tuning opens it.
    e.view.inspectorAction()->trigger();
    ASSERT_FALSE(e.view.inspector()->isVisible());
    engine->trigger();
    EXPECT_EQ(e.model.editorInspectorTab(), EditorInspectorTab::engine);
    EXPECT_TRUE(e.view.inspector()->isVisible());
}

TEST(EditorView, TheInspectorKeepsItsWidthsBesideThePreview) {
    Editor e;
    auto* splitter = e.view.findChild<QSplitter*>();
    ASSERT_TRUE(splitter);
    EXPECT_EQ(e.view.inspector()->width(), 300);
    // The second number is the inspector's. Asked for far more than it allows it stops at 380, and
    // asked for too little it stops at 260; it starts at 300.
    splitter->setSizes({100, 1000});
    EXPECT_EQ(e.view.inspector()->width(), 380);
    splitter->setSizes({1000, 100});
    EXPECT_EQ(e.view.inspector()->width(), 260);
}

TEST(EditorView, CropAndWidgetModesAreExclusiveFromTheirKeysAndButtons) {
    Editor e;
    // Key shortcuts go to the active window, so without this the C and W presses below might be
    // lost.
    QApplication::setActiveWindow(&e.view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.view));
    EditorSession& session = e.view.session();

    QTest::keyClick(&e.view, Qt::Key_C);
    EXPECT_TRUE(session.cropping());
    EXPECT_TRUE(e.view.cropAction()->isChecked());
    // Pressed while cropping is on: one key both leaves the old mode and enters the new one, with
    // no state in which both are set.
    QTest::keyClick(&e.view, Qt::Key_W);
    EXPECT_TRUE(session.movingWidgets());
    EXPECT_FALSE(session.cropping());
    EXPECT_FALSE(e.view.cropAction()->isChecked()) << "the other mode's button follows";
    EXPECT_TRUE(e.view.widgetsAction()->isChecked());

    e.view.cropAction()->trigger();
    EXPECT_TRUE(session.cropping());
    EXPECT_FALSE(session.movingWidgets());
    // The same button pressed again returns to neither mode and does not bring the widget mode
    // back.
    e.view.cropAction()->trigger();
    EXPECT_FALSE(session.cropping());
    EXPECT_FALSE(session.movingWidgets());

    // Typing in a text field keeps its letters.
    auto* field = new QLineEdit(&e.view);
    field->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_C);
    EXPECT_EQ(field->text(), QStringLiteral("c"));
    EXPECT_FALSE(session.cropping());

    EXPECT_EQ(e.view.cropAction()->toolTip(),
              QStringLiteral("Choose which part of the picture fills the 1080p 16:9 frame (C)"));
}

TEST(EditorView, ItFollowsThePlayerOnScreenAndPausesItWhenLeaving) {
    Editor e;
    EditorSession& session = e.view.session();
    session.player()->play();
    // The player reports its state later, through the event loop, so this has to be waited for.
    ASSERT_TRUE(waitFor([&] { return session.isPlaying(); })) << "the play state is watched while on screen";
    e.view.hide();
    // Read directly after hide() with no waiting: the pause is part of leaving the screen.
    EXPECT_EQ(session.player()->rate(), 0) << "leaving the screen pauses";
    e.view.show();
    // Also read without waiting. The value from before hiding was true, so it must be refreshed
    // when the view is shown.
    EXPECT_FALSE(session.isPlaying()) << "back on screen, the play state is read again";
}

// The part of `widget` that shows inside `top`: its rectangle clipped by every widget it lies in.
QRect shownRect(const QWidget* widget, const QWidget* top) {
    // Starts in the widget's own coordinates. Each step moves the rectangle into the parent's
    // coordinates and cuts it to the parent's bounds. A 100 wide child at x 50 in a 120 wide
    // parent keeps 70. `top` has to be the widget itself or one of its ancestors, or the walk runs
    // out of parents.
    QRect shown = widget->rect();
    for (const QWidget* w = widget; w != top; w = w->parentWidget())
        shown = shown.translated(w->pos()) & w->parentWidget()->rect();
    return shown;
}

// The same position without clipping. Where it equals shownRect(), nothing of the widget is cut
// off.
QRect rectIn(const QWidget* widget, const QWidget* top, QRect rect) {
    return rect.translated(widget->mapTo(top, QPoint()));
}

QRect rectIn(const QWidget* widget, const QWidget* top) { return rectIn(widget, top, widget->rect()); }

// The lanes are the content of the strip's scroll area, so their height can exceed what the area
// shows. The cast gives null for any other content, which the tests assert against.
DataLanesView* lanesOf(const TrimStrip& strip) { return qobject_cast<DataLanesView*>(strip.lanesArea()->widget()); }

// Runs the loop until the panel has measured its header as laid out, the column has placed the panel at its
// bottom, and the panel its strip 12 above its own.
void settle(const EditorView& view) {
    const EditorBottomPanel* panel = view.bottomPanel();
    const TrimStrip* strip = view.trimStrip();
    const QWidget* header = panel->header();
    // The conditions depend on one another, so they are checked together until all hold in the
    // same turn. QRect's bottom() is the last row inside, one less than top plus height; hence the
    // -1 for the panel and the +1 for the strip.
    ASSERT_TRUE(waitFor([&] {
        return header->height() == panel->headerHeight() &&
               panel->geometry().bottom() == panel->parentWidget()->height() - 1 &&
               strip->geometry().bottom() + 1 + panel::kGapBelowStrip == panel->height();
    }));
}

// The panel at the height that fits its content, dragged to 440 and dragged below what it allows: the strip
// gets all the panel leaves under the header, and its lanes all that the row and ruler leave of it, scaled row
// by row, with nothing cut and nothing left empty.
TEST(EditorView, TheLanesFillThePanelAtEveryHeight) {
    using K = DataLaneKind;
    // `saved` is the stored panel height, with 0 for fitting the content. `lanes` gives the height
    // the lanes should then have. At 440 it is 440 less header, margins and the 84 of row and
    // ruler, so adding those again in the check of the panel gives 440 back.
    const struct {
        const char* what;
        std::set<K> kinds;
        double saved;
        std::function<double(const std::vector<K>&, double header)> lanes;
    } cases[] = {
        {"the content's height: the lanes' natural height",
         {K::lean, K::audio},
         0,
         [](const auto& kinds, double) { return lanes::naturalHeight(kinds); }},
        {"dragged to 440: the rest under the row and ruler",
         {K::lean, K::audio},
         440,
         [](const auto&, double header) { return 440 - header - panel::kStripMargins - 84; }},
        {"dragged small: the lanes' minimum",
         {K::lean, K::audio},
         120,
         [](const auto& kinds, double) { return lanes::minimumHeight(kinds); }},
        {"scene and lean at the content's height",
         {K::lean, K::scene},
         0,
         [](const auto& kinds, double) { return lanes::naturalHeight(kinds); }},
        {"scene and lean at 440",
         {K::lean, K::scene},
         440,
         [](const auto&, double header) { return 440 - header - panel::kStripMargins - 84; }},
        {"scene and lean dragged small",
         {K::lean, K::scene},
         120,
         [](const auto& kinds, double) { return lanes::minimumHeight(kinds); }},
    };
    // One editor runs through all cases. Each case sets both lanes and height, so nothing carries
    // over from the one before.
    Editor e;
    EditorBottomPanel* panel = e.view.bottomPanel();
    TrimStrip* strip = e.view.trimStrip();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e.model.setVisibleLanes(c.kinds);
        // Writes the setting directly instead of dragging, so the panel has to follow the setting
        // too. A value of 120 is less than the parts need, and the panel then stops at the lanes'
        // minimum.
        e.model.settings().setEditorPanelHeight(c.saved);
        settle(e.view);
        // Read back from the session because the order of the rows is needed; the set in the table
        // says nothing about it.
        const auto kinds = e.view.session().laneKinds();
        const double header = panel->headerHeight();
        const double fill = panel->stripFillHeight();
        DataLanesView* lanes = lanesOf(*strip);
        ASSERT_TRUE(lanes);

        // Header, margins, row with ruler, and lanes add up to the panel exactly, so there is no
        // unused space in between.
        EXPECT_EQ(panel->height(), header + panel::kStripMargins + 84 + c.lanes(kinds, header));
        EXPECT_EQ(strip->fillHeight(), fill) << "the panel tells the strip";
        // Above its row the strip has some headroom that counts in its own height, so it is taken
        // off before comparing with what the panel gave it.
        EXPECT_EQ(strip->height() - strip->rowTop(), fill) << "the strip's headroom is in the panel's budget";
        EXPECT_EQ(lanes->height(), c.lanes(kinds, header));
        EXPECT_FALSE(strip->lanesArea()->verticalScrollBar()->isVisible());
        // Both sides name the last row of pixels inside, hence the -1.
        EXPECT_EQ(rectIn(lanes, strip).bottom(), strip->height() - 1) << "the lanes reach the strip's bottom";
        // The lanes begin and end inside the two trim handles, so a time lies at the same x in a
        // lane as in the thumbnails.
        EXPECT_EQ(lanes->width(), strip->findChild<TrimStripRow*>()->width() - 2 * strip::kHandleWidth);

        // The rows share the stack: the scene strip stops at 30 beside another lane, which takes the rest.
        const QRectF first = lanes->rowRect(kinds.front());
        const QRectF last = lanes->rowRect(kinds.back());
        EXPECT_EQ(first.top(), 0);
        // Row heights are rounded down, so the last row may end a little above the bottom of the
        // lanes.
        EXPECT_NEAR(last.bottom(), lanes->height(), 1) << "floored rows leave at most a point";
        if (c.kinds.contains(K::scene) && c.saved == 440) {
            // The scene strip is capped at 30, so what is left of the extra height goes to the
            // lean lane.
            EXPECT_EQ(lanes->rowRect(K::scene).height(), 30);
            EXPECT_GT(lanes->rowRect(K::lean).height(), 34);
        }
        if (c.saved == 120) {
            // Holds for both small cases: beside another lane, lean shrinks to 22 and no further.
            EXPECT_EQ(lanes->rowRect(K::lean).height(), 22);
        }
    }
}

TEST(EditorView, MoveWidgetsAtLaunchStartsInWidgetMode) {
    Editor plain;
    EXPECT_FALSE(plain.view.session().movingWidgets());
    // The option is read when the view is made, so it needs an editor of its own; the plain one
    // shows that the mode is otherwise off.
    Editor launched({"olvara", "--move-widgets"});
    EXPECT_TRUE(launched.view.session().movingWidgets());
    EXPECT_FALSE(launched.view.session().cropping());
}

// The editor in the main window, on a real camera file.
struct Window : ModelFixture {
    // Declared before the window, which is given a reference to it and must be destroyed first.
    MenuCommands commands;
    ContentView window{model, commands, scheduler};
    // Added after the window exists and not selected, so the window starts without an editor.
    std::shared_ptr<RideItem> ride = addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));

    Window() {
        Colors::useDarkLook();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Reads the toolbar afresh on each call, as its actions change with the workspace. Actions
    // without text, such as separators, are left out.
    QStringList toolbarTexts() const {
        QStringList texts;
        for (QAction* action : window.findChild<QToolBar*>()->actions())
            if (!action->text().isEmpty()) texts << action->text();
        return texts;
    }
};

TEST(EditorView, TheWindowShowsTheSelectedRidesEditorWithItsToolbarAndTitle) {
    Window w;
    EXPECT_EQ(qobject_cast<EditorView*>(w.window.workspace()), nullptr);
    EXPECT_TRUE(w.toolbarTexts().isEmpty());

    w.model.setSelectedRideID(w.ride->id());
    // A guarded pointer, which turns null when the editor is deleted; the check after the change
    // of workspace relies on that.
    QPointer<EditorView> editor = qobject_cast<EditorView*>(w.window.workspace());
    ASSERT_TRUE(editor);
    EXPECT_EQ(&editor->session().model(), &w.model);
    EXPECT_EQ(editor->session().item(), w.ride);
    EXPECT_EQ(w.toolbarTexts(), (QStringList{"Crop", "Widgets", "Export", "Publish", "Lanes", "Inspector"}));
    // "[*]" is Qt's placeholder for the mark of unsaved changes. windowTitle() returns it
    // unreplaced, so it belongs to the expected text.
    EXPECT_EQ(w.window.windowTitle(), QStringLiteral("max-heromode — Untitled Project[*]"));

    // Another workspace takes the editor, its toolbar and its title away.
    w.model.setMode(WorkspaceMode::timeline);
    // The old editor is due for deletion in the event loop. Delivering those events here makes it
    // happen now, so the guarded pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor);
    EXPECT_FALSE(w.toolbarTexts().contains(QStringLiteral("Lanes")));
    EXPECT_EQ(w.window.windowTitle(), QStringLiteral("Timeline — Untitled Project[*]"));

    // Back in Edit, a fresh editor for the same ride.
    w.model.setMode(WorkspaceMode::edit);
    // Assigned again, because the pointer went null with the first editor.
    editor = qobject_cast<EditorView*>(w.window.workspace());
    ASSERT_TRUE(editor);
    EXPECT_EQ(w.toolbarTexts(), (QStringList{"Crop", "Widgets", "Export", "Publish", "Lanes", "Inspector"}));

    // The automation shows a hidden inspector.
    ASSERT_TRUE(waitFor([&] { return editor->isVisible(); })) << "a workspace comes on screen as the loop turns";
    editor->inspectorAction()->trigger();
    ASSERT_FALSE(editor->inspector()->isVisible());
    // Starts from the hidden state asserted above, so the automation itself must be what opens the
    // inspector.
    WindowAutomation(w.window).showEditorInspector();
    EXPECT_TRUE(editor->inspector()->isVisible());
}

// The window at its first size (1280 × 760), at its least, and filling the screen, with no lanes, the default
// two, six, and every lane, also while cropping: the thumbnails, the ruler with its overview bar and every lane
// shown are on screen, the lanes scrolled into view where the panel has no room for them all.
TEST(EditorView, TheWholeStripShowsInTheWindowAtItsFirstAndMinimumSizes) {
    using K = DataLaneKind;
    Window w;
    EXPECT_EQ(w.window.size(), QSize(1280, 760));
    w.model.setSelectedRideID(w.ride->id());
    auto* editor = qobject_cast<EditorView*>(w.window.workspace());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitFor([&] { return editor->isVisible(); }));
    TrimStrip* strip = editor->trimStrip();
    auto* ruler = strip->findChild<TrimStripRuler*>();
    auto* row = strip->findChild<TrimStripRow*>();
    // Collected from the enumeration, so a new kind of lane takes part without a change to the
    // test.
    std::set<K> every;
    for (const auto& entry : enumCases(K{})) every.insert(entry.value);

    const struct {
        const char* what;
        std::set<K> kinds;
        bool cropping;
    } stacks[] = {
        {"no lanes", {}, false},
        {"the default lanes", {K::lean, K::audio}, false},
        {"six lanes", {K::lean, K::audio, K::scene, K::brightness, K::rpm, K::gear}, false},
        {"every lane", every, false},
        {"every lane while cropping", every, true},
    };
    // Counts the combinations that had to scroll. Checked at the end, so the test cannot pass
    // without having run the scrolling branch.
    int scrolled = 0;
    for (const QSize size : {QSize(1280, 760), w.window.minimumSize(), QSize(1920, 1080)}) {
        // Filling the screen, the window is maximised: framed, a window of the screen's size would not fit it.
        const bool fills = size == w.window.screen()->availableSize();
        if (fills) {
            w.window.showMaximized();
        } else {
            w.window.resize(size);
        }
        for (const auto& stack : stacks) {
            SCOPED_TRACE(std::string(stack.what) + " at " + std::to_string(size.width()));
            w.model.setVisibleLanes(stack.kinds);
            editor->session().setCropping(stack.cropping);
            // Back to the whole ride. The round before left the strip zoomed in, which would draw
            // an overview bar where none is expected.
            editor->session().viewport().setSpan(std::nullopt);
            settle(*editor);
            if (fills) {
                ASSERT_TRUE(w.window.isMaximized());
            } else {
                // A layout whose minimum is larger than the window would push it open, and the
                // checks below would then measure another size.
                ASSERT_EQ(w.window.size(), size);
            }

            EXPECT_EQ(shownRect(row, &w.window), rectIn(row, &w.window));
            EXPECT_EQ(shownRect(ruler, &w.window), rectIn(ruler, &w.window));
            // The picture: the ruler's labels are drawn, and, zoomed in, its overview bar under them.
            const QRect overview = rectIn(ruler, &w.window, QRect(0, 16, ruler->width(), 1));
            // Counts the different colours drawn in an area of the window. grab() paints afresh,
            // so a span set on the line before already shows.
            const auto colours = [&](QRect area) {
                const QImage shot = w.window.grab(area).toImage();
                std::set<QRgb> seen;
                for (int y = 0; y < shot.height(); ++y)
                    for (int x = 0; x < shot.width(); ++x) seen.insert(shot.pixel(x, y));
                return seen.size();
            };
            // Background and a single flat colour would make two; more than that takes drawn text.
            EXPECT_GT(colours(rectIn(ruler, &w.window)), 2u) << "the ruler's labels";
            EXPECT_EQ(colours(overview), 1u) << "no overview bar while the whole ride shows";
            // A span of 3 s leaves part of the ride outside the strip, which is when the overview
            // bar is called for.
            editor->session().viewport().setSpan(3, 1, editor->session().duration());
            EXPECT_GT(colours(overview), 1u) << "the overview bar while zoomed";

            QScrollArea* area = strip->lanesArea();
            if (stack.kinds.empty()) {
                EXPECT_FALSE(area->isVisible());
                // With no lanes the scroll area is hidden, and the checks on lanes have nothing to
                // look at.
                continue;
            }
            DataLanesView* lanes = lanesOf(*strip);
            ASSERT_TRUE(area->isVisible());
            EXPECT_EQ(shownRect(area, &w.window), rectIn(area, &w.window));
            QScrollBar* bar = area->verticalScrollBar();
            // The part of the lanes that does not fit. Lanes 300 high in a 220 high area leave 80,
            // and the scroll bar must then reach exactly 80.
            const int hidden = lanes->height() - area->viewport()->height();
            if (hidden > 0) {
                EXPECT_TRUE(bar->isVisible());
                EXPECT_EQ(bar->maximum(), hidden) << "every lane can be scrolled into view";
                // Scrolled to the end so that the last lane can be measured by the same check in
                // both branches.
                bar->setValue(bar->maximum());
            } else {
                EXPECT_FALSE(bar->isVisible());
            }
            // The last lane shows whole, with its title.
            const QRect last = lanes->rowRect(editor->session().laneKinds().back()).toAlignedRect();
            EXPECT_EQ(shownRect(lanes, &w.window) & rectIn(lanes, &w.window, last), rectIn(lanes, &w.window, last));
            EXPECT_GT(colours(rectIn(lanes, &w.window, last)), 2u);
            // They scroll only where the preview's share leaves the panel less than the lanes' minimum.
            const auto limits = editor->bottomPanel()->limits();
            // Both sides are true or false together. With a header of 40, margins of 30 and a
            // lanes' minimum of 200 the panel needs 270: a limit of 250 has to scroll, one of 300
            // must not.
            EXPECT_EQ(hidden > 0,
                      limits.upper() < limits.header + panel::kStripMargins + panel::minimumLaneRoom(limits.kinds));
            if (hidden > 0) ++scrolled;
        }
    }
    EXPECT_GT(scrolled, 0) << "every lane while cropping at the first size";
}

TEST(EditorView, ExportOpensTheSheetForTheClipAndPublishAsksForPostsOfIt) {
    Window w;
    // Set before the ride is selected, so the editor opens with this clip and both actions have to
    // use it.
    w.ride->setClip(2, 6);
    w.model.setSelectedRideID(w.ride->id());
    auto* editor = qobject_cast<EditorView*>(w.window.workspace());
    ASSERT_TRUE(editor);

    editor->exportAction()->trigger();
    auto* sheet = w.window.findChild<ExportSheet*>();
    ASSERT_TRUE(sheet);
    // The sheet blocks its own window and leaves others alone.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // Searches the labels by text, so the check does not depend on where in the sheet the title
    // stands.
    const auto titled = [&](const QString& text) {
        for (const QLabel* label : sheet->findChildren<QLabel*>())
            if (label->text() == text) return true;
        return false;
    };
    // The times are the clip's 2 and 6 seconds as minutes and seconds, with a middle dot and an en
    // dash written as escapes.
    EXPECT_TRUE(titled(QStringLiteral("max-heromode \u00b7 clip 0:02\u20130:06")));
    // Closed before publishing, since a window-modal sheet would otherwise still cover the editor.
    sheet->close();

    EXPECT_TRUE(editor->publishAction()->isEnabled());
    EXPECT_EQ(editor->publishAction()->toolTip(),
              QStringLiteral("Make posts of this clip for YouTube, Instagram, Facebook or Strava"));
    editor->publishAction()->trigger();
    // The request is optional, so it is asserted before being read below.
    ASSERT_TRUE(w.model.newPostRequest());
    const auto& chapters = w.ride->ride()->chapters();
    // The source is named by the file of the ride's first chapter together with the clip's start
    // and end.
    EXPECT_EQ(w.model.newPostRequest()->source,
              PublishPost::Source::clip(chapters.front().url.string(), w.ride->clipStart(), w.ride->clipEnd()));
    // The post comes from a clip of a ride, so no timeline is attached to it.
    EXPECT_FALSE(w.model.newPostRequest()->timelineID);
}

}  // namespace
}  // namespace quarrow::app
