/*
 * Checks the rules that show the timeline as a strip of clip cards: how wide a card is, which one
 * is playing and how far, and what a dropped clip id does to the order. The card tests hand plain
 * clips and a MontageTiming to clipstrip and need no project. The drop tests that change the order
 * build a StripProject of five clips, call drop on its model and read the result back. Ids travel
 * through a drop as text, so the reading of that text has a test of its own.
 */
#include "TimelineWorkspace/TimelineStripRules.h"

#include "StripEditing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using testing::StripProject;
using testing::TimelineState;

// The width is four times the play length, held between 130 and 300: 40 s gives 160, while 10 s
// would give 40 and is raised to 130. The bounds are met exactly at 32.5 s and 75 s. Zero,
// negative and NaN lengths end at the lower bound; NaN needs its own row because an ordered
// comparison with it is false.
TEST(TimelineStrip, CardWidthIsFourPointsASecondWithinItsBounds) {
    const struct {
        double plays;
        double width;
    } rows[] = {{10, 130}, {32.5, 130}, {40, 160},
                {50, 200}, {75, 300},   {100, 300},
                {0, 130},  {-3, 130},   {std::numeric_limits<double>::quiet_NaN(), 130}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.plays);
        EXPECT_DOUBLE_EQ(clipstrip::cardWidth(row.plays), row.width);
    }
}

// Each clip's own range is 4 s long, unlike the lengths in the schedules below, so a result shows
// which of the two a card was measured by.
std::vector<TimelineClip> clipsOf(int count) {
    std::vector<TimelineClip> clips(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        clips[static_cast<std::size_t>(i)].start = 10.0 * i;
        clips[static_cast<std::size_t>(i)].end = 10.0 * i + 4;
    }
    return clips;
}

// At 8.5 s the overlap has begun but not reached its middle, so the first clip still plays: 8.5 /
// 10 = 0.85. At 9 s the second takes over with 1 of its 10 s already run, hence 0.1 and not 0.
// Outside the schedule progress is held at 0 or 1, and a clip of no length gives 0.
TEST(TimelineStrip, OnlyThePlayingCardShowsHowFarItHasPlayed) {
    // Clips of 10, 10 and 0 s, a 2 s dissolve into the second: it starts at 8 s and is shown from 9 s.
    const MontageTiming dissolve({10, 10, 0}, {ClipTransition(), ClipTransition(TransitionKind::dissolve, 2.0)});
    const struct {
        const char* name;
        std::vector<TimelineClip> clips;
        MontageTiming timing;
        double playhead;
        std::optional<std::size_t> playing;
        std::optional<double> progress;
    } rows[] = {
        {"empty timeline", {}, MontageTiming(), 3, std::nullopt, std::nullopt},
        {"single clip, playhead before it", clipsOf(1), MontageTiming({10}, 0), -2, 0, 0.0},
        {"single clip, playhead past its end", clipsOf(1), MontageTiming({10}, 0), 30, 0, 1.0},
        {"single clip of no length", clipsOf(1), MontageTiming({0}, 0), 0, 0, 0.0},
        {"outgoing clip within the overlap", clipsOf(3), dissolve, 8.5, 0, 0.85},
        {"incoming clip past the overlap's middle", clipsOf(3), dissolve, 9, 1, 0.1},
        {"last clip of no length", clipsOf(3), dissolve, 18, 2, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clipstrip::playingIndex(row.timing, row.playhead), row.playing);
        const auto cards = clipstrip::cards(row.clips, row.timing, row.playhead, std::nullopt);
        ASSERT_EQ(cards.size(), row.clips.size());
        for (const auto& card : cards) {
            SCOPED_TRACE(card.index);
            if (card.index == row.playing) {
                ASSERT_TRUE(card.progress);
                EXPECT_NEAR(*card.progress, *row.progress, 1e-9);
            } else {
                EXPECT_FALSE(card.progress);
            }
        }
    }
}

