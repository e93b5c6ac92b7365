/*
 * Tests how the Engine tab's working copy of a bike and its tuning turns into stored readings. The
 * fixture plays the model services: when the state asks for evidence or a re-tune, the callback is
 * kept and the test decides when it runs. Time moves through the fixture's scheduler, so an edit
 * leads to a re-tune request once the test advances past the 0.15-second wait. The usual order is
 * to start the state, let the evidence land, edit, advance, and land the re-tune, which replaces
 * the ride's reading and leaves the copy in step with it.
 */
#include "EngineWorkspace/EngineTabState.h"

#include "ApplicationModel/ProjectSnapshot.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/UndoTracker.h"
#include "EngineTabSamples.h"
#include "EngineWorkspace/EngineTabEdits.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using testing::foundLine;
using testing::framesOnLine;
using testing::sampleReading;

/// A ride with a stored reading, the tab's state on it, and model services that a test answers by hand:
/// the evidence is cached when the test says so, and each re-tune stores the working copy as a new reading
/// when the test lets it land.
struct TabFixture : testing::ModelFixture {
    std::shared_ptr<RideItem> item = addRide(60);
    // The service reads this field at the time of the call, so a test can change the answer after
    // the state is built.
    std::optional<base::Uuid> cached;
    std::vector<std::function<void()>> evidenceCalls;
    struct Retune {
        EngineProfile bike;
        EngineTuning tuning;
        // Kept past the service call, so a test can see whether a later edit asked this re-tune to
        // stop.
        std::stop_token caller;
        std::function<void()> done;
    };
    std::vector<Retune> retunes;
    std::unique_ptr<EngineTabState> state;
    int stamp = 0;

