/*
 * Runs a TimelinePreview on a test model and a real player, and checks which edits build a new
 * composition, what the player does when one arrives and what stays on screen when a build fails.
 * Edits go through the model; a rebuild then waits out a pause on the fixture's scheduler, which
 * moves only when a test advances it, while the build itself finishes in its own time and has to
 * be waited for. So a test takes the current composition first, makes its edit, advances the
 * scheduler and waits until built() is another pointer and building() is false. One fixture counts
 * calls to the builder; the other reads the ride frame number out of the pictures the player hands
 * over.
 */
#include "TimelineWorkspace/TimelinePreview.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/UndoTracker.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Rides/Composition/CountingRide.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"
#include "TimelineWorkspace/TimelineMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

namespace quarrow::app {
namespace {

using testing::waitFor;

TextOverlay titled(std::string text, double start, double end) {
    return TextOverlay(base::Uuid::random(), std::move(text), "", TextOverlay::Style::panel, 1,
                       TextOverlay::Tint::white, TextPlacement{}, start, end);
}

using testing::clipOf;

// The timeline preview of two clips of the real 10.5 s camera recording, its builds counted, with a switch
// that makes the next builds fail.
struct PreviewFixture {
    PreviewFixture() {
        // Loaded once and shared by the fixtures of this process; each one adds it to a model of
        // its own, so edits do not carry over between tests.
        static const std::shared_ptr<const Ride> ride =
            Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")});
        item = fixture.addRide(ride);
        // Motion widgets would read the sensor streams, which makes a new ride and so another build.
        OverlayConfig overlay = fixture.model.overlay();
        overlay.widgets.erase(WidgetKind::lean);
        overlay.widgets.erase(WidgetKind::gForce);
        overlay.widgets.erase(WidgetKind::trace);
        fixture.model.setOverlay(overlay);
        // Two stretches of 3 s each: the first plays at montage 0 to 3, the second at 3 to 6. The
        // 6 s length and the trims in the tests below rest on these numbers.
        fixture.model.setTimeline({clipOf(item->id(), 1, 4), clipOf(item->id(), 6, 9)});
        media::Player::Options options;
        player = std::make_shared<media::Player>(std::move(options));
        preview = std::make_unique<TimelinePreview>(fixture.model, player);
        // Counts a build before it can fail, so a failed attempt counts too. The preview still
        // gets its result from the real build function; only the counting and the failure are
        // added.
        preview->setBuilderForTesting([this](const TimelineBuildInputs& in) {
            ++builds;
            // The failure test expects this exact text in buildError().
            if (fail) throw std::runtime_error("cannot create video track");
            auto built = TimelinePreview::build(in);
            ++finished;
            return built;
        });
    }
    // The builder works on this fixture's counters through its captured pointer, so a running
    // build is waited for before the members are destroyed.
    ~PreviewFixture() {
        waitFor([&] { return !preview->building() || fail; });
        player->pause();
    }
    // The first build needs no scheduler advance. An ASSERT in a helper like this ends the helper
    // only, not the test that called it.
    void startShown() {
        preview->start();
        ASSERT_TRUE(waitFor([&] { return preview->built() && !preview->building(); }));
    }
    // Pass the composition taken before the edit. Since the caller still holds it, its address
    // cannot be reused, and a different pointer really means a new composition.
    void rebuild(const std::shared_ptr<const BuiltComposition>& old) {
        fixture.scheduler.advance(TimelinePreview::kRebuildPause);
        ASSERT_TRUE(waitFor([&] { return preview->built() != old && !preview->building(); }));
    }
    // Changes a copy and sets the whole list back, so the model sees one timeline change. The
    // index must be that of an existing clip.
    void editClip(std::size_t index, const std::function<void(TimelineClip&)>& change) {
        auto clips = fixture.model.timeline();
        change(clips[index]);
        fixture.model.setTimeline(std::move(clips));
    }

