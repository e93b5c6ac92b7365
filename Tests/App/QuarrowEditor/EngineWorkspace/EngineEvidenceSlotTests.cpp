/*
 * Checks how the evidence read from a ride's sound is kept in the model's single slot, handed to
 * callers, and tracked into a new reading when the tuning changes. SlotFixture gives each test a
 * ride with an activity for its speeds, a project path and a scripted reader shared by the slot
 * and the queue. Tests fill the slot by hand or through a scripted read, then compare what the
 * callback got, what the model holds and how many reads started. Answers may come later, so tests
 * wait on a condition first, and a held script has to be released before its work can end.
 */
#include "EngineWorkspace/EngineEvidenceSlot.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/RideItem.h"
#include "EngineWorkspace/EngineQueue.h"
#include "QuarrowKit/Project/MediaIdentity.h"
#include "QuarrowKit/Rides/Analysis/SyntheticOuting.h"
#include "ScriptedEngineReader.h"
#include "Support/BackgroundTask.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <optional>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using testing::evidenceFor;
using testing::ModelFixture;
using testing::ScriptedEngineReader;
using testing::testBike;
using testing::waitFor;
using Script = ScriptedEngineReader::Script;
using Evidence = EngineEvidenceSlot::Evidence;
using SpeedSource = EngineAnalysis::SpeedSource;

constexpr const char* kRide = "clip";  // the synthetic outing's name for its rides

/// A project with one ride whose speeds come from the activity "outing" at 12 s, a saved
/// project file, and the slot and the queue on a scripted reader.
struct SlotFixture : ModelFixture {
    const quarrow::testing::SyntheticOuting outing{1200, 11};
    const quarrow::testing::ScratchDirectory scratch;
    ScriptedEngineReader script;
    EngineEvidenceSlot& slot = EngineEvidenceSlot::of(model);
    std::shared_ptr<RideItem> ride;
    EngineProfile bike = testBike();

    SlotFixture() {
        // Both readers come from the same script, so started() counts a read whether the slot or
        // the queue asked for it.
        slot.setReader(script.reader());
        EngineQueue::of(model).setReader(script.reader());
        ride = addRide(outing.ride(quarrow::testing::ClipRecording::at(100, 300)));
        ride->apply(DataLink{base::Uuid::random(), {12, ActivityAlignment::Method::manual, {}, {}, {}}},
                    std::make_shared<const Activity>(outing.activity()), UnitSystem::metric);
        ride->setActivityGPS(true);
        model.setProjectURL(scratch / "Trip" / "Trip.json");
    }
    ~SlotFixture() {
        // Held work is released before the wait, or the pools could not run empty. The wait
        // belongs in the destructor body because the script, the scratch directory and the model
        // are destroyed after it, and running work may still use them.
        script.release(kRide);
        script.holdTracking(false);
        waitFor([] { return WorkPools::runningCount() == 0; });
    }
    /// The evidence the slot hands over, once it has.
    std::optional<Evidence> ask(const EngineProfile& which) {
        // Two levels of "nothing": the outer optional is empty until the callback runs, while a
        // null Evidence inside it is an answer. A test can thus tell a refusal from a wait that
        // ran out.
        std::optional<Evidence> got;
        slot.evidence(*ride, which, [&](Evidence e) { got = std::move(e); });
        if (!waitFor([&] { return got.has_value(); })) return std::nullopt;
        return got;
    }
    // Puts evidence in the slot under this ride's id without any read, so a later entry in
    // started() can only come from the call under test.
    void cache(Evidence evidence) { model.setEngineEvidence(AppModel::Evidence{ride->id(), std::move(evidence)}); }
    /// Once the writes asked have landed: whether the ride's reading file is there.
    bool fileWritten() { return testing::readingsWritten(model) && fs::exists(*engineFile(model, *ride)); }
};

TEST(EngineEvidenceSlot, AJobsEvidenceServesItsRideWithoutReadingAgain) {
    SlotFixture f;
    ASSERT_EQ(f.ride->speedSource(), (SpeedSource{"outing", 12}));
    EngineQueue::of(f.model).analyzeEngine({f.ride->id()}, f.bike);
    ASSERT_TRUE(waitFor([&] { return f.model.engineJobs().empty(); }));
    const auto cached = f.model.engineEvidence()->second;
    // The queue's job has left its evidence in the slot. Asking with the same bike must return
    // that evidence, and the count of one read covers the job and this request together.
    EXPECT_EQ(f.ask(f.bike), cached);
    EXPECT_EQ(f.script.started().size(), 1u);
}

