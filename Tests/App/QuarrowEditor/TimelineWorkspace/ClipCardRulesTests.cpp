/*
 * Checks the values a clip card on the timeline is drawn from, and the jump from a card to the
 * edit workspace. Most tests fill a ModelFixture with rides or photos, build a clip that refers to
 * one of them by id, and hand both to clipcard::content with the clip's index and the length it
 * plays. The result follows the model's state at the moment of the call, so a ride is adjusted or
 * removed before content is asked for. The thumbnail rules need no model, as they depend on the
 * clip alone.
 */
#include "TimelineWorkspace/ClipCardRules.h"

#include "ApplicationModel/TimelineSet.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using Kind = clipcard::Badge::Kind;
using testing::ModelFixture;

using testing::clipOf;

// Reduces the badges to their kinds in card order, so one comparison checks which badges there
// are, how many and in what order.
std::vector<Kind> kindsOf(const clipcard::Content& content) {
    std::vector<Kind> kinds;
    for (const auto& badge : content.badges) kinds.push_back(badge.kind);
    return kinds;
}

// Two lengths are compared: the clip's own 4 s and the length passed in. At 3.96 and 4.04 they
// differ by 0.04 s, which is within the tolerance; at 3.94 and 4.06 they differ by 0.06 s, and the
// badge appears for shortening and lengthening alike.
TEST(ClipCard, BeatBadgeShowsOnlyWhenSnappingMovedTheLengthByMoreThanATwentiethOfASecond) {
    ModelFixture f;
    const auto ride = f.addRide(60);
    const auto clip = clipOf(ride->id(), 10, 14);  // plays 4 s as it is
    const struct {
        double plays;
        bool badge;
    } rows[] = {{4, false}, {3.96, false}, {4.04, false}, {3.94, true}, {4.06, true}, {2, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.plays);
        const auto content = clipcard::content(f.model, clip, 0, row.plays);
        EXPECT_EQ(kindsOf(content), row.badge ? std::vector<Kind>{Kind::beat} : std::vector<Kind>{});
    }
    const auto snapped = clipcard::content(f.model, clip, 0, 3.5);
    ASSERT_EQ(snapped.badges.size(), 1U);
    EXPECT_EQ(snapped.badges[0].symbol, "music.note");
    EXPECT_EQ(snapped.badges[0].help, "Trimmed to the beat: plays 0:03.5 (0:04.0 as it is)");
}

