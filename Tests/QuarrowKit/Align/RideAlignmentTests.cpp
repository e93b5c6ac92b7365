/*
 * Checks how two ride recordings are tied together, first through hand-placed sync marks and then
 * through alignments whose fields the tests fill in directly. An alignment holds a list of clock
 * times and a parallel list of progress values for each ride, and lookups interpolate between
 * those points. Progress is the common scale: an A time becomes a progress value, which in turn
 * becomes a B time. The gap is B's time since its start minus A's at equal progress, so a positive
 * gap means A is ahead. Each test builds its own alignments and shares no state with the others.
 */
#include "QuarrowKit/Align/RideAlignment.h"

#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Core/QuarrowError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace quarrow {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The id is left out of the JSON, so a stored mark read twice gives two marks that compare unequal
// although their times match. Code that needs to recognise a mark must keep the object or its id,
// not read it again.
TEST(SyncMark, StoresBothTimesAndGetsANewIdentityOnEveryRead) {
    const SyncMark mark(12.5, 7.25);
    const base::Json stored = mark.toJson();
    EXPECT_EQ(base::writeJson(stored, base::Layout::compact, base::Slashes::plain), R"({"a":12.5,"b":7.25})");
    const SyncMark first = SyncMark::fromJson(stored);
    const SyncMark second = SyncMark::fromJson(stored);
    EXPECT_EQ(first.a, 12.5);
    EXPECT_EQ(first.b, 7.25);
    EXPECT_NE(first, second);
    EXPECT_NE(first.id, mark.id);
    EXPECT_THAT([] { SyncMark::fromJson(base::parseJson(R"({"a":1})")); },
                ThrowsMessage<base::DataError>(HasSubstr("missing key \"b\"")));
    EXPECT_EQ(base::fromStoredText<RideAlignment::Method>("manual"), RideAlignment::Method::manual);
    // Unknown stored text yields an empty optional, whereas a missing key throws.
    EXPECT_EQ(base::fromStoredText<RideAlignment::Method>("route"), std::nullopt);
}

TEST(RideAlignment, OneMarkLinesUpTheClocks) {
    const auto alignment = RideAlignment::manual({SyncMark(10, 5)}, {0, 60}, 100);
    EXPECT_EQ(alignment.method, RideAlignment::Method::manual);
    EXPECT_EQ(alignment.aStart, 5);  // B's footage begins 5 s into A
    EXPECT_EQ(alignment.aEnd, 60);
    EXPECT_EQ(alignment.bStart, 0);
    EXPECT_EQ(alignment.bAvailableEnd, 100);
    // Breakpoints are B's start, the mark and the section's end. With marks alone, progress is
    // counted in seconds of A since aStart: the mark at A 10 gives 10 - 5 = 5, and the end gives
    // 60 - 5 = 55.
    EXPECT_EQ(alignment.bT, (std::vector<double>{0, 5, 55}));
    EXPECT_EQ(alignment.bS, (std::vector<double>{0, 5, 55}));
    EXPECT_EQ(alignment.aT, (std::vector<double>{5, 60}));
    EXPECT_EQ(alignment.aS, (std::vector<double>{0, 55}));
    EXPECT_EQ(alignment.routeLength, 55);
    EXPECT_EQ(alignment.coveredLength, 55);
    EXPECT_EQ(alignment.raceDuration(), 55);
    EXPECT_EQ(alignment.gap(10), std::nullopt);  // one mark measures nothing
    EXPECT_EQ(alignment.summary(UnitSystem::metric),
              "Synced by 1 mark \u00B7 B starts at 0:00.0 \u00B7 add a later mark (a checkpoint) to measure the gap");
    EXPECT_EQ(alignment.aDistance(30), 25);
    EXPECT_EQ(alignment.bTime(25), 25);
    // Progress past the 55 that A covers has no time; it is not clamped to the end.
    EXPECT_EQ(alignment.aTime(100), std::nullopt);
}

TEST(RideAlignment, TheSectionEndsWhereBEnds) {
    const auto alignment = RideAlignment::manual({SyncMark(10, 5)}, {0, 60}, 30);
    EXPECT_EQ(alignment.bT, (std::vector<double>{0, 5, 30}));
    EXPECT_EQ(alignment.bS, (std::vector<double>{0, 5, 30}));  // A time 35, 10 + 25/50 × 50
    EXPECT_EQ(alignment.coveredLength, 30);
    // The section's end on A stays as requested even though B's footage runs out at progress 30;
    // only the covered length and race duration shrink.
    EXPECT_EQ(alignment.aEnd, 60);
    EXPECT_EQ(alignment.raceDuration(), 30);
}

TEST(RideAlignment, TwoMarksMeasureTheGap) {
    const auto alignment = RideAlignment::manual({SyncMark(100, 103), SyncMark(0, 0)}, {0, 200}, 500);
    EXPECT_EQ(alignment.aStart, 0);
    EXPECT_EQ(alignment.bStart, 0);
    EXPECT_EQ(alignment.marks.front().a, 0);  // sorted by A
    EXPECT_EQ(alignment.gap(100), 3);         // A is ahead
    EXPECT_EQ(alignment.gap(50), 1.5);
    EXPECT_NEAR(*alignment.gap(100 + 5e-7), 3, 1e-6);  // within rounding of the last mark
    EXPECT_EQ(alignment.gap(120), std::nullopt);       // past the last mark
    // Past the last mark both clocks run at the same rate: A has 100 s left after its mark at 100,
    // so B ends at 103 + 100 = 203.
    EXPECT_EQ(alignment.bT, (std::vector<double>{0, 103, 203}));
    EXPECT_EQ(alignment.summary(UnitSystem::metric),
              "Synced by 2 marks \u00B7 B starts at 0:00.0 \u00B7 at the last mark A is ahead by 3.0 s");

    const auto behind = RideAlignment::manual({SyncMark(20, 10), SyncMark(80, 67.5)}, {0, 100}, 500);
    // Before the first mark the clocks also run at the same rate, so B's 0 falls at A 20 - 10 =
    // 10. At the last mark A has taken 70 s and B 67.5 s, hence 2.5 s in B's favour.
    EXPECT_EQ(behind.aStart, 10);
    EXPECT_EQ(behind.summary(UnitSystem::imperial),
              "Synced by 2 marks \u00B7 B starts at 0:00.0 \u00B7 at the last mark B is ahead by 2.5 s");
}

