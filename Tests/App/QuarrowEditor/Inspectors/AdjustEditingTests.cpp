/*
 * Checks the arithmetic and wording behind the adjustment panel, which works on two sets of
 * values: the clip's own and the look shared by the whole project. The model's scope decides which
 * set a slider reads and writes. What the picture shows is the look alone in the scope for all
 * clips, and otherwise the sum of both sets, held to each key's range. Cases are mostly tables of
 * rows, and where a row needs a model it gets a fresh fixture, so nothing carries over. The last
 * test runs the panel's edits again under an undo manager, where the scheduler has to move on
 * before steps are counted.
 */
#include "Inspectors/AdjustEditing.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/UndoTracker.h"
#include "QuarrowKit/Render/FrameMotion.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using Key = ImageAdjustments::Key;
using Group = ImageAdjustments::Group;
namespace edits = AdjustEditing;

/// One ride whose own set the panel edits through the same binding the ride editor hands it.
struct AdjustFixture : testing::ModelFixture {
    // Has to stay above the binding, whose initialiser copies this pointer into both of its
    // functions. Those copies keep the ride alive as long as the binding.
    std::shared_ptr<RideItem> ride = addRide();
    AdjustBinding own{[item = ride] { return item->adjust(); },
                      [item = ride](ImageAdjustments value) { item->setAdjust(std::move(value)); }};

    // Changes the look directly on the model, past the functions under test, to set a starting
    // state. It works on a copy and writes the whole set back, so values set earlier stay.
    void setLook(std::function<void(ImageAdjustments&)> change) {
        ImageAdjustments look = model.look();
        change(look);
        model.setLook(look);
    }
    // The same for the ride's own set, whatever the scope is at the moment.
    void setOwn(std::function<void(ImageAdjustments&)> change) {
        ImageAdjustments adjust = ride->adjust();
        change(adjust);
        ride->setAdjust(adjust);
    }
};

TEST(AdjustEditing, EachScopeReadsAndWritesItsOwnSet) {
    struct Row {
        AdjustScope scope;
        double shown;      // Exposure as the slider reads it over a look of 0.5
        double ownAfter;   // the clip's own Exposure after the slider is moved to 1
        double lookAfter;  // the look's
    };
    // Both rows start with a look of 0.5 and an own value of 0. In the clip's scope the slider
    // reads 0 and moving it to 1 leaves the look at 0.5; in the other scope it reads 0.5 and the
    // move leaves the clip at 0.
    const Row rows[] = {{AdjustScope::clip, 0, 1, 0.5}, {AdjustScope::all, 0.5, 0, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scope == AdjustScope::clip ? "This clip" : "All clips");
        AdjustFixture f;
        f.setLook([](ImageAdjustments& a) { a.exposure = 0.5; });
        f.model.setAdjustScope(row.scope);
        EXPECT_EQ(edits::values(f.model, f.own).exposure, row.shown);
        edits::setValue(f.model, f.own, Key::exposure, 1);
        EXPECT_EQ(f.ride->adjust().exposure, row.ownAfter);
        EXPECT_EQ(f.model.look().exposure, row.lookAfter);
    }
}

TEST(AdjustEditing, SliderWritesAreHeldToTheKeysRange) {
    // No scope is chosen here, and the writes are expected in the ride's own set: a fresh model
    // starts in the clip's scope. Other tests below lean on that as well.
    AdjustFixture f;
    edits::setValue(f.model, f.own, Key::exposure, 7);
    EXPECT_EQ(f.ride->adjust().exposure, 2);
    // NaN compares false with both limits, so a plain clamp would let it through into the saved
    // set. It is expected to become 0 instead.
    edits::setValue(f.model, f.own, Key::straighten, NAN);
    EXPECT_EQ(f.ride->adjust().straighten, 0);
    edits::setValue(f.model, f.own, Key::speedBlurBottom, 95);
    EXPECT_EQ(f.ride->adjust().speedBlurBottom, 80);
}

