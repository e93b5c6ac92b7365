#include "TimelineWorkspace/MusicWaveformStrip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(MusicWaveformStrip, BarsTakeTheLoudestValueOfTheirShareOfTheEnvelope) {
    const struct Row {
        std::string name;
        std::vector<float> envelope;
        int bars;
        std::vector<float> peaks;
    } rows[] = {
        {"two values a bar", {0.1f, 0.5f, 0.3f, 0.2f, 1.0f, 0.0f}, 3, {0.5f, 0.3f, 1.0f}},
        // Fewer values than bars: every bar still takes one, so neighbours repeat it.
        {"more bars than values", {0.2f, 0.8f}, 5, {0.2f, 0.2f, 0.2f, 0.8f, 0.8f}},
        // Shares that do not divide evenly: values 0–1, 2–3 and 4–6 of 7.
        {"uneven shares", {0.1f, 0.9f, 0.2f, 0.3f, 0.4f, 0.6f, 0.5f}, 3, {0.9f, 0.3f, 0.6f}},
        {"one bar takes all", {0.1f, 0.7f, 0.3f}, 1, {0.7f}},
        {"no envelope", {}, 4, {}},
        {"no bars", {0.5f}, 0, {}},
        {"silence", {0.0f, 0.0f}, 2, {0.0f, 0.0f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(waveformPeaks(row.envelope, row.bars), row.peaks);
    }
}

TEST(MusicWaveformStrip, ABarEveryTwoPointsOfHalfTheWidth) {
    const struct Row {
        double width;
        int bars;
    } rows[] = {{300, 150}, {301, 150}, {3, 1}, {1.9, 0}, {0, 0}, {-20, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(waveformBarCount(row.width), row.bars);
    }
}

// A strip of 300 points over an envelope of 100 values: 150 bars at 0, 2, …, 298, each over at most one
// value, so values repeat in neighbouring bars.
TEST(MusicWaveformStrip, AStripOf300PointsDrawsOneHundredFiftyBarsOverAHundredValues) {
    std::vector<float> envelope;
    for (int i = 0; i < 100; ++i) envelope.push_back(static_cast<float>(i) / 99.0f);
    const auto peaks = waveformPeaks(envelope, waveformBarCount(300));
    ASSERT_EQ(peaks.size(), 150u);
    const WaveformStrip strip{300, 100, 20, 30};
    const auto bars = waveformBars(peaks, strip, 36);
    ASSERT_EQ(bars.size(), 150u);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bars[i].x, 2.0 * static_cast<double>(i));
        // Bar i starts at value ⌊100·i/150⌋.
        EXPECT_EQ(peaks[i], envelope[i * 100 / 150]);
    }
    EXPECT_EQ(peaks[0], peaks[1]) << "the first value repeats in the second bar";
}

TEST(MusicWaveformStrip, BarsAreCentredAtLeastOnePointHighAndLitInsideTheWindow) {
    // Song of 100 s on 100 points; the window from 20 s for 30 s spans x 20 … 50.
    const WaveformStrip strip{100, 100, 20, 30};
    const std::vector<float> peaks = {0.5f, 0.0f, 1.0f};
    const auto bars = waveformBars(peaks, strip, 36);
    EXPECT_THAT(
        bars, ElementsAre(WaveformBar{0, 9, 18, false}, WaveformBar{2, 17.5, 1, false}, WaveformBar{4, 0, 36, false}));

    // The ends of the window count as inside.
    std::vector<float> flat(60, 0.5f);
    const auto lit = waveformBars(flat, strip, 36);
    std::vector<double> inside;
    for (const auto& bar : lit)
        if (bar.inWindow) inside.push_back(bar.x);
    ASSERT_FALSE(inside.empty());
    EXPECT_EQ(inside.front(), 20);
    EXPECT_EQ(inside.back(), 50);
}

TEST(MusicWaveformStrip, TheWindowIsAtLeastFourPointsWideAndStaysOnTheStrip) {
    const struct Row {
        std::string name;
        WaveformStrip strip;
        WaveformWindow window;
    } rows[] = {
        {"a third of the song", {300, 90, 30, 30}, {100, 100}},
        {"a part past the end is cut at the edge", {300, 60, 40, 30}, {200, 100}},
        {"a short part is widened to four points", {300, 200, 50, 0.5}, {75, 4}},
        // The start one second before the end of a ten-minute song: 0.5 points would remain.
        {"the last second of a long song", {300, 600, 599, 1}, {296, 4}},
        {"a strip not laid out spreads over one point", {0, 10, 5, 1}, {0, 4}},
        {"the whole song", {200, 40, 0, 40}, {0, 200}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto window = waveformWindow(row.strip);
        EXPECT_DOUBLE_EQ(window.x, row.window.x);
        EXPECT_DOUBLE_EQ(window.width, row.window.width);
        // A strip narrower than the shortest window cannot hold it; it then starts at the left edge.
        if (row.strip.width >= window.width) {
            EXPECT_LE(window.x + window.width, row.strip.width + 1e-9);
        }
    }
}

TEST(MusicWaveformStrip, DraggingMovesTheWindowWithThePointerOrFirstPutsItsStartThere) {
    // A song of 100 s on 200 points: 2 points a second. The window spans 20 … 50 s, x 40 … 100.
    const WaveformStrip strip{200, 100, 20, 30};
    const struct Row {
        std::string name;
        double pressX;
        std::vector<double> translations;
        std::vector<double> starts;
    } rows[] = {
        {"a click inside leaves it where it is", 60, {0}, {20}},
        {"a drag inside moves it with the pointer", 60, {0, 10, -30}, {20, 25, 5}},
        {"a click on its left end counts as inside", 40, {0}, {20}},
        {"a click on its right end counts as inside", 100, {0}, {20}},
        {"a click beside it puts its start there", 140, {0}, {70}},
        {"a drag beside it starts from the pressed time", 10, {0, 20}, {5, 15}},
        {"it stops one second before the song's end", 60, {500}, {99}},
        {"a click past the last second stops there too", 199, {0}, {99}},
        {"it stops at the song's beginning", 60, {-100}, {0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WindowDrag drag;
        std::vector<double> starts;
        for (const double translation : row.translations) starts.push_back(drag.moved(strip, row.pressX, translation));
        EXPECT_THAT(starts, ElementsAreArray(row.starts));
    }
}

// The host moves the window as the drag writes new starts; the drag keeps the place it started from.
TEST(MusicWaveformStrip, ADragKeepsItsOriginWhileTheWindowMovesUnderIt) {
    WaveformStrip strip{200, 100, 20, 30};
    WindowDrag drag;
    EXPECT_EQ(drag.moved(strip, 60, 0), 20);
    strip.start = 60;  // the window has moved away from the press
    EXPECT_EQ(drag.moved(strip, 60, 10), 25);
    ASSERT_TRUE(drag.origin());
    EXPECT_EQ(*drag.origin(), 20);
    drag.end();
    EXPECT_FALSE(drag.origin());
    // The next press is beside the moved window.
    EXPECT_EQ(drag.moved(strip, 60, 0), 30);
}

}  // namespace
}  // namespace quarrow::app
