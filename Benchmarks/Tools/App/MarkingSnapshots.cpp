// marking-snapshots CAMERA_FILE_A CAMERA_FILE_B [--out DIR]
//
// Draws the compare workspace's mark editor and speed chart offscreen, in the application's dark look, as PNGs
// to look at by eye, with ride A's In at 2 s:
//   marking-empty.png   the mark editor before any mark: both players at their opening frames, the scrub hint;
//   marking-marks.png   with marks at (3, 3) and (8, 8.5), ride B stepped on by a frame: the chips' strip;
//   speed-chart.png     ride A's speed chart with its In–Out band and the two marks, 110 px high;
//   speed-chart-empty.png  a ride without GPS: the note over the empty chart.
// Run it with QT_QPA_PLATFORM=offscreen (it sets that itself when nothing is set).

#include "AppBench.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "CompareWorkspace/Views/MarkingPanel.h"
#include "CompareWorkspace/Views/SpeedChartView.h"
#include "Platform/Media/Player.h"
#include "QuarrowKit/Project/Ride.h"
#include "SnapshotFiles.h"
#include "Support/Scheduler.h"
#include "Support/Views/Colors.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace quarrow;
using namespace quarrow::app;
using quarrow::tools::save;
using quarrow::tools::waitUntil;

QColor riderColor(const OverlayColor& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b)); }

// Lets the players show their pictures.
void settle() {
    const QDeadlineTimer deadline(1500);
    while (!deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void snapshot(const std::filesystem::path& fileA, const std::filesystem::path& fileB,
              const std::filesystem::path& out) {
    TimerScheduler scheduler;
    bench::MemoryStore store;
    AppModel model(scheduler, store);
    auto a = std::make_shared<RideItem>(Ride::load({fileA}));
    auto b = std::make_shared<RideItem>(Ride::load({fileB}));
    a->setClipStart(2);
    model.setRides({a, b});
    model.setCompareAID(a->id());
    model.setCompareBID(b->id());

    QWidget window;
    window.resize(1100, 560);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* panel = new MarkingPanel(model, a, b, &window);
    column->addWidget(panel);
    window.show();
    waitUntil([&] { return panel->playerA()->hasItem() && panel->playerB()->hasItem(); }, "the players");
    waitUntil([&] { return std::abs(panel->timeA() - 2) < 1e-6; }, "ride A at its In");
    settle();
    save(window, out / "marking-empty.png");

    model.setCompareMarks({SyncMark(3, 3), SyncMark(8, 8.5)});
    panel->setRides(b, a);
    panel->setRides(a, b);
    waitUntil([&] { return std::abs(panel->timeA() - 8) < 1e-6 && std::abs(panel->timeB() - 8.5) < 1e-6; },
              "the players at the latest mark");
    panel->playerB()->step(1);
    waitUntil([&] { return panel->timeB() > 8.501; }, "ride B's step");
    settle();
    save(window, out / "marking-marks.png");

    QWidget chartWindow;
    chartWindow.resize(900, 110);
    auto* chartColumn = new QVBoxLayout(&chartWindow);
    chartColumn->setContentsMargins(12, 0, 12, 0);
    auto* chart = new SpeedChartView(&chartWindow);
    chartColumn->addWidget(chart);
    chart->setSamples(a->speedSamples());
    chart->setDuration(a->ride()->duration());
    chart->setUnits(model.overlay().units);
    chart->setAccent(riderColor(model.overlay().riderColors[0]));
    chart->setClip(a->clip());
    chart->setMarkers({3, 8});
    chartWindow.show();
    save(chartWindow, out / "speed-chart.png");

    chart->setSamples({});
    chart->setMarkers({});
    save(chartWindow, out / "speed-chart-empty.png");
}

}  // namespace

int main(int argc, char** argv) {
    return tools::snapshotMain(argc, argv, "marking-snapshots", "CAMERA_FILE_A CAMERA_FILE_B", 2, 2,
                               [](const auto& files, const auto& out) { snapshot(files[0], files[1], out); });
}
