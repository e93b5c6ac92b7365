/*
 * Checks the records for the effects on a clip (speed changes, freeze frames, punch-ins and speed
 * rushes) and the ClipEffects lists that hold them. Constructors bring their numbers into range,
 * and reading JSON ends in the same ranges. Other tests follow the curves over time that give
 * flash, zoom and weight, and the blending of a rush with a clip's own edge blur. The last groups
 * cover ordering, undo names and storage, where an effect's id decides whether it counts as the
 * same one.
 */
#include "QuarrowKit/Render/ClipEffects.h"

#include "RecordTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace quarrow {
namespace {

using testing::kInf;
using testing::kNaN;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::storedKeys;
using ::testing::ThrowsMessage;

// Ids are random, so two effects built from the same numbers are still different effects. A test
// that wants one effect changed has to pass its old id on.
base::Uuid newId() { return base::Uuid::random(); }

SpeedChange speed(double start, double end, double factor, double ease = 0) {
    return {newId(), start, end, factor, ease};
}

FreezeFrame freeze(double at, double hold = 1.5) { return {newId(), at, hold, true}; }

PunchIn punch(double at) { return {newId(), at, 1.5, 1.6, 0, 0}; }

SpeedRush rush(double start, double end) { return {newId(), start, end, 0.8, 1.06, 0.3, 0, 0, 0}; }

// Start and end may come in either order; the other numbers are brought into range one by one.
TEST(ClipEffectRecords, ConstructorsOrderAndClamp) {
    const SpeedChange change = speed(8, 5, 20, -1);
    EXPECT_EQ(change.start(), 5);
    EXPECT_EQ(change.end(), 8);
    EXPECT_EQ(change.speed(), 8);
    EXPECT_EQ(change.ease(), 0);
    EXPECT_EQ(change.length(), 3);
    EXPECT_FALSE(change.isSlow());
    EXPECT_EQ(speed(0, 1, kNaN).speed(), 0.25);  // not finite: the bottom of the range, never 8
    // An infinite ease falls to the bottom of its range as well, not to the longest ease.
    EXPECT_EQ(speed(0, 1, 0.5, kInf).ease(), 0);
    EXPECT_TRUE(speed(0, 1, 0.5).isSlow());

    const FreezeFrame frozen(newId(), -3, 0.1, false);
    EXPECT_EQ(frozen.at(), 0);
    EXPECT_EQ(frozen.hold(), 0.5);
    EXPECT_EQ(FreezeFrame(newId(), kNaN, kNaN, true).at(), 0);
    EXPECT_EQ(FreezeFrame(newId(), 2, kNaN, true).hold(), 0.5);
    EXPECT_EQ(FreezeFrame(newId(), 2, 9, true).hold(), 5);

    // Length 10 is cut to 6 and zoom 1.0 is raised to 1.1, so a punch-in always enlarges a little.
    const PunchIn punched(newId(), 1, 10, 1.0, 2, -kInf);
    EXPECT_EQ(punched.length(), 6);
    EXPECT_EQ(punched.zoom(), 1.1);
    EXPECT_EQ(punched.x(), 1);
    EXPECT_EQ(punched.y(), -1);

    // The arguments after the times are strength, zoom, darken, x, y and bottom. The NaN x becomes
    // -1, the bottom of its range, and not the centre.
    const SpeedRush rushed(newId(), 4, 1, 0, 2, -1, kNaN, 3, 0.95);
    EXPECT_EQ(rushed.start(), 1);
    EXPECT_EQ(rushed.end(), 4);
    EXPECT_EQ(rushed.strength(), 0.1);
    EXPECT_EQ(rushed.zoom(), 1.25);
    EXPECT_EQ(rushed.darken(), 0);
    EXPECT_EQ(rushed.x(), -1);
    EXPECT_EQ(rushed.y(), 1);
    EXPECT_EQ(rushed.bottom(), 0.8);
}

TEST(SpeedChange, FormatsFactors) {
    // Factors close to a fraction or whole number take its sign: 0.502 is written as ½ and 7.996
    // as 8, while 0.26 is too far from ¼ and keeps its decimals.
    const std::pair<double, const char*> cases[] = {
        {0.25, "¼×"}, {1.0 / 3, "⅓×"}, {0.5, "½×"},   {2.0 / 3, "⅔×"}, {0.75, "¾×"}, {0.502, "½×"},
        {2, "2×"},    {7.996, "8×"},   {1.5, "1.5×"}, {0.26, "0.26×"}, {1, "1×"},
    };
    for (const auto& [factor, text] : cases) EXPECT_EQ(SpeedChange::format(factor), text) << factor;
}

TEST(FreezeFrame, FlashAroundTheHeldFrame) {
    // The flash rises over the 0.04 s before the hold, so it is at half strength 0.02 s ahead.
    // Afterwards it falls as a square over 0.35 s.
    const std::pair<double, double> cases[] = {
        {-0.05, 0}, {-0.04, 0}, {-0.02, 0.5}, {0, 1}, {0.1, std::pow(1 - 0.1 / 0.35, 2)}, {0.35, 0}, {kNaN, 0}};
    for (const auto& [after, strength] : cases) EXPECT_NEAR(FreezeFrame::flash(after), strength, 1e-12) << after;
    // The same point as a plain number: (1 - 0.1 / 0.35)² is about 0.714², or 0.51.
    EXPECT_NEAR(FreezeFrame::flash(0.1), 0.51, 0.01);
}

TEST(PunchIn, ZoomRampsInHoldsAndReturns) {
    const PunchIn punchIn(newId(), 3, 1.5, 1.6, 0, 0);
    // The way in is fast at first and then settles: after 0.11 s the zoom has gained 0.525 of its
    // 0.6, and by 0.22 s all of it. Outside the punch-in, and for NaN, the zoom is 1, which
    // changes nothing.
    const std::pair<double, double> cases[] = {{-1, 1},     {0, 1},       {0.11, 1.525}, {0.22, 1.6}, {0.6, 1.6},
                                               {1.05, 1.6}, {1.3, 1.238}, {1.5, 1},      {2, 1},      {kNaN, 1}};
    for (const auto& [after, zoom] : cases) EXPECT_NEAR(punchIn.zoom(after), zoom, 5e-4) << after;

    // In a short punch-in the ramps shrink with the length, to 0.25 and 0.35 of it, so the full
    // zoom is still reached and held from 0.125 to 0.325 s.
    const PunchIn shortOne(newId(), 0, 0.5, 2, 0, 0);
    EXPECT_LT(shortOne.zoom(0.1), 2);
    EXPECT_NEAR(shortOne.zoom(0.125), 2, 1e-12);  // the ramp in lasts 0.125 s
    EXPECT_NEAR(shortOne.zoom(0.325), 2, 1e-12);  // and the ramp out 0.175 s
    EXPECT_LT(shortOne.zoom(0.33), 2);
}

TEST(PunchIn, VisibleRectKeepsItsAnchor) {
    const base::Rect frame{0, 0, 1920, 1080};
    // At zoom 2 half of each side is visible. An x of 1 puts the rect at the right edge, 1920 -
    // 960 = 960, and a y of -1 puts it at the top.
    testing::expectNear(PunchIn::visibleRect(frame, 2, 1, -1), {960, 0, 960, 540});
    // The frame's own origin counts: centred, the left edge is 100 + (200 - 100) / 2 = 150.
    testing::expectNear(PunchIn::visibleRect({100, 50, 200, 100}, 2, 0, 0), {150, 75, 100, 50});
    // A zoom this close to 1 gives back the very same frame, hence the exact comparison.
    EXPECT_EQ(PunchIn::visibleRect(frame, 1.00005, 1, 1), frame);
    EXPECT_EQ(PunchIn::visibleRect(frame, kNaN, 1, 1), frame);
    const PunchIn anchored(newId(), 0, 1, 2, -1, 1);
    testing::expectNear(anchored.visibleRect(frame, 2), {0, 540, 960, 540});
}

TEST(SpeedRush, WeightFadesInAndOut) {
    // Each ramp lasts 0.5 s here, so the weight is a half at 0.25 s and again at 1.75 s.
    const std::pair<double, double> overTwoSeconds[] = {{-1, 0}, {0, 0},   {0.25, 0.5}, {0.5, 1},
                                                        {1, 1},  {1.5, 1}, {1.75, 0.5}, {2, 0}};
    for (const auto& [t, weight] : overTwoSeconds) EXPECT_NEAR(SpeedRush::weight(t, 0, 2), weight, 1e-12) << t;
    EXPECT_NEAR(SpeedRush::weight(0.1, 0, 0.6), 0.5, 1e-12);  // the ramp is a third of the span
    EXPECT_EQ(SpeedRush::weight(0.2, 0, 0.6), 1);
    // Reversed bounds are not swapped as in the constructor: 1 lies between 0 and 2, yet the
    // weight is 0.
    EXPECT_EQ(SpeedRush::weight(1, 2, 0), 0);
}

TEST(RushFrame, LookOverTheClipsOwnSpeedBlur) {
    const SpeedRush rushed(newId(), 0, 2, 0.5, 1.2, 0.4, 0.3, -0.2, 0.25);
    const RushFrame none(0, rushed);
    EXPECT_EQ(none.zoom(), 1);
    // With no blur of the clip's own, weight 0 still gives the rush's position and bottom; only
    // amount and darkening are 0.
    EXPECT_EQ(none.look(std::nullopt), EdgeBlur(0, 0.3, -0.2, 0, 0.25, 0));

    // Half the weight gives half the effect: zoom 1 + 0.2 / 2 = 1.1, blur 0.5 / 2 = 0.25 and
    // darkening 0.4 / 2 = 0.2.
    const RushFrame half(0.5, rushed);
    EXPECT_NEAR(half.zoom(), 1.1, 1e-12);
    EXPECT_EQ(half.look(std::nullopt), EdgeBlur(0.25, 0.3, -0.2, 0, 0.25, 0.2));

    // At full weight the rush's position, middle, bottom and darkening replace the clip's. The
    // amount is the exception, as the larger of 0.9 and 0.5 stays.
    const EdgeBlur base(0.9, -1, 1, 0.6, 0.5, 0.1);
    const EdgeBlur full = RushFrame(1, rushed).look(base);
    EXPECT_EQ(full.amount(), 0.9);  // never less blur than the clip's own
    EXPECT_NEAR(full.x(), 0.3, 1e-12);
    EXPECT_NEAR(full.y(), -0.2, 1e-12);
    EXPECT_EQ(full.middle(), 0);
    EXPECT_NEAR(full.bottom(), 0.25, 1e-12);
    EXPECT_NEAR(full.darken(), 0.4, 1e-12);
    EXPECT_EQ(RushFrame(0, rushed).look(base), base);

    EXPECT_EQ(RushFrame(1.5, rushed).weight(), 1);
    EXPECT_EQ(RushFrame(-1, rushed).weight(), 0);
    EXPECT_EQ(RushFrame(kNaN, rushed).weight(), 0);
    // Infinity counts as no weight, although 1.5 is held at 1.
    EXPECT_EQ(RushFrame(kInf, rushed).weight(), 0);
}

TEST(EdgeBlur, ConstructorClamps) {
    const EdgeBlur blur(-1, 3, kNaN, -kInf, 0.95, -1);
    EXPECT_EQ(blur.amount(), 0);
    EXPECT_EQ(blur.x(), 1);
    EXPECT_EQ(blur.y(), -1);
    EXPECT_EQ(blur.middle(), -1);
    EXPECT_EQ(blur.bottom(), 0.8);
    EXPECT_EQ(blur.darken(), 0);
    // NaN never equals itself, so this comparison could not hold if one were stored.
    EXPECT_EQ(EdgeBlur(kNaN, 0, 0, 0, kNaN, kNaN), EdgeBlur(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(EdgeBlur(3, 0, 0, 0, 0, 2).amount(), 3);  // an amount above 1 is kept
}

TEST(ClipEffects, OrderedSpeedsCutOverlapsAndDropTheUseless) {
    ClipEffects effects;
    // By start the order is 1–4, 3–6, 5–8, 9–9.03, 10–12. An earlier change keeps its span, so the
    // second begins at 4 and the third at 6. The fourth is too short to keep, and the fifth's
    // factor is too near 1.
    effects.speeds = {speed(5, 8, 2), speed(1, 4, 0.5), speed(3, 6, 0.5), speed(9, 9.03, 4), speed(10, 12, 1.0005)};
    const auto ordered = effects.orderedSpeeds(11);
    ASSERT_EQ(ordered.size(), 3u);
    const double expected[][3] = {{1, 4, 0.5}, {4, 6, 0.5}, {6, 8, 2}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ordered[i].start(), expected[i][0]) << i;
        EXPECT_EQ(ordered[i].end(), expected[i][1]) << i;
        EXPECT_EQ(ordered[i].speed(), expected[i][2]) << i;
    }
    // Sorting and cutting keep the id, so a shortened change can still be traced to the stored
    // one.
    EXPECT_EQ(ordered[2].id(), effects.speeds[0].id());
    EXPECT_EQ(effects.orderedSpeeds(7).back().end(), 7);  // trimmed at the limit
    EXPECT_THAT(effects.orderedSpeeds(0), IsEmpty());
}

TEST(ClipEffects, Counts) {
    ClipEffects effects;
    EXPECT_TRUE(effects.isEmpty());
    EXPECT_FALSE(effects.changesTime());
    effects.punches = {punch(1)};
    effects.rushes = {rush(1, 2)};
    EXPECT_FALSE(effects.isEmpty());
    EXPECT_FALSE(effects.changesTime());  // punch-ins and rushes leave time alone
    effects.freezes = {freeze(3)};
    EXPECT_TRUE(effects.changesTime());
    EXPECT_EQ(effects.count(), 3u);
}

// The name is asked of the new state, with the old one as argument.
TEST(ClipEffects, NamesTheUndoStep) {
    const ClipEffects none;
    ClipEffects slow;
    slow.speeds = {speed(1, 3, 0.5)};
    EXPECT_EQ(slow.changeName(none), "Add Slow Motion");

    ClipEffects fast;
    fast.speeds = {speed(1, 3, 4)};
    // The effect is gone from the new state, so its name comes from the old one.
    EXPECT_EQ(none.changeName(fast), "Remove Fast-Forward");

    ClipEffects frozen;
    frozen.freezes = {freeze(2)};
    ClipEffects moved = frozen;
    // The same id at another time reads as one changed effect, not as one removed and one added.
    moved.freezes[0] = FreezeFrame(frozen.freezes[0].id(), 3, 1.5, true);
    EXPECT_EQ(moved.changeName(frozen), "Change Freeze Frame");

    ClipEffects both = slow;
    // The id stays while the factor goes from 0.5 to 4, and the name follows the new factor.
    both.speeds[0] = SpeedChange(slow.speeds[0].id(), 1, 3, 4, 0);
    both.punches = {punch(1)};
    EXPECT_EQ(both.changeName(slow), "Change Fast-Forward");  // speeds are compared first

    ClipEffects punches;
    punches.punches = {punch(1), punch(2)};
    // Only the order differs: no id was added or removed and no effect changed, so just the
    // general name is left.
    ClipEffects reordered = punches;
    std::swap(reordered.punches[0], reordered.punches[1]);
    EXPECT_EQ(reordered.changeName(punches), "Change Effects");

    ClipEffects rushed;
    rushed.rushes = {rush(0, 2)};
    EXPECT_EQ(rushed.changeName(none), "Add Speed Rush");
    EXPECT_EQ(punches.changeName(none), "Add Punch-In");
}

TEST(ClipEffects, JsonRoundTripWithEveryKey) {
    ClipEffects effects;
    // The values differ from the defaults used on reading, so a key lost on the way would show up
    // as a difference.
    effects.speeds = {speed(1, 3, 0.5, 0.4)};
    effects.freezes = {FreezeFrame(newId(), 4, 2, false)};
    effects.punches = {PunchIn(newId(), 5, 1, 2, -0.5, 0.5)};
    effects.rushes = {SpeedRush(newId(), 6, 8, 0.7, 1.1, 0.2, 0.1, -0.1, 0.3)};
    const base::Json stored = effects.toJson();
    EXPECT_THAT(storedKeys(stored), ElementsAre("freezes", "punches", "rushes", "speeds"));
    EXPECT_THAT(storedKeys(stored["speeds"][0]), ElementsAre("ease", "end", "id", "speed", "start"));
    EXPECT_THAT(storedKeys(stored["freezes"][0]), ElementsAre("at", "flash", "hold", "id"));
    EXPECT_THAT(storedKeys(stored["punches"][0]), ElementsAre("at", "id", "length", "x", "y", "zoom"));
    EXPECT_THAT(storedKeys(stored["rushes"][0]),
                ElementsAre("bottom", "darken", "end", "id", "start", "strength", "x", "y", "zoom"));
    EXPECT_TRUE(stored["freezes"][0]["flash"].is_boolean());
    EXPECT_EQ(ClipEffects::fromJson(base::parseJson(testing::storedText(stored))), effects);

    // Empty lists are not written, so a clip without effects stores an empty object.
    EXPECT_EQ(testing::storedText(ClipEffects::none().toJson()), "{}");
    EXPECT_EQ(ClipEffects::fromJson(base::parseJson("{}")), ClipEffects::none());
}

TEST(ClipEffects, ReadingFillsDefaultsAndClampsStoredNumbers) {
    const auto effects = ClipEffects::fromJson(base::parseJson(R"({
        "speeds": [{"start": 4, "end": 2}, {"start": 0, "end": 1, "speed": 1000, "ease": -3}],
        "freezes": [{"at": 3}, {"at": -2, "hold": 1e300}],
        "punches": [{"at": 3}, {"at": 1, "length": 0, "zoom": 50, "x": 9, "y": -9}],
        "rushes": [{"start": 1, "end": 2}, {"start": 0, "end": 1, "strength": 0, "zoom": 9, "bottom": 1}]})"));
    ASSERT_EQ(effects.speeds.size(), 2u);
    EXPECT_EQ(effects.speeds[0].start(), 2);
    EXPECT_EQ(effects.speeds[0].end(), 4);
    EXPECT_EQ(effects.speeds[0].speed(), 0.5);
    EXPECT_EQ(effects.speeds[0].ease(), 0.4);
    EXPECT_EQ(effects.speeds[1].speed(), 8);
    EXPECT_EQ(effects.speeds[1].ease(), 0);

    ASSERT_EQ(effects.freezes.size(), 2u);
    EXPECT_EQ(effects.freezes[0].hold(), 1.5);
    EXPECT_TRUE(effects.freezes[0].flash());
    EXPECT_EQ(effects.freezes[1].at(), 0);
    EXPECT_EQ(effects.freezes[1].hold(), 5);

    ASSERT_EQ(effects.punches.size(), 2u);
    // The expected record borrows the id made during reading, since a new random one would never
    // match.
    EXPECT_EQ(effects.punches[0], PunchIn(effects.punches[0].id(), 3, 1.5, 1.6, 0, 0));
    EXPECT_EQ(effects.punches[1], PunchIn(effects.punches[1].id(), 1, 0.5, 3, 1, -1));

    ASSERT_EQ(effects.rushes.size(), 2u);
    EXPECT_EQ(effects.rushes[0], SpeedRush(effects.rushes[0].id(), 1, 2, 0.8, 1.06, 0.3, 0, 0, 0));
    EXPECT_EQ(effects.rushes[1].strength(), 0.1);
    EXPECT_EQ(effects.rushes[1].zoom(), 1.25);
    EXPECT_EQ(effects.rushes[1].bottom(), 0.8);

    // Without a stored id every read makes a new one.
    const auto again = ClipEffects::fromJson(base::parseJson(R"({"freezes": [{"at": 3}]})"));
    EXPECT_NE(again.freezes[0].id(), effects.freezes[0].id());
}

TEST(ClipEffects, AnUnreadableEffectCostsOnlyItself) {
    // Among the speeds, one start is text, one entry is a bare number and one has no start. A
    // missing id is filled in, but a malformed one costs the rush that carries it. Unknown keys
    // are passed over.
    const auto effects = ClipEffects::fromJson(base::parseJson(R"({
        "speeds": [{"start": 1, "end": 2, "speed": 2}, {"start": "soon", "end": 2}, 7, {"end": 3}],
        "freezes": [{"hold": 2}],
        "punches": {"at": 1},
        "rushes": [{"start": 0, "end": 1}, {"start": 2, "end": 3, "id": "not-a-uuid"}, {"start": 4, "end": 5}],
        "other": true})"));
    ASSERT_EQ(effects.speeds.size(), 1u);
    EXPECT_EQ(effects.speeds[0].speed(), 2);
    EXPECT_THAT(effects.freezes, IsEmpty());
    EXPECT_THAT(effects.punches, IsEmpty());  // not a list
    ASSERT_EQ(effects.rushes.size(), 2u);
    // The third stored rush moves up into the place of the dropped one.
    EXPECT_EQ(effects.rushes[1].start(), 4);

    // A wrong outermost value is an error, unlike a bad entry inside, because there is nothing
    // left to read.
    EXPECT_THAT([] { ClipEffects::fromJson(base::parseJson("[]")); },
                ThrowsMessage<base::DataError>(HasSubstr("expected an object")));
}

}  // namespace
}  // namespace quarrow