// The look belongs to the whole model and the adjustment to one ride or photo. The third row sets
// just the look and expects no badge, so the two can't be mixed up unnoticed.
TEST(ClipCard, AdjustedBadgeReadsTheSourcesOwnSettingsNotTheLook) {
    ImageAdjustments brighter;
    brighter.exposure = 0.3;
    const struct {
        const char* name;
        bool photo;
        bool ownAdjusted;
        bool lookAdjusted;
        bool badge;
    } rows[] = {
        {"plain ride", false, false, false, false},
        {"adjusted ride", false, true, false, true},
        {"ride under an adjusted look", false, false, true, false},
        {"plain photo", true, false, false, false},
        {"adjusted photo", true, true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new model for each row keeps a look or a source set by one row from reaching the next.
        ModelFixture f;
        TimelineClip clip;
        if (row.photo) {
            const auto photo = f.addPhoto(4);
            if (row.ownAdjusted) photo->setAdjust(brighter);
            clip = clipOf(photo->id(), 0, 4);
        } else {
            const auto ride = f.addRide(60);
            if (row.ownAdjusted) ride->setAdjust(brighter);
            clip = clipOf(ride->id(), 0, 4);
        }
        if (row.lookAdjusted) f.model.setLook(brighter);
        const auto content = clipcard::content(f.model, clip, 0, 4);
        EXPECT_EQ(content.photo, row.photo);
        EXPECT_FALSE(content.missing);
        // This has to stop the test on a mismatch, because the lines below read the first badge.
        ASSERT_EQ(kindsOf(content), row.badge ? std::vector<Kind>{Kind::adjusted} : std::vector<Kind>{});
        if (row.badge) {
            EXPECT_EQ(content.badges[0].symbol, "slider.horizontal.3");
            EXPECT_EQ(content.badges[0].help, "Picture adjusted: " + brighter.summary());
        }
    }
}

TEST(ClipCard, ClipOfARemovedRideShowsMissingWithoutAdjustedBadge) {
    ModelFixture f;
    const auto ride = f.addRide(60);
    ImageAdjustments brighter;
    brighter.exposure = 0.3;
    ride->setAdjust(brighter);
    const auto clip = clipOf(ride->id(), 0, 4);
    // While the ride is still in the model its name is found, so the change to "Missing" further
    // down can come from the removal alone. The local pointer keeps the ride object alive after
    // setRides.
    EXPECT_EQ(clipcard::content(f.model, clip, 0, 4).name, ride->ride()->name());
    f.model.setRides({});
    // Index 2 gives the number "3": cards count from one. The ride's own adjustment no longer
    // earns a badge once the ride can't be looked up.
    const auto content = clipcard::content(f.model, clip, 2, 4);
    EXPECT_TRUE(content.missing);
    EXPECT_FALSE(content.photo);
    EXPECT_EQ(content.name, "Missing");
    EXPECT_TRUE(content.badges.empty());
    EXPECT_EQ(content.number, "3");
}

TEST(ClipCard, BadgesComeInTheirOrderWithTheLengthWithoutTenths) {
    ModelFixture f;
    const auto ride = f.addRide(600);
    ImageAdjustments brighter;
    brighter.exposure = 0.3;
    ride->setAdjust(brighter);
    auto clip = clipOf(ride->id(), 0, 200);
    clip.effects.freezes.push_back(FreezeFrame(base::Uuid::random(), 5, 2, false));
    // 75.4 s is 1:15.4 and the card shows "1:15". It is also far from the length of a 200 s clip,
    // which brings in the beat badge beside the other two.
    const auto content = clipcard::content(f.model, clip, 0, 75.4);
    EXPECT_EQ(kindsOf(content), (std::vector<Kind>{Kind::adjusted, Kind::effects, Kind::beat}));
    EXPECT_EQ(content.badges[1].symbol, "snowflake");
    EXPECT_FALSE(content.badges[1].help.empty());
    EXPECT_EQ(content.length, "1:15");
    EXPECT_EQ(content.number, "1");
}

// The expected times equal the in-point plus one second or half the clip's length, whichever is
// smaller. From 3.2 to 13 half is 4.9, so one second wins and gives 4.2; from 3.9 to 4.9 half is
// 0.5 and gives 4.4. For the in-point -0.5 the key is 0, where rounding down would give -1.
TEST(ClipCard, ThumbnailKeyHoldsTheWholeSecondOfTheInPoint) {
    const auto source = base::Uuid::random();
    const struct {
        double start;
        double end;
        int keyStart;
        double time;
    } rows[] = {
        {3.2, 13, 3, 4.2},                      // a second past the in-point
        {3.9, 4.9, 3, 4.4},                     // half of a one-second clip
        {4.0, 4.0, 4, 4.0}, {-0.5, 2, 0, 0.5},  // truncated toward zero
        {7, 6, 7, 6.5},                         // out before in: the time follows the clip's halves
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.start);
        const auto clip = clipOf(source, row.start, row.end);
        EXPECT_EQ(clipcard::thumbKey(clip), (clipcard::ThumbKey{source, row.keyStart}));
        EXPECT_DOUBLE_EQ(clipcard::thumbTime(clip), row.time);
    }
}

// Opening a ride clip copies its range to the ride, but with a usable length. An out-point at 9
// before an in-point at 10 becomes 10.5, half a second after the in-point. From 59.8 that half
// second would reach 60.3, so the ride's end at 60 limits it.
TEST(ClipCard, OpenInEditShowsTheSourceInTheEditWorkspace) {
    ModelFixture f;
    const auto ride = f.addRide(60);
    const auto photo = f.addPhoto(4);
    const struct {
        const char* name;
        bool photo;
        double start;
        double end;
        double in;
        double out;
    } rows[] = {
        {"ride clip", false, 10, 14, 10, 14},
        {"ride clip with its out-point before its in-point", false, 10, 9, 10, 10.5},
        {"ride clip reaching past the ride", false, 59.8, 59.9, 59.8, 60},
        {"photo clip", true, 0, 4, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one model, so mode, selection and trim are put back first. Otherwise the
        // edit mode left by one row would let the next pass without doing anything.
        f.model.setMode(WorkspaceMode::timeline);
        f.model.setSelectedPhotoID(std::nullopt);
        f.model.setSelectedRideID(std::nullopt);
        ride->setClip(0, 60);
        clipcard::openInEdit(f.model, clipOf(row.photo ? photo->id() : ride->id(), row.start, row.end));
        EXPECT_EQ(f.model.mode(), WorkspaceMode::edit);
        // A photo has no ride range to set, so the ride keeps its full 0 to 60; the in and out
        // columns of the photo row are not read.
        if (row.photo) {
            EXPECT_EQ(f.model.selectedPhotoID(), photo->id());
            EXPECT_DOUBLE_EQ(ride->clipStart(), 0);
            EXPECT_DOUBLE_EQ(ride->clipEnd(), 60);
        } else {
            EXPECT_EQ(f.model.listSelection(), ride->id());
            EXPECT_DOUBLE_EQ(ride->clipStart(), row.in);
            EXPECT_DOUBLE_EQ(ride->clipEnd(), row.out);
        }
    }
}

}  // namespace
}  // namespace quarrow::app
