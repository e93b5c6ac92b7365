/*
 * Runs the photo editor's preview against a real player and checks when it builds a new
 * composition, which edits only reach the one already shown, and what becomes of the playhead, the
 * crop and the error. All tests but one share a fixture. An edit that needs a new composition
 * first waits out a pause on a scheduler the test moves by hand, then the build runs in real time,
 * so tests advance the one and poll for the other. The first build has no such pause and comes
 * from start().
 */
#include "Inspectors/PhotoPreview.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

namespace quarrow::app {
namespace {

using testing::waitFor;

// The photo editor's preview of a camera JPEG in a real player, its builds counted and their inputs kept,
// with a switch that makes the next builds fail, and every change of `building` recorded.
struct PhotoFixture {
    PhotoFixture() {
        item = fixture.addPhoto(4);
        media::Player::Options options;
        options.frameSink = [this](std::shared_ptr<const media::VideoFrame>) { ++frames; };
        player = std::make_shared<media::Player>(std::move(options));
        preview = std::make_unique<PhotoPreview>(fixture.model, item, player);
        preview->setBuilderForTesting([this](const PhotoBuildInputs& in) {
            // The count rises before the work and the inputs are recorded at its end, so the two
            // numbers differ while a build runs. settle() and the destructor wait for them to
            // meet.
            ++builds;
            if (fail) {
                // A build that is made to fail is recorded as well. Otherwise finishedBuilds()
                // would stay one behind and later waits would run into their timeout.
                record(in);
                throw std::runtime_error("cannot create video track");
            }
            BuiltComposition built = PhotoPreview::build(in);
            record(in);
            return built;
        });
        observe(preview.get(), {PhotoPreview::Field::building}, preview.get(),
                [this] { buildingChanges.push_back(preview->building()); });
    }
    // The builder and the frame sink capture this fixture, so a running build has to end before
    // the mutex, the counters and the inputs are destroyed. This body runs ahead of the members'
    // destruction.
    ~PhotoFixture() {
        waitFor([&] { return builds == finishedBuilds(); });
        player->pause();
    }

    void record(const PhotoBuildInputs& in) {
        const std::lock_guard lock(mutex);
        inputs.push_back(in);
    }
    int finishedBuilds() {
        const std::lock_guard lock(mutex);
        return static_cast<int>(inputs.size());
    }
    // Needs at least one recorded build, since back() on an empty vector is undefined. The copy
    // lets the caller read the inputs after the lock is released.
    PhotoBuildInputs lastInputs() {
        const std::lock_guard lock(mutex);
        return inputs.back();
    }
    // A failed ASSERT here leaves only this helper. The calling test carries on and may then find
    // no composition.
    void startShown() {
        preview->start();
        ASSERT_TRUE(waitFor([&] { return preview->built() && !preview->building(); }));
    }
    /// Lets the quiet pause pass and waits until the build it starts has ended.
    void settle() {
        // Advancing the scheduler only starts the build. Its end comes in real time and has to be
        // polled for.
        fixture.scheduler.advance(PhotoPreview::kRebuildPause);
        ASSERT_TRUE(waitFor([&] { return !preview->building() && builds == finishedBuilds(); }));
    }
    double playerTime() const { return player->currentTime().seconds(); }

