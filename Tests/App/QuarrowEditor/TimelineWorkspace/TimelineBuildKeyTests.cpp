/*
 * Checks which edits change the key that timelineBuildKey() derives from a model. Each case takes
 * a key from a fresh KeyFixture, makes one edit and takes a second key: edits to pictures or sound
 * must make the two differ, while crops, titles, selections and clip ids must leave them equal.
 * The last two tests look inside the key, at the ride pointer and the adjustments it holds for
 * each clip, including a clip whose source cannot be found.
 */
#include "TimelineWorkspace/TimelineBuildKey.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quarrow::app {
namespace {

TextOverlay titled(std::string text, double start, double end) {
    return TextOverlay(base::Uuid::random(), std::move(text), "", TextOverlay::Style::panel, 1,
                       TextOverlay::Tint::white, TextPlacement{}, start, end);
}

// A timeline of a ride clip, a photo clip and a second ride clip, with a title on the ride.
struct KeyFixture {
    // The first and third clips share one ride and the photo lies between them, so an edit can aim
    // at either kind by index: 0 and 2 are ride clips, 1 is the photo. The title belongs to the
    // ride, not to a clip, and its 3–5 s fall within the first clip's 2–8 s.
    KeyFixture() {
        ride = fixture.addRide(60);
        photo = fixture.addPhoto(4);
        TimelineClip a;
        a.sourceID = ride->id();
        a.start = 2;
        a.end = 8;
        TimelineClip b;
        b.sourceID = photo->id();
        b.end = 4;
        TimelineClip c;
        c.sourceID = ride->id();
        c.start = 20;
        c.end = 30;
        fixture.model.setTimeline({a, b, c});
        ride->setTexts({titled("Col", 3, 5)});
    }
    testing::ModelFixture fixture;
    std::shared_ptr<RideItem> ride;
    std::shared_ptr<PhotoItem> photo;
};

// Changes a copy of the clip list and sets it back whole, so the edit goes through the model's
// setter. `index` is not checked and must be below the number of clips.
void editClip(AppModel& model, std::size_t index, const std::function<void(TimelineClip&)>& change) {
    auto clips = model.timeline();
    change(clips[index]);
    model.setTimeline(std::move(clips));
}

TEST(TimelineBuildKeyTest, WhatChangesThePicturesOrSoundChangesTheKey) {
    struct Row {
        std::string name;
        std::function<void(KeyFixture&)> edit;
    };
    const std::vector<Row> rows = {
        {"trim", [](KeyFixture& f) { editClip(f.fixture.model, 0, [](TimelineClip& c) { c.end = 7; }); }},
        {"source",
         [](KeyFixture& f) {
             editClip(f.fixture.model, 0, [&](TimelineClip& c) { c.sourceID = base::Uuid::random(); });
         }},
        {"slow zoom",
         [](KeyFixture& f) { editClip(f.fixture.model, 1, [](TimelineClip& c) { c.slowZoom = !c.slowZoom; }); }},
        {"effect",
         [](KeyFixture& f) {
             editClip(f.fixture.model, 0, [](TimelineClip& c) {
                 // The change covers 3–5 s of the ride, inside the 2–8 s that the clip shows.
                 c.effects.speeds.push_back(SpeedChange(base::Uuid::random(), 3, 5, 0.5, 0));
             });
         }},
        {"reorder",
         [](KeyFixture& f) { TimelineSet::of(f.fixture.model).moveClip(f.fixture.model.timeline()[2].id, -2); }},
        {"own transition",
         [](KeyFixture& f) {
             editClip(f.fixture.model, 1,
                      [](TimelineClip& c) { c.transition = ClipTransition(TransitionKind::dissolve, 1.0); });
         }},
        {"default transition",
         [](KeyFixture& f) { f.fixture.model.setDefaultTransition(ClipTransition(TransitionKind::dissolve, 0.7)); }},
        {"start fade", [](KeyFixture& f) { f.fixture.model.setStartFade(1); }},
        {"end fade", [](KeyFixture& f) { f.fixture.model.setEndFade(1.5); }},
        {"metrics", [](KeyFixture& f) { f.fixture.model.setMontageMetrics(MontageMetrics::sinceRideStart); }},
        {"music settings",
         [](KeyFixture& f) {
             // Starts from the current settings so that the volume is the only difference between
             // the two keys.
             MusicSettings settings = f.fixture.model.musicSettings();
             settings.volume = 0.3;
             f.fixture.model.setMusicSettings(settings);
         }},
        {"overlay",
         [](KeyFixture& f) {
             OverlayConfig overlay = f.fixture.model.overlay();
             overlay.scale = 1.3;
             f.fixture.model.setOverlay(overlay);
         }},
        {"preset", [](KeyFixture& f) { f.fixture.model.setPresetID("instagram-reel"); }},
        {"look",
         [](KeyFixture& f) {
             ImageAdjustments look;
             look.exposure = 0.4;
             f.fixture.model.setLook(look);
         }},
        {"photo adjustments",
         [](KeyFixture& f) {
             ImageAdjustments adjust;
             adjust.contrast = 20;
             // The edit is made on the photo itself while the timeline stays untouched, so the key
             // has to read the adjustments from the source as well as from the clips.
             f.photo->setAdjust(adjust);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row keeps one edit from hiding or causing the difference seen in
        // the next.
        KeyFixture f;
        const TimelineBuildKey before = timelineBuildKey(f.fixture.model);
        row.edit(f);
        EXPECT_NE(timelineBuildKey(f.fixture.model), before);
    }
}

// The counterpart of the test above: a key that took in too much would pass there and fail here.
// The new clip id shows that clips are compared by what they play, not by their id.
TEST(TimelineBuildKeyTest, CropsTitlesSelectionsAndIdsLeaveTheKeyAlone) {
    struct Row {
        std::string name;
        std::function<void(KeyFixture&)> edit;
    };
    const std::vector<Row> rows = {
        {"crop",
         [](KeyFixture& f) {
             editClip(f.fixture.model, 0, [](TimelineClip& c) {
                 c.framings.set({1280, 720}, Framing{0.8, 0.1, -0.2});
             });
         }},
        {"title", [](KeyFixture& f) { f.ride->setTexts({}); }},
        {"selected title", [](KeyFixture& f) { f.fixture.model.setSelectedTextID(f.ride->texts().front().id); }},
        {"selected clip", [](KeyFixture& f) { f.fixture.model.setSelectedClipID(f.fixture.model.timeline()[1].id); }},
        {"clip id",
         [](KeyFixture& f) { editClip(f.fixture.model, 2, [](TimelineClip& c) { c.id = base::Uuid::random(); }); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KeyFixture f;
        const TimelineBuildKey before = timelineBuildKey(f.fixture.model);
        row.edit(f);
        EXPECT_EQ(timelineBuildKey(f.fixture.model), before);
    }
}

TEST(TimelineBuildKeyTest, ARideIsComparedByIdentity) {
    KeyFixture f;
    const TimelineBuildKey key = timelineBuildKey(f.fixture.model);
    TimelineBuildKey replaced = key;
    replaced.clips[0].ride = testing::rideWithGPS(60);  // the same kind of ride, another object
    // Rides compare by pointer, so equal content in another object still counts as a change. The
    // check after it shows the reverse: a key built again from the unchanged model holds the same
    // object and is equal.
    EXPECT_NE(replaced, key);
    EXPECT_EQ(timelineBuildKey(f.fixture.model), key);
}

TEST(TimelineBuildKeyTest, AGoneSourceKeysNoRideAndIdentityAdjustments) {
    KeyFixture f;
    ImageAdjustments look;
    look.exposure = 0.4;
    // A look other than the identity is needed here; without one, the missing source's adjustments
    // would come out the same whether or not the look was applied.
    f.fixture.model.setLook(look);
    // A fresh random id matches no ride or photo in the model, which stands for a source that has
    // gone.
    editClip(f.fixture.model, 0, [](TimelineClip& c) { c.sourceID = base::Uuid::random(); });
    const TimelineBuildKey key = timelineBuildKey(f.fixture.model);
    EXPECT_EQ(key.clips[0].ride, nullptr);
    EXPECT_EQ(key.adjust[0], ImageAdjustments::identity()) << "not combined with the look";
    EXPECT_EQ(key.clips[1].ride, nullptr) << "a photo holds no ride";
    // `adjust` runs parallel to `clips`. For a source that is present, the entry is the project's
    // look combined with the source's own adjustments.
    EXPECT_EQ(key.adjust[1], look.combined(f.photo->adjust()));
    EXPECT_EQ(key.clips[2].ride, f.ride->ride());
}

}  // namespace
}  // namespace quarrow::app
