/*
 * Checks the functions and value types that describe the effects on one clip: finding room for a
 * speed change, listing effects in time order, moving and removing them by id, and the text and
 * mark shown for an effect. The tests fill a ClipEffects record, which holds one list per effect
 * type, call a function on it and compare the result, with no model or playhead involved. The
 * helpers hand out a fresh random id per call, so tests that need two effects under one id call
 * the constructors directly. Times are in seconds.
 */
#include "Inspectors/ClipEffect.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using base::Uuid;

// The factor alone decides the kind: below 1 is slow motion, 1 and above is fast-forward. The
// trailing 0.4 is the ease, which these tests leave alone.
SpeedChange speed(double start, double end, double factor = 0.5) { return {Uuid::random(), start, end, factor, 0.4}; }
FreezeFrame freeze(double at, double hold = 1.5) { return {Uuid::random(), at, hold, true}; }
PunchIn punch(double at, double zoom = 1.6) { return {Uuid::random(), at, 1.5, zoom, 0, 0}; }
// After the strength come the zoom, the darkening, the spot's x and y and the bottom value, fixed
// here because only times and strength matter to these tests.
SpeedRush rush(double start, double end, double strength = 0.8) {
    return {Uuid::random(), start, end, strength, 1.06, 0.3, 0, 0, 0};
}