TEST(AdjustEditing, EffectiveSetIsTheLookAloneInAllClips) {
    AdjustFixture f;
    f.setLook([](ImageAdjustments& a) { a.contrast = 80; });
    f.setOwn([](ImageAdjustments& a) { a.contrast = 50; });
    EXPECT_EQ(edits::effective(f.model, f.own).contrast, 100);  // the sum, clamped
    // The clip's own 50 still exists but no longer counts: the sliders now edit the look, so what
    // they are shown against is the look's 80 alone.
    f.model.setAdjustScope(AdjustScope::all);
    EXPECT_EQ(edits::effective(f.model, f.own).contrast, 80);
}

TEST(AdjustEditing, ScopeNoteSaysWhatTheSlidersChange) {
    ImageAdjustments look;
    look.exposure = 0.5;
    struct Row {
        AdjustScope scope;
        ImageAdjustments look;
        const char* noun;
        const char* note;
    };
    // In the clip's scope the note depends on the look as well: an untouched look is not
    // mentioned, a changed one adds the second half of the sentence. The noun passed in only
    // matters in that scope.
    const Row rows[] = {
        {AdjustScope::all, look, "clip",
         "The look for every clip and photo in the project. Each one's own adjustments add to it."},
        {AdjustScope::clip, {}, "clip", "Changes only this clip."},
        {AdjustScope::clip, {}, "photo", "Changes only this photo."},
        {AdjustScope::clip, look, "clip", "Changes only this clip, on top of the look for all clips."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        EXPECT_EQ(edits::scopeNote(row.scope, row.look, row.noun), row.note);
    }
}

TEST(AdjustEditing, PhotoInThisPhotoHasNoSpeedBlurOrHorizonLock) {
    struct Row {
        AdjustScope scope;
        bool footage;
        bool speedBlurAndHorizon;
    };
    // Just one combination hides the two sliders: a photo in its own scope. In the scope for all
    // clips they stay even with a photo selected, because the look also reaches the project's
    // videos.
    const Row rows[] = {{AdjustScope::clip, false, false},
                        {AdjustScope::all, false, true},
                        {AdjustScope::clip, true, true},
                        {AdjustScope::all, true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.footage ? "video" : "photo") + (row.scope == AdjustScope::all ? ", all" : ""));
        // Runs over the whole list of keys, so a slider other than these two that went out of
        // sight in one of the combinations would fail too.
        for (const Key key : ImageAdjustments::allKeys()) {
            const bool footageOnly = key == Key::speedBlur || key == Key::horizon;
            EXPECT_EQ(edits::showsSlider(key, row.scope, row.footage), !footageOnly || row.speedBlurAndHorizon)
                << base::storedText(key);
        }
    }
}

TEST(AdjustEditing, SpeedBlurOptionsFollowTheEffectiveSpeedBlur) {
    AdjustFixture f;
    f.setLook([](ImageAdjustments& a) { a.speedBlur = 20; });
    // The clip's own speed blur is still 0 here; the look's 20 is enough. The second case is the
    // reverse, with the look emptied and the 20 on the clip.
    EXPECT_TRUE(edits::showsSpeedBlurOptions(edits::effective(f.model, f.own)));
    f.model.setLook({});
    f.setOwn([](ImageAdjustments& a) { a.speedBlur = 20; });
    EXPECT_TRUE(edits::showsSpeedBlurOptions(edits::effective(f.model, f.own)));
    f.model.setAdjustScope(AdjustScope::all);  // the look alone has none
    EXPECT_FALSE(edits::showsSpeedBlurOptions(edits::effective(f.model, f.own)));
}