TEST(EngineEvidenceSlot, TheSameSpeedSourceReusesTheEvidenceAnotherOneTakesItsSpeedsAgainWithoutReading) {
    struct Case {
        std::optional<SpeedSource> cached;
        bool reused;
    };
    // Offsets 0.04 s either side of the ride's 12 s count as the same source; 0.05 s away does
    // not, nor does another activity at the same offset.
    const Case cases[] = {
        {SpeedSource{"outing", 12.04}, true},
        {SpeedSource{"outing", 11.96}, true},
        {SpeedSource{"outing", 12.05}, false},
        {SpeedSource{"other", 12}, false},
        {std::nullopt, false},  // read with the camera's speeds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cached ? c.cached->activity + " " + std::to_string(c.cached->offset) : "camera");
        SlotFixture f;
        const auto cached = evidenceFor(f.bike, c.cached);
        f.cache(cached);
        const auto got = f.ask(f.bike);
        ASSERT_TRUE(got && *got);
        EXPECT_EQ(*got == cached, c.reused);
        // When the source differs, the evidence handed over names the ride's current source, not
        // the cached one. Only the speeds are replaced, which is why no read may start.
        EXPECT_EQ((*got)->speedFrom(), c.reused ? c.cached : f.ride->speedSource());
        EXPECT_EQ(f.model.engineEvidence()->second, *got) << "what is handed over is what the slot keeps";
        EXPECT_TRUE(f.script.started().empty()) << "the sound is not read";
        EXPECT_FALSE(f.model.evidenceLoading());
    }
}

