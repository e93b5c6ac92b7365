/*
 * Checks which part of a source picture a pan and zoom show, how framings are stored by frame
 * shape, and how one is shared between threads. Framing turns a pan in -1 to 1 and a zoom in 1 to
 * 4 into a source rectangle, and limits both where it uses them, not where they are stored.
 * FramingSet keeps entries only for shapes whose framing is not centred, and its JSON is pinned to
 * the byte. FramingRef must hand a reader a whole framing while another thread writes.
 */
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Render/FramingRef.h"

#include "RecordTestSupport.h"
#include "Support/StoredBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace quarrow {
namespace {

using testing::kInf;
using testing::kNaN;

using ::testing::ElementsAre;
using testing::expectNear;
using ::testing::HasSubstr;
using testing::storedKeys;
using ::testing::ThrowsMessage;

constexpr base::Size k4K{3840, 2160};
constexpr base::Size kTall{1080, 1920};
constexpr base::Size kWide{1920, 1080};

TEST(Framing, VisibleRectFillsTheFrameAndPansAcrossTheSlack) {
    // Into a 1080x1920 frame the 3840x2160 source shows its full height and 2160 * 1080 / 1920 =
    // 1215 of its width. That leaves a slack of 2625: pan -1 starts at 0, pan 0 at 1312.5 and pan
    // 1 at 2625. A zoom divides the visible size, so 2 shows 1920x1080 starting at (960, 540).
    const struct {
        Framing framing;
        base::Size frame;
        base::Rect expected;
    } cases[] = {
        {{0, 0, 1}, kTall, {1312.5, 0, 1215, 2160}},
        {{-1, 0, 1}, kTall, {0, 0, 1215, 2160}},
        {{1, 0, 1}, kTall, {2625, 0, 1215, 2160}},
        {{3, 0, 1}, kTall, {2625, 0, 1215, 2160}},         // pans are limited where used
        {{kInf, -kInf, 1}, kTall, {2625, 0, 1215, 2160}},  // an infinity is the bound it points to
        {{0, 0, 1}, kWide, {0, 0, 3840, 2160}},
        {{1, -1, 1}, kWide, {0, 0, 3840, 2160}},  // no slack: the pan does nothing
        {{0, 0, 2}, kWide, {960, 540, 1920, 1080}},
        {{0, 0, 0.5}, kWide, {0, 0, 3840, 2160}},   // used as zoom 1
        {{0, 0, 9}, kWide, {1440, 810, 960, 540}},  // used as zoom 4
        {{0, 0, kNaN}, kWide, {0, 0, 3840, 2160}},
        {{0, 0, 1}, {0, 1080}, {0, 0, 3840, 2160}},  // a frame without width shows the whole source
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.framing.x << " " << c.framing.y << " " << c.framing.zoom << " in "
                                          << c.frame.width << "x" << c.frame.height);
        expectNear(c.framing.visibleRect(k4K, c.frame), c.expected, 1e-6);
    }
    // A source without width is returned whole as well, with no division by its zero side.
    expectNear(Framing::centered().visibleRect({0, 720}, kWide), {0, 0, 0, 720});
}

TEST(Framing, DraggingMovesThePictureWithThePointer) {
    const Framing centred = Framing::centered();
    // One full slack (2625 source pixels) in frame units spans the whole pan range.
    const double scale = kTall.width / 1215;
    // The scale is 1080 / 1215 = 0.889 frame units for a source pixel, so half the slack is about
    // 1166.7 units, the drag that takes the pan from the middle to one end.
    const double halfSlack = 2625 * scale / 2;

    const Framing right = centred.dragged({halfSlack, 50}, k4K, kTall);
    EXPECT_NEAR(right.x, -1, 1e-12);  // the picture moved right, so its left part shows
    EXPECT_EQ(right.y, 0);            // no vertical slack: unchanged
    EXPECT_EQ(right.zoom, 1);
    EXPECT_EQ(centred.dragged({-10 * halfSlack, 0}, k4K, kTall).x, 1);  // limited

    const Framing zoomed{0.2, -0.3, 2};
    // Compared exactly: a drag by nothing must not alter the pan even by rounding.
    EXPECT_EQ(zoomed.dragged({0, 0}, k4K, kWide), zoomed);
    EXPECT_EQ(Framing::centered().dragged({100, 100}, k4K, kWide), Framing::centered());  // no slack at all
}

TEST(Framing, ZoomingKeepsThePanAndLimitsTheZoom) {
    const Framing framing{0.5, -0.5, 2};
    EXPECT_EQ(framing.zoomed(9), (Framing{0.5, -0.5, 4}));
    EXPECT_EQ(framing.zoomed(0.5), (Framing{0.5, -0.5, 1}));
    EXPECT_EQ(framing.zoomed(2.5), (Framing{0.5, -0.5, 2.5}));
    EXPECT_TRUE(Framing::centered().isCentered());
    // Centred has a small tolerance: 1e-7 counts as centred, a zoom of 1.01 does not.
    EXPECT_TRUE((Framing{1e-7, -1e-7, 1 + 1e-7}).isCentered());
    EXPECT_FALSE((Framing{0, 0, 1.01}).isCentered());
}

