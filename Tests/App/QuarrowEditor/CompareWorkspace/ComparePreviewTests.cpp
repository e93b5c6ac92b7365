/*
 * Drives the compare preview from a model edit to the picture: the edit starts a pause, the pause
 * ends in an alignment, and after a further pause a build runs on another thread and its
 * composition replaces the one shown. Pauses pass when a test advances the fixture's scheduler,
 * while builds and GPS alignments finish in real time and are awaited with waitFor. One fixture
 * lines up a real recording by marks and has a player; the other uses GPS rides and a made-up
 * build. Both count builds, so work that must not happen can be checked too.
 */
#include "CompareWorkspace/ComparePreview.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/UndoTracker.h"
#include "QuarrowKit/Render/FramingRef.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>

namespace quarrow::app {
namespace {

using testing::waitFor;

// Loaded on the first call and shared from then on. The fixture still adds two separate items over
// it, so A and B have different ids and count as a pair.
std::shared_ptr<const Ride> cameraRide() {
    static const std::shared_ptr<const Ride> ride =
        Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")});
    return ride;
}

// Two items of the real 10.5 s camera recording lined up by the marks (3, 3) and (8, 8), the builds counted,
// with a switch that makes builds fail and a gate that holds the next build until it is opened.
struct PreviewFixture {
    PreviewFixture() {
        a = fixture.addRide(cameraRide());
        b = fixture.addRide(cameraRide());
        auto& model = fixture.model;
        model.setCompareAID(a->id());
        model.setCompareBID(b->id());
        model.setCompareSync(RideAlignment::Method::manual);
        model.setCompareMarks({SyncMark(3, 3), SyncMark(8, 8)});
        player = std::make_shared<media::Player>(media::Player::Options{});
        preview = std::make_unique<ComparePreview>(model, player);
        // Runs on a worker thread. The count rises before the gate, so a test can see that a build
        // has begun while it is still held; fail is read after the gate, so its value at that
        // moment decides how the build ends.
        preview->setBuilderForTesting([this](const CompareBuildInputs& in) {
            ++builds;
            {
                std::unique_lock lock(gateMutex);
                // The condition is checked again on each wake-up, so a spurious one does not let
                // the build through.
                gateOpened.wait(lock, [this] { return !gated; });
            }
            if (fail) throw std::runtime_error("cannot create video tracks");
            return buildComparison(in);
        });
        // The field goes true and then false in one run; counting just the true side makes it one
        // per alignment.
        observe(preview.get(), {ComparePreview::Field::aligning}, preview.get(), [this] {
            if (preview->aligning()) ++alignRuns;
        });
        observe(preview.get(), {ComparePreview::Field::buildError}, preview.get(), [this] { ++errorWrites; });
    }
    // The gate opens first, since a held build would otherwise never end. The wait then keeps the
    // counters and the mutex alive until the builder is done with them. A preview that is aligned
    // but was never built also reports building, so without the check for 0 builds the wait would
    // run until it gave up.
    ~PreviewFixture() {
        open();
        waitFor([&] { return builds == 0 || !building(); });
        player->pause();
    }
    bool building() const { return preview->building(); }
    // The flag changes under the mutex, so a build about to wait cannot miss the notification.
    // Opening twice does no harm, which lets the destructor call it after a test has.
    void open() {
        const std::lock_guard lock(gateMutex);
        gated = false;
        gateOpened.notify_all();
    }
    // An alignment by marks is finished when the scheduler returns, so no waiting is needed. A
    // failed ASSERT leaves this helper but not the test that called it.
    void startAligned() {
        preview->start();
        fixture.scheduler.advance(ComparePreview::kRealignPause);
        ASSERT_TRUE(preview->alignment()) << preview->alignError().value_or("");
    }
    void startShown() {
        startAligned();
        fixture.scheduler.advance(ComparePreview::kRebuildPause);
        ASSERT_TRUE(waitFor([&] { return preview->built() != nullptr; }));
    }
    // Call it after the edit, with the composition shown before. The old one stays up while the
    // new one is made, so a change of pointer is what tells that the build has landed; a check for
    // null would pass at once.
    void rebuild(const std::shared_ptr<const BuiltComposition>& old) {
        fixture.scheduler.advance(ComparePreview::kRebuildPause);
        ASSERT_TRUE(waitFor([&] { return preview->built() != old; }));
    }

