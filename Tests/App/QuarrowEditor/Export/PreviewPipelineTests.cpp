/*
 * Steps a PreviewPipeline through its stages with a fake player, a hand-moved clock and builds
 * that can be held. An ask() waits out a pause, passes an optional preparation, takes its inputs
 * through `capture`, builds on a worker, hands the composition to the screen with a seek, and
 * publishes it as built() once that seek lands. Pipe wires these parts together, and the tests
 * stop at a stage by not moving the clock, closing the gate or keeping back a landing. Most of
 * them then check what a newer call, a failure or the pipeline's destruction does to the work
 * under way.
 */
#include "Export/PreviewPipeline.h"

#include "Platform/Media/Player.h"
#include "Support/ManualScheduler.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using testing::ManualScheduler;
using testing::waitFor;
using Result = PreviewPipeline::Result;
using Field = PreviewPipeline::Field;

// What the player was told, with the landings of its seeks held until the test lets one happen.
struct ScreenLog {
    // What the fake player answers as its current time; a test sets it before a swap.
    double time = 0;
    std::vector<Result> shown;  // every composition handed over; null for an emptying
    std::vector<double> seeks;
    std::vector<std::function<void()>> landings;  // one per seek, in order
};

// The pipeline owns the screen, so everything is written to a shared log, which the test can still
// read after the pipeline has gone.
class FakeScreen final : public PreviewPipeline::Screen {
public:
    explicit FakeScreen(std::shared_ptr<ScreenLog> log) : log_(std::move(log)) {}
    double time() const override { return log_->time; }
    void show(const Result& composition) override { log_->shown.push_back(composition); }
    // Never calls `landed` itself: the seek stays on its way until the test calls the stored
    // function.
    void seek(double seconds, std::function<void()> landed) override {
        log_->seeks.push_back(seconds);
        log_->landings.push_back(std::move(landed));
    }

private:
    std::shared_ptr<ScreenLog> log_;
};

// The builds: each makes a composition of the length `length` held when its inputs were taken, and fails
// when `fail` was set then; a gate holds every build until it is opened.
struct Builds {
    // `length` and `fail` are read when work() is called, so changing them later affects only
    // builds whose inputs are taken afterwards.
    double length = 10;
    bool fail = false;
    std::vector<double> captured;  // the length of each build whose inputs were taken
    // Raised on worker threads and polled by the test, hence atomic.
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
    std::mutex mutex;
    std::condition_variable opened;
    bool gated = false;  // guarded by mutex

    // The init-captures copy `length` and `fail`, which fixes the inputs at this moment. The stop
    // token is ignored on purpose of the tests: a dropped build still runs to its end and
    // delivers, so the pipeline has to turn its result away. The work also uses `this`, so the
    // Builds must outlive it.
    PreviewPipeline::Work work() {
        captured.push_back(length);
        return [this, length = length, fail = fail](std::stop_token) {
            ++started;
            {
                // The block gives the lock back before the build goes on, so that builds leaving
                // the gate do not hold each other up.
                std::unique_lock lock(mutex);
                opened.wait(lock, [this] { return !gated; });
            }
            // Counted before the throw, so a failing build counts as ended too; ~Pipe relies on
            // that.
            ++ended;
            if (fail) throw std::runtime_error("cannot create video track");
            BuiltComposition built;
            built.duration = length;
            return built;
        };
    }
    // Holds only builds that have not yet passed the wait, so a test closes the gate before it
    // asks.
    void gate() {
        const std::lock_guard lock(mutex);
        gated = true;
    }
    void open() {
        const std::lock_guard lock(mutex);
        gated = false;
        opened.notify_all();
    }
};