TEST(TimelineStrip, CardsTakeTheScheduleLengthsAndTheirOwnRangeBeyondIt) {
    // A schedule built before a clip was added covers only the first two.
    auto clips = clipsOf(3);
    // The schedule ends at 7.5 + 3 = 10.5 s, so a playhead at 20 stays with card 1, the last one
    // it knows. Card 2 has no entry and falls back to its own range, 20 to 24, which is 4 s.
    const MontageTiming timing({7.5, 3}, 0);
    const auto cards = clipstrip::cards(clips, timing, 20, clips[1].id);
    ASSERT_EQ(cards.size(), 3U);
    EXPECT_DOUBLE_EQ(cards[0].plays, 7.5);
    EXPECT_DOUBLE_EQ(cards[1].plays, 3);
    EXPECT_DOUBLE_EQ(cards[2].plays, 4);
    EXPECT_FALSE(cards[0].selected);
    EXPECT_TRUE(cards[1].selected);
    EXPECT_FALSE(cards[2].selected);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i].index, i);
        EXPECT_EQ(cards[i].clipID, clips[i].id);
    }
    EXPECT_TRUE(cards[1].progress) << "the playhead past the schedule is in its last clip";
    EXPECT_FALSE(cards[2].progress);
}

TEST(TimelineStrip, DropsMoveTheDroppedClipInFrontOfTheCardOrLast) {
    const std::string notAnID = "not a clip";
    const struct {
        const char* name;
        char dropped;  // 'A' … 'E', '?' for a text that is no id, '*' for an id of no clip, 0 for no text
        char on;       // the card dropped on, 0 for the add tile
        // True means the drop was accepted, not that the order changed: E on the add tile and an
        // id of no clip both give true and leave ABCDE.
        bool taken;
        const char* order;
    } rows[] = {
        {"A on D", 'A', 'D', true, "BCADE"},           {"E on B", 'E', 'B', true, "AEBCD"},
        {"C on itself", 'C', 'C', false, "ABCDE"},     {"B on the add tile", 'B', 0, true, "ACDEB"},
        {"E on the add tile", 'E', 0, true, "ABCDE"},  {"a text that is no id", '?', 'B', false, "ABCDE"},
        {"an id of no clip", '*', 'B', true, "ABCDE"}, {"nothing", 0, 'B', false, "ABCDE"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StripProject p;
        const auto ids = p.addClips(5);
        std::map<base::Uuid, char> names;
        // Letters are bound to ids before the drop, so the order read afterwards shows where each
        // original clip went.
        for (std::size_t i = 0; i < ids.size(); ++i) names[ids[i]] = static_cast<char>('A' + i);
        const auto idOf = [&](char name) { return ids[static_cast<std::size_t>(name - 'A')]; };
        std::vector<std::string> texts;
        if (row.dropped == '?')
            texts = {notAnID};
        else if (row.dropped == '*')
            texts = {base::Uuid::random().text()};
        else if (row.dropped)
            texts = {idOf(row.dropped).text()};
        const auto target = row.on ? std::optional<base::Uuid>(idOf(row.on)) : std::nullopt;
        EXPECT_EQ(clipstrip::drop(p.model, texts, target), row.taken);
        std::string order;
        for (const auto& clip : p.model.timeline()) order += names.at(clip.id);
        EXPECT_EQ(order, row.order);
    }
}

TEST(TimelineStrip, OnlyTheFirstDroppedTextCountsInEitherCase) {
    const auto a = base::Uuid::random();
    const auto b = base::Uuid::random();
    std::string lower = a.text();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(clipstrip::droppedClip({lower, b.text()}, b), a);
    // A first text that is no id ends the search, even though a valid id follows it.
    EXPECT_EQ(clipstrip::droppedClip({"x", a.text()}, b), std::nullopt);
    EXPECT_EQ(clipstrip::droppedClip({a.text()}, std::nullopt), a);
}

TEST(TimelineStrip, ADropIsOneMoveStepThatUndoAndRedoTakeBackAndRepeat) {
    StripProject p;
    const auto ids = p.addClips(5);
    p.expectEdit([&] { EXPECT_TRUE(clipstrip::drop(p.model, {ids[0].text()}, ids[3])); }, "Move Clip",
                 [&](const TimelineState& s) {
                     ASSERT_EQ(s.clips.size(), 5U);
                     // Taking clip 0 out moves the target from index 3 to 2, so the clip lands at
                     // index 2, still directly in front of its target.
                     const std::vector<base::Uuid> want = {ids[1], ids[2], ids[0], ids[3], ids[4]};
                     for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(s.clips[i].id, want[i]) << i;
                 });
}

}  // namespace
}  // namespace quarrow::app