    testing::ModelFixture fixture;
    std::shared_ptr<RideItem> item;
    // Atomic, because the builder may run on another thread while the test reads the count.
    std::atomic<int> builds{0};
    std::atomic<int> finished{0};
    std::atomic<bool> fail{false};
    std::shared_ptr<media::Player> player;
    // Declared last so that it is destroyed first, before the player, the counters and the model
    // it was made from.
    std::unique_ptr<TimelinePreview> preview;
};

TEST(TimelinePreviewTest, TheFirstBuildStartsAtOnceAtThePreviewSize) {
    PreviewFixture f;
    f.preview->start();
    // Checked before any wait and without moving the scheduler, which shows that the first build
    // does not sit out the rebuild pause.
    EXPECT_TRUE(f.preview->showsSpinner());
    ASSERT_TRUE(waitFor([&] { return f.preview->built() && !f.preview->building(); }));
    EXPECT_EQ(f.builds, 1);
    EXPECT_EQ(f.preview->built()->renderSize, (base::Size{1280, 720}));
    EXPECT_NEAR(f.preview->built()->duration, 6, 0.1);
    EXPECT_TRUE(f.player->hasItem());
}

TEST(TimelinePreviewTest, AnEmptyTimelineEmptiesThePlayerAtOnce) {
    PreviewFixture f;
    f.startShown();
    f.fixture.model.setTimeline({});
    // The scheduler has not moved since the edit, so the picture must have gone within setTimeline
    // itself.
    EXPECT_EQ(f.preview->built(), nullptr) << "no pause before the picture goes";
    EXPECT_FALSE(f.player->hasItem());
    EXPECT_FALSE(f.preview->building());
    // Clips whose source has gone leave nothing to show either.
    f.fixture.model.setTimeline({clipOf(base::Uuid::random(), 0, 3)});
    EXPECT_EQ(f.preview->built(), nullptr);
    // Still the one build from startShown: neither the empty timeline nor the one without sources
    // had reached the builder.
    EXPECT_EQ(f.builds, 1);
}

TEST(TimelinePreviewTest, EditsThatChangeThePicturesRebuildAndLiveOnesDoNot) {
    struct Row {
        std::string name;
        std::function<void(PreviewFixture&)> edit;
        bool rebuilds;
    };
    // The rows that do not rebuild are a crop and titles; the others change timing or pictures
    // that are part of the composition.
    const std::vector<Row> rows = {
        {"crop",
         [](PreviewFixture& f) {
             const LaneGeometry& lane = f.preview->built()->lanes.front();
             f.preview->setFraming(0, lane, Framing{0.5, 0, 1.5});
         },
         false},
        {"title", [](PreviewFixture& f) { f.item->setTexts({titled("Col", 1, 3)}); }, false},
        {"selected title", [](PreviewFixture& f) { f.fixture.model.setSelectedTextID(base::Uuid::random()); }, false},
        {"effect",
         [](PreviewFixture& f) {
             f.editClip(0, [](TimelineClip& c) {
                 c.effects.speeds.push_back(SpeedChange(base::Uuid::random(), 2, 3, 0.5, 0));
             });
         },
         true},
        {"trim", [](PreviewFixture& f) { f.editClip(1, [](TimelineClip& c) { c.end = 8; }); }, true},
        {"transition",
         [](PreviewFixture& f) { f.fixture.model.setDefaultTransition(ClipTransition(TransitionKind::dissolve, 1.0)); },
         true},
        {"fade", [](PreviewFixture& f) { f.fixture.model.setEndFade(1.5); }, true},
        {"overlay",
         [](PreviewFixture& f) {
             OverlayConfig overlay = f.fixture.model.overlay();
             overlay.scale = 1.3;
             f.fixture.model.setOverlay(overlay);
         },
         true},
        {"preset", [](PreviewFixture& f) { f.fixture.model.setPresetID("instagram-reel"); }, true},
        {"look",
         [](PreviewFixture& f) {
             ImageAdjustments look;
             look.exposure = 0.4;
             f.fixture.model.setLook(look);
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row, so the count starts from one build and no earlier edit is
        // pending.
        PreviewFixture f;
        f.startShown();
        const auto first = f.preview->built();
        row.edit(f);
        if (row.rebuilds) {
            f.rebuild(first);
            EXPECT_EQ(f.builds, 2);
        } else {
            // Gives a delayed rebuild time to begin. Checked straight after the edit, the count
            // would be 1 even for an edit that had scheduled one.
            f.fixture.scheduler.advance(1);
            EXPECT_FALSE(f.preview->building());
            EXPECT_EQ(f.preview->built(), first);
            EXPECT_EQ(f.builds, 1);
        }
    }
}

TEST(TimelinePreviewTest, ACropIsStoredOnTheTimelineClipAndInTheLane) {
    PreviewFixture f;
    f.startShown();
    const LaneGeometry& lane = f.preview->built()->lanes.front();
    const Framing framing{0.5, -0.25, 1.5};
    f.preview->setFraming(1, lane, framing);
    // Framings are looked up by the size of the lane, so a crop belongs to a clip and a lane size
    // together. A clip with none for that size reads as the default Framing.
    EXPECT_EQ(f.fixture.model.timeline()[1].framings[lane.rect.size()], framing);
    EXPECT_EQ(f.fixture.model.timeline()[0].framings[lane.rect.size()], Framing{}) << "the other clip keeps its own";
    // The reference was taken before the crop and reads the new value, so the crop reaches the
    // composition already built.
    EXPECT_EQ(lane.framing->value(), framing);
}

TEST(TimelinePreviewTest, ACropIsOneUndoStepOfItsClip) {
    PreviewFixture f;
    f.startShown();
    UndoManager manager;
    UndoTracker& tracker = UndoTracker::of(f.fixture.model);
    tracker.history().attach(&manager);
    // Lets the tracker settle after attaching, so that the count taken next is a steady baseline
    // and the crop alone accounts for the step added later.
    f.fixture.scheduler.advance(1);
    const auto steps = manager.undoCount();
    const auto before = f.fixture.model.timeline();
    const LaneGeometry& lane = f.preview->built()->lanes.front();
    const Framing framing{0.5, -0.25, 1.5};
    f.preview->setFraming(0, lane, framing);
    f.fixture.scheduler.advance(1);
    ASSERT_EQ(manager.undoCount(), steps + 1);
    EXPECT_EQ(manager.undoActionName(), "Crop Clip");
    tracker.history().undo();
    EXPECT_EQ(f.fixture.model.timeline(), before);
    tracker.history().redo();
    EXPECT_EQ(f.fixture.model.timeline()[0].framings[lane.rect.size()], framing);
    // The manager is declared after the fixture and so destroyed before it; the history must let
    // go of its pointer first.
    tracker.history().attach(nullptr);
    EXPECT_EQ(f.builds, 1) << "neither the crop nor its undo rebuilds";
}

TEST(TimelinePreviewTest, ARebuildKeepsPlayingAndHoldsThePlayheadToTheNewEnd) {
    PreviewFixture f;
    f.startShown();
    f.preview->seek(5.5, false);
    f.player->play();
    auto before = f.preview->built();
    // A fade leaves the length at 6 s, so here only the playing state is at stake, not the
    // position.
    f.fixture.model.setStartFade(0.5);
    f.rebuild(before);
    EXPECT_TRUE(waitFor([&] { return f.player->rate() == 1; })) << "playing stays playing";

    f.player->pause();
    f.preview->seek(5.5);
    // A seek lands some time after the call. The position must be reached before the trim, or the
    // rebuild would start from another time.
    ASSERT_TRUE(waitFor([&] { return std::abs(f.player->currentTime().seconds() - 5.5) < 0.01; }));
    before = f.preview->built();
    f.editClip(1, [](TimelineClip& c) { c.end = 7; });  // 6 s become 4 s
    f.rebuild(before);
    EXPECT_NEAR(f.preview->built()->duration, 4, 0.1);
    // The second clip now plays 1 s, so the montage is 3 + 1 = 4 s long and the playhead at 5.5 is
    // brought back to its end.
    EXPECT_NEAR(f.preview->playhead(), f.preview->built()->duration, 1e-3);
    EXPECT_EQ(f.player->rate(), 0) << "paused stays paused";
}

TEST(TimelinePreviewTest, PlayPressedAsANewMontageArrivesKeepsPlaying) {
    PreviewFixture f;
    f.startShown();
    const auto first = f.preview->built();
    // Registered after the first build, so it presses play during the announcement of the second
    // one, before the rebuild helper returns.
    observe(f.preview.get(), {TimelinePreview::Field::built}, f.preview.get(), [&] { f.player->play(); });
    f.fixture.model.setStartFade(0.5);
    f.rebuild(first);
    // Nothing was sought before, so the time starts at 0 and passes 0.2 only if the player is
    // really running.
    ASSERT_TRUE(waitFor([&] { return f.player->currentTime().seconds() > 0.2; })) << "the new montage plays";
    EXPECT_EQ(f.player->rate(), 1) << "the seek to the kept time does not undo the press";
}

// The source index a montage picture of a counting ride shows, its 2:1 frames filling the picture and
// cropped at the sides; -1 for any other picture.
int montageShownIndex(const media::VideoFrame& frame) {
    // The larger ratio makes the 128 × 64 picture cover the frame. At 1280 × 720 it is 11.25,
    // giving a width of 1440 and a left edge of -80; the outermost samples, x = 8 and x = 120,
    // then fall on pixels 10 and 1270, still inside.
    const double scale = std::max(frame.width() / 128.0, frame.height() / 64.0);
    const double left = (frame.width() - 128 * scale) / 2;
    const double top = (frame.height() - 64 * scale) / 2;
    const auto green = [&](double x, double y) {
        const int px = std::clamp(static_cast<int>(left + x * scale), 0, frame.width() - 1);
        const int py = std::clamp(static_cast<int>(top + y * scale), 0, frame.height() - 1);
        // Four bytes a pixel, with green as the second.
        return frame.row(py)[4 * px + 1];
    };
    // The lower half of a counting frame is dark here, so a bright sample means some other
    // picture.
    if (green(64, 48) > 60) return -1;
    int index = 0;
    // Eight cells, each 16 wide, hold the bits with the lowest at the left. Index 125 is 1 + 4 + 8
    // + 16 + 32 + 64, so all cells but the second and the last are bright. A value between the
    // limits, as two mixed frames can give, is refused rather than guessed.
    for (int bit = 0; bit < 8; ++bit) {
        const int value = green(16 * bit + 8, 16);
        if (value > 60 && value < 190) return -1;
        if (value >= 190) index |= 1 << bit;
    }
    return index;
}

// The timeline preview of one clip, ride seconds 1 to 7 of an 8 s ride at 25 frames a second whose frames
// show their index, with no widgets over the picture, keeping the newest frame the player shows.
struct CountingPreview {
    CountingPreview() {
        // Made before the ride, so it is destroyed after it and the ride's files outlast the ride.
        static const quarrow::testing::ScratchDirectory folder;
        static const std::shared_ptr<const Ride> ride = quarrow::testing::countingRide(folder.path(), {{200, 25}});
        item = fixture.addRide(ride);
        OverlayConfig overlay = fixture.model.overlay();
        overlay.widgets.clear();
        fixture.model.setOverlay(overlay);
        fixture.model.setTimeline({clipOf(item->id(), 1, 7)});
        clip = fixture.model.timeline().front().id;
        media::Player::Options options;
        options.frameSink = [this](std::shared_ptr<const media::VideoFrame> frame) {
            // The sink may be called from a thread other than the test's; the same lock guards the
            // reading in indexAtPlayhead.
            const std::lock_guard lock(mutex);
            shown = std::move(frame);
        };
        player = std::make_shared<media::Player>(std::move(options));
        preview = std::make_unique<TimelinePreview>(fixture.model, player);
        // The view's effect observer: an effect edit makes the moment last shown the one to show next.
        observe(&fixture.model, {AppModel::Field::timeline}, preview.get(), [this] {
            auto now = timeline::clipEffects(fixture.model.timeline());
            // The timeline field also changes for trims and crops; only a change in effects may
            // ask for the moment again.
            if (now == effects) return;
            effects = std::move(now);
            preview->setPendingShow(preview->lastShown());
        });
        // Must follow setTimeline and come before any edit: the first edit is compared with this.
        effects = timeline::clipEffects(fixture.model.timeline());
    }
    ~CountingPreview() {
        waitFor([&] { return !preview->building(); });
        player->pause();
    }
    // What the effect editor does to show a ride moment: note it, then seek to where the montage shows it.
    void showRideMoment(double rideTime) {
        preview->setLastShown(ClipMoment{clip, rideTime});
        // The schedule is worked out afresh from the current model, so the time is right for the
        // effects as they now stand. Index 0 is the only clip.
        const auto time = timeline::showRideTime(fixture.model, timeline::schedule(fixture.model), 0, rideTime);
        ASSERT_TRUE(time);
        preview->seek(*time);
    }
    // The index the picture at the player's time shows, once that picture has been drawn.
    int indexAtPlayhead() {
        std::shared_ptr<const media::VideoFrame> frame;
        const bool drawn = waitFor([&] {
            // Held for one poll at a time, so the sink can deliver the next frame between polls.
            const std::lock_guard lock(mutex);
            frame = shown;
            // 0.04 s is one frame at 25 a second. An older picture, left from before a seek, is
            // further off and is waited out.
            return frame && std::abs(frame->time().seconds() - player->currentTime().seconds()) < 0.04;
        });
        // Differs from the -1 of an unreadable picture, so a failure tells which of the two
        // happened.
        if (!drawn) return -2;
        return montageShownIndex(*frame);
    }

    testing::ModelFixture fixture;
    std::shared_ptr<RideItem> item;
    base::Uuid clip;
    std::vector<ClipEffects> effects;
    // This and the frame below are declared before the player, whose sink uses them.
    std::mutex mutex;
    std::shared_ptr<const media::VideoFrame> shown;
    std::shared_ptr<media::Player> player;
    std::unique_ptr<TimelinePreview> preview;
};

TEST(TimelinePreviewTest, AnEffectEditKeepsShowingTheRideFrameItsEditorShowed) {
    // Ride second 5.01 is frame 125, 4.01 s into the clip before any effect. Slowed stretches start on a
    // frame's edge so that the picture holding the moment shows that frame whole, not mixed with the next.
    constexpr double kMoment = 5.01;
    // 5.01 × 25 = 125.25, a quarter of the way into frame 125, which lasts from 5.00 to 5.04 s.
    constexpr int kFrame = 125;
    const struct {
        const char* name;
        SpeedChange change;
        double montageTime;  // where the moment lies once the effect plays
    } rows[] = {
        // Half speed over ride 2–3 s: the moment comes a second later.
        {"slow motion before it", SpeedChange(base::Uuid::random(), 2, 3, 0.5, 0), 5.01},
        // Half speed over ride 4.48–5.48 s: 3.48 s of real time, then 0.53 s of ride at half speed.
        {"slow motion around it", SpeedChange(base::Uuid::random(), 4.48, 5.48, 0.5, 0), 4.54},
        // Double speed over ride 2–4 s: the moment comes a second earlier.
        {"fast-forward before it", SpeedChange(base::Uuid::random(), 2, 4, 2, 0), 3.01},
        {"slow motion after it", SpeedChange(base::Uuid::random(), 6, 6.5, 0.5, 0), 4.01},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CountingPreview f;
        f.preview->start();
        ASSERT_TRUE(waitFor([&] { return f.preview->built() && !f.preview->building(); }));
        f.showRideMoment(kMoment);
        // Allows a neighbouring frame, yet still fails for -1 and -2.
        ASSERT_NEAR(f.indexAtPlayhead(), kFrame, 1);

        const auto before = f.preview->built();
        auto clips = f.fixture.model.timeline();
        clips.front().effects.speeds.push_back(row.change);
        // The fixture's observer marks the moment as pending on this change, before the scheduler
        // lets the rebuild begin.
        f.fixture.model.setTimeline(std::move(clips));
        f.fixture.scheduler.advance(TimelinePreview::kRebuildPause);
        ASSERT_TRUE(waitFor([&] { return f.preview->built() != before && !f.preview->building(); }));

        // The tolerance leaves room for the 0.001 s that showRideTime adds to step past the
        // frame's edge.
        EXPECT_NEAR(f.preview->playhead(), row.montageTime, 0.01);
        EXPECT_NEAR(f.indexAtPlayhead(), kFrame, 1) << "the same ride frame shows";
        EXPECT_EQ(f.player->rate(), 0) << "paused stays paused";
        EXPECT_FALSE(f.preview->pendingShow()) << "the moment is shown once";
    }
}

TEST(TimelinePreviewTest, AFailedBuildKeepsTheLastPictureAndShowsItsError) {
    PreviewFixture f;
    f.startShown();
    const auto first = f.preview->built();
    f.fail = true;
    f.fixture.model.setEndFade(1);
    f.fixture.scheduler.advance(TimelinePreview::kRebuildPause);
    // Waits for the error, since a failed build leaves built() as it was and the rebuild helper
    // would never see a new pointer.
    ASSERT_TRUE(waitFor([&] { return f.preview->buildError().has_value(); }));
    EXPECT_EQ(*f.preview->buildError(), "cannot create video track");
    EXPECT_EQ(f.preview->built(), first);
    EXPECT_TRUE(f.player->hasItem());
    f.fail = false;
    f.fixture.model.setEndFade(0.5);
    f.rebuild(first);
    // A build that succeeds clears the error of the one before.
    EXPECT_FALSE(f.preview->buildError());
}

// A clip's ride whose file another recording was copied over played that recording under the ride's edits. The build
// judges the clips' files first: the ride goes aside as kept with its clips, is told, and nothing of the other
// recording shows.
TEST(TimelinePreviewTest, AClipsFileAnotherRecordingOverwroteIsNeverShown) {
    // The test overwrites the recording, so it works on a copy and leaves the shared fixture as it
    // is.
    const quarrow::testing::ScratchDirectory scratch;
    const std::filesystem::path file = scratch / "GX010045.MP4";
    std::filesystem::copy_file(quarrow::testing::sharedFixture("camera/max-heromode.mp4"), file);
    testing::ModelFixture fixture;
    ProjectSession::of(fixture.model);
    auto item = fixture.addRide(Ride::load({file}));
    const base::Uuid id = item->id();
    fixture.model.setVisibleLanes({});
    fixture.model.setTimeline({clipOf(id, 1, 4)});
    auto player = std::make_shared<media::Player>(media::Player::Options{});
    TimelinePreview preview(fixture.model, player);
    preview.start();
    ASSERT_TRUE(waitFor([&] { return preview.built() && !preview.building(); }));
    const auto own = preview.built();

    quarrow::testing::overwriteWithAnotherRecording(file, 6);
    OverlayConfig overlay = fixture.model.overlay();
    // Any edit that rebuilds would do; it makes the preview build again now that the file has
    // changed.
    overlay.scale = 1.2;
    fixture.model.setOverlay(overlay);
    fixture.scheduler.advance(TimelinePreview::kRebuildPause);
    ASSERT_TRUE(waitFor([&] { return fixture.model.item(id) == nullptr; }));
    ASSERT_TRUE(waitFor([&] { return !preview.building(); }));
    // Either outcome is accepted: the ride's own last picture stays, or the preview is already
    // empty because its only clip has gone.
    EXPECT_TRUE(preview.built() == own || !preview.built()) << "nothing of the other recording shows";
    EXPECT_TRUE(fixture.model.leftOutIDs().contains(id)) << "kept as when its file is missing";
    EXPECT_EQ(fixture.model.errorTitle(), "A ride's file changed");
    player->pause();
}

}  // namespace
}  // namespace quarrow::app
