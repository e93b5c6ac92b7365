#include "ActivitiesWorkspace/Views/ActivityTimeSheet.h"
#include "ActivitiesWorkspace/Views/AlignSheet.h"
#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "EngineWorkspace/BikeListing.h"
#include "EngineWorkspace/Views/AddBikeSheet.h"
#include "EngineWorkspace/Views/BikeEditor.h"
#include "Export/Views/ExportSheet.h"
#include "ProjectFiles/ProjectSession.h"
#include "PublishWorkspace/PublishViewRules.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "Shell/MenuCommands.h"
#include "Shell/Views/ContentView.h"
#include "Shell/Views/EmptyState.h"
#include "Support/Fixtures.h"
#include "Support/LaunchArguments.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingDesktop.h"
#include "Support/Views/Colors.h"
#include "Support/WaitFor.h"

#include "ScreenChecks.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using testing::waitFor;

// Stands in for the exporter: reports half-way, then holds until let go or stopped, then fails with `error`
// when one is set.
struct HeldWriter {
    std::mutex mutex;
    std::condition_variable_any released;
    bool free = false;  // guarded by mutex
    std::string error;

    ExportWriter writer() {
        return [this](const BuiltComposition&, const ExportPreset&, const std::filesystem::path& to,
                      const base::NumberedName&, const std::function<void(double)>& progress, std::stop_token stop) {
            progress(0.5);
            std::unique_lock lock(mutex);
            released.wait(lock, stop, [this] { return free; });
            if (!error.empty()) throw std::runtime_error(error);
            return to;
        };
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            free = true;
        }
        released.notify_all();
    }
};

ExportSubject someRide() {
    return {"Ridge Loop \u00b7 clip 0:00\u20131:00",
            60,
            "Ridge Loop",
            [](const ExportPreset&, std::stop_token) { return BuiltComposition{}; },
            {}};
}

// The main window on a screen, with a ride linked to an hour-long activity.
struct WindowOnScreen : testing::ModelFixture {
    MenuCommands commands;
    ContentView window{model, commands, scheduler};
    std::shared_ptr<RideItem> ride = addRide(30);
    std::shared_ptr<ActivityItem> activity;
    testing::RecordingDesktop desktop;
    HeldWriter held;

    explicit WindowOnScreen(QScreen* screen) {
        Colors::useDarkLook();
        activity = testing::hourActivity();
        model.setActivities({activity});
        model.setSelectedRideID(ride->id());
        testing::showOn(window, screen);
    }
    // An export left running must not outlive the model.
    ~WindowOnScreen() {
        held.release();
        waitFor([&] { return RunningWork::of(model).count(WorkKind::videoExport) == 0; });
    }

    // The window the table's row opened over the main window.
    QWidget* opened() const {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &window && top->isVisible() && top->windowType() != Qt::Popup &&
                top->windowType() != Qt::ToolTip)
                return top;
        return nullptr;
    }

    ExportSheet* openExport() {
        auto* sheet = openExportSheet(&window, model, someRide(), &desktop);
        sheet->setWriterForTesting(held.writer());
        return sheet;
    }
    void exportHeld(ExportSheet* sheet) {
        sheet->start();
        ASSERT_TRUE(waitFor([&] { return sheet->progress() == 0.5; }));
    }
    void finishExport(ExportSheet* sheet) {
        held.release();
        ASSERT_TRUE(waitFor([&] { return !sheet->isExporting(); }));
    }
    /// Kept Media over a project whose card, named at length deep in folders, is out: rides, photos, an activity.
    void keptMedia() {
        static const quarrow::testing::ScratchDirectory scratch;
        const auto card = scratch / "media" / "Summer tour in the Dolomites and the Julian Alps" / "DCIM" / "100GOPRO";
        ProjectDocument document;
        TimelineEntry main;
        main.id = ProjectDocument::firstTimelineID();
        main.name = "Main";
        for (int i = 0; i < 5; ++i) {
            ProjectDocument::RideEntry ride;
            ride.paths = {(card / ("GX01004" + std::to_string(i) + ".MP4")).string()};
            document.rides.push_back(ride);
            main.clips.push_back(ClipEntry::forRide(i, 0, 2));
        }
        for (const char* name : {"IMG_0001.JPG", "A photo with a very long name from a phone.jpg"}) {
            ProjectDocument::PhotoEntry photo;
            photo.path = (card / name).string();
            document.photos.push_back(photo);
        }
        ProjectDocument::ActivityEntry activity;
        activity.path = (card / "Morning Ride.fit").string();
        document.activities.push_back(activity);
        document.timelines = std::vector<TimelineEntry>{main};
        document.activeTimelineID = main.id;
        document = document.showing(main);
        const auto file = scratch / "Tour.json";
        document.write(file);
        bool done = false;
        ASSERT_TRUE(ProjectSession::of(model).open(ProjectDocument::read(file), file, [&] { done = true; }));
        ASSERT_TRUE(waitFor([&] { return done; }));
        model.setErrorMessage(std::nullopt);
        testing::settle();
        window.showKeptMedia();
    }
};

