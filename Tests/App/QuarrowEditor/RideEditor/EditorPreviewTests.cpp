#include "RideEditor/EditorPreview.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/MediaGate.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/Geometry.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "RideEditor/EditorSession.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace quarrow::app {
namespace {

using testing::waitFor;

// The editor's preview of the real 10.5 s camera recording, its builds counted and their inputs kept, with
// a switch that makes the next builds fail.
struct PreviewFixture {
    PreviewFixture() {
        static const std::shared_ptr<const Ride> ride =
            Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")});
        item = fixture.addRide(ride);
        // Camera lanes would read the sensor streams, whose motion makes a new ride and so a rebuild.
        fixture.model.setVisibleLanes({});
        media::Player::Options options;
        options.frameSink = [this](std::shared_ptr<const media::VideoFrame>) { ++frames; };
        player = std::make_shared<media::Player>(std::move(options));
        session = std::make_unique<EditorSession>(fixture.model, item, player);
        preview = std::make_unique<EditorPreview>(*session);
        preview->setBuilderForTesting([this](const EditorBuildInputs& in) {
            {
                const std::lock_guard lock(mutex);
                inputs.push_back(in);
            }
            ++builds;
            if (fail) throw std::runtime_error("cannot create video track");
            return EditorPreview::build(in);
        });
    }
    ~PreviewFixture() {
        // No build may outlive the counters it writes.
        waitFor([&] { return builds == finishedBuilds(); });
        player->pause();
    }

    int finishedBuilds() {
        const std::lock_guard lock(mutex);
        return static_cast<int>(inputs.size());
    }
    EditorBuildInputs lastInputs() {
        const std::lock_guard lock(mutex);
        return inputs.back();
    }
    /// Starts and waits for the first composition.
    void startShown() {
        preview->start();
        ASSERT_TRUE(waitFor([&] { return preview->built() && !preview->building(); }));
    }
    /// Changes the widgets' size, which changes the key.
    void changeWidgets(double scale) {
        OverlayConfig overlay = fixture.model.overlay();
        overlay.scale = scale;
        fixture.model.setOverlay(overlay);
    }
    /// Lets the quiet pause pass and waits for the composition that follows.
    void rebuild(const std::shared_ptr<const BuiltComposition>& old) {
        fixture.scheduler.advance(EditorPreview::kRebuildPause);
        ASSERT_TRUE(waitFor([&] { return preview->built() != old && !preview->building(); }));
    }