    // Members are destroyed in reverse order, so the preview goes first, while the player, the
    // item and the model it was given still exist. Keep the model fixture first and the preview
    // last.
    testing::ModelFixture fixture;
    std::shared_ptr<PhotoItem> item;
    std::atomic<int> frames{0};
    std::atomic<int> builds{0};
    std::atomic<bool> fail{false};
    std::mutex mutex;
    std::vector<PhotoBuildInputs> inputs;  // guarded by mutex
    std::vector<bool> buildingChanges;
    std::shared_ptr<media::Player> player;
    std::unique_ptr<PhotoPreview> preview;
};

TEST(PhotoPreviewTest, TheFirstBuildStartsAtOnceAtPreviewSize) {
    PhotoFixture f;
    f.preview->start();
    EXPECT_TRUE(f.preview->building());
    EXPECT_TRUE(f.preview->showsSpinner());
    EXPECT_EQ(f.fixture.scheduler.pending(), 0) << "no pause before the first build";
    ASSERT_TRUE(waitFor([&] { return f.preview->built() != nullptr; }));
    EXPECT_FALSE(f.preview->building());
    // The longer side is held to 1280: 1920 x 1080 shrinks by two thirds to 1280 x 720.
    EXPECT_EQ(f.preview->built()->renderSize, (base::Size{1280, 720}));
    EXPECT_EQ(f.preview->aspect(), (base::Size{1920, 1080})) << "the area keeps the format, not the render size";
    EXPECT_NEAR(f.preview->built()->duration, 4, 0.05);
    EXPECT_TRUE(f.player->hasItem());
    EXPECT_TRUE(waitFor([&] { return f.frames > 0; }));

    const PhotoBuildInputs in = f.lastInputs();
    EXPECT_EQ(in.textKey, f.item->id());
    EXPECT_EQ(in.photo, f.item->photo());
}

TEST(PhotoPreviewTest, ABurstOfKeyChangesBuildsOnceWithTheLastValueAfterTheQuietPause) {
    PhotoFixture f;
    f.startShown();
    const auto first = f.preview->built();
    // Drops the changes of the first build, so that the list compared below holds the rebuild's
    // alone.
    f.buildingChanges.clear();

    f.item->setDuration(4.5);
    f.fixture.scheduler.advance(0.1);
    f.item->setDuration(5);
    f.item->setSlowZoom(false);
    f.fixture.scheduler.advance(0.1);
    f.item->setDuration(6);
    // Only 0.2 s have passed on the scheduler since the first change, in two steps of 0.1, and the
    // pause is still open.
    EXPECT_FALSE(f.preview->building()) << "no build starts during the pause";
    EXPECT_EQ(f.builds, 1);
    f.settle();
    EXPECT_EQ(f.builds, 2) << "one build for the burst";
    EXPECT_EQ(f.lastInputs().duration, 6);
    EXPECT_FALSE(f.lastInputs().slowZoom);
    // Compares which composition is shown, not its content: a rebuild puts a new one in place.
    EXPECT_NE(f.preview->built(), first);
    EXPECT_NEAR(f.preview->built()->duration, 6, 0.05);
    EXPECT_EQ(f.buildingChanges, (std::vector<bool>{true, false}));

    // A format change goes through the same pause as a key change. Here the height is the longer
    // side: 1350 becomes 1280 and 1080 becomes 1080 * 1280 / 1350 = 1024.
    f.fixture.model.setPresetID("instagram-feed");
    f.settle();
    EXPECT_EQ(f.builds, 3) << "another format builds";
    EXPECT_EQ(f.preview->built()->renderSize, (base::Size{1024, 1280}));
    EXPECT_EQ(f.preview->aspect(), (base::Size{1080, 1350}));
}

TEST(PhotoPreviewTest, LiveEditsNeverBuildAndReachTheShownLane) {
    PhotoFixture f;
    f.startShown();
    f.buildingChanges.clear();
    // Refers into the shown composition, so the checks below hold only as long as no rebuild
    // replaces it, which is what this test expects.
    const LaneGeometry& lane = f.preview->built()->lanes.front();

    ImageAdjustments adjust;
    adjust.exposure = 0.5;
    f.item->setAdjust(adjust);
    ImageAdjustments look;
    look.contrast = 20;
    f.fixture.model.setLook(look);
    // The lane carries the look and the photo's own adjustments as one value, here contrast 20
    // from the look and exposure 0.5 from the photo.
    EXPECT_EQ(lane.adjust->value(), look.combined(adjust));

    f.fixture.model.setBeforeAfter(true);
    f.preview->setSplit(0.3);
    EXPECT_EQ(lane.adjust->split(), 0.3);
    f.preview->setCropping(true);
    EXPECT_FALSE(lane.adjust->split()) << "no split drawn while cropping";
    f.preview->setCropping(false);
    // Cropping hides the split without forgetting it, so 0.3 comes back without another
    // setSplit().
    EXPECT_EQ(lane.adjust->split(), 0.3);

    f.item->setTexts({TextOverlay(base::Uuid::random(), "Summit", "", TextOverlay::Style::title, 1,
                                  TextOverlay::Tint::white, TextPlacement{}, 0, 2)});
    OverlayConfig overlay = f.fixture.model.overlay();
    overlay.scale = 1.2;
    f.fixture.model.setOverlay(overlay);  // read by the next build only

    // Gives a rebuild that one of these edits had scheduled the chance to start. Without this step
    // the unchanged count would prove little.
    f.fixture.scheduler.advance(1);
    EXPECT_EQ(f.builds, 1);
    EXPECT_TRUE(f.buildingChanges.empty()) << "building never changed";
}

TEST(PhotoPreviewTest, ThePlayheadIsKeptAcrossRebuildsAndHeldToTheNewEnd) {
    PhotoFixture f;
    // Set before the first build, so that the composition is 6 s long and has room for a seek to
    // 5.
    f.item->setDuration(6);
    f.startShown();
    f.player->seek(media::MediaTime::fromSeconds(5, 600));
    ASSERT_TRUE(waitFor([&] { return std::abs(f.playerTime() - 5) < 1e-6; }));

    f.item->setDuration(3);
    f.settle();
    // The old position of 5 lies past the new length of 3 and is pulled back to it. The tolerance
    // is one frame at 30 frames per second, as the player may rest on the last frame instead of
    // the exact end.
    EXPECT_NEAR(f.playerTime(), 3, 1.0 / 30) << "at the new end";

    f.player->seek(media::MediaTime::fromSeconds(2, 600));
    ASSERT_TRUE(waitFor([&] { return std::abs(f.playerTime() - 2) < 1e-6; }));
    f.item->setDuration(8);
    f.settle();
    EXPECT_NEAR(f.playerTime(), 2, 1e-6) << "lengthening keeps it";
}

TEST(PhotoPreviewTest, AFailedBuildKeepsTheShownCompositionAndALaterGoodOneClearsTheError) {
    PhotoFixture f;
    f.startShown();
    const auto first = f.preview->built();

    f.fail = true;
    f.item->setDuration(5);
    f.settle();
    // The text is what the builder's exception carried, passed on unchanged.
    EXPECT_EQ(f.preview->buildError(), std::optional<std::string>("cannot create video track"));
    EXPECT_EQ(f.preview->built(), first);
    EXPECT_FALSE(f.preview->building());
    EXPECT_EQ(f.preview->cropLanes().size(), 1U) << "the crop tools still work on what plays";

    f.fail = false;
    f.item->setDuration(6);
    f.settle();
    EXPECT_FALSE(f.preview->buildError());
    EXPECT_NE(f.preview->built(), first);
}

TEST(PhotoPreviewTest, TheFirstBuildFailingShowsTheErrorAndLeavesNothingToCrop) {
    PhotoFixture f;
    f.fail = true;
    f.preview->start();
    ASSERT_TRUE(waitFor([&] { return f.preview->buildError().has_value(); }));
    EXPECT_FALSE(f.preview->built());
    EXPECT_FALSE(f.preview->building());
    EXPECT_TRUE(f.preview->cropLanes().empty());
    // A framing is stored through a crop lane, and lanes come from a built composition. Before one
    // exists the call must leave the item untouched.
    f.preview->setFraming({0.5, 0, 2});
    EXPECT_EQ(f.item->framings(), FramingSet{}) << "no lane, nothing stored";
}

TEST(PhotoPreviewTest, APhotoThatCannotBeDecodedShowsTheBuildersError) {
    testing::ModelFixture fixture;
    // Its metadata was read at import; its pixels went bad afterwards.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("photo-preview-" + base::Uuid::random().text());
    std::filesystem::create_directories(dir);
    const std::filesystem::path copy = dir / "broken.jpg";
    std::filesystem::copy_file(quarrow::testing::sharedFixture("photos/DSCN0010.jpg"), copy);
    // Loaded while the copy is still intact. Truncating first would make the load fail, and the
    // build would never be reached.
    auto item = std::make_shared<PhotoItem>(Photo::load(copy));
    // The temporary stream closes at the end of this statement, so the broken content is in the
    // file before the build opens it.
    std::ofstream(copy, std::ios::trunc) << "not a picture";
    fixture.model.setPhotos({item});

    // The preview also works with a null player. It uses its regular builder here, as no test
    // builder is set.
    PhotoPreview preview(fixture.model, item, nullptr);
    preview.start();
    ASSERT_TRUE(waitFor([&] { return !preview.building(); }));
    EXPECT_TRUE(preview.buildError()) << "nothing to show says why";
    EXPECT_FALSE(preview.built());
    std::filesystem::remove_all(dir);
}

TEST(PhotoPreviewTest, OneCropLaneWhoseCentredFramingRemovesTheStoredOne) {
    PhotoFixture f;
    EXPECT_TRUE(f.preview->cropLanes().empty()) << "nothing built yet";
    f.startShown();
    const std::vector<CropLane> lanes = f.preview->cropLanes();
    ASSERT_EQ(lanes.size(), 1U);
    EXPECT_EQ(lanes[0].id, 0);
    EXPECT_EQ(lanes[0].title, f.item->photo()->name());
    EXPECT_EQ(lanes[0].geometry.rect.size(), (base::Size{1280, 720}));

    const Framing moved{0, 0.4, 1.5};
    f.preview->setFraming(moved);
    // The key is the format's size, 1920 x 1080, and not the 1280 x 720 at which the preview
    // renders.
    EXPECT_EQ(f.item->framings()[(base::Size{1920, 1080})], moved) << "stored under the shape";
    // This lane was copied out before the edit and still shows the new value, because its geometry
    // shares the framing object with the composition. The plain framing field is a snapshot, so
    // the next line asks for the lanes again.
    EXPECT_EQ(lanes[0].geometry.framing->value(), moved);
    EXPECT_EQ(f.preview->cropLanes()[0].framing, moved);

    f.preview->setFraming(Framing::centered());
    EXPECT_EQ(f.item->framings(), FramingSet{}) << "a centred crop keeps nothing";
    EXPECT_EQ(f.builds, 1);
}

TEST(PhotoPreviewTest, CroppingPausesAtTheMiddleAndLeavingItKeepsThePlayhead) {
    PhotoFixture f;
    f.startShown();
    f.player->play();
    ASSERT_TRUE(waitFor([&] { return f.preview->playing(); }));
    f.preview->setCropping(true);
    // The photo lasts 4 s, so its middle is at 2. Pausing and seeking both take effect later,
    // hence the wait for the two together.
    ASSERT_TRUE(waitFor([&] { return !f.preview->playing() && std::abs(f.playerTime() - 2) < 1e-6; }));
    f.preview->setCropping(false);
    EXPECT_NEAR(f.playerTime(), 2, 1e-6);
}

TEST(PhotoPreviewTest, PlayAtTheEndStartsAgainFromTheStart) {
    PhotoFixture f;
    f.startShown();
    // Close to the end of 4 s but not on it: togglePlay() must count 3.98 as the end and go back,
    // not play the last 0.02 s.
    f.player->seek(media::MediaTime::fromSeconds(3.98, 600));
    ASSERT_TRUE(waitFor([&] { return f.playerTime() > 3.9; }));
    f.preview->togglePlay();
    ASSERT_TRUE(waitFor([&] { return f.preview->playing(); }));
    // Playback is already running when the time is read, so the check allows up to a second
    // instead of asking for 0.
    EXPECT_LT(f.playerTime(), 1) << "from the start";
    f.preview->togglePlay();
    EXPECT_TRUE(waitFor([&] { return !f.preview->playing(); }));
}

}  // namespace
}  // namespace quarrow::app