// A pipeline over a fake player (or none), the builds above, and a count of its `shown` calls.
struct Pipe {
    // Takes the stages by value and completes them: a missing `capture` is filled with the builds
    // above, while one given by the test is kept.
    explicit Pipe(PreviewPipeline::Stages stages = {}, bool player = true) {
        if (!stages.capture) stages.capture = [this] { return std::optional(builds.work()); };
        // The init-capture moves the test's own `shown` out before the wrapper takes its place, so
        // the wrapper calls that one and not itself.
        stages.shown = [this, shown = std::move(stages.shown)](bool edited) {
            ++shownCalls;
            if (shown) shown(edited);
        };
        if (player) {
            pipeline =
                std::make_unique<PreviewPipeline>(scheduler, std::make_unique<FakeScreen>(screen), std::move(stages));
        } else {
            // An empty Player pointer selects the constructor for a real player and stands for
            // having none.
            pipeline =
                std::make_unique<PreviewPipeline>(scheduler, std::shared_ptr<media::Player>(), std::move(stages));
        }
        // The observer also runs when the error is cleared; only a change that leaves an error set
        // is counted.
        observe(pipeline.get(), {Field::buildError}, pipeline.get(), [this] {
            if (pipeline->buildError()) ++errors;
        });
    }
    // The gate has to open first, or a held build would never end. The wait comes before the
    // members are destroyed because running builds still use the mutex and counters in `builds`.
    ~Pipe() {
        builds.open();
        waitFor([&] { return builds.started == builds.ended; });
    }
    /// Waits until `count` compositions were handed to the player.
    bool handed(std::size_t count) {
        return waitFor([&] { return screen->shown.size() >= count; });
    }
    /// Waits until the build under way has ended and been dealt with.
    bool settled() {
        return waitFor([&] { return !pipeline->building(); });
    }
    /// A first composition in the player and shown.
    void showFirst(double length = 20) {
        // Leaves `builds.length` at the given value for later builds too. Advancing by 1 outlasts
        // every pause used in this file, and calling the landing is what publishes the
        // composition.
        builds.length = length;
        pipeline->ask();
        scheduler.advance(1);
        // The wanted count is worked out once, before the wait begins, so this means one
        // composition more than now.
        ASSERT_TRUE(handed(screen->shown.size() + 1));
        screen->landings.back()();
        ASSERT_EQ(pipeline->built(), screen->shown.back());
    }

    ManualScheduler scheduler;
    std::shared_ptr<ScreenLog> screen = std::make_shared<ScreenLog>();
    Builds builds;
    int shownCalls = 0;
    int errors = 0;
    // Declared last and therefore destroyed first, while the scheduler, the log and the builds it
    // refers to still exist.
    std::unique_ptr<PreviewPipeline> pipeline;
};