    testing::ModelFixture fixture;
    std::shared_ptr<RideItem> a;
    std::shared_ptr<RideItem> b;
    std::atomic<int> builds{0};
    std::atomic<bool> fail{false};
    // Guards gated, which is a plain bool; the build count and the fail switch are atomic because
    // the builder touches them without this lock.
    std::mutex gateMutex;
    std::condition_variable gateOpened;
    bool gated = false;
    int alignRuns = 0;
    int errorWrites = 0;
    std::shared_ptr<media::Player> player;
    // Declared last so it is destroyed first, while the model, the player and the counters its
    // callbacks use still exist.
    std::unique_ptr<ComparePreview> preview;
};

// The pause is longer than 0.1 s and over by 0.15 s. The second edit comes at 0.1, so at 0.2 it is
// only 0.1 old and nothing has run; at 0.25 the pause is over and one run covers both edits.
TEST(ComparePreviewTest, KeyChangesWithinThePauseAlignOnce) {
    PreviewFixture f;
    f.preview->start();
    EXPECT_EQ(f.alignRuns, 0) << "the pause comes first";
    f.fixture.scheduler.advance(0.1);
    f.fixture.model.setCompareMarks({SyncMark(3, 3), SyncMark(8, 8.5)});
    f.fixture.scheduler.advance(0.1);
    EXPECT_EQ(f.alignRuns, 0) << "the second change started the pause again";
    f.fixture.scheduler.advance(0.05);
    EXPECT_EQ(f.alignRuns, 1);
    ASSERT_TRUE(f.preview->alignment());
    EXPECT_EQ(f.preview->alignment()->marks.back().b, 8.5) << "the last change was aligned";
    EXPECT_FALSE(f.preview->aligning());
}

TEST(ComparePreviewTest, AnIncompletePairClearsTheAlignmentAtOnce) {
    PreviewFixture f;
    f.startAligned();
    // The same ride on both sides counts as incomplete, just like a missing B.
    f.fixture.model.setCompareBID(f.a->id());
    EXPECT_FALSE(f.preview->alignment()) << "no pause";
    EXPECT_FALSE(f.preview->aligning());
    // Long enough for a run started by the change to show up; the count of 1 is the run from
    // startAligned.
    f.fixture.scheduler.advance(1);
    EXPECT_EQ(f.alignRuns, 1);
    f.fixture.model.setCompareBID(std::nullopt);
    EXPECT_FALSE(f.preview->alignment());
    EXPECT_FALSE(f.preview->error());
}

TEST(ComparePreviewTest, AFailedAlignmentClearsThePreview) {
    PreviewFixture f;
    f.startShown();
    ASSERT_TRUE(f.player->hasItem());
    // The marks cross: A goes from 3 to 8 while B goes from 8 back to 3, which no alignment can
    // follow.
    f.fixture.model.setCompareMarks({SyncMark(3, 8), SyncMark(8, 3)});
    f.fixture.scheduler.advance(ComparePreview::kRealignPause);
    ASSERT_TRUE(f.preview->alignError());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(f.preview->alignError()->rfind("Alignment failed: ", 0), 0u) << *f.preview->alignError();
    EXPECT_EQ(f.preview->error(), f.preview->alignError());
    EXPECT_FALSE(f.preview->alignment());
    EXPECT_EQ(f.preview->built(), nullptr);
    EXPECT_FALSE(f.player->hasItem());
    f.fixture.scheduler.advance(1);
    // The one build is the one startShown waited for.
    EXPECT_EQ(f.builds, 1) << "nothing builds without an alignment";

    // Good marks again: the error goes and the comparison comes back.
    f.fixture.model.setCompareMarks({SyncMark(3, 3), SyncMark(8, 8)});
    f.fixture.scheduler.advance(ComparePreview::kRealignPause);
    EXPECT_FALSE(f.preview->alignError());
    f.fixture.scheduler.advance(ComparePreview::kRebuildPause);
    ASSERT_TRUE(waitFor([&] { return f.preview->built() != nullptr; }));
    EXPECT_TRUE(f.player->hasItem());
}

// Having no marks yet is a normal state, not a failure: alignment, picture and player item go as
// they do after a failed alignment, but no error is set.
TEST(ComparePreviewTest, ManualSyncWithoutMarksEmptiesThePreviewWithoutAWord) {
    PreviewFixture f;
    f.startShown();
    f.fixture.model.setCompareMarks({});
    f.fixture.scheduler.advance(ComparePreview::kRealignPause);
    EXPECT_FALSE(f.preview->alignment());
    EXPECT_FALSE(f.preview->error());
    EXPECT_EQ(f.preview->built(), nullptr);
    EXPECT_FALSE(f.player->hasItem());
}

TEST(ComparePreviewTest, ABuildWaitsForThePauseAndRendersAtThePreviewSize) {
    PreviewFixture f;
    f.startAligned();
    // Building is true from the moment there is an alignment without a picture, before the builder
    // has been called.
    EXPECT_TRUE(f.preview->building()) << "aligned, nothing built yet";
    // Stops just short of the pause and then covers the last 0.01 s, which pins the start of the
    // build to the pause itself.
    f.fixture.scheduler.advance(ComparePreview::kRebuildPause - 0.01);
    EXPECT_EQ(f.builds, 0);
    f.fixture.scheduler.advance(0.01);
    ASSERT_TRUE(waitFor([&] { return f.preview->built() != nullptr; }));
    EXPECT_EQ(f.preview->built()->renderSize, (base::Size{1280, 720}));
    ASSERT_EQ(f.preview->built()->lanes.size(), 2u);
    EXPECT_EQ(f.preview->built()->lanes[0].rect, (base::Rect{0, 0, 640, 720}));
    EXPECT_FALSE(f.preview->building());
    EXPECT_EQ(f.player->currentTime().seconds(), 0);
}

TEST(ComparePreviewTest, ACancelledBuildWritesNothingItsFailureIncluded) {
    PreviewFixture f;
    f.gated = true;
    f.fail = true;
    f.startAligned();
    f.fixture.scheduler.advance(ComparePreview::kRebuildPause);
    // The count rises before the gate, so 1 means that the first build has begun and is being
    // held.
    ASSERT_TRUE(waitFor([&] { return f.builds == 1; }));
    // The rider is renamed while the first build runs: that build fails, but it is no longer wanted.
    f.fixture.model.setNameA("Al");
    {
        const std::lock_guard lock(f.gateMutex);
        f.fail = false;
    }
    f.open();
    f.fixture.scheduler.advance(ComparePreview::kRebuildPause);
    ASSERT_TRUE(waitFor([&] { return f.preview->built() != nullptr; }));
    EXPECT_EQ(f.builds, 2);
    EXPECT_EQ(f.errorWrites, 0) << "the superseded run's failure never shows";
    EXPECT_FALSE(f.preview->buildError());
}

TEST(ComparePreviewTest, AFailedBuildKeepsTheLastPictureAndShowsItsError) {
    PreviewFixture f;
    f.startShown();
    const auto first = f.preview->built();
    // Switched before the edit, so the build that the edit starts is sure to see it.
    f.fail = true;
    f.fixture.model.setCompareAudio(CompareAudio::none);
    f.fixture.scheduler.advance(ComparePreview::kRebuildPause);
    ASSERT_TRUE(waitFor([&] { return f.preview->buildError().has_value(); }));
    EXPECT_EQ(*f.preview->buildError(), "cannot create video tracks");
    EXPECT_EQ(f.preview->built(), first);
    EXPECT_TRUE(f.player->hasItem());
    f.fail = false;
    // Another sound changes the build key again, and the build that follows clears the error when
    // it succeeds.
    f.fixture.model.setCompareAudio(CompareAudio::b);
    f.rebuild(first);
    EXPECT_FALSE(f.preview->buildError());
}

TEST(ComparePreviewTest, ASwapKeepsTheTimeAndThenTheRate) {
    PreviewFixture f;
    f.startShown();
    f.player->seek(media::MediaTime::fromSeconds(4, 600), media::MediaTime(), media::MediaTime());
    // A seek takes effect some time after the call, so the test waits for the clock to arrive.
    ASSERT_TRUE(waitFor([&] { return std::abs(f.player->currentTime().seconds() - 4) < 0.01; }));
    f.player->play();
    auto before = f.preview->built();
    f.fixture.model.setNameA("Al");
    // Read after the rename and before the swap. The player keeps running meanwhile, so a swap
    // that holds the time ends up at or past this value, while one that starts over would be near
    // 0.
    const double renamedAt = f.player->currentTime().seconds();
    f.rebuild(before);
    ASSERT_TRUE(waitFor([&] { return f.player->rate() == 1; })) << "playing stays playing";
    EXPECT_GE(f.player->currentTime().seconds(), renamedAt) << "not from the start";

    f.player->pause();
    f.player->seek(media::MediaTime::fromSeconds(6, 600), media::MediaTime(), media::MediaTime());
    ASSERT_TRUE(waitFor([&] { return std::abs(f.player->currentTime().seconds() - 6) < 0.01; }));
    before = f.preview->built();
    f.fixture.model.setNameB("Bea");
    f.rebuild(before);
    // The new item has to be taken to 6 s before the rate is checked, otherwise a player that has
    // not settled yet could pass as paused.
    ASSERT_TRUE(waitFor([&] { return std::abs(f.player->currentTime().seconds() - 6) < 0.01; }));
    EXPECT_EQ(f.player->rate(), 0) << "paused stays paused";
}

TEST(ComparePreviewTest, ACropIsStoredForItsHalfsShapeAndNeverRebuilds) {
    PreviewFixture f;
    f.startShown();
    auto lanes = f.preview->cropLanes();
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].title, "A");
    EXPECT_EQ(lanes[1].title, "B");
    EXPECT_EQ(lanes[1].color, f.fixture.model.overlay().riderColors[1].cgColor());

