#include "TimelineWorkspace/TimelinePreview.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/UndoTracker.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>

namespace quarrow::app {
namespace {

using testing::waitFor;

TextOverlay titled(std::string text, double start, double end) {
    return TextOverlay(base::Uuid::random(), std::move(text), "", TextOverlay::Style::panel, 1,
                       TextOverlay::Tint::white, TextPlacement{}, start, end);
}

TimelineClip clipOf(const base::Uuid& source, double start, double end) {
    TimelineClip clip;
    clip.sourceID = source;
    clip.start = start;
    clip.end = end;
    return clip;
}

// The timeline preview of two clips of the real 10.5 s camera recording, its builds counted, with a switch
// that makes the next builds fail.
struct PreviewFixture {
    PreviewFixture() {
        static const std::shared_ptr<const Ride> ride =
            Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")});
        item = fixture.addRide(ride);
        // Motion widgets would read the sensor streams, which makes a new ride and so another build.
        OverlayConfig overlay = fixture.model.overlay();
        overlay.widgets.erase(WidgetKind::lean);
        overlay.widgets.erase(WidgetKind::gForce);
        overlay.widgets.erase(WidgetKind::trace);
        fixture.model.setOverlay(overlay);
        fixture.model.setTimeline({clipOf(item->id(), 1, 4), clipOf(item->id(), 6, 9)});
        media::Player::Options options;
        player = std::make_shared<media::Player>(std::move(options));
        preview = std::make_unique<TimelinePreview>(fixture.model, player);
        preview->setBuilderForTesting([this](const TimelineBuildInputs& in) {
            ++builds;
            if (fail) throw std::runtime_error("cannot create video track");
            auto built = TimelinePreview::build(in);
            ++finished;
            return built;
        });
    }
    ~PreviewFixture() {
        waitFor([&] { return !preview->building() || fail; });
        player->pause();
    }
    void startShown() {
        preview->start();
        ASSERT_TRUE(waitFor([&] { return preview->built() && !preview->building(); }));
    }
    void rebuild(const std::shared_ptr<const BuiltComposition>& old) {
        fixture.scheduler.advance(TimelinePreview::kRebuildPause);
        ASSERT_TRUE(waitFor([&] { return preview->built() != old && !preview->building(); }));
    }
    void editClip(std::size_t index, const std::function<void(TimelineClip&)>& change) {
        auto clips = fixture.model.timeline();
        change(clips[index]);
        fixture.model.setTimeline(std::move(clips));
    }

    testing::ModelFixture fixture;
    std::shared_ptr<RideItem> item;
    std::atomic<int> builds{0};
    std::atomic<int> finished{0};
    std::atomic<bool> fail{false};
    std::shared_ptr<media::Player> player;
    std::unique_ptr<TimelinePreview> preview;
};

TEST(TimelinePreviewTest, TheFirstBuildStartsAtOnceAtThePreviewSize) {
    PreviewFixture f;
    f.preview->start();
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
    EXPECT_EQ(f.preview->built(), nullptr) << "no pause before the picture goes";
    EXPECT_FALSE(f.player->hasItem());
    EXPECT_FALSE(f.preview->building());
    // Clips whose source has gone leave nothing to show either.
    f.fixture.model.setTimeline({clipOf(base::Uuid::random(), 0, 3)});
    EXPECT_EQ(f.preview->built(), nullptr);
    EXPECT_EQ(f.builds, 1);
}

TEST(TimelinePreviewTest, EditsThatChangeThePicturesRebuildAndLiveOnesDoNot) {
    struct Row {
        std::string name;
        std::function<void(PreviewFixture&)> edit;
        bool rebuilds;
    };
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
        PreviewFixture f;
        f.startShown();
        const auto first = f.preview->built();
        row.edit(f);
        if (row.rebuilds) {
            f.rebuild(first);
            EXPECT_EQ(f.builds, 2);
        } else {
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
    EXPECT_EQ(f.fixture.model.timeline()[1].framings[lane.rect.size()], framing);
    EXPECT_EQ(f.fixture.model.timeline()[0].framings[lane.rect.size()], Framing{}) << "the other clip keeps its own";
    EXPECT_EQ(lane.framing->value(), framing);
}

TEST(TimelinePreviewTest, ACropIsOneUndoStepOfItsClip) {
    PreviewFixture f;
    f.startShown();
    UndoManager manager;
    UndoTracker& tracker = UndoTracker::of(f.fixture.model);
    tracker.history().attach(&manager);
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
    tracker.history().attach(nullptr);
    EXPECT_EQ(f.builds, 1) << "neither the crop nor its undo rebuilds";
}

TEST(TimelinePreviewTest, ARebuildKeepsPlayingAndHoldsThePlayheadToTheNewEnd) {
    PreviewFixture f;
    f.startShown();
    f.preview->seek(5.5, false);
    f.player->play();
    auto before = f.preview->built();
    f.fixture.model.setStartFade(0.5);
    f.rebuild(before);
    EXPECT_TRUE(waitFor([&] { return f.player->rate() == 1; })) << "playing stays playing";

    f.player->pause();
    f.preview->seek(5.5);
    ASSERT_TRUE(waitFor([&] { return std::abs(f.player->currentTime().seconds() - 5.5) < 0.01; }));
    before = f.preview->built();
    f.editClip(1, [](TimelineClip& c) { c.end = 7; });  // 6 s become 4 s
    f.rebuild(before);
    EXPECT_NEAR(f.preview->built()->duration, 4, 0.1);
    EXPECT_NEAR(f.preview->playhead(), f.preview->built()->duration, 1e-3);
    EXPECT_EQ(f.player->rate(), 0) << "paused stays paused";
}

TEST(TimelinePreviewTest, PlayPressedAsANewMontageArrivesKeepsPlaying) {
    PreviewFixture f;
    f.startShown();
    const auto first = f.preview->built();
    observe(f.preview.get(), {TimelinePreview::Field::built}, f.preview.get(), [&] { f.player->play(); });
    f.fixture.model.setStartFade(0.5);
    f.rebuild(first);
    ASSERT_TRUE(waitFor([&] { return f.player->currentTime().seconds() > 0.2; })) << "the new montage plays";
    EXPECT_EQ(f.player->rate(), 1) << "the seek to the kept time does not undo the press";
}

TEST(TimelinePreviewTest, AFailedBuildKeepsTheLastPictureAndShowsItsError) {
    PreviewFixture f;
    f.startShown();
    const auto first = f.preview->built();
    f.fail = true;
    f.fixture.model.setEndFade(1);
    f.fixture.scheduler.advance(TimelinePreview::kRebuildPause);
    ASSERT_TRUE(waitFor([&] { return f.preview->buildError().has_value(); }));
    EXPECT_EQ(*f.preview->buildError(), "cannot create video track");
    EXPECT_EQ(f.preview->built(), first);
    EXPECT_TRUE(f.player->hasItem());
    f.fail = false;
    f.fixture.model.setEndFade(0.5);
    f.rebuild(first);
    EXPECT_FALSE(f.preview->buildError());
}

}  // namespace
}  // namespace quarrow::app