TEST(PreviewPipeline, BuildsAfterItsQuietPauseAndAFirstBuildAtOnceWhereAsked) {
    struct Row {
        const char* name;
        double pause;
        bool firstAtOnce;
        bool showing;
        double wait;
    };
    const std::vector<Row> rows = {
        {"first build at once", 0.25, true, false, 0},
        {"first build after the pause", 0.2, false, false, 0.2},
        {"rebuild after the pause", 0.25, true, true, 0.25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Pipe p({.pause = row.pause, .firstAtOnce = row.firstAtOnce});
        if (row.showing) p.showFirst();
        // Taken after showFirst(), whose own build is already in the list.
        const std::size_t before = p.builds.captured.size();
        p.pipeline->ask();
        EXPECT_TRUE(p.pipeline->pending()) << "wanted from the ask on";
        if (row.wait > 0) {
            // Stops 0.01 short of the pause, at 0.24 of 0.25 for the rebuild; the second step then
            // completes it. With a wait of 0 the clock never moves, so the build has to start
            // inside ask() itself.
            p.scheduler.advance(row.wait - 0.01);
            EXPECT_EQ(p.builds.captured.size(), before);
            EXPECT_FALSE(p.pipeline->building()) << "the pause is no build";
            p.scheduler.advance(0.01);
        }
        EXPECT_EQ(p.builds.captured.size(), before + 1);
        EXPECT_TRUE(p.pipeline->building());
    }
}

// Every ask restarts the pause. With asks at 0, 0.1 and 0.2 the first two pauses, due at 0.2 and
// 0.3, are dropped; the build starts at 0.4 and takes the length 6 set before the last ask.
TEST(PreviewPipeline, ABurstOfKeysBuildsOnceWithTheLastInputs) {
    Pipe p({.pause = 0.2});
    p.pipeline->ask();
    p.scheduler.advance(0.1);
    p.builds.length = 5;
    p.pipeline->ask();
    p.scheduler.advance(0.1);
    p.builds.length = 6;
    p.pipeline->ask();
    p.scheduler.advance(0.2);
    ASSERT_TRUE(p.handed(1));
    EXPECT_EQ(p.builds.captured, std::vector<double>{6});
    EXPECT_EQ(p.screen->shown.back()->duration, 6);
}

TEST(PreviewPipeline, ANewerKeyDropsWhatAnOlderOneHasUnderWayItsFailureIncluded) {
    struct Row {
        const char* name;
        bool olderFails;
        std::function<void(Pipe&)> newer;
        std::size_t handed;  // compositions the player gets in all (an emptying counts)
        bool wanted;         // a build is still wanted after the newer call
    };
    // hold() leaves the player alone, so nothing is handed over, while empty() hands it a null,
    // which counts as one.
    const std::vector<Row> rows = {
        {"a result, then a newer key", false, [](Pipe& p) { p.pipeline->ask(); }, 1, true},
        {"a failure, then a newer key", true, [](Pipe& p) { p.pipeline->ask(); }, 1, true},
        {"a failure, then nothing to build from", true, [](Pipe& p) { p.pipeline->hold(); }, 0, false},
        {"a result, then an empty player", false, [](Pipe& p) { p.pipeline->empty(); }, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Pipe p({.pause = 0.2});
        // The older build is held at the gate with length 3 until the newer call has been made, so
        // its result is certain to come too late.
        p.builds.gate();
        p.builds.fail = row.olderFails;
        p.builds.length = 3;
        p.pipeline->ask();
        p.scheduler.advance(0.2);
        // Without this wait the newer call could come before the older build is running at all.
        ASSERT_TRUE(waitFor([&] { return p.builds.started == 1; }));
        p.builds.fail = false;
        p.builds.length = 7;
        row.newer(p);
        EXPECT_EQ(p.pipeline->pending(), row.wanted);
        p.builds.open();
        p.scheduler.advance(0.2);
        // Every result delivered (and dropped or taken).
        ASSERT_TRUE(waitFor([&] { return WorkPools::runningCount() == 0; }));
        EXPECT_EQ(p.screen->shown.size(), row.handed);
        for (const Result& handed : p.screen->shown) {
            if (handed) {
                EXPECT_EQ(handed->duration, 7) << "only the newer key's composition";
            }
        }
        EXPECT_EQ(p.errors, 0) << "the older failure never shows";
        // No landing is called in this test, so even the newer composition is only in the player
        // and not yet published.
        EXPECT_EQ(p.pipeline->built(), nullptr);
    }

    // A pause or a preparation of an older key goes quiet as well.
    std::vector<PreviewPipeline::Next> nexts;
    // Keeps each Next instead of calling it, which stops a build at its preparation. `nexts` is
    // declared first because the lambda refers to it.
    Pipe p({.pause = 0.2, .prepare = [&](PreviewPipeline::Next next) { nexts.push_back(next); }});
    p.pipeline->ask();
    p.scheduler.advance(0.1);
    p.pipeline->ask();
    p.scheduler.advance(0.2);
    // At 0.3 only the second ask's pause has run out; the first would have ended at 0.2.
    ASSERT_EQ(nexts.size(), 1u) << "the first pause was dropped";
    p.pipeline->ask();
    p.scheduler.advance(0.2);
    ASSERT_EQ(nexts.size(), 2u);
    EXPECT_FALSE(nexts[0].current());
    // Calling a Next that is no longer current must not take any inputs.
    nexts[0]();
    EXPECT_TRUE(p.builds.captured.empty()) << "the older preparation ends in nothing";
    EXPECT_TRUE(nexts[1].current());
    nexts[1]();
    EXPECT_EQ(p.builds.captured.size(), 1u);
}

TEST(PreviewPipeline, AFailedBuildKeepsThePictureAndShowsItsErrorUntilACompositionShows) {
    Pipe p({.pause = 0.2});
    p.showFirst();
    const Result first = p.pipeline->built();
    p.builds.fail = true;
    p.pipeline->ask();
    p.scheduler.advance(0.2);
    // A failed build hands nothing to the player, so the test waits for the end of the build and
    // not for handed().
    ASSERT_TRUE(p.settled());
    EXPECT_EQ(p.pipeline->buildError(), std::optional<std::string>("cannot create video track"));
    EXPECT_EQ(p.pipeline->built(), first);
    EXPECT_EQ(p.screen->shown.size(), 1u) << "the player keeps what it plays";
    // A failure ends the ask; nothing is tried again until the next one.
    EXPECT_FALSE(p.pipeline->pending());

    p.builds.fail = false;
    p.pipeline->ask();
    p.scheduler.advance(0.2);
    ASSERT_TRUE(p.handed(2));
    // Handing the new composition over is not enough: the error goes only when the seek lands.
    EXPECT_TRUE(p.pipeline->buildError()) << "until the new one shows";
    p.screen->landings.back()();
    EXPECT_FALSE(p.pipeline->buildError());
}

TEST(PreviewPipeline, ANewCompositionKeepsThePlayersTimeHeldToItsEnd) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        bool showing;
        double time;
        double length;
        std::function<double(bool, double, const BuiltComposition&)> startAt;
        double seek;
    };
    // Gives 7 for a first composition and the player's time for later ones, as an owner would that
    // opens at a chosen place.
    const auto inPoint = [](bool showing, double time, const BuiltComposition&) { return showing ? time : 7.0; };
    // Without `startAt` a first composition starts at 0 whatever the player says, and a later one
    // keeps the player's time. That time is held to the new length, so 12 becomes 10, and NaN
    // becomes 0.
    const std::vector<Row> rows = {
        {"first", false, 4, 10, {}, 0},
        {"kept", true, 4, 10, {}, 4},
        {"held to the new end", true, 12, 10, {}, 10},
        {"no time", true, nan, 10, {}, 0},
        {"the owner's first place", false, 4, 10, inPoint, 7},
        {"the owner's place later", true, 4, 10, inPoint, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Pipe p({.pause = 0.2, .startAt = row.startAt});
        // The first composition is 20 long, so a player time of 12 lies inside it and only the new
        // length of 10 cuts it.
        if (row.showing) p.showFirst(20);
        p.screen->time = row.time;
        p.builds.length = row.length;
        p.pipeline->ask();
        p.scheduler.advance(0.2);
        ASSERT_TRUE(p.handed(row.showing ? 2 : 1));
        EXPECT_EQ(p.screen->seeks.back(), row.seek);
    }
}

TEST(PreviewPipeline, ACompositionIsPublishedOnceItsSeekLands) {
    Pipe p({.pause = 0.2});
    std::vector<std::string> order;
    // Both observers write to one list, which shows the order: built() is already set when
    // pending() turns false, so whoever waits for the end can read the new composition.
    observe(p.pipeline.get(), {Field::built}, p.pipeline.get(), [&] { order.push_back("built"); });
    observe(p.pipeline.get(), {Field::pending}, p.pipeline.get(), [&] {
        if (!p.pipeline->pending()) order.push_back("done");
    });
    p.pipeline->ask();
    p.scheduler.advance(0.2);
    ASSERT_TRUE(p.handed(1));
    EXPECT_EQ(p.pipeline->built(), nullptr) << "in the player, not there yet";
    EXPECT_EQ(p.shownCalls, 0);
    EXPECT_TRUE(p.pipeline->pending());
    p.screen->landings.back()();
    EXPECT_EQ(p.pipeline->built(), p.screen->shown.back());
    EXPECT_EQ(p.shownCalls, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"built", "done"}));

    // Two swaps before the first lands: only the last one handed over is published.
    p.pipeline->ask();
    p.scheduler.advance(0.2);
    ASSERT_TRUE(p.handed(2));
    p.pipeline->ask();
    p.scheduler.advance(0.2);
    ASSERT_TRUE(p.handed(3));
    // The second composition's seek lands after the third was handed over, so built() stays at the
    // first one.
    p.screen->landings[1]();
    EXPECT_EQ(p.pipeline->built(), p.screen->shown[0]);
    p.screen->landings[2]();
    EXPECT_EQ(p.pipeline->built(), p.screen->shown[2]);

    // What the player took before a newer key still shows when it lands; the newer key is still wanted.
    p.pipeline->ask();
    p.scheduler.advance(0.2);
    ASSERT_TRUE(p.handed(4));
    // A newer ask does not take back what the player already has: the fourth composition is
    // published, and pending() stays true for the build still to come.
    p.pipeline->ask();
    p.screen->landings[3]();
    EXPECT_EQ(p.pipeline->built(), p.screen->shown[3]);
    EXPECT_TRUE(p.pipeline->pending());
}