    const Framing framing{1, 0, 1.8};
    // Index 1 is B's half. The crop goes to two places: the model, under the half's size, and the
    // framing that the built composition already draws with, which is why no build is needed.
    f.preview->setFraming(1, framing);
    const base::Size half{640, 720};
    EXPECT_EQ(f.fixture.model.compareFramings()[1][half], framing);
    EXPECT_EQ(f.fixture.model.compareFramings()[0][half], Framing::centered()) << "only B's half";
    EXPECT_EQ(f.preview->built()->lanes[1].framing->value(), framing);
    EXPECT_EQ(f.preview->cropLanes()[1].framing, framing);
    // There are two lanes, so 2 and -1 are both out of range and must change nothing.
    f.preview->setFraming(2, Framing{-1, 0, 2});
    f.preview->setFraming(-1, Framing{-1, 0, 2});
    f.fixture.scheduler.advance(1);
    EXPECT_EQ(f.builds, 1) << "a crop never rebuilds";

    // Stacked halves have another shape: they show centred until cropped.
    const auto before = f.preview->built();
    f.fixture.model.setCompareLayout(LayoutChoice::stacked);
    f.rebuild(before);
    // The crop was stored for 640 x 720. A stacked half is 1280 x 360, for which nothing is
    // stored, and B's begins at 720 / 2 = 360.
    EXPECT_EQ(f.preview->cropLanes()[1].framing, Framing::centered());
    EXPECT_EQ(f.preview->cropLanes()[1].geometry.rect, (base::Rect{0, 360, 1280, 360}));
}