struct Row {
    const char* name;
    // Opens the window to check (none: the main window itself) and brings it to the state to check.
    std::function<void(WindowOnScreen&)> open;
};

const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        {"main window at its least size", [](WindowOnScreen& w) { w.window.resize(w.window.minimumSize()); }},
        {"main window as made", [](WindowOnScreen&) {}},
        {"Save Project", [](WindowOnScreen& w) { w.model.setSaveSheet(SaveSheetRequest::save()); }},
        {"New Post", [](WindowOnScreen& w) { w.model.setNewPostRequest(publish::newPostRequest(w.model)); }},
        {"Align Data", [](WindowOnScreen& w) { w.model.setAlignRideID(w.ride->id()); }},
        {"Adjust Activity Time", [](WindowOnScreen& w) { w.model.setAdjustTimeActivityID(w.activity->id()); }},
        {"Analyze Engine Sound",
         [](WindowOnScreen& w) {
             w.model.setEngineSheet(EngineSheetRequest{base::Uuid::random(), {w.ride->id()}});
         }},
        {"Settings", [](WindowOnScreen& w) { w.window.openSettings(); }},
        {"Add Bike",
         [](WindowOnScreen& w) {
             (new AddBikeSheet(UnitSystem::metric, {}, LaunchArguments({"olvara"}), &w.window))->open();
         }},
        {"Add Bike, set up by hand",
         [](WindowOnScreen& w) {
             auto* sheet = new AddBikeSheet(UnitSystem::metric, {}, LaunchArguments({"olvara"}), &w.window);
             sheet->open();
             sheet->setUpByHand();
         }},
        {"Edit Bike",
         [](WindowOnScreen& w) {
             (new BikeEditorSheet(bikes::handMadeBike(), UnitSystem::imperial, false, {}, &w.window))->open();
         }},
        {"Kept Media", [](WindowOnScreen& w) { w.keptMedia(); }},
        {"Export", [](WindowOnScreen& w) { w.openExport(); }},
        {"Export, exporting", [](WindowOnScreen& w) { w.exportHeld(w.openExport()); }},
        {"Export, written",
         [](WindowOnScreen& w) {
             ExportSheet* sheet = w.openExport();
             w.exportHeld(sheet);
             w.finishExport(sheet);
             ASSERT_TRUE(sheet->outputFile());
         }},
        {"Export, failed",
         [](WindowOnScreen& w) {
             w.held.error =
                 "Couldn't write \u201cRidge Loop \u2013 YouTube 1080p.mp4\u201d into the exports folder: "
                 "the disk is full. Free some room on it or choose another folder in Settings.";
             ExportSheet* sheet = w.openExport();
             w.exportHeld(sheet);
             w.finishExport(sheet);
             ASSERT_TRUE(sheet->error());
         }},
    };
    return all;
}

class WindowFit : public ::testing::TestWithParam<QSize> {};

INSTANTIATE_TEST_SUITE_P(Screens, WindowFit,
                         ::testing::Values(QSize(800, 600), QSize(1280, 720), QSize(1366, 768), QSize(1920, 1080)),
                         testing::sizeName);

// Every window and sheet lies inside its screen's available area with its frame, on every screen; a sheet
// too tall for the screen scrolls its rows, and its buttons and texts stay in view whole.
TEST_P(WindowFit, EveryWindowAndSheetFitsTheScreenWithItsFrame) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        WindowOnScreen w(testing::screenOfSize(GetParam()));
        row.open(w);
        testing::settle();
        QWidget* shown = w.opened();
        if (shown) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
            testing::settle();
        } else {
            shown = &w.window;
        }
        SCOPED_TRACE(shown->metaObject()->className());
        EXPECT_EQ(testing::screenOf(*shown), testing::screenOf(w.window)) << testing::describe(shown->geometry());
        testing::expectInsideItsScreen(*shown);
        testing::expectEveryControlWhole(*shown);
        // Whatever the sheet's rows, it is never shorter than its content allows: its rows' least heights, or
        // those of its wrapped rows at its width.
        const QLayout* content = shown->layout();
        ASSERT_TRUE(content);
        const int least = content->hasHeightForWidth() ? std::min(content->totalHeightForWidth(shown->width()),
                                                                  content->totalMinimumSize().height())
                                                       : content->totalMinimumSize().height();
        EXPECT_GE(shown->height(), least);
        if (shown != &w.window) shown->close();
    }
}

