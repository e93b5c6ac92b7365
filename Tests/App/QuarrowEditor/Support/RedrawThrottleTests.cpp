/*
 * Drives RedrawThrottle on a clock moved by hand and checks when a redraw runs: at once if the
 * player's window is free, otherwise once when the wait ends. Requests carry a serial that stands
 * for the player, and the fixture logs the player, the time and the value current at the moment of
 * drawing. Deferred redraws show up only after advance(), so each test moves the clock before it
 * looks for them.
 */
#include "Support/ManualScheduler.h"
#include "Support/RedrawThrottle.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quarrow::app {
namespace {

using testing::ManualScheduler;

std::shared_ptr<media::Player> newPlayer() { return std::make_shared<media::Player>(media::Player::Options{}); }

// Each redraw as it happened: which player, when, and the value a live edit had written by then.
struct Redrawn {
    media::Player* player;
    double at;
    int value;
    bool operator==(const Redrawn&) const = default;
};

struct ThrottleFixture {
    ManualScheduler scheduler;
    int value = 0;  // what the last live edit wrote into the boxes
    std::vector<Redrawn> redraws;
    // Declared last because its callback uses the members above: they are built before the
    // throttle and destroyed after it.
    RedrawThrottle throttle{scheduler, [this](media::Player& player) {
                                redraws.push_back({&player, scheduler.now(), value});
                            }};
};

TEST(RedrawThrottleTest, ABurstRedrawsOnceAtOnceAndOnceMoreWithTheLastValue) {
    ThrottleFixture f;
    const auto player = newPlayer();
    const std::uint64_t serial = RedrawThrottle::newSerial();
    f.value = 1;
    f.throttle.request(serial, player);
    ASSERT_EQ(f.redraws, (std::vector<Redrawn>{{player.get(), 0, 1}})) << "the first request draws at once";

    // Ten requests within 10 ms, just after that redraw.
    f.scheduler.advance(0.001);
    for (int i = 2; i <= 11; ++i) {
        f.value = i;
        f.throttle.request(serial, player);
        f.scheduler.advance(0.001);
    }
    // The loop leaves the clock at 0.011, still short of 0.001 + kWindow, so the ten requests
    // share one pending redraw.
    EXPECT_EQ(f.redraws.size(), 1u);
    EXPECT_EQ(f.throttle.pendingCount(), 1);
    f.scheduler.advance(1);
    ASSERT_EQ(f.redraws.size(), 2u) << "one trailing redraw, however many requests";
    EXPECT_NEAR(f.redraws[1].at, 0.001 + RedrawThrottle::kWindow, 1e-9) << "one window after the first deferred";
    EXPECT_EQ(f.redraws[1].value, 11) << "the last edit is the one on screen";
    EXPECT_EQ(f.throttle.pendingCount(), 0);
    EXPECT_EQ(f.scheduler.pending(), 0) << "no timer runs while nothing is edited";
}

TEST(RedrawThrottleTest, TheWindowIsStrictAndCountsFromTheLastRealRedraw) {
    ThrottleFixture f;
    const auto player = newPlayer();
    const std::uint64_t serial = RedrawThrottle::newSerial();
    f.throttle.request(serial, player);
    f.scheduler.advance(RedrawThrottle::kWindow);
    f.throttle.request(serial, player);
    EXPECT_EQ(f.redraws.size(), 2u) << "exactly one window later draws at once";
    // A deferred redraw starts the next window when it draws.
    f.scheduler.advance(0.01);
    f.throttle.request(serial, player);
    f.scheduler.advance(RedrawThrottle::kWindow);
    ASSERT_EQ(f.redraws.size(), 3u);
    // With W for the window, redraws came at 0 and W, and the request at W + 0.01 was drawn at 2W
    // + 0.01. This step reaches 3W + 0.01, exactly one window after that, so the next request
    // draws at once.
    f.scheduler.advance(RedrawThrottle::kWindow);
    f.throttle.request(serial, player);
    EXPECT_EQ(f.redraws.size(), 4u);
}

TEST(RedrawThrottleTest, PlayersAreThrottledApartAndKnownByTheirSerial) {
    ThrottleFixture f;
    const auto editor = newPlayer();
    const auto timeline = newPlayer();
    const std::uint64_t editorSerial = RedrawThrottle::newSerial();
    const std::uint64_t timelineSerial = RedrawThrottle::newSerial();
    f.throttle.request(editorSerial, editor);
    f.throttle.request(timelineSerial, timeline);
    EXPECT_EQ(f.redraws.size(), 2u) << "another player's window holds nothing up";

    // A player made after one was freed may take its address; with a serial of its own it starts afresh.
    auto first = newPlayer();
    const std::uint64_t firstSerial = RedrawThrottle::newSerial();
    f.throttle.request(firstSerial, first);
    first.reset();
    const auto second = newPlayer();
    // The clock has not moved since the first request, so a window inherited from the freed player
    // would defer this one and leave three redraws.
    f.throttle.request(RedrawThrottle::newSerial(), second);
    EXPECT_EQ(f.redraws.size(), 4u);
    EXPECT_EQ(f.redraws.back().player, second.get());
}

TEST(RedrawThrottleTest, APlayerGoneBeforeItsDeferredRedrawIsLeftAlone) {
    ThrottleFixture f;
    auto player = newPlayer();
    const std::uint64_t serial = RedrawThrottle::newSerial();
    f.throttle.request(serial, player);
    f.throttle.request(serial, player);
    ASSERT_EQ(f.throttle.pendingCount(), 1);
    // This frees the player only if the throttle holds no owning reference; with one, the deferred
    // redraw would still run and the count would be 2.
    player.reset();
    f.scheduler.advance(1);
    EXPECT_EQ(f.redraws.size(), 1u);
    EXPECT_EQ(f.throttle.pendingCount(), 0) << "the pending mark is cleared all the same";
}

TEST(RedrawThrottleTest, AThrottleThatGoesDropsItsDeferredRedraws) {
    ManualScheduler scheduler;
    int redraws = 0;
    const auto player = newPlayer();
    {
        RedrawThrottle throttle(scheduler, [&](media::Player&) { ++redraws; });
        const std::uint64_t serial = RedrawThrottle::newSerial();
        throttle.request(serial, player);
        throttle.request(serial, player);
    }
    // The scheduler outlives the throttle, so a timer left behind would fire here and call into a
    // destroyed object. The count of 1 is the redraw drawn at once.
    scheduler.advance(1);
    EXPECT_EQ(redraws, 1);
}

}  // namespace
}  // namespace quarrow::app