TEST(RideAlignment, FailuresSayWhatToDo) {
    // Equal B times count as out of order, as the third row shows. In the last row B's footage
    // begins at A 5, and the 0.4 s left before 5.4 is still refused.
    const struct {
        std::vector<SyncMark> marks;
        ClosedRange section;
        double bDuration;
        const char* message;
    } cases[] = {
        {{}, {0, 60}, 100, "Alignment failed: add a sync mark: find the same spot in both videos"},
        {{SyncMark(10, 20), SyncMark(30, 15)},
         {0, 60},
         100,
         "Alignment failed: marks 1 and 2 are in a different order in B than in A \u2014 marks must follow the trail "
         "in both videos"},
        {{SyncMark(10, 1), SyncMark(20, 2), SyncMark(30, 2)}, {0, 60}, 100, "marks 2 and 3 are in a different order"},
        {{SyncMark(10, 200)}, {0, 60}, 100, "Alignment failed: the marks put the section after the end of ride B"},
        {{SyncMark(10, 5)}, {0, 5.4}, 100, "Alignment failed: the section on A ends before ride B's footage begins"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT([&] { RideAlignment::manual(c.marks, c.section, c.bDuration); },
                    ThrowsMessage<QuarrowError>(HasSubstr(c.message)));
    }
}

TEST(RideAlignment, PositionLockedMapsNeverMoveBBackwards) {
    // B holds still between 20 and 30 s of its own clock: its position stands while A rides on.
    RideAlignment alignment;
    alignment.aStart = 0;
    alignment.aEnd = 10;
    alignment.bStart = 2;
    alignment.bAvailableEnd = 40;
    alignment.routeLength = 100;
    alignment.coveredLength = 80;
    alignment.aT = {0, 10};
    alignment.aS = {0, 100};
    alignment.bT = {2, 20, 30, 40};
    alignment.bS = {0, 50, 50, 80};
    const auto maps = alignment.positionLockedMaps(1);
    EXPECT_EQ(maps.a, TimeMap::linear(0, 8));  // stops where B's covered length ends
    // Fatal on failure, so the fixed indexes below are not read from a short map. Steps of 1 s
    // from 0 to 8 inclusive make 9 points.
    ASSERT_EQ(maps.b.comp.size(), 9u);
    for (std::size_t i = 1; i < maps.b.src.size(); ++i) EXPECT_GE(maps.b.src[i], maps.b.src[i - 1]) << i;
    EXPECT_EQ(maps.b.src[5], 20);  // 50 m: the first time B reaches it
    // After 6 s A is at 60 m. B goes from 50 m at 30 s to 80 m at 40 s, so it gets there at 30 +
    // 10/30 × 10.
    EXPECT_NEAR(maps.b.src[6], 33.333, 1e-3);

    RideAlignment nothing = alignment;
    // With nothing covered, both maps shrink to a 0.001 s stretch from each ride's start instead
    // of being empty or reversed.
    nothing.coveredLength = -1;
    const auto fallback = nothing.positionLockedMaps(1);
    EXPECT_EQ(fallback.b, TimeMap({0, 0.001}, {2, 2.001}));
    EXPECT_EQ(fallback.a, TimeMap::linear(0, 0.001));

    // NaN compares false with everything, so a bare step <= 0 test would let it through.
    for (const double step : {0.0, -1.0, kNaN}) EXPECT_THROW(alignment.positionLockedMaps(step), std::invalid_argument);
}

TEST(RideAlignment, GpsGapAndSummary) {
    RideAlignment alignment;
    alignment.aStart = 10;
    alignment.aEnd = 70;
    alignment.bStart = 5;
    alignment.bAvailableEnd = 100;
    alignment.startOffsetMeters = 4.26;
    alignment.routeLength = 1234;
    alignment.coveredLength = 617;
    alignment.aT = {10, 70};
    alignment.aS = {0, 1234};
    alignment.bT = {5, 45};
    alignment.bS = {0, 617};
    EXPECT_NEAR(*alignment.gap(40), 10, 1e-9);   // both reach 617 m: B 40 s after its start, A 30 s
    // At A 60, 50 s after its start, A is about 1028 m along, beyond B's 617 m.
    EXPECT_EQ(alignment.gap(60), std::nullopt);  // past how far B got
    const struct {
        UnitSystem units;
        const char* summary;
    } rows[] = {
        {UnitSystem::metric,
         "B crosses A's start at 0:05.0 (4.3 m away). Route 1.23 km, B on route for 0.62 km (50%)."},
        {UnitSystem::imperial,
         "B crosses A's start at 0:05.0 (14.0 ft away). Route 0.77 mi, B on route for 0.38 mi (50%)."},
    };
    for (const auto& row : rows) EXPECT_EQ(alignment.summary(row.units), row.summary);
    // The percentage divides by the route length, so an empty route must give 0% rather than a
    // division by zero.
    alignment.routeLength = 0;
    EXPECT_THAT(alignment.summary(UnitSystem::metric), HasSubstr("(0%)"));
}

}  // namespace
}  // namespace quarrow