TEST(ComparePreviewTest, ACropIsOneUndoStepAndItsUndoNeverRebuilds) {
    PreviewFixture f;
    f.startShown();
    UndoManager manager;
    UndoTracker& tracker = UndoTracker::of(f.fixture.model);
    tracker.history().attach(&manager);
    // Lets the tracker settle before the steps are counted, so that nothing left from the setup is
    // counted together with the crop.
    f.fixture.scheduler.advance(1);
    const auto steps = manager.undoCount();
    const auto before = f.fixture.model.compareFramings();
    f.preview->setFraming(0, Framing{-1, 0.5, 2});
    f.fixture.scheduler.advance(1);
    ASSERT_EQ(manager.undoCount(), steps + 1);
    tracker.history().undo();
    EXPECT_EQ(f.fixture.model.compareFramings(), before);
    // This is the composition built at the start, so undo has to reach its live framing as well as
    // the model.
    EXPECT_EQ(f.preview->built()->lanes[0].framing->value(), Framing::centered()) << "the picture follows";
    tracker.history().redo();
    EXPECT_EQ(f.preview->built()->lanes[0].framing->value(), (Framing{-1, 0.5, 2}));
    EXPECT_EQ(f.fixture.model.compareFramings()[0][(base::Size{640, 720})], (Framing{-1, 0.5, 2}));
    // The manager is declared after the fixture and destroyed before it, so it is detached while
    // both exist.
    tracker.history().attach(nullptr);
    f.fixture.scheduler.advance(1);
    EXPECT_EQ(f.builds, 1) << "neither the crop nor its undo rebuilds";
}