// A sheet sized for the screen before it shows (the Export sheet, Add Bike) counts the frame of the window it
// opens over, which the window manager has framed by then: it frames the program's windows alike, and a frame
// with wider borders than a usual title bar's put the sheet's frame below the screen on its first show.
TEST_P(WindowFit, ASheetSizedBeforeItShowsCountsTheFrameOfTheWindowItOpensOver) {
    WindowOnScreen w(testing::screenOfSize(GetParam()));
    const QMargins framed = windowFrame(w.window);
    const QRect area = testing::screenOf(w.window)->availableGeometry();
    const struct {
        const char* name;
        std::function<QDialog*()> make;
    } sheets[] = {
        {"Export",
         [&] {
             auto* sheet = new ExportSheet(w.model, someRide(), &w.desktop, &w.window);
             sheet->setAttribute(Qt::WA_DeleteOnClose, false);
             return sheet;
         }},
        {"Add Bike", [&] { return new AddBikeSheet(UnitSystem::metric, {}, LaunchArguments({"olvara"}), &w.window); }},
    };
    for (const auto& row : sheets) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<QDialog> sheet(row.make());
        ASSERT_FALSE(sheet->isVisible());
        const QMargins counted = windowFrame(*sheet);
        EXPECT_GE(counted.left(), framed.left());
        EXPECT_GE(counted.top(), framed.top());
        EXPECT_GE(counted.right(), framed.right());
        EXPECT_GE(counted.bottom(), framed.bottom());
        EXPECT_LE(sheet->height() + framed.top() + framed.bottom(), area.height()) << "room for it with the frame";
        EXPECT_LE(sheet->width() + framed.left() + framed.right(), area.width());
    }
}

// The height `label`'s text takes wrapped at the width the label gives it.
int wrappedHeight(const QLabel& label) {
    return label.fontMetrics()
        .boundingRect(QRect(0, 0, label.contentsRect().width(), 100000), Qt::TextWordWrap | label.alignment(),
                      label.text())
        .height();
}

// Every workspace's empty state, in a window of every width up to a maximised one on a screen 1920 pixels
// wide: each wrapped title and text is as tall as its lines at the width it has, and shown whole.
TEST(EmptyStates, EveryWrappedTextGetsTheHeightOfItsLinesAtEveryWidth) {
    // No ride: the window's own empty state; one ride and no clip, post or second ride: the Timeline's, the
    // Publish workspace's and Compare's.
    struct Page {
        const char* name;
        WorkspaceMode mode;
        bool ride;
    };
    const Page pages[] = {{"", WorkspaceMode::edit, false},
                          {"TimelineEmptyState", WorkspaceMode::timeline, true},
                          {"CompareEmptyState", WorkspaceMode::compare, true},
                          {"PublishEmptyState", WorkspaceMode::publish, true}};
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        testing::ModelFixture f;
        MenuCommands commands;
        ContentView window{f.model, commands, f.scheduler};
        if (page.ride) f.addRide(30);
        f.model.setMode(page.mode);
        testing::showOn(window, testing::screenOfSize({1920, 1080}));
        for (const int width : {0, 1000, 1280, 1600, 1900, -1}) {
            SCOPED_TRACE(width);
            if (width < 0) {
                window.showMaximized();
            } else {
                window.resize(std::max(width, window.minimumWidth()), 900);
            }
            testing::settle();
            ASSERT_TRUE(window.workspace());
            // The window's own empty state is the workspace; the others are pages of theirs.
            const QWidget* shown = *page.name ? window.workspace()->findChild<QWidget*>(page.name)
                                              : qobject_cast<EmptyState*>(window.workspace());
            ASSERT_TRUE(shown && shown->isVisible());
            int wrapped = 0;
            for (const QLabel* label : shown->findChildren<QLabel*>()) {
                if (!label->isVisible() || !label->wordWrap()) continue;
                SCOPED_TRACE(label->text().toStdString());
                ++wrapped;
                EXPECT_GE(label->contentsRect().height(), wrappedHeight(*label));
                EXPECT_EQ(testing::shownPart(*label).size(), label->size());
            }
            EXPECT_GE(wrapped, 1);
        }
    }
}

}  // namespace
}  // namespace quarrow::app