TEST(AdjustEditing, LevelAndDetailNotes) {
    // The first flag marks footage without gravity data, the second footage without speed, and the
    // last value is the tilt range in degrees, if there is one. Rows that pass no footage at all
    // stand for a photo.
    const FootageData noGravity{true, false, std::nullopt};
    const FootageData tilted{false, false, ClosedRange{-3.2, 7.4}};
    const FootageData noSpeed{false, true, std::nullopt};
    const std::string gravity =
        "This video has no gravity data (it isn't from a GoPro HERO9 or later), so Horizon lock does nothing.";
    const std::string speed =
        "This video has no GPS speed, so Speed blur only shows when it's set to Always. Or line the video up with an "
        "activity that has GPS (Data tab) to use its speed.";
    // The zoom of the horizon note is the picture's own levelling for the clip's tilt range at 16:9.
    ImageAdjustments locked;
    locked.horizon = 50;
    locked.straighten = 2;
    FrameMotion motion;
    motion.tilt = 0.0;
    motion.tiltRange = ClosedRange{-3.2, 7.4};
    const double lockZoom = locked.level(motion, {1920, 1080}).zoom;
    // Makes sure the lock really zooms for this tilt range, so that the row below tests a figure
    // that means something and not 1.00.
    ASSERT_GT(lockZoom, 1.01);
    char zoomText[16];
    // Two decimals, as the note prints them. The expected text is built from the picture's own
    // levelling, so note and picture cannot drift apart unnoticed.
    std::snprintf(zoomText, sizeof zoomText, "%.2f", lockZoom);

    struct Row {
        const char* name;
        std::function<void(AdjustFixture&)> setUp;
        Group group;
        std::optional<FootageData> footage;
        std::vector<std::string> notes;
    };
    const std::vector<Row> rows = {
        {"horizon lock without gravity shows only the gravity note",
         [](AdjustFixture& f) {
             // Straighten is set too, yet no zoom note is expected: with the lock on in the edited
             // set and no gravity data, the gravity note stands alone.
             f.setOwn([](ImageAdjustments& a) {
                 a.horizon = 40;
                 a.straighten = 3;
             });
         },
         Group::level,
         noGravity,
         {gravity}},
        {"horizon lock from the look without gravity: no note for the clip's set, so straighten's zoom",
         [](AdjustFixture& f) {
             f.setLook([](ImageAdjustments& a) { a.horizon = 40; });
             // The clip's own lock is 0, so the gravity note stays away, and with no gravity the
             // look's lock turns nothing. That leaves 5° at 16:9, whose zoom is cos 5° + 16/9 ×
             // sin 5° = 0.996 + 0.155, or 1.15.
             f.setOwn([](ImageAdjustments& a) { a.straighten = 5; });
         },
         Group::level,
         noGravity,
         {"Zooms in 1.15\u00D7 so the turned picture still fills the frame."}},
        {"horizon lock with a tilt range, straighten on top",
         [](AdjustFixture& f) {
             // Both notes appear, the lock first. The range of -3.2 to 7.4 is printed in whole
             // degrees as -3 to 7, while the extra turn keeps one decimal and its sign.
             f.setOwn([](ImageAdjustments& a) {
                 a.horizon = 50;
                 a.straighten = 2;
             });
         },
         Group::level,
         tilted,
         {std::string("Turns with the camera's tilt (-3\u00B0 to 7\u00B0 in this clip), zooming in ") + zoomText +
              "\u00D7 so the picture always fills the frame.",
          "Straighten turns it a further +2.0\u00B0 on top."}},
        {"straighten alone at 16:9",
         [](AdjustFixture& f) { f.setOwn([](ImageAdjustments& a) { a.straighten = -5; }); },
         Group::level,
         std::nullopt,
         {"Zooms in 1.15\u00D7 so the turned picture still fills the frame."}},
        {"straighten alone on a square format",
         [](AdjustFixture& f) {
             // The preset gives the frame its shape, and with it the zoom. For a square the factor
             // is cos 10° + sin 10° = 0.985 + 0.174, or 1.16; at 16:9 the same turn would need
             // about 1.29.
             f.model.setPresetID("instagram-square");
             f.setOwn([](ImageAdjustments& a) { a.straighten = 10; });
         },
         Group::level,
         std::nullopt,
         {"Zooms in 1.16\u00D7 so the turned picture still fills the frame."}},
        {"nothing levelled", [](AdjustFixture&) {}, Group::level, tilted, {}},
        {"speed blur with speed on a video without GPS speed",
         [](AdjustFixture& f) { f.setOwn([](ImageAdjustments& a) { a.speedBlur = 30; }); },
         Group::detail,
         noSpeed,
         {speed}},
        {"speed blur always needs no speed",
         [](AdjustFixture& f) {
             f.setOwn([](ImageAdjustments& a) {
                 a.speedBlur = 30;
                 // Set to always, the blur does not depend on speed, so the footage's lack of it
                 // is no longer worth a note.
                 a.speedBlurAlways = 1;
             });
         },
         Group::detail,
         noSpeed,
         {}},
        {"a photo has no speed to lack",
         [](AdjustFixture& f) { f.setOwn([](ImageAdjustments& a) { a.speedBlur = 30; }); },
         Group::detail,
         std::nullopt,
         {}},
        {"light and colour have no notes",
         [](AdjustFixture& f) { f.setOwn([](ImageAdjustments& a) { a.horizon = 50; }); },
         Group::light,
         noGravity,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AdjustFixture f;
        row.setUp(f);
        EXPECT_EQ(edits::notes(f.model, f.own, row.group, row.footage), row.notes);
    }
}

TEST(AdjustEditing, AutoKeepsTheFootageAndScalesStraightenByTheHorizonLock) {
    struct Row {
        const char* name;
        double proposedStraighten;
        double ownHorizon;
        double lookHorizon;
        double straighten;
    };
    // The lock is the sum of both horizon values, held to 100, and what it leaves open is the
    // share of Auto's straightening that is kept. With 50, half of 4.5 is 2.25, stored as 2.3 in
    // steps of 0.1. With 60 and 50 the sum of 110 counts as 100 and nothing is kept. With no lock,
    // 25 is held to the limit of 10.
    const Row rows[] = {
        {"no lock keeps Auto's straightening", 4, 0, 0, 4},
        {"half a lock keeps half", 4.5, 50, 0, 2.3},
        {"a lock of 60 and a look's 50 keep none", 6, 60, 50, 0},
        {"a tilt beyond the range is held to it", 25, 0, 0, 10},
        {"a tilt beyond the range the other way", -25, 0, 0, -10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImageAdjustments proposal;
        proposal.exposure = 0.35;
        proposal.tint = -4;
        proposal.speedBlur = 70;  // a footage key Auto never sets
        proposal.straighten = row.proposedStraighten;
        // Own values of both kinds: speed blur and horizon have to survive Auto, while contrast
        // has to be replaced, even by a 0.
        ImageAdjustments own;
        own.horizon = row.ownHorizon;
        own.speedBlur = 15;
        own.contrast = 30;
        ImageAdjustments look;
        look.horizon = row.lookHorizon;
        const ImageAdjustments result = edits::autoResult(proposal, own, look);
        EXPECT_EQ(result.exposure, 0.35);
        EXPECT_EQ(result.tint, -4);
        EXPECT_EQ(result.contrast, 0);  // a colour key Auto left at 0 replaces the own value
        EXPECT_EQ(result.speedBlur, 15);
        EXPECT_EQ(result.horizon, row.ownHorizon);
        EXPECT_DOUBLE_EQ(result.straighten, row.straighten);
    }
}

TEST(AdjustEditing, AutoNoteListsWhatAutoSet) {
    ImageAdjustments set;
    set.exposure = 0.3;
    set.tint = -4;
    ImageAdjustments straightened = set;
    straightened.straighten = -2.3;
    ImageAdjustments kept;
    // A lock the clip had before Auto ran is part of the result and is listed like any other
    // value, so such a clip does not read as already right. The sentence about the gravity sensor
    // belongs to Straighten and stays away.
    kept.horizon = 60;
    struct Row {
        ImageAdjustments result;
        const char* noun;
        const char* note;
    };
    // Values at 0 are left out, and a result with none left gets the short sentence. Each key has
    // its own format: two decimals for Exposure, one and a degree sign for Straighten. Minus is
    // the typographic sign U+2212, not a hyphen, which matters when comparing text.
    const Row rows[] = {
        {{}, "clip", "Auto: this clip already looks right."},
        {{}, "photo", "Auto: this photo already looks right."},
        {set, "clip", "Auto: Exposure +0.30, Tint \u22124."},
        {straightened, "clip",
         "Auto: Exposure +0.30, Tint \u22124, Straighten \u22122.3\u00B0. Straighten comes from the camera's gravity "
         "sensor."},
        {kept, "clip", "Auto: Horizon lock +60."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        EXPECT_EQ(edits::autoNote(row.result, row.noun), row.note);
    }
    EXPECT_EQ(edits::unreadableNote("clip"), "Couldn't read this clip's pictures.");
}

TEST(AdjustEditing, AutoWritesTheClipsOwnSetInEitherScope) {
    AdjustFixture f;
    // In this scope a slider would write the look. Auto judges one clip's pictures, so its result
    // has to go to that clip all the same and leave the look at 0.5.
    f.model.setAdjustScope(AdjustScope::all);
    f.setLook([](ImageAdjustments& a) { a.exposure = 0.5; });
    ImageAdjustments proposal;
    proposal.exposure = 0.2;
    EXPECT_EQ(edits::applyAuto(f.model, f.own, proposal, "clip"), "Auto: Exposure +0.20.");
    EXPECT_EQ(f.ride->adjust().exposure, 0.2);
    EXPECT_EQ(f.model.look().exposure, 0.5);
}

TEST(AdjustEditing, SlidersSnapToTheirStep) {
    struct Row {
        Key key;
        double value;
        double snapped;
    };
    // The steps are 0.05 for exposure, 0.1 for straighten and 1 for contrast and horizon. Exposure
    // 0.13 is 2.6 steps and goes to 3, or 0.15. Halves go away from zero on both sides: -0.125 is
    // -2.5 steps and becomes -3, or -0.15.
    const Row rows[] = {
        {Key::straighten, 1.27, 1.3}, {Key::straighten, -0.05, -0.1}, {Key::exposure, 0.12, 0.1},
        {Key::exposure, 0.13, 0.15},  {Key::exposure, -0.125, -0.15}, {Key::contrast, -12.5, -13},
        {Key::contrast, 12.49, 12},   {Key::horizon, 0.5, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(base::storedText(row.key)) + " " + std::to_string(row.value));
        EXPECT_DOUBLE_EQ(edits::snapped(row.key, row.value), row.snapped);
    }
}

TEST(AdjustEditing, SliderTicksCoverTheKeysRangeInSteps) {
    struct Row {
        Key key;
        int lowest;
        int highest;
        double value;
        int ticks;
    };
    // The slider counts whole steps, so its ends are the range divided by the step: exposure's ±2
    // in steps of 0.05 gives ±40. A value is held to the range first, so 300 ends at 80, and NaN
    // lands on tick 0.
    const Row rows[] = {
        {Key::exposure, -40, 40, 1.25, 25},   {Key::straighten, -100, 100, -2.34, -23},
        {Key::contrast, -100, 100, 100, 100}, {Key::speedBlurBottom, 0, 80, 300, 80},
        {Key::sharpness, 0, 100, NAN, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(base::storedText(row.key));
        EXPECT_EQ(edits::lowestTick(row.key), row.lowest);
        EXPECT_EQ(edits::highestTick(row.key), row.highest);
        EXPECT_EQ(edits::sliderTicks(row.key, row.value), row.ticks);
    }
    // The way back from a tick to a value: -3 ticks of 0.05 are -0.15.
    EXPECT_DOUBLE_EQ(edits::tickValue(Key::exposure, -3), -0.15);
    EXPECT_DOUBLE_EQ(edits::tickValue(Key::straighten, 13), 1.3);
}

TEST(AdjustEditing, PadPointIsStoredWithinRangeAndShownWhereItLands) {
    struct Row {
        const char* name;
        AdjustScope scope;
        double lookX;
        double padX;
        double padY;
        double storedX;  // in the edited set
        double storedY;
        double shownX;  // where the pad then shows the point (the effective set)
    };
    // The pad runs from -1 to 1 and the sets from -100 to 100. In the clip's scope the look is
    // taken off before storing: a pad point of 0.5 is 50, less the look's 80 gives -30, and the
    // sum shown is 50 again. The vertical value has no look here, so 0.25 is stored as 25.
    const Row rows[] = {
        {"own offset over a look", AdjustScope::clip, 80, 0.5, 0.25, -30, 25, 50},
        // The offset that would put the centre at the left edge (−180) is beyond the key's range: what is
        // stored is what a saved project reopens with, and the pad shows where the centre really is.
        {"left edge over a look", AdjustScope::clip, 80, -1, 0, -100, 0, -20},
        {"the look itself", AdjustScope::all, 80, -1, 1, -100, 100, -100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AdjustFixture f;
        // Set before the point is placed, because the stored offset is worked out against the look
        // as it is at that moment.
        f.setLook([&](ImageAdjustments& a) { a.speedBlurX = row.lookX; });
        f.model.setAdjustScope(row.scope);
        edits::setPadPoint(f.model, f.own, row.padX, row.padY);
        EXPECT_EQ(edits::values(f.model, f.own).speedBlurX, row.storedX);
        EXPECT_EQ(edits::values(f.model, f.own).speedBlurY, row.storedY);
        EXPECT_DOUBLE_EQ(edits::padBlur(edits::effective(f.model, f.own)).x(), row.shownX / 100);
        // What was stored reads back from JSON unchanged. An offset left beyond its range could
        // come back different, and the point would then move when the project is opened again.
        EXPECT_EQ(ImageAdjustments::fromJson(edits::values(f.model, f.own).toJson()), edits::values(f.model, f.own));
    }
}

TEST(AdjustEditing, PadBlurTakesTheEffectiveSpeedBlurShape) {
    ImageAdjustments effective;
    effective.speedBlurX = -40;
    effective.speedBlurY = 20;
    effective.speedBlurMiddle = 50;
    effective.speedBlurBottom = 30;
    // The percent values become fractions. The amount is 1 although no speed blur was set, so the
    // pad shows the blur's shape even while the slider is at 0, and it adds no darkening.
    const EdgeBlur blur = edits::padBlur(effective);
    EXPECT_DOUBLE_EQ(blur.amount(), 1);
    EXPECT_DOUBLE_EQ(blur.x(), -0.4);
    EXPECT_DOUBLE_EQ(blur.y(), 0.2);
    EXPECT_DOUBLE_EQ(blur.middle(), 0.5);
    EXPECT_DOUBLE_EQ(blur.bottom(), 0.3);
    EXPECT_DOUBLE_EQ(blur.darken(), 0);
}

TEST(AdjustEditing, CopyPasteAndReset) {
    AdjustFixture f;
    // With nothing copied yet, paste gives no note and must not touch the set, not even by writing
    // an empty one.
    EXPECT_FALSE(edits::paste(f.model, f.own).has_value());
    EXPECT_TRUE(f.ride->adjust().isIdentity());

    ImageAdjustments full;
    // Gives each key half of its upper limit: inside the range, so it is not changed on the way,
    // and away from 0, so a key that copy or paste forgot would show up.
    for (const Key key : ImageAdjustments::allKeys()) full.set(key, range(key).upper / 2);
    f.ride->setAdjust(full);
    EXPECT_EQ(edits::copy(f.model, f.own), "Copied. Select another clip or photo and paste.");
    ASSERT_TRUE(f.model.adjustClipboard());
    EXPECT_EQ(*f.model.adjustClipboard(), full);

    // Empties the clip's own set and leaves the clipboard alone; the paste that follows depends on
    // it.
    edits::reset(f.model, f.own);
    EXPECT_TRUE(f.ride->adjust().isIdentity());

    // Every key comes back, Straighten and Horizon lock included; in "All clips" it goes to the look.
    EXPECT_EQ(edits::paste(f.model, f.own), "Pasted.");
    EXPECT_EQ(f.ride->adjust(), full);
    f.model.setAdjustScope(AdjustScope::all);
    // The second paste of the same copy: pasting does not use the clipboard up.
    EXPECT_EQ(edits::paste(f.model, f.own), "Pasted.");
    EXPECT_EQ(f.model.look(), full);
}

TEST(AdjustEditing, BlurPickerReadsAndWritesTheAlwaysSwitch) {
    AdjustFixture f;
    EXPECT_FALSE(edits::blursAlways(f.ride->adjust()));
    edits::setBlursAlways(f.model, f.own, true);
    EXPECT_EQ(f.ride->adjust().speedBlurAlways, 1);
    EXPECT_TRUE(edits::blursAlways(f.ride->adjust()));
    // The switch is stored as a number like the other keys. The panel writes just 0 or 1, but a
    // value in between can be set by other means, and 0.5 already counts as on.
    f.setOwn([](ImageAdjustments& a) { a.speedBlurAlways = 0.5; });
    EXPECT_TRUE(edits::blursAlways(f.ride->adjust()));
    edits::setBlursAlways(f.model, f.own, false);
    EXPECT_EQ(f.ride->adjust().speedBlurAlways, 0);
}

TEST(AdjustEditing, GroupNamesAreTheSectionTitles) {
    EXPECT_EQ(edits::groupNamed("Light"), Group::light);
    EXPECT_EQ(edits::groupNamed("Level"), Group::level);
    // Names match exactly, capitals included. An unknown or empty name gives no group instead of
    // falling back to one.
    EXPECT_FALSE(edits::groupNamed("level").has_value());
    EXPECT_FALSE(edits::groupNamed("").has_value());
}

// Each of the panel's writes, checked after the edit, after undo and after redo, under the step's name.
TEST(AdjustEditing, EveryEditIsOneNamedStepThatUndoAndRedoReplay) {
    // Each check runs twice, after the edit and again after redo, so it has to read the state from
    // the fixture alone and not rely on anything its edit left behind.
    struct Row {
        const char* name;
        AdjustScope scope;
        const char* step;
        std::function<void(AdjustFixture&)> edit;
        std::function<void(const AdjustFixture&)> check;
    };
    const auto ownOf = [](const AdjustFixture& f) { return f.ride->adjust(); };
    const std::vector<Row> rows = {
        {"slider in This clip", AdjustScope::clip, "Adjust Video",
         [](AdjustFixture& f) { edits::setValue(f.model, f.own, Key::exposure, 0.35); },
         [=](const AdjustFixture& f) { EXPECT_EQ(ownOf(f).exposure, 0.35); }},
        {"slider in All clips", AdjustScope::all, "Adjust All Clips",
         [](AdjustFixture& f) { edits::setValue(f.model, f.own, Key::saturation, -20); },
         [](const AdjustFixture& f) { EXPECT_EQ(f.model.look().saturation, -20); }},
        {"reset", AdjustScope::clip, "Adjust Video", [](AdjustFixture& f) { edits::reset(f.model, f.own); },
         [=](const AdjustFixture& f) { EXPECT_TRUE(ownOf(f).isIdentity()); }},
        {"reset of the look", AdjustScope::all, "Adjust All Clips",
         [](AdjustFixture& f) { edits::reset(f.model, f.own); },
         [](const AdjustFixture& f) { EXPECT_TRUE(f.model.look().isIdentity()); }},
        {"paste", AdjustScope::clip, "Adjust Video",
         [](AdjustFixture& f) {
             ImageAdjustments copied;
             copied.horizon = 70;
             // Fills the clipboard directly, so the paste is the one change to a set in this row.
             f.model.setAdjustClipboard(copied);
             edits::paste(f.model, f.own);
         },
         [=](const AdjustFixture& f) { EXPECT_EQ(ownOf(f).horizon, 70); }},
        {"blur picker", AdjustScope::clip, "Adjust Video",
         [](AdjustFixture& f) { edits::setBlursAlways(f.model, f.own, true); },
         [=](const AdjustFixture& f) { EXPECT_EQ(ownOf(f).speedBlurAlways, 1); }},
        {"pad point", AdjustScope::clip, "Adjust Video",
         [](AdjustFixture& f) { edits::setPadPoint(f.model, f.own, -0.5, 0.75); },
         [=](const AdjustFixture& f) {
             // The pad's -0.5 is -50, and the look's 10 from the setup below is taken off, which
             // gives -60. The look has no vertical offset, so 0.75 is stored as plain 75.
             EXPECT_EQ(ownOf(f).speedBlurX, -50 - 10);
             EXPECT_EQ(ownOf(f).speedBlurY, 75);
         }},
        {"pad point of the look", AdjustScope::all, "Adjust All Clips",
         [](AdjustFixture& f) { edits::setPadPoint(f.model, f.own, 1, 0); },
         [](const AdjustFixture& f) { EXPECT_EQ(f.model.look().speedBlurX, 100); }},
        {"Auto from All clips", AdjustScope::all, "Adjust Video",
         [](AdjustFixture& f) {
             ImageAdjustments proposal;
             proposal.temperature = 12;
             // The step is named after the set that was written, not after the scope: Auto writes
             // the clip even in the scope for all clips, hence Adjust Video.
             edits::applyAuto(f.model, f.own, proposal, "clip");
         },
         [=](const AdjustFixture& f) { EXPECT_EQ(ownOf(f).temperature, 12); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AdjustFixture f;
        UndoManager manager;
        UndoTracker& tracker = UndoTracker::of(f.model);
        tracker.history().attach(&manager);
        // Both sets start out changed, so that a reset has something to clear and an undo
        // something to bring back. The look's 10 also enters the pad point's expected value.
        f.setLook([](ImageAdjustments& a) {
            a.speedBlurX = 10;
            a.contrast = 5;
        });
        f.setOwn([](ImageAdjustments& a) { a.exposure = -0.5; });
        f.model.setAdjustScope(row.scope);
        // Lets time pass so that the setup is recorded as steps of its own before they are
        // counted. Otherwise it could merge with the edit, and undo would go back past the setup.
        f.scheduler.advance(0.3);
        const auto steps = manager.undoCount();
        const ImageAdjustments ownBefore = f.ride->adjust();
        const ImageAdjustments lookBefore = f.model.look();

        row.edit(f);
        row.check(f);
        f.scheduler.advance(0.3);
        // One edit, one step, even where several keys changed. This has to hold before going on,
        // because the single undo below is expected to take the whole edit back.
        ASSERT_EQ(manager.undoCount(), steps + 1);
        EXPECT_EQ(manager.undoActionName(), row.step);

        tracker.history().undo();
        // Both sets are compared whole, so an undo that restored the edited set but disturbed the
        // other one would fail.
        EXPECT_EQ(f.ride->adjust(), ownBefore);
        EXPECT_EQ(f.model.look(), lookBefore);

        tracker.history().redo();
        row.check(f);
        // The manager is declared after the fixture and so is destroyed first. Detaching it keeps
        // the model's tracker from being left with a pointer to a manager that is gone.
        tracker.history().attach(nullptr);
    }
}

}  // namespace
}  // namespace quarrow::app