// Without a built picture there are no halves, and so no shape to store a crop under.
TEST(ComparePreviewTest, CropsBeforeAnyBuildAreIgnored) {
    PreviewFixture f;
    f.preview->start();
    EXPECT_TRUE(f.preview->cropLanes().empty());
    const auto before = f.fixture.model.compareFramings();
    f.preview->setFraming(0, Framing{1, 0, 2});
    EXPECT_EQ(f.fixture.model.compareFramings(), before);
}

// Two 90 s rides of one road lined up by GPS over A's first 60 s, without a player; each build makes a
// composition as long as A's section of the alignment it was given.
struct GPSPair {
    GPSPair() {
        a = fixture.addRide(90);
        b = fixture.addRide(90);
        a->setClip(0, 60);
        fixture.model.setCompareAID(a->id());
        fixture.model.setCompareBID(b->id());
        preview = std::make_unique<ComparePreview>(fixture.model, nullptr);
        preview->setBuilderForTesting([this](const CompareBuildInputs& in) {
            ++builds;
            BuiltComposition built;
            // The length gives away which alignment a build was made from: 60 for the section
            // 0–60, 30 for 0–30.
            built.duration = in.values.alignment.aEnd - in.values.alignment.aStart;
            return built;
        });
        preview->start();
        aligned();
        fixture.scheduler.advance(ComparePreview::kRebuildPause);
        EXPECT_TRUE(waitFor([&] { return preview->built() != nullptr; }));
    }
    // The builder counts in this object, so running work has to end before the members go.
    ~GPSPair() {
        waitFor([&] { return WorkPools::runningCount() == 0; });
    }
    /// Lets the pause pass and waits for the route follow to land.
    void aligned() {
        fixture.scheduler.advance(ComparePreview::kRealignPause);
        ASSERT_TRUE(waitFor([&] { return !preview->aligning(); }));
    }

    testing::ModelFixture fixture;
    std::shared_ptr<RideItem> a;
    std::shared_ptr<RideItem> b;
    std::atomic<int> builds{0};
    std::unique_ptr<ComparePreview> preview;
};