TEST(PreviewPipeline, ANewCompositionIsFilledBeforeThePlayerTakesItAndAgainOnlyAfterAnEdit) {
    std::vector<std::size_t> filledWhenHanded;  // compositions the player had when one was filled
    std::vector<bool> shownEdited;
    // The `fill` lambda needs the log, which exists only once the Pipe does; it is assigned below,
    // before the first ask can lead to a fill.
    std::shared_ptr<ScreenLog> log;
    Pipe p({.pause = 0.2,
            .fill = [&](const BuiltComposition&) { filledWhenHanded.push_back(log->shown.size()); },
            .shown = [&](bool edited) { shownEdited.push_back(edited); }});
    log = p.screen;
    p.pipeline->ask();
    p.scheduler.advance(0.2);
    ASSERT_TRUE(p.handed(1));
    // The 0 is the number of compositions the player had at the time of the fill.
    EXPECT_EQ(filledWhenHanded, std::vector<std::size_t>{0}) << "filled before the player took it";
    p.screen->landings.back()();
    EXPECT_EQ(shownEdited, std::vector<bool>{false}) << "nothing to write again";

    // An edit while the build runs is in the fill; one while the seek is on its way is not.
    p.builds.gate();
    p.pipeline->ask();
    p.scheduler.advance(0.2);
    ASSERT_TRUE(waitFor([&] { return p.builds.started == 2; }));
    // The build is still held at the gate, so the fill comes after this edit and takes it in;
    // `shown` then reports false.
    p.pipeline->edited();
    p.builds.open();
    ASSERT_TRUE(p.handed(2));
    p.screen->landings.back()();
    p.pipeline->ask();
    p.scheduler.advance(0.2);
    ASSERT_TRUE(p.handed(3));
    // The composition was filled before this edit and is already in the player, so `shown` reports
    // true and the owner knows to write again.
    p.pipeline->edited();
    p.screen->landings.back()();
    EXPECT_EQ(shownEdited, (std::vector<bool>{false, false, true}));
}

