#include "ActivitiesWorkspace/AlignCharts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace quarrow::app {
namespace {

using ActivityAligner::MatchKind;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// An activity of one sample a second with the elevations given (NaN: none).
Activity climb(const std::vector<double>& altitudes) {
    Activity activity("climb", base::Date{1'700'000'000});
    for (std::size_t i = 0; i < altitudes.size(); ++i) activity.times.push_back(double(i));
    if (!altitudes.empty()) activity.channels[ActivityMetric::altitude] = altitudes;
    return activity;
}

TEST(AlignCharts, GridStepKeepsAtMostEightStepsOverTheClip) {
    const struct Row {
        double duration;
        double step;
        std::vector<double> xs;  // at a width of 400
        std::vector<std::string> labels;
    } rows[] = {
        {0, 5, {0}, {"0:00"}},
        {40,
         5,
         {0, 50, 100, 150, 200, 250, 300, 350, 400},
         {"0:00", "0:05", "0:10", "0:15", "0:20", "0:25", "0:30", "0:35", "0:40"}},
        {1000, 300, {0, 120, 240, 360}, {"0:00", "5:00", "10:00", "15:00"}},
        {10'000,
         1200,
         {0, 48, 96, 144, 192, 240, 288, 336, 384},
         {"0:00", "20:00", "40:00", "1:00:00", "1:20:00", "1:40:00", "2:00:00", "2:20:00", "2:40:00"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.duration);
        EXPECT_EQ(gridStep(row.duration), row.step);
        const auto grid = detailGrid(row.duration, 400);
        ASSERT_EQ(grid.size(), row.xs.size());
        for (std::size_t i = 0; i < grid.size(); ++i) {
            EXPECT_DOUBLE_EQ(grid[i].x, row.xs[i]);
            EXPECT_EQ(grid[i].label, row.labels[i]);
        }
    }
    EXPECT_TRUE(detailGrid(kNaN, 400).empty());
    EXPECT_TRUE(detailGrid(-1, 400).empty());
}

TEST(AlignCharts, P98TakesTheElementAtTheRank) {
    std::vector<double> hundred(100);
    std::iota(hundred.begin(), hundred.end(), 1);
    std::vector<double> reversed(hundred.rbegin(), hundred.rend());
    EXPECT_EQ(p98({}), 0);
    EXPECT_EQ(p98({1, 2, 3}), 3);
    EXPECT_EQ(p98({3, 1, 2}), 3);
    EXPECT_EQ(p98(hundred), 99);
    EXPECT_EQ(p98(reversed), 99);
}

TEST(AlignCharts, OverviewProfileReachesSixPointsFromTheTopAndDropsWhereNothingIsKnown) {
    const auto samples = overviewSamples(climb({100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200}), 10);
    ASSERT_EQ(samples.size(), 5u);  // one per two points; the last lies before the end
    EXPECT_DOUBLE_EQ(samples[0], 100);
    EXPECT_DOUBLE_EQ(samples[4], 180);

    const auto shape = overviewProfile({100, kNaN, 200, 150}, 8, 54);
    const std::vector<ChartPoint> expected = {{0, 54}, {0, 54}, {2, 54}, {4, 6}, {6, 30}, {8, 54}};
    EXPECT_EQ(shape, expected);

    EXPECT_TRUE(overviewProfile({120, 120, 120}, 6, 54).empty());  // flat: nothing to draw
    EXPECT_TRUE(overviewProfile({120, kNaN, kNaN}, 6, 54).empty());
    EXPECT_TRUE(overviewSamples(climb({1, 2, 3}), 1.9).empty());  // narrower than a sample
    EXPECT_EQ(overviewSamples(climb({}), 100).size(), 50u);
    EXPECT_EQ(overviewSpan(climb({})), 1);  // no samples: a one-second axis
}

TEST(AlignCharts, OverviewDrawsTheCurrentClipLastAndNeverThinnerThanFourPoints) {
    const std::vector<ChartClip> clips = {{100, 60, true}, {-50, 100, false}, {900, 1, false}};
    const auto blocks = overviewBlocks(clips, 1000, 500, 54);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].rect, (ChartRect{-25, 2, 50, 50}));  // reaches past the left edge: not clamped
    EXPECT_EQ(blocks[1].rect, (ChartRect{450, 2, 4, 50}));
    EXPECT_EQ(blocks[2].rect, (ChartRect{50, 2, 30, 50}));
    EXPECT_TRUE(blocks[2].current);
    // On a chart narrower than two points the clips still show.
    EXPECT_EQ(overviewBlocks({{0, 10, true}}, 1, 1.5, 54).front().rect.width, 15);
    EXPECT_EQ(overviewBlocks({{0, 0.1, true}}, 1, 1.5, 54).front().rect.width, 4);
}

TEST(AlignCharts, DetailShowsOnlyTheGridWithoutBothSeries) {
    const std::vector<double> camera(30, 4), reference(100, 5);
    for (const auto& geometry : {detailGeometry(nullptr, reference, MatchKind::speed, 0, 30, 300, 140),
                                 detailGeometry(&camera, reference, std::nullopt, 0, 30, 300, 140)}) {
        EXPECT_EQ(geometry.grid.size(), 7u);
        EXPECT_TRUE(geometry.camera.empty());
        EXPECT_TRUE(geometry.reference.empty());
    }
    const std::vector<double> empty;
    const auto none = detailGeometry(&empty, reference, MatchKind::speed, 0, 30, 300, 140);
    EXPECT_TRUE(none.camera.empty());
    EXPECT_TRUE(none.reference.empty());
}

TEST(AlignCharts, DetailCurvesBreakAtGapsAndTheReferenceStopsWhereItEnds) {
    // Speed: 0 at the bottom of the band (H − 14), the largest value at its top (10).
    const std::vector<double> camera = {2, kNaN, 4, 4};
    const std::vector<double> reference = {8, 8, 8};
    const auto geometry = detailGeometry(&camera, reference, MatchKind::speed, -1, 4, 400, 140);
    ASSERT_EQ(geometry.camera.size(), 2u);
    EXPECT_EQ(geometry.camera[0], (std::vector<ChartPoint>{{50, 126 - 116 * 0.25}}));
    EXPECT_EQ(geometry.camera[1], (std::vector<ChartPoint>{{250, 126 - 116 * 0.5}, {350, 126 - 116 * 0.5}}));
    // Offset −1: camera second 0 meets activity −0.5 (nothing); second 3 needs elements 2 and 3 (past the end).
    ASSERT_EQ(geometry.reference.size(), 1u);
    EXPECT_EQ(geometry.reference[0], (std::vector<ChartPoint>{{150, 10}, {250, 10}}));

    const auto r = resampledReference({0, 10, kNaN, 30}, 0, 4);
    EXPECT_DOUBLE_EQ(r[0], 5);
    EXPECT_TRUE(std::isnan(r[1]));  // a neighbour without a value
    EXPECT_TRUE(std::isnan(r[2]));
    EXPECT_TRUE(std::isnan(r[3]));  // past the end
}

TEST(AlignCharts, TurnsFlipOnlyWhenTheCorrelationSaysTheCameraIsReversed) {
    const auto wave = [](std::size_t n, double sign) {
        std::vector<double> values(n);
        for (std::size_t j = 0; j < n; ++j) values[j] = sign * std::sin(double(j) * 0.7);
        return values;
    };
    const struct Row {
        const char* name;
        std::size_t n;
        double sign;
        bool flipped;
    } rows[] = {
        {"reversed camera", 40, -1, true},
        {"camera the right way round", 40, 1, false},
        {"too few pairs to tell", 10, -1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto camera = wave(row.n, row.sign);
        // The reference sampled so that camera second j meets element j exactly (offset −0.5).
        auto reference = wave(row.n + 1, 1);
        const auto r = resampledReference(reference, -0.5, row.n);
        const auto scale = detailScale(camera, r, reference, -0.5, MatchKind::turns);
        EXPECT_EQ(scale.flip, row.flipped);
        EXPECT_EQ(scale.lo, -scale.hi);
        const auto geometry = detailGeometry(&camera, reference, MatchKind::turns, -0.5, double(row.n), 400, 140);
        ASSERT_EQ(geometry.camera.size(), 1u);
        ASSERT_EQ(geometry.reference.size(), 1u);
        // With the camera's sign undone (or right to begin with) the blue curve lies on the green one; a reversed
        // camera left unflipped mirrors it about the middle line.
        const double middle = 126 - 116 * 0.5;
        for (std::size_t j = 1; j < row.n; ++j) {
            const double blue = geometry.camera[0][j].y, green = geometry.reference[0][j].y;
            EXPECT_NEAR(row.flipped == (row.sign < 0) ? blue - green : (blue - middle) + (green - middle), 0, 1e-9);
        }
    }

    const std::vector<double> zeros(30, 0.0), flat(31, 0.0);
    const auto scale = detailScale(zeros, resampledReference(flat, -0.5, 30), flat, -0.5, MatchKind::turns);
    EXPECT_EQ(scale.hi, 0.05);
    const auto geometry = detailGeometry(&zeros, flat, MatchKind::turns, -0.5, 30, 400, 140);
    EXPECT_DOUBLE_EQ(geometry.camera[0][5].y, 68);
    EXPECT_DOUBLE_EQ(geometry.reference[0][5].y, 68);
}

TEST(AlignCharts, ShakeIsStretchedOverTheActivitysRange) {
    const std::vector<double> camera = {0.2, 0.6, kNaN, 0.4};
    const std::vector<double> reference = {12, 12, 12, 12, 12};
    const auto scale = detailScale(camera, resampledReference(reference, -0.5, 4), reference, -0.5, MatchKind::shake);
    EXPECT_EQ(scale.hi, 12);
    EXPECT_NEAR(scale.camera(0.2), 0, 1e-12);
    EXPECT_NEAR(scale.camera(0.6), 12, 1e-9);
    EXPECT_NEAR(scale.camera(0.4), 6, 1e-9);
    // A camera without any value, and an activity without speed: ranges of 0 … 1.
    const std::vector<double> nothing(4, kNaN);
    const auto empty = detailScale(nothing, nothing, {}, 0, MatchKind::shake);
    EXPECT_EQ(empty.hi, 1);
    EXPECT_EQ(empty.cameraLow, 0);
    EXPECT_EQ(empty.cameraHigh, 1);
    // Out of range values and NaN are held in the band.
    EXPECT_EQ(empty.y(-3, 140), 126);
    EXPECT_EQ(empty.y(kNaN, 140), 126);
    EXPECT_EQ(empty.y(7, 140), 10);
}

}  // namespace
}  // namespace quarrow::app