TEST(ComparePreviewTest, ANewSectionIsBuiltFromItsOwnAlignment) {
    GPSPair p;
    ASSERT_NEAR(p.preview->built()->duration, 60, 0.5);
    // A's Out moves: B's start stays where it was, A's section halves.
    p.a->setClip(0, 30);
    EXPECT_FALSE(p.preview->alignmentCurrent());
    p.fixture.scheduler.advance(ComparePreview::kRebuildPause);  // the follow starts, and the old build's pause ends
    // Waits for the follow and for any build, so a build wrongly made from the old alignment would
    // be counted below.
    ASSERT_TRUE(waitFor([&] { return !p.preview->aligning() && WorkPools::runningCount() == 0; }));
    ASSERT_TRUE(p.preview->alignmentCurrent()) << p.preview->alignError().value_or("");
    EXPECT_NEAR(p.preview->alignment()->aEnd, 30, 0.5);
    EXPECT_NEAR(p.preview->alignment()->bStart, 0, 0.5);
    // The new alignment starts a pause of its own before its build.
    p.fixture.scheduler.advance(ComparePreview::kRebuildPause);
    ASSERT_TRUE(waitFor([&] { return WorkPools::runningCount() == 0; }));
    EXPECT_NEAR(p.preview->built()->duration, 30, 0.5) << "the preview shows the 30 s section";
    // The first build is the fixture's own; a third would mean that the old alignment had been
    // built again.
    EXPECT_EQ(p.builds, 2) << "one build, from the new alignment";
}

TEST(ComparePreviewTest, AnExportWaitsForTheAlignmentOfThePairAsItIs) {
    GPSPair p;
    const auto before = p.preview->exportSubject();
    ASSERT_TRUE(before);
    EXPECT_NEAR(before->duration, 60, 0.5);
    // B is replaced by a 20 s ride of the same road, and Export is pressed at once.
    const auto shorter = p.fixture.addRide(20);
    p.fixture.model.setCompareBID(shorter->id());
    EXPECT_FALSE(p.preview->exportSubject()) << "the old B's alignment would give a 60 s export";
    // The old alignment stays readable while the export is withheld, so having an alignment does
    // not mean that it fits the present pair.
    EXPECT_TRUE(p.preview->alignment()) << "the status line keeps it meanwhile";
    p.aligned();
    const auto after = p.preview->exportSubject();
    ASSERT_TRUE(after) << p.preview->alignError().value_or("");
    // In a race the export ends with the shorter side, and B has 20 s at most; the small margin is
    // for rounding.
    EXPECT_LE(after->duration, 20 + 1e-6) << "all the new B has";
}

TEST(ComparePreviewTest, APairWithoutGPSSwitchesToManualMarks) {
    struct Row {
        const char* name;
        bool bHasGPS;
        bool chooseB;
        RideAlignment::Method sync;
    };
    // The switch needs a full pair: with only A chosen, the sync stays on GPS even though the
    // unchosen ride has none.
    const std::vector<Row> rows = {
        {"B without GPS", false, true, RideAlignment::Method::manual},
        {"both with GPS", true, true, RideAlignment::Method::gps},
        {"only A chosen", false, false, RideAlignment::Method::gps},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::ModelFixture f;
        const auto a = f.addRide(60);
        testing::RideShape shape;
        shape.chapters = {60};
        const auto b = f.addRide(row.bHasGPS ? testing::rideWithGPS(60) : testing::makeRide(shape));
        ComparePreview preview(f.model, nullptr);
        f.model.setCompareAID(a->id());
        preview.start();
        // B is chosen after the start, so the change of pair triggers the check. The scheduler is
        // not advanced, which shows that the switch happens without a pause.
        if (row.chooseB) f.model.setCompareBID(b->id());
        EXPECT_EQ(f.model.compareSync(), row.sync);
    }
    // The check runs when the pair changes, not for every edit: going back to GPS sticks.
    testing::ModelFixture f;
    const auto a = f.addRide(60);
    const auto b = f.addRide(testing::makeRide(testing::RideShape{}));
    f.model.setCompareAID(a->id());
    f.model.setCompareBID(b->id());
    ComparePreview preview(f.model, nullptr);
    preview.start();
    EXPECT_EQ(f.model.compareSync(), RideAlignment::Method::manual) << "checked when the workspace starts";
    f.model.setCompareSync(RideAlignment::Method::gps);
    // An edit that leaves the pair alone must not run the check again, or it would undo the user's
    // return to GPS.
    f.model.setNameA("Al");
    EXPECT_EQ(f.model.compareSync(), RideAlignment::Method::gps);
}

}  // namespace
}  // namespace quarrow::app
