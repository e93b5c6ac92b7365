// bench-align-sheet: the Align Data sheet's work on a real clip and activity, headless, and prints one line
//   align-sheet signal_ms=<n> auto_ms=<n> search_ms=<n> overview_p95_ms=<n> detail_p95_ms=<n>
// signal_ms, auto_ms and search_ms are medians of the sheet's own runs (the signals alone, Auto-Align and Search
// Whole Activity, each computing the clip's signal first as the sheet does); the chart figures are the 95th
// percentile of painting each chart at the sheet's size (740 × 54 and 740 × 140) into an image at 300 offsets
// around the clip's place, as a drag repaints them on the GUI thread.
//
//   bench-align-sheet CAMERA_FILE ACTIVITY_FILE
#include "ActivitiesWorkspace/AlignPlacing.h"
#include "ActivitiesWorkspace/Views/AlignCharts.h"
#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Project/Ride.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <vector>

namespace {

using namespace quarrow;

double elapsedMs(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// The 95th percentile of painting the chart at `size` once per offset, `place` moving it there first.
template <class Chart, class Place>
double paintP95(Chart& chart, QSize size, const std::vector<double>& offsets, Place place) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    {
        // Once before the clock runs: the first paint loads the grid labels' font.
        QPainter painter(&image);
        chart.paintOn(painter, QSizeF(size));
    }
    std::vector<double> times;
    for (const double offset : offsets) {
        place(offset);
        const auto start = std::chrono::steady_clock::now();
        image.fill(Qt::transparent);
        QPainter painter(&image);
        chart.paintOn(painter, QSizeF(size));
        painter.end();
        times.push_back(elapsedMs(start));
    }
    return bench::percentile(times, 0.95);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench-align-sheet CAMERA_FILE ACTIVITY_FILE\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    try {
        const app::AlignInputs inputs{Ride::load({std::filesystem::path(argv[1])}), 0,
                                      std::make_shared<const Activity>(ActivityFile::load(argv[2]))};
        const auto calls = app::AlignerCalls::library();
        app::AlignOutcome signals, automatic, searched;
        const double signalMs =
            bench::medianMilliseconds([&] { signals = app::computeOutcome(calls, inputs, std::nullopt, {}); });
        const double autoMs = bench::medianMilliseconds(
            [&] { automatic = app::computeOutcome(calls, inputs, app::PlaceMode::automatic, {}); });
        const double searchMs = bench::medianMilliseconds(
            [&] { searched = app::computeOutcome(calls, inputs, app::PlaceMode::search, {}); });

        // The sheet's state after Auto-Align, its charts fed as the sheet feeds them.
        app::AlignState state;
        if (automatic.placed) app::applyPlacing(state, *automatic.placed, app::PlaceMode::automatic);
        app::applySignals(state, automatic.signals, *inputs.activity);
        const double duration = inputs.ride->duration();
        std::vector<double> offsets;
        for (int i = 0; i < 300; ++i) offsets.push_back(state.offset + (i - 150));

        app::OverviewChart overview;
        overview.setActivity(inputs.activity);
        const double overviewMs = paintP95(overview, {740, 54}, offsets, [&](double offset) {
            overview.setClips({{offset, duration, true}});
        });
        app::DetailChart detail;
        const auto* camera = app::cameraSeries(state);
        detail.setSeries(camera ? std::optional(*camera) : std::nullopt, state.reference, state.kind);
        const double detailMs =
            paintP95(detail, {740, 140}, offsets, [&](double offset) { detail.setPlace(offset, duration); });

        std::printf("%s\n", base::formatted("align-sheet signal_ms=%.2f auto_ms=%.2f search_ms=%.2f "
                                            "overview_p95_ms=%.3f detail_p95_ms=%.3f",
                                            signalMs, autoMs, searchMs, overviewMs, detailMs)
                                .c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-align-sheet: %s\n", error.what());
        return 1;
    }
    return 0;
}