TEST(FramingSet, KeysByShape) {
    // The key is width / height with two decimals: 1080 / 1920 = 0.5625 gives "0.56". A height of
    // zero or less falls back to the square's key instead of dividing.
    const std::pair<base::Size, const char*> cases[] = {
        {kWide, "1.78"},     {kTall, "0.56"},      {{1080, 1350}, "0.80"}, {{1080, 1080}, "1.00"},
        {{1080, 0}, "1.00"}, {{1080, -5}, "1.00"}, {{1280, 720}, "1.78"},
    };
    for (const auto& [size, key] : cases) EXPECT_EQ(FramingSet::key(size), key) << size.width << "x" << size.height;
}

TEST(FramingSet, StoresOnlyFramingsThatAreNotCentred) {
    FramingSet set;
    EXPECT_EQ(set[kTall], Framing::centered());
    set.set(kTall, {0.25, 0, 1.4});
    set.set({1920, 1080}, {0, 0.1, 1});
    EXPECT_EQ((set[{1280, 720}]), (Framing{0, 0.1, 1}));  // the same shape shares the entry
    EXPECT_EQ(set.byShape.size(), 2u);
    // Storing a centred framing removes the entry, and a lookup then gives the centred default
    // again.
    set.set({1280, 720}, Framing::centered());
    EXPECT_EQ(set.byShape.size(), 1u);
    EXPECT_EQ(set[kWide], Framing::centered());
}

TEST(FramingSet, JsonKeepsEveryShapeAndNeedsItsKeys) {
    FramingSet set;
    set.set(kTall, {0.25, 0, 1.4});
    const base::Json stored = set.toJson();
    EXPECT_THAT(storedKeys(stored), ElementsAre("byShape"));
    EXPECT_THAT(storedKeys(stored["byShape"]["0.56"]), ElementsAre("x", "y", "zoom"));
    EXPECT_EQ(FramingSet::fromJson(base::parseJson(testing::storedText(stored))), set);
    EXPECT_EQ(testing::storedText(FramingSet{}.toJson()), R"({"byShape":{}})");

    // Out-of-range values are kept as stored: the operations limit them where they use them.
    EXPECT_EQ(Framing::fromJson(base::parseJson(R"({"x":3,"y":-2,"zoom":12})")), (Framing{3, -2, 12}));
    EXPECT_THAT([] { Framing::fromJson(base::parseJson(R"({"x":0,"y":0})")); },
                ThrowsMessage<base::DataError>(HasSubstr("missing key \"zoom\"")));
    EXPECT_THAT([] { Framing::fromJson(base::parseJson(R"({"x":"0","y":0,"zoom":1})")); },
                ThrowsMessage<base::DataError>(HasSubstr("key \"x\"")));
    EXPECT_THAT([] { FramingSet::fromJson(base::parseJson("{}")); },
                ThrowsMessage<base::DataError>(HasSubstr("missing key \"byShape\"")));
}

TEST(FramingRef, ReadersAlwaysSeeAWholeFraming) {
    FramingRef box(Framing::centered());
    // Declared after the box: should an assertion leave the test early, the jthread joins before
    // the box goes away.
    std::jthread writer([&box] {
        for (int i = 1; i <= 20000; ++i) {
            // All three numbers are equal in each written value, so a read that mixed two writes
            // would show unequal fields.
            const double v = i;
            box.setValue({v, v, v});
        }
    });
    for (int i = 0; i < 20000; ++i) {
        const Framing seen = box.value();
        // The starting value is the one framing here whose fields differ (0, 0, 1), so it is
        // passed over.
        if (seen.isCentered()) continue;
        ASSERT_EQ(seen.x, seen.y);
        ASSERT_EQ(seen.x, seen.zoom);
    }
    // The last value is certain only once the writer has finished.
    writer.join();
    EXPECT_EQ(box.value(), (Framing{20000, 20000, 20000}));
}

TEST(FramingSet, WritesTheseExactBytes) {
    FramingSet set;
    set.set(kTall, {0.25, 0, 1.4});
    // The y of 1e-7 alone would count as centred; the pan of -1 and the zoom keep the entry, and
    // the tiny number shows how exponents are written.
    set.set(kWide, {-1, 1e-7, 3});
    EXPECT_EQ(testing::expectStoredBytes(
                  set, R"({"byShape":{"0.56":{"x":0.25,"y":0.0,"zoom":1.4},"1.78":{"x":-1.0,"y":1e-07,"zoom":3.0}}})"),
              set);
    EXPECT_EQ(testing::expectStoredBytes(FramingSet{}, R"({"byShape":{}})"), FramingSet{});
}

}  // namespace
}  // namespace quarrow