    testing::ModelFixture fixture;
    std::shared_ptr<RideItem> item;
    std::atomic<int> frames{0};
    std::atomic<int> builds{0};
    std::atomic<bool> fail{false};
    std::mutex mutex;
    std::vector<EditorBuildInputs> inputs;  // guarded by mutex
    std::shared_ptr<media::Player> player;
    std::unique_ptr<EditorSession> session;
    std::unique_ptr<EditorPreview> preview;
};

TEST(EditorPreviewTest, TheFirstBuildStartsAtOnceAndOpensAtTheInPoint) {
    PreviewFixture f;
    f.item->setClip(2, 2.2);  // stored shorter than the 0.5 s minimum
    f.preview->start();
    EXPECT_TRUE(f.preview->building());
    EXPECT_TRUE(f.preview->showsSpinner());
    EXPECT_EQ(f.fixture.scheduler.pending(), 0) << "no pause before the first build";
    ASSERT_TRUE(waitFor([&] { return f.preview->built() != nullptr; }));
    EXPECT_FALSE(f.preview->building());
    EXPECT_FALSE(f.preview->showsSpinner());
    EXPECT_FALSE(f.preview->buildError());
    EXPECT_EQ(f.preview->built()->renderSize, (base::Size{1280, 720}));
    EXPECT_EQ(f.preview->aspect(), (base::Size{1920, 1080}));
    EXPECT_NEAR(f.preview->built()->duration, 10.5, 0.1) << "the whole ride, not the clip";

    const EditorBuildInputs in = f.lastInputs();
    EXPECT_EQ(in.start, 2);
    EXPECT_NEAR(in.duration, 0.2, 1e-12) << "the builder gets the stored length";
    EXPECT_EQ(f.preview->key().clipEnd, 2.5) << "the key keeps the minimum";
    EXPECT_TRUE(f.player->hasItem());
    EXPECT_EQ(f.player->currentTime(), media::MediaTime::fromSeconds(2, 600));
    EXPECT_TRUE(waitFor([&] { return f.frames > 0; }));
    EXPECT_EQ(f.builds, 1);
}

TEST(EditorPreviewTest, ChangesWhileShowingBuildOnceAfterAQuietPauseWithTheLastValue) {
    PreviewFixture f;
    f.startShown();
    const auto first = f.preview->built();

    f.changeWidgets(1.2);
    f.fixture.scheduler.advance(0.1);
    f.changeWidgets(1.4);
    f.fixture.scheduler.advance(0.15);  // the first change's pause is over; the second's is not
    EXPECT_EQ(f.builds, 1);
    EXPECT_EQ(f.preview->built(), first);
    EXPECT_TRUE(f.preview->building());
    EXPECT_FALSE(f.preview->showsSpinner()) << "a rebuild keeps the old picture";
    f.fixture.scheduler.advance(0.05);
    ASSERT_TRUE(waitFor([&] { return f.preview->built() != first && !f.preview->building(); }));
    EXPECT_EQ(f.builds, 2);
    EXPECT_EQ(f.lastInputs().overlay.scale, 1.4);

    // Another preset builds at its shape; the same preset again builds nothing.
    const auto second = f.preview->built();
    f.fixture.model.setPresetID("instagram-reel");
    f.rebuild(second);
    EXPECT_EQ(f.preview->built()->renderSize, (base::Size{720, 1280}));
    f.fixture.model.setPresetID("instagram-reel");
    f.fixture.scheduler.advance(1);
    EXPECT_EQ(f.builds, 3);
}

TEST(EditorPreviewTest, ATrimHandleDragBuildsOnceOnRelease) {
    PreviewFixture f;
    f.item->setClip(1, 9);
    f.startShown();
    const auto first = f.preview->built();
    f.session->setHandleDragging(true);
    for (double in = 1.5; in <= 4; in += 0.5) {
        f.item->setClipStart(in);
        f.fixture.scheduler.advance(0.3);
    }
    EXPECT_EQ(f.builds, 1);
    EXPECT_FALSE(f.preview->building());
    f.session->setHandleDragging(false);
    f.rebuild(first);
    EXPECT_EQ(f.builds, 2);
    EXPECT_EQ(f.lastInputs().start, 4);
}

TEST(EditorPreviewTest, AFailedBuildKeepsTheOldPictureAndSaysWhy) {
    PreviewFixture f;
    f.startShown();
    const auto first = f.preview->built();
    f.fail = true;
    f.changeWidgets(1.2);
    f.fixture.scheduler.advance(EditorPreview::kRebuildPause);
    ASSERT_TRUE(waitFor([&] { return !f.preview->building(); }));
    EXPECT_EQ(f.preview->buildError(), std::optional<std::string>("cannot create video track"));
    EXPECT_EQ(f.preview->built(), first);
    EXPECT_TRUE(f.player->hasItem());

    // The same key is not tried again; the next change is, and its success clears the error.
    f.fail = false;
    f.changeWidgets(1.2);
    f.fixture.scheduler.advance(1);
    EXPECT_EQ(f.builds, 2);
    f.changeWidgets(1.3);
    f.rebuild(first);
    EXPECT_FALSE(f.preview->buildError());
}

TEST(EditorPreviewTest, ARebuildKeepsThePlayersTimeAndRate) {
    PreviewFixture f;
    f.startShown();
    f.session->goTo(4.2);

    const auto first = f.preview->built();
    f.changeWidgets(1.2);
    f.rebuild(first);
    EXPECT_EQ(f.player->currentTime(), media::MediaTime::fromSeconds(4.2, 600)) << "paused: the same frame";
    EXPECT_EQ(f.player->rate(), 0);

    f.player->play();
    const auto second = f.preview->built();
    f.changeWidgets(1.4);
    f.rebuild(second);
    EXPECT_GE(f.player->currentTime().seconds(), 4.2) << "not back at the start";
    ASSERT_TRUE(waitFor([&] { return f.player->currentTime().seconds() > 4.3; }));
    EXPECT_EQ(f.player->rate(), 1);
}

TEST(EditorPreviewTest, LiveEditsGoIntoTheBuiltBoxesAndIntoTheNextBuild) {
    PreviewFixture f;
    f.startShown();
    const LaneGeometry lane = f.preview->built()->lanes.front();

    const Framing framing{0.5, 0, 2};
    f.preview->setFraming(framing);
    EXPECT_EQ(lane.framing->value(), framing);
    EXPECT_EQ(f.item->framings()[lane.rect.size()], framing);
    EXPECT_EQ(f.item->framings()[(base::Size{1920, 1080})], framing) << "stored by shape, as the builds read it";

    struct Step {
        const char* what;
        std::function<void()> change;
        std::optional<double> split;
    };
    const Step steps[] = {
        {"before/after on", [&] { f.fixture.model.setBeforeAfter(true); }, 0.5},
        {"crop mode alone does not run it", [&] { f.session->setCropping(true); }, 0.5},
        {"a divider move while cropping hides it", [&] { f.session->setSplit(0.3); }, std::nullopt},
        {"after cropping, the next move shows it",
         [&] {
             f.session->setCropping(false);
             f.session->setSplit(0.4);
         },
         0.4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(lane.adjust->split(), step.split);
    }

    ImageAdjustments look;
    look.straighten = 3;
    f.fixture.model.setLook(look);
    EXPECT_EQ(lane.adjust->value().straighten, 3);

    const TextOverlay title(base::Uuid::random(), "Pass", "", TextOverlay::Style::panel, 1, TextOverlay::Tint::white,
                            {}, 0, 5);
    f.item->setTexts({title});
    EXPECT_EQ(f.preview->built()->texts->items().size(), 1u);
    f.fixture.model.setSelectedTextID(title.id);
    EXPECT_EQ(f.preview->built()->texts->solid(), title.id);

    // A framing set while a rebuild runs reaches the new composition, though the build read the older one.
    const auto first = f.preview->built();
    f.changeWidgets(1.2);
    f.fixture.scheduler.advance(EditorPreview::kRebuildPause);
    const Framing later{-0.5, 0.2, 1.5};
    f.preview->setFraming(later);
    ASSERT_TRUE(waitFor([&] { return f.preview->built() != first && !f.preview->building(); }));
    const LaneGeometry& now = f.preview->built()->lanes.front();
    EXPECT_EQ(f.lastInputs().framing, framing);
    EXPECT_EQ(now.framing->value(), later);
    EXPECT_EQ(now.adjust->split(), 0.4);
    EXPECT_EQ(now.adjust->value().straighten, 3);
    EXPECT_EQ(f.preview->built()->texts->solid(), title.id);
}

TEST(EditorPreviewTest, ALiveEditDrawsThePausedFrameAgainWithoutARebuild) {
    PreviewFixture f;
    f.startShown();
    ASSERT_TRUE(waitFor([&] { return f.frames > 0 && f.player->rate() == 0; }));
    // Whatever the first build's seek still shows comes in first.
    f.fixture.scheduler.advance(1);
    QCoreApplication::processEvents();
    const int before = f.frames;
    f.preview->setFraming({0.2, 0, 1.5});
    ASSERT_TRUE(waitFor([&] { return f.frames > before; })) << "the paused frame is drawn again";
    // A second edit inside the window waits for it, then draws once more.
    const int after = f.frames;
    f.preview->setFraming({0.4, 0, 1.5});
    f.fixture.scheduler.advance(RedrawThrottle::kWindow);
    EXPECT_TRUE(waitFor([&] { return f.frames > after; }));
    EXPECT_EQ(f.builds, 1);
}

TEST(EditorPreviewTest, CameraSensorsAreReadOnlyWhenSomethingShowsThem) {
    PreviewFixture f;
    f.fixture.model.setVisibleLanes({DataLaneKind::power});
    OverlayConfig overlay;
    overlay.widgets = {WidgetKind::speedometer};
    f.fixture.model.setOverlay(overlay);
    f.startShown();
    EXPECT_FALSE(f.item->sensorsLoading());
    EXPECT_FALSE(f.item->sensors());

    f.fixture.model.setVisibleLanes({DataLaneKind::power, DataLaneKind::lean});
    EXPECT_TRUE(f.item->sensorsLoading() || f.item->sensors());
    EXPECT_TRUE(waitFor([&] { return f.item->sensors() != nullptr; }));
}

/// The camera file in a scratch folder, loaded as a ride whose editor preview has been built.
struct ShownCameraRide {
    quarrow::testing::ScratchDirectory scratch;
    std::filesystem::path file = scratch / "GX010045.MP4";
    testing::ModelFixture fixture;
    base::Uuid id;
    std::shared_ptr<media::Player> player = std::make_shared<media::Player>(media::Player::Options{});
    std::unique_ptr<EditorSession> session;
    std::unique_ptr<EditorPreview> preview;

    ShownCameraRide() {
        std::filesystem::copy_file(quarrow::testing::sharedFixture("camera/max-heromode.mp4"), file);
        ProjectSession::of(fixture.model);
        const auto item = fixture.addRide(Ride::load({file}));
        id = item->id();
        fixture.model.setVisibleLanes({});
        session = std::make_unique<EditorSession>(fixture.model, item, player);
        preview = std::make_unique<EditorPreview>(*session);
        preview->start();
    }
    ~ShownCameraRide() { player->pause(); }

    bool built() const {
        return waitFor([&] { return preview->built() && !preview->building(); });
    }
    /// The ride went aside as kept, as when its file is missing, and the rider was told.
    void expectSetAside() const {
        ASSERT_TRUE(waitFor([&] { return fixture.model.item(id) == nullptr; }));
        EXPECT_TRUE(fixture.model.leftOutIDs().contains(id)) << "kept as when its file is missing";
        EXPECT_EQ(fixture.model.errorTitle(), "A ride's file changed");
    }
};

// A ride whose file another recording was copied over played that recording under the ride's speed, distance and
// map. The build judges the file first: the ride goes aside as kept and is told, and the picture shown stays its own.
TEST(EditorPreviewTest, AFileAnotherRecordingOverwroteIsNeverShownUnderTheRide) {
    ShownCameraRide f;
    ASSERT_TRUE(f.built());
    const auto own = f.preview->built();

    quarrow::testing::overwriteWithAnotherRecording(f.file, 2);
    OverlayConfig overlay = f.fixture.model.overlay();
    overlay.scale = 1.2;
    f.fixture.model.setOverlay(overlay);
    f.fixture.scheduler.advance(EditorPreview::kRebuildPause);
    f.expectSetAside();
    ASSERT_TRUE(waitFor([&] { return !f.preview->building(); }));
    EXPECT_EQ(f.preview->built(), own) << "nothing of the other recording shows";
}

// A ride showing in Edit went on playing another recording copied over its file, its picture frozen under a running
// speedometer, and nothing was said until another ride was selected and this one again. What a preview shows is
// watched: the ride goes aside and is told at once, while it shows and while it plays, without another build.
TEST(EditorPreviewTest, ARideIsToldAtOnceWhenAnotherRecordingOverwritesItWhileItShows) {
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "playing" : "showing");
        ShownCameraRide f;
        ASSERT_TRUE(f.built());
        EXPECT_THAT(MediaGate::of(f.fixture.model).watchedForTesting(), ::testing::Contains(f.file));
        if (playing) f.player->play();

        quarrow::testing::overwriteWithAnotherRecording(f.file, 2);
        f.expectSetAside();
    }
}

}  // namespace
}  // namespace quarrow::app