    explicit TabFixture(bool withReading = true) {
        if (withReading) item->setEngine(std::make_shared<const EngineAnalysis>(reading()));
        // The lambdas below capture this fixture, so it must stay where it was built for as long
        // as the state may call them.
        EngineTabState::Services services;
        services.evidence = [this](const RideItem&, const EngineProfile&, std::function<void()> done) {
            evidenceCalls.push_back(std::move(done));
        };
        services.retune = [this](const RideItem&, const EngineProfile& bike, const EngineTuning& tuning,
                                 std::stop_token caller, std::function<void()> done) {
            retunes.push_back({bike, tuning, std::move(caller), std::move(done)});
        };
        services.cachedRide = [this] { return cached; };
        state = std::make_unique<EngineTabState>(model, item, std::move(services));
    }
    EngineAnalysis reading(EngineTuning tuning = {}) {
        auto engine = sampleReading(framesOnLine(100, 0, 300), {foundLine(300, 2), foundLine(200, 3)});
        engine.profile.id = bikeID;
        engine.tuning = std::move(tuning);
        // Readings are stamped one second apart, 1'700'000'000 and then 1'700'000'001, so two with
        // equal tuning still carry different times.
        engine.analyzedAt = base::Date{1'700'000'000.0 + stamp++};
        return engine;
    }
    /// The evidence read lands with this ride cached.
    void evidenceLands() {
        // Set before the callbacks run, since the state has to find this ride in the cache when
        // its load ends.
        cached = item->id();
        // Moved out first, so a callback that asks for evidence again adds to the emptied member
        // and not to the list being walked.
        auto calls = std::move(evidenceCalls);
        evidenceCalls.clear();
        for (auto& done : calls) done();
    }
    /// The last re-tune lands: the ride's reading becomes one made with its copy, unless its caller stopped.
    void retuneLands(size_t index) {
        auto& retune = retunes.at(index);
        if (!retune.caller.stop_requested()) {
            auto engine = reading(retune.tuning);
            // The bike handed to the re-tune replaces the sample one, which is how gears saved to
            // the working copy reach the stored reading.
            engine.profile = retune.bike;
            item->setEngine(std::make_shared<const EngineAnalysis>(engine));
        }
        // Runs for a stopped re-tune as well, so its caller hears of the end even when nothing was
        // stored.
        retune.done();
    }
    base::Uuid bikeID = base::Uuid::random();
};

TEST(EngineTabState, ARideWithoutAReadingNeverBecomesReadyOrRetunes) {
    TabFixture tab(false);
    tab.state->start();
    EXPECT_FALSE(tab.state->profile());
    EXPECT_TRUE(tab.evidenceCalls.empty());
    tab.state->setTuning([] {
        EngineTuning t;
        t.smoothing = 0.9;
        return t;
    }());
    // Well past the 0.15-second wait, so a re-tune caused by the edit would have been asked for by
    // now.
    tab.scheduler.advance(1);
    EXPECT_FALSE(tab.state->ready());
    EXPECT_TRUE(tab.retunes.empty());
}

TEST(EngineTabState, ReadyOnlyOnceThisRidesEvidenceIsCachedAndThenNothingToApply) {
    TabFixture tab;
    tab.state->start();
    ASSERT_TRUE(tab.state->profile());
    EXPECT_EQ(tab.state->profile()->id, tab.bikeID);
    EXPECT_FALSE(tab.state->ready());
    ASSERT_EQ(tab.evidenceCalls.size(), 1u);
    // Another ride's evidence in the cache when the load ends: not ready.
    tab.cached = base::Uuid::random();
    // Called directly, because evidenceLands would put this ride in the cache first and the
    // mismatch would be lost.
    tab.evidenceCalls[0]();
    EXPECT_FALSE(tab.state->ready());
    tab.evidenceCalls.clear();

    TabFixture second;
    second.state->start();
    second.evidenceLands();
    EXPECT_TRUE(second.state->ready());
    second.scheduler.advance(1);
    EXPECT_TRUE(second.retunes.empty());
}

TEST(EngineTabState, ARunOfEditsRetunesOnce015SecondsAfterTheLast) {
    TabFixture tab;
    tab.state->start();
    tab.evidenceLands();
    for (int step = 1; step <= 10; ++step) {
        tab.state->editTuning([step](EngineTuning& t) { t.smoothing = step / 10.0; });
        // Shorter than the wait, so the next edit comes before the previous one's re-tune is due
        // and starts the wait over.
        tab.scheduler.advance(0.1);
    }
    EXPECT_TRUE(tab.retunes.empty());
    // The last edit is already 0.1 seconds old here. This step makes it 0.149 and the next 0.151,
    // one on either side of the wait.
    tab.scheduler.advance(0.049);
    EXPECT_TRUE(tab.retunes.empty());
    tab.scheduler.advance(0.002);
    ASSERT_EQ(tab.retunes.size(), 1u);
    EXPECT_DOUBLE_EQ(tab.retunes[0].tuning.smoothing, 1.0);
    EXPECT_TRUE(tab.state->working());
    tab.retuneLands(0);
    EXPECT_FALSE(tab.state->working());
    // The stored reading now matches the copy: nothing more to do.
    tab.scheduler.advance(1);
    EXPECT_EQ(tab.retunes.size(), 1u);
    EXPECT_DOUBLE_EQ(tab.item->engine()->tuning.smoothing, 1.0);
}

TEST(EngineTabState, AnEditDuringARetuneStopsItsCaller) {
    TabFixture tab;
    tab.state->start();
    tab.evidenceLands();
    tab.state->editTuning([](EngineTuning& t) { t.readings = 0.9; });
    tab.scheduler.advance(0.2);
    ASSERT_EQ(tab.retunes.size(), 1u);
    tab.state->editTuning([](EngineTuning& t) { t.readings = 0.1; });
    EXPECT_TRUE(tab.retunes[0].caller.stop_requested());
    tab.retuneLands(0);
    // The stopped re-tune carried 0.9 but stored nothing, so the ride still has the 0.5 it started
    // with.
    EXPECT_DOUBLE_EQ(tab.item->engine()->tuning.readings, 0.5);
    tab.scheduler.advance(0.2);
    ASSERT_EQ(tab.retunes.size(), 2u);
    tab.retuneLands(1);
    EXPECT_DOUBLE_EQ(tab.item->engine()->tuning.readings, 0.1);
}

TEST(EngineTabState, ANewStoredReadingBecomesTheWorkingCopyWithoutARetune) {
    TabFixture tab;
    tab.state->start();
    tab.evidenceLands();
    EngineTuning other;
    other.gearTrust = 0.8;
    // Stored without going through the state, which must take the new tuning as its copy. If it
    // kept the old one, the two would differ and a re-tune would follow.
    tab.item->setEngine(std::make_shared<const EngineAnalysis>(tab.reading(other)));
    EXPECT_DOUBLE_EQ(tab.state->tuning().gearTrust, 0.8);
    tab.scheduler.advance(1);
    EXPECT_TRUE(tab.retunes.empty());
}

TEST(EngineTabState, HidingTheTabForgetsTheCopyAndShowingItLoadsAgain) {
    TabFixture tab;
    tab.state->start();
    tab.state->stop();
    // The evidence read started before hiding lands: the hidden tab takes no notice.
    tab.evidenceLands();
    EXPECT_FALSE(tab.state->ready());
    EXPECT_FALSE(tab.state->profile());
    tab.state->start();
    // The cache already holds this ride from the landing above, yet the state waits for the new
    // load to end.
    EXPECT_FALSE(tab.state->ready());
    tab.evidenceLands();
    EXPECT_TRUE(tab.state->ready());
}

// Fixes, hidden lines and saved gears reach the ride's stored reading through the re-tune, which undo takes
// back and redo makes again; the tab's copy follows each stored reading.
TEST(EngineTabState, EditsReachTheStoredReadingAndUndoAndRedoCarryTheCopy) {
    struct Row {
        const char* name;
        std::function<void(TabFixture&)> edit;
        // Looks for the edit in the stored reading, not in the tab's copy, so it passes once the
        // re-tune has carried the edit through.
        std::function<bool(const EngineAnalysis&)> made;
    };
    const std::vector<Row> rows = {
        {"gear pin",
         [](TabFixture& t) {
             // Pins gear 4 on a line the sample numbers as gear 2.
             t.state->editTuning([&](EngineTuning& tuning) { addGearPin(tuning, 2, 4, t.item->engine()->lines[0]); });
         },
         [](const EngineAnalysis& e) { return e.tuning.gearPins.size() == 1 && e.tuning.gearPins[0].gear == 4; }},
        {"hidden line",
         [](TabFixture& t) { t.state->editTuning([](EngineTuning& tuning) { setHidden(tuning, 200, true); }); },
         [](const EngineAnalysis& e) { return e.tuning.hiddenLines == std::vector<double>{200}; }},
        {"no-engine span",
         [](TabFixture& t) {
             t.state->editTuning([](EngineTuning& tuning) { addInOutSpan(tuning, 5, 10, std::nullopt, std::nullopt); });
         },
         [](const EngineAnalysis& e) { return e.tuning.spans.size() == 1; }},
        {"saved gears",
         [](TabFixture& t) {
             auto profile = t.state->profile();
             saveGearsToBike(t.model, *t.item->engine(), {}, profile);
             // The re-tune gets its bike from the working copy, so the profile with the learned
             // gears has to be set there.
             t.state->setProfile(profile);
         },
         [](const EngineAnalysis& e) { return e.profile.learned.has_value(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row keeps the expected re-tune count at one.
        TabFixture tab;
        UndoManager manager;
        UndoTracker::of(tab.model).history().attach(&manager);
        tab.state->start();
        tab.evidenceLands();
        tab.scheduler.advance(0.3);
        // Landing a re-tune stores a new object, so this pointer still holds the reading from
        // before the edit for the comparison after undo.
        const auto before = tab.item->engine();
        row.edit(tab);
        tab.scheduler.advance(0.2);
        ASSERT_EQ(tab.retunes.size(), 1u);
        tab.retuneLands(0);
        tab.scheduler.advance(0.3);
        ASSERT_TRUE(row.made(*tab.item->engine()));
        const auto after = tab.item->engine();

        UndoTracker::of(tab.model).history().undo();
        EXPECT_EQ(*tab.item->engine(), *before);
        EXPECT_EQ(tab.state->tuning(), before->tuning);
        EXPECT_EQ(tab.state->profile(), before->profile);
        // Undo changes the stored reading and the copy together, so the count stays at one. A copy
        // left behind would differ from the reading and ask for a second re-tune.
        tab.scheduler.advance(1);
        EXPECT_EQ(tab.retunes.size(), 1u);

        UndoTracker::of(tab.model).history().redo();
        EXPECT_EQ(*tab.item->engine(), *after);
        EXPECT_EQ(tab.state->tuning(), after->tuning);
        tab.scheduler.advance(1);
        EXPECT_EQ(tab.retunes.size(), 1u);
        // The manager is declared after the fixture and is destroyed before it, so the history
        // must let go of its pointer here.
        UndoTracker::of(tab.model).history().attach(nullptr);
    }
}

}  // namespace
}  // namespace quarrow::app