TEST(PreviewPipeline, WithoutAPlayerACompositionShowsOnceBuilt) {
    // With no player there is no seek to land, so the composition is published as soon as the
    // build is delivered. The first build starts at once, so the clock is never moved.
    Pipe p({.pause = 0.2, .firstAtOnce = true}, false);
    p.pipeline->ask();
    ASSERT_TRUE(waitFor([&] { return p.pipeline->built() != nullptr; }));
    EXPECT_EQ(p.pipeline->built()->duration, 10);
    EXPECT_EQ(p.shownCalls, 1);
    EXPECT_FALSE(p.pipeline->pending());
}

TEST(PreviewPipeline, NothingToBuildFromEndsTheAsk) {
    // A `capture` that returns no work ends the ask without a build, an error or a swap.
    Pipe p({.pause = 0.2, .capture = [] { return std::optional<PreviewPipeline::Work>(); }});
    p.pipeline->ask();
    p.scheduler.advance(0.2);
    EXPECT_FALSE(p.pipeline->pending());
    EXPECT_FALSE(p.pipeline->building());
    EXPECT_EQ(WorkPools::runningCount(), 0) << "no build started";
}

TEST(PreviewPipeline, EmptyingClearsThePlayerAtOnceAndALateLandingShowsNothing) {
    Pipe p({.pause = 0.2});
    p.showFirst();
    p.pipeline->ask();
    p.scheduler.advance(0.2);
    ASSERT_TRUE(p.handed(2));
    p.pipeline->empty();
    // Checked without moving the clock or waiting: the null reaches the player inside empty()
    // itself.
    EXPECT_EQ(p.screen->shown.back(), nullptr);
    EXPECT_EQ(p.pipeline->built(), nullptr);
    EXPECT_FALSE(p.pipeline->pending());
    p.screen->landings.back()();
    EXPECT_EQ(p.pipeline->built(), nullptr) << "the player no longer has it";

    // The next build after an emptying is a first one again.
    Pipe q({.pause = 0.2, .firstAtOnce = true});
    q.showFirst();
    q.pipeline->empty();
    q.pipeline->ask();
    // showFirst() took the first inputs, and ask() took the second without the clock moving, as
    // only a first build does.
    EXPECT_EQ(q.builds.captured.size(), 2u) << "no pause";
}

