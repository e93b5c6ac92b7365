// preview-snapshots CAMERA_FILE... [--out DIR]
//
// Draws the ride editor's preview offscreen, in the application's dark look, as PNGs to look at by eye: the
// ride (the camera files given, one ride) previewed by the editor's own preview with the default widgets,
// 5 s in, with the before/after toggle above and
//   preview-crop.png   the crop overlay over the picture and the crop bar under it, the picture zoomed in;
//   preview-tall.png   the same ride for a 9:16 preset: a narrow column between black bars;
//   preview-error.png  a build's error over the first build's spinner.
// Run it with QT_QPA_PLATFORM=offscreen (it sets that itself when nothing is set).

#include "AppBench.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "QuarrowKit/Project/Ride.h"
#include "RideEditor/EditorPreview.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/Views/EditorView.h"
#include "SnapshotFiles.h"
#include "Support/Scheduler.h"
#include "Support/Views/BeforeAfterToggle.h"
#include "Support/Views/Colors.h"
#include "Support/Views/CropBar.h"
#include "Support/Views/CropOverlay.h"
#include "Support/Views/PlayerView.h"
#include "Support/Views/PreviewArea.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace quarrow;
using namespace quarrow::app;
using quarrow::tools::save;
using quarrow::tools::waitUntil;

void snapshot(const std::vector<std::filesystem::path>& files, const std::filesystem::path& out) {
    TimerScheduler scheduler;
    bench::MemoryStore store;
    AppModel model(scheduler, store);
    model.setVisibleLanes({});
    auto item = std::make_shared<RideItem>(Ride::load(files));
    model.setRides({item});

    QWidget window;
    window.resize(900, 640);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* toolbar = new QToolBar(&window);
    auto* toggle = new BeforeAfterToggle(&window);
    QObject::connect(toggle, &BeforeAfterToggle::switched, &model, [&model](bool on) { model.setBeforeAfter(on); });
    toolbar->addWidget(toggle);
    column->addWidget(toolbar);
    auto* area = new PreviewArea(&window);
    column->addWidget(area, 1);
    auto* bar = new CropBar(&window, &window);
    column->addWidget(bar);

    media::Player::Options options;
    options.frameSink = area->playerView()->frameSink();
    const auto player = std::make_shared<media::Player>(std::move(options));
    area->setPlayer(player);
    EditorSession session(model, item, player);
    EditorPreview preview(session);
    followPreview(*area, preview);
    window.show();
    preview.start();
    const auto shown = [&] { return preview.built() && !preview.building() && area->playerView()->currentFrame(); };
    waitUntil(shown, "the first picture");
    session.goTo(5);

    // Crop mode, zoomed in and panned a little.
    auto* overlay = new CropOverlay;
    const auto lanes = [&] {
        const LaneGeometry& geometry = preview.built()->lanes.front();
        CropLane lane{0, item->ride()->name(), {1, 0.8, 0, 1}, geometry, geometry.framing->value()};
        return std::vector<CropLane>{lane};
    };
    QObject::connect(overlay, &CropOverlay::framingChanged, [&](int, const Framing& framing) {
        preview.setFraming(framing);
        overlay->setLanes(lanes());
        bar->setLanes(lanes());
    });
    preview.setFraming({0.3, -0.2, 1.6});
    overlay->setRenderSize(preview.built()->renderSize);
    overlay->setLanes(lanes());
    bar->setLanes(lanes());
    area->addOverlay(overlay);
    const auto frames = [&] { return area->playerView()->currentFrame(); };
    const auto first = frames();
    waitUntil([&] { return frames() != first; }, "the redrawn frame");
    save(window, out / "preview-crop.png");

    area->removeOverlay(overlay);
    bar->hide();
    const auto wide = preview.built();
    model.setPresetID("instagram-reel");
    waitUntil([&] { return preview.built() != wide && !preview.building(); }, "the tall preview");
    const auto wideFrame = frames();
    waitUntil([&] { return frames() != wideFrame; }, "the tall picture");
    save(window, out / "preview-tall.png");

    area->setBuilding(true);
    area->setError("cannot create video track");
    save(window, out / "preview-error.png");
    session.stopObserving();
}

}  // namespace

int main(int argc, char** argv) {
    return tools::snapshotMain(argc, argv, "preview-snapshots", "CAMERA_FILE...", 1, 0,
                               [](const auto& files, const auto& out) { snapshot(files, out); });
}