TEST(EngineEvidenceSlot, ABikeTheEvidenceDoesNotCoverReadsTheSoundAgain) {
    struct Case {
        const char* name;
        std::function<void(EngineProfile&)> change;
        bool reads;
    };
    // Cylinders and cycle change what the sound has to be scored for, so cached evidence no longer
    // fits. A top RPM matters only when it leaves the band already scored: 11,000 stays inside it,
    // 16,000 does not.
    const std::vector<Case> cases = {
        {"the same bike", [](EngineProfile&) {}, false},
        {"a lower top RPM", [](EngineProfile& b) { b.maxRPM = 11000; }, false},
        {"two cylinders", [](EngineProfile& b) { b.cylinders = 2; }, true},
        {"a two-stroke", [](EngineProfile& b) { b.cycle = EngineProfile::Cycle::twoStroke; }, true},
        {"a top RPM past the scored band", [](EngineProfile& b) { b.maxRPM = 16000; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlotFixture f;
        const auto cached = evidenceFor(f.bike, f.ride->speedSource());
        f.cache(cached);
        EngineProfile other = f.bike;
        c.change(other);
        std::optional<Evidence> got;
        f.slot.evidence(*f.ride, other, [&](Evidence e) { got = std::move(e); });
        // Looked at before any waiting: a read marks the ride as loading within the call itself,
        // and reused evidence never does.
        EXPECT_EQ(f.model.evidenceLoading().has_value(), c.reads);
        ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
        ASSERT_TRUE(*got);
        EXPECT_EQ(*got == cached, !c.reads);
        EXPECT_TRUE((*got)->covers(other));
        EXPECT_EQ(f.model.engineEvidence()->second, *got);
        EXPECT_EQ(f.script.started().size(), c.reads ? 1u : 0u);
        EXPECT_FALSE(f.model.evidenceLoading());
    }
}

TEST(EngineEvidenceSlot, ASecondLoadOfARideBeingReadGetsNoneAndTheFirstKeepsCounting) {
    SlotFixture f;
    f.script.script(kRide, Script::reporting({0.3}));
    std::optional<Evidence> first;
    std::optional<Evidence> second;
    f.slot.evidence(*f.ride, f.bike, [&](Evidence e) { first = std::move(e); });
    EXPECT_EQ(f.model.evidenceLoading(), (std::pair{f.ride->id(), 0.0}));
    // Asked while the first read is still running. The callback has to run before this call
    // returns, and the loading entry must stay with the first request, whose progress then moves
    // on from 0.0 to 0.3.
    f.slot.evidence(*f.ride, f.bike, [&](Evidence e) { second = std::move(e); });
    ASSERT_TRUE(second.has_value()) << "the second call does not wait";
    EXPECT_FALSE(*second);
    ASSERT_TRUE(waitFor([&] { return f.model.evidenceLoading() == std::pair{f.ride->id(), 0.3}; }));

    f.script.release(kRide);
    ASSERT_TRUE(waitFor([&] { return first.has_value(); }));
    EXPECT_TRUE(*first);
    EXPECT_FALSE(f.model.evidenceLoading());
    EXPECT_EQ(f.script.started().size(), 1u);
}

TEST(EngineEvidenceSlot, AReadingThatFailsOrWhoseRideLeftHandsNoneAndLeavesTheSlot) {
    for (const bool leaves : {false, true}) {
        SCOPED_TRACE(leaves ? "ride left" : "failed");
        SlotFixture f;
        const auto otherRide = f.addRide(60);
        const auto kept = evidenceFor(f.bike);
        // The slot starts out holding another ride's evidence, so the test can see that a read
        // without a usable result does not clear or replace it.
        f.model.setEngineEvidence(AppModel::Evidence{otherRide->id(), kept});
        f.script.script(kRide, leaves ? Script::holding() : Script::failing("has no audio"));
        std::optional<Evidence> got;
        f.slot.evidence(*f.ride, f.bike, [&](Evidence e) { got = std::move(e); });
        if (leaves) {
            ASSERT_TRUE(waitFor([&] { return f.script.hasStarted(kRide); }));
            // The ride is removed only once its read has started, and the read is released only
            // after that. In this order the result arrives for a ride the model no longer has.
            f.model.setRides({otherRide});
            f.script.release(kRide);
        }
        ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
        EXPECT_FALSE(*got);
        EXPECT_FALSE(f.model.evidenceLoading());
        EXPECT_EQ(f.model.engineEvidence()->second, kept);
        EXPECT_FALSE(f.model.errorMessage());
    }
}

TEST(EngineEvidenceSlot, RetuningTracksTheEvidenceKeepsTheClipAndWritesTheReading) {
    for (const bool hadReading : {true, false}) {
        SCOPED_TRACE(hadReading ? "read before" : "never read");
        SlotFixture f;
        const EngineAnalysis::Clip clip{{"GX010045.MP4"}, 1234, 300};
        if (hadReading) {
            EngineAnalysis before;
            before.clip = clip;
            f.ride->setEngine(std::make_shared<const EngineAnalysis>(before));
        }
        // With evidence for the same bike and speed source in the slot, the retune can go straight
        // to tracking and needs no read.
        f.cache(evidenceFor(f.bike, f.ride->speedSource()));
        const auto lanes = f.model.visibleLanes();
        EngineTuning tuning;
        tuning.smoothing = 0.8;
        bool done = false;
        f.slot.retune(*f.ride, f.bike, tuning, {}, [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        ASSERT_TRUE(f.ride->engine());
        EXPECT_EQ(f.ride->engine()->tuning, tuning);
        // A reading an earlier version wrote comes to name the recording's media too.
        auto noted = clip;
        noted.media = rideMedia(*f.ride->cameraRide());
        // Retuning carries the clip over from the earlier reading and adds the media to it.
        // Without an earlier reading there is no clip to carry, and none is made up.
        EXPECT_EQ(f.ride->engine()->clip, hadReading ? std::optional(noted) : std::nullopt);
        EXPECT_TRUE(f.script.started().empty()) << "tracked from the slot's evidence";
        EXPECT_TRUE(f.fileWritten());
        // Read back from disk, so the tuning is known to be in the file and not just on the ride.
        EXPECT_EQ(EngineAnalysis::read(*engineFile(f.model, *f.ride)).tuning, tuning);
        EXPECT_FALSE(f.model.toast());
        EXPECT_EQ(f.model.visibleLanes(), lanes);
    }
}

TEST(EngineEvidenceSlot, ARetuneWhoseCallerMovedOnChangesNothing) {
    for (const bool duringTracking : {true, false}) {
        SCOPED_TRACE(duringTracking ? "while tracking" : "while reading the sound");
        SlotFixture f;
        if (duringTracking) {
            // Cached evidence lets the retune reach tracking, where it is held. In the other case
            // the slot is empty, so it is held one stage earlier, in the read.
            f.cache(evidenceFor(f.bike, f.ride->speedSource()));
            f.script.holdTracking(true);
        } else {
            f.script.script(kRide, Script::holding());
        }
        std::stop_source caller;
        bool done = false;
        f.slot.retune(*f.ride, f.bike, EngineTuning{}, caller.get_token(), [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return duringTracking ? f.script.trackingWaits() : f.script.hasStarted(kRide); }));
        // The stop is requested while the work is known to be held in the chosen stage, and the
        // holds are lifted afterwards. Lifting them first could let the retune finish before it
        // was cancelled.
        caller.request_stop();
        f.script.holdTracking(false);
        f.script.release(kRide);
        // A cancelled retune still calls back, so a caller waiting for the end is not left
        // hanging.
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_FALSE(f.ride->engine());
        EXPECT_FALSE(f.fileWritten());
        // Stopped during the read, the retune must not begin tracking at all; stopped during
        // tracking, it has begun once and its result is dropped.
        EXPECT_EQ(f.script.trackedTunings().size(), duringTracking ? 1u : 0u);
        // A reading that lands after its caller moved on still fills the slot.
        EXPECT_EQ(f.model.engineEvidence()->first, f.ride->id());
    }
}

}  // namespace
}  // namespace quarrow::app