TEST(PreviewPipeline, ItsDestructionDropsEverythingUnderWay) {
    struct Row {
        const char* name;
        std::function<void(Pipe&)> reach;  // brings a build to the stage
        std::function<void(Pipe&)> after;  // lets that stage go on once the pipeline is gone
    };
    // Outlives each row's Pipe, so a stored Next can still be called after its pipeline has gone.
    std::vector<PreviewPipeline::Next> nexts;
    const std::vector<Row> rows = {
        {"its pause", [](Pipe& p) { p.pipeline->ask(); }, [](Pipe& p) { p.scheduler.advance(1); }},
        {"its preparation",
         [](Pipe& p) {
             p.pipeline->ask();
             p.scheduler.advance(1);
         },
         [&](Pipe&) {
             ASSERT_FALSE(nexts.empty());
             EXPECT_FALSE(nexts.back().current());
             nexts.back()();
         }},
        {"its build",
         [](Pipe& p) {
             p.builds.gate();
             p.pipeline->ask();
             p.scheduler.advance(1);
             ASSERT_TRUE(waitFor([&] { return p.builds.started == 1; }));
         },
         [](Pipe& p) {
             p.builds.open();
             ASSERT_TRUE(waitFor([&] { return WorkPools::runningCount() == 0; }));
         }},
        {"its landing",
         [](Pipe& p) {
             p.pipeline->ask();
             p.scheduler.advance(1);
             ASSERT_TRUE(p.handed(1));
         },
         [](Pipe& p) { p.screen->landings.back()(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only this row gets a `prepare` stage. Since that stage just stores its Next, the other
        // rows would never get as far as their build.
        const bool prepares = std::string(row.name) == "its preparation";
        PreviewPipeline::Stages stages{.pause = 0.2};
        if (prepares) stages.prepare = [&](PreviewPipeline::Next next) { nexts.push_back(next); };
        Pipe p(std::move(stages));
        row.reach(p);
        // Is 0 for the rows stopped at the pause or the preparation, and 1 for the two whose
        // inputs were already taken.
        const std::size_t captured = p.builds.captured.size();
        // Only the pipeline goes; the clock, the builds and the log stay, so that `after` can let
        // the interrupted stage go on.
        p.pipeline.reset();
        row.after(p);
        EXPECT_EQ(p.builds.captured.size(), captured) << "no inputs taken";
        EXPECT_EQ(p.shownCalls, 0);
        // The landing row has already handed over its one composition; in the others the player
        // gets none.
        EXPECT_LE(p.screen->shown.size(), 1u);
    }
}

}  // namespace
}  // namespace quarrow::app