// The expected rooms follow from clamping the time to the clip, walking past changes that contain
// or touch it, taking up to 2 s forwards and, if that was cut short, growing backwards to the
// previous change or the clip's start. With a change at 8 to 10 and the time 7, going forwards
// gives 7 to 8 and growing back gives 6 to 8.
TEST(ClipEffects, RoomForSpeedFindsWhereANewChangeFits) {
    struct Row {
        const char* name;
        std::vector<ClosedRange> changes;
        double at;
        std::optional<ClosedRange> room;
    };
    // The walk does not jump a gap: at 11, with changes at 10 to 12 and 12.1 to 13, the answer is
    // none although 13 to 20 is free. Likewise a change at 18 to 20 leaves nothing at 19, though
    // the time before it is free.
    const std::vector<Row> rows = {
        {"no changes", {}, 5, ClosedRange{5, 7}},
        {"near the clip's end it moves back", {}, 19, ClosedRange{18, 20}},
        {"inside a change: after it", {{5, 7}}, 6, ClosedRange{7, 9}},
        {"touching the start of a change counts as inside", {{5, 7}}, 5, ClosedRange{7, 9}},
        {"between a change and the end it grows back to the change", {{17, 18.5}}, 19, ClosedRange{18.5, 20}},
        {"a chain of touching changes pushes past them all", {{4, 6}, {6, 8}, {7.5, 9}}, 5, ClosedRange{9, 11}},
        {"cut short by the next change, then grown backwards", {{8, 10}}, 7, ClosedRange{6, 8}},
        {"0.1 s between two changes is too short", {{10, 12}, {12.1, 13}}, 11, std::nullopt},
        {"0.3 s is enough", {{10, 12}, {12.3, 13}}, 11, ClosedRange{12, 12.3}},
        {"before the clip: clamped to its start", {}, -4, ClosedRange{0, 2}},
        {"past the clip: clamped to its end", {}, 30, ClosedRange{18, 20}},
        {"a change filling the clip's end leaves nothing", {{18, 20}}, 19, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClipEffects effects;
        for (const auto& change : row.changes) effects.speeds.push_back(speed(change.lower, change.upper));
        // Freezes, punch-ins and rushes never take a speed change's room.
        effects.freezes.push_back(freeze(row.at));
        effects.rushes.push_back(rush(0, 20));
        const auto room = clipEffects::roomForSpeed(effects, row.at, {0, 20}, 2);
        // A mismatch here ends the whole test, so the dereferences below run only when both
        // optionals agree, and the rows after a failing one are not tried.
        ASSERT_EQ(room.has_value(), row.room.has_value());
        if (room) {
            EXPECT_NEAR(room->lower, row.room->lower, 1e-12);
            EXPECT_NEAR(room->upper, row.room->upper, 1e-12);
        }
    }
}

// The walk that pushes past changes goes by start, whatever order they were added in: a change added later
// but starting earlier still leads on to the one after it.
TEST(ClipEffects, RoomForSpeedWalksChangesByStartNotByStoredOrder) {
    ClipEffects effects;
    // 5 lies in 4 to 6, which leads to 6; that touches 6 to 8, which leads to 8. A single pass in
    // stored order would test 6 to 8 against 5, skip it and stop at 6.
    effects.speeds = {speed(6, 8), speed(4, 6)};
    EXPECT_EQ(clipEffects::roomForSpeed(effects, 5, {0, 20}, 2), (ClosedRange{8, 10}));
}

TEST(ClipEffects, AllSortsByStartKeepingKindOrderForEqualStarts) {
    ClipEffects effects;
    effects.rushes = {rush(4, 6)};
    effects.punches = {punch(4)};
    effects.freezes = {freeze(4), freeze(1)};
    effects.speeds = {speed(4, 5), speed(2, 3)};
    // Four effects tie at 4 s and come out as speed, freeze, punch-in, rush, which is what a
    // stable sort over the lists joined in that order gives.
    std::vector<Uuid> expected = {effects.freezes[1].id(), effects.speeds[1].id(),  effects.speeds[0].id(),
                                  effects.freezes[0].id(), effects.punches[0].id(), effects.rushes[0].id()};
    std::vector<Uuid> ids;
    for (const auto& effect : clipEffects::all(effects)) ids.push_back(effect.id());
    EXPECT_EQ(ids, expected);
}

TEST(ClipEffects, MoveChangesTheFirstEffectWithTheIdAndClampsNothing) {
    ClipEffects effects;
    effects.speeds = {speed(1, 2)};
    effects.freezes = {freeze(8)};
    effects.punches = {punch(9)};
    effects.rushes = {rush(10, 12)};

    clipEffects::move(effects, effects.freezes[0].id(), {3, 3});
    EXPECT_EQ(effects.freezes[0].at(), 3);
    clipEffects::move(effects, effects.speeds[0].id(), {3, 5});
    EXPECT_EQ(effects.speeds[0].start(), 3);
    EXPECT_EQ(effects.speeds[0].end(), 5);
    // The range replaces only start and end; the factor has to survive the move.
    EXPECT_EQ(effects.speeds[0].speed(), 0.5);
    // A punch-in is a point and takes only the lower bound, so the 7 is ignored.
    clipEffects::move(effects, effects.punches[0].id(), {-4, 7});
    EXPECT_EQ(effects.punches[0].at(), 0) << "the record's own floor, not a clamp of the move";
    // The move is given no clip range, so a caller that wants the effect kept inside the clip has
    // to limit the range first.
    clipEffects::move(effects, effects.rushes[0].id(), {30, 31.5});
    EXPECT_EQ(effects.rushes[0].start(), 30);
    EXPECT_EQ(effects.rushes[0].end(), 31.5);

    ClipEffects before = effects;
    // An unknown id is a silent no-op, not an error.
    clipEffects::move(effects, Uuid::random(), {0, 1});
    EXPECT_EQ(effects, before);

    // Two freezes sharing an id (a damaged file): only the first moves.
    const Uuid shared = Uuid::random();
    effects.freezes = {FreezeFrame(shared, 1, 1, true), FreezeFrame(shared, 2, 1, true)};
    clipEffects::move(effects, shared, {5, 5});
    EXPECT_EQ(effects.freezes[0].at(), 5);
    EXPECT_EQ(effects.freezes[1].at(), 2);
}

TEST(ClipEffects, RemoveTakesEveryCopyOfTheIdFromEveryList) {
    // Unlike a move, which stops at the first match, removal goes on through the lists: the shared
    // id sits in both speeds and freezes, and the effects with other ids must stay.
    const Uuid shared = Uuid::random();
    ClipEffects effects;
    effects.speeds = {SpeedChange(shared, 1, 2, 0.5, 0), speed(3, 4)};
    effects.freezes = {FreezeFrame(shared, 5, 1, false)};
    effects.punches = {punch(6)};
    clipEffects::remove(effects, shared);
    EXPECT_EQ(effects.speeds.size(), 1u);
    EXPECT_NE(effects.speeds[0].id(), shared);
    EXPECT_TRUE(effects.freezes.empty());
    EXPECT_EQ(effects.punches.size(), 1u);
}

TEST(ClipEffect, TitleTimesAndMarkOfEachKind) {
    struct Row {
        const char* name;
        ClipEffect effect;
        EffectKind kind;
        std::string title;
        std::string when;
        ClosedRange range;
        std::string label;
        std::string symbol;
        EffectColor color;
        bool resizable;
    };
    // The last row works because 0.125 is exact in binary: times 100 it is a true tie at 12.5,
    // shown as 13, where rounding half to even would give 12.
    const std::vector<Row> rows = {
        {"slow motion",
         ClipEffect(speed(12, 14, 0.5)),
         EffectKind::slowMotion,
         "Slow motion \u00bd\u00d7",
         "0:12.0\u20130:14.0",
         {12, 14},
         "\u00bd\u00d7",
         "tortoise.fill",
         EffectColor::orange,
         true},
        {"fast-forward",
         ClipEffect(speed(12, 14, 4)),
         EffectKind::fastForward,
         "Fast-forward 4\u00d7",
         "0:12.0\u20130:14.0",
         {12, 14},
         "4\u00d7",
         "hare.fill",
         EffectColor::teal,
         true},
        {"speed 1 counts as fast",
         ClipEffect(speed(1, 2, 1)),
         EffectKind::fastForward,
         "Fast-forward 1\u00d7",
         "0:01.0\u20130:02.0",
         {1, 2},
         "1\u00d7",
         "hare.fill",
         EffectColor::teal,
         true},
        {"freeze",
         ClipEffect(freeze(12.5, 1.5)),
         EffectKind::freezeFrame,
         "Freeze 1.5 s",
         "at 0:12.5",
         {12.5, 12.5},
         "",
         "snowflake",
         EffectColor::cyan,
         false},
        {"punch-in: a point though it lasts",
         ClipEffect(punch(3, 1.6)),
         EffectKind::punchIn,
         "Punch-in 1.6\u00d7",
         "at 0:03.0",
         {3, 3},
         "",
         "plus.magnifyingglass",
         EffectColor::purple,
         false},
        {"rush",
         ClipEffect(rush(70, 72.5, 0.8)),
         EffectKind::speedRush,
         "Speed rush 80%",
         "1:10.0\u20131:12.5",
         {70, 72.5},
         "Rush",
         "wind",
         EffectColor::pink,
         true},
        {"rush strength rounds half away from zero",
         ClipEffect(rush(0, 1, 0.125)),
         EffectKind::speedRush,
         "Speed rush 13%",
         "0:00.0\u20130:01.0",
         {0, 1},
         "Rush",
         "wind",
         EffectColor::pink,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.effect.kind(), row.kind);
        EXPECT_EQ(row.effect.title(), row.title);
        EXPECT_EQ(row.effect.when(), row.when);
        EXPECT_EQ(row.effect.start(), row.range.lower);
        const EffectMark mark = row.effect.mark();
        EXPECT_EQ(mark.id, row.effect.id());
        EXPECT_EQ(mark.range, row.range);
        EXPECT_EQ(mark.label, row.label);
        EXPECT_EQ(mark.symbol, row.symbol);
        EXPECT_EQ(mark.color, row.color);
        EXPECT_EQ(mark.resizable, row.resizable);
        EXPECT_EQ(mark.title, row.title);
        // The symbol can also be looked up from the kind alone, and both routes must agree.
        EXPECT_EQ(lookOf(row.kind).symbol, row.symbol);
    }
}

}  // namespace
}  // namespace quarrow::app
