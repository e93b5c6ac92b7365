/*
 * Checks how import runs that want the same file share one copy of it, and who may remove that
 * copy when a run is given up. A numbered run asks for its copies and later ends; a true answer
 * from ending it means its copy is to be removed, which removeGivenUp then does. The tests work on
 * real files in a scratch directory and hold one run inside its copy on a second thread, so that
 * another run meets it there.
 */
#include "Support/CopiesInFlight.h"

#include "Support/Fixtures.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

struct InFlight : ::testing::Test {
    InFlight() {
        fs::create_directories(media);
        fs::create_directories(card);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a test copies it.
        std::ofstream(source, std::ios::binary) << std::string(100000, 'x');
    }

    /// Copies `source` for `run` as a copy run does, `held` keeping its copy going until it returns.
    CopiesInFlight::Copies copy(std::uint64_t run, const std::function<void()>& held = {},
                                const std::function<void()>& waiting = {}, std::stop_token stop = {}) {
        return copies.copy(run, {source}, media, stop, waiting, [&] {
            // Counts the copies really begun, since a run that finds another's copy does not get
            // here. It goes up before `held` is called, so a test can wait on it to know that a
            // run is copying.
            ++copyCalls;
            return MediaCopier::copyRecording({source}, {}, media,
                                              [&](std::size_t, std::int64_t) {
                                                  if (held) held();
                                              },
                                              stop, {});
        });
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(media)) found.push_back(entry.path().filename().string());
        // Directory iteration has no set order, so the names are sorted for comparison.
        std::sort(found.begin(), found.end());
        return found;
    }

    // Declared first because the paths below are built from it, and members are initialised in the
    // order of their declaration.
    quarrow::testing::ScratchDirectory scratch;
    const fs::path media = scratch / "project/media";
    const fs::path card = scratch / "card";
    const fs::path source = card / "ride.mp4";
    CopiesInFlight copies;
    std::atomic<int> copyCalls = 0;
};

// One file dropped twice while it was copied in: a second copy, "ride 2.mp4", for the second drop. Given up,
// the first run's import removed the copy the second run had found and used.
TEST_F(InFlight, ASecondRunWaitsForTheFirstsCopyAndKeepsItFromBeingGivenUp) {
    // The first run is held in its copy until the second reports that it waits, so the two are
    // certain to overlap. `waited` stays true, so further progress calls of the first run pass
    // straight through.
    std::mutex lock;
    std::condition_variable changed;
    bool waited = false;
    CopiesInFlight::Copies first;
    std::thread firstRun([&] {
        first = copy(1, [&] {
            std::unique_lock hold(lock);
            changed.wait(hold, [&] { return waited; });
        });
    });
    while (copyCalls == 0) std::this_thread::yield();  // the first run has claimed the file
    const auto second = copy(2, {}, [&] {
        std::scoped_lock hold(lock);
        waited = true;
        changed.notify_all();
    });
    // `first` is written on the other thread and may be read only after the join.
    firstRun.join();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].path, media / "ride.mp4");
    EXPECT_TRUE(first[0].made);
    EXPECT_EQ(second[0].path, media / "ride.mp4") << "found, not copied again";
    EXPECT_FALSE(second[0].made);

    EXPECT_FALSE(copies.end(1, true)) << "the second run took it";
    // The second run did not make the copy, so giving it up as well leaves the file in place.
    EXPECT_FALSE(copies.end(2, true));
    EXPECT_THAT(names(), ElementsAre("ride.mp4"));
}

TEST_F(InFlight, ACopyGivenUpIsRemovedOnceAndNeverFoundMeanwhile) {
    for (const bool copiedAgain : {false, true}) {
        SCOPED_TRACE(copiedAgain ? "copied again before the removal" : "removed");
        // Each pass starts with an empty media directory, but `copies` is shared by both, so a
        // pass must end its runs before the next uses the same numbers.
        fs::remove_all(media);
        fs::create_directories(media);
        ASSERT_TRUE(copy(1)[0].made);
        ASSERT_TRUE(copies.end(1, true));
        if (copiedAgain) {
            // A copy made meanwhile removes the given-up one rather than finding it, and stays.
            const auto again = copy(2);
            EXPECT_EQ(again[0].path, media / "ride.mp4");
            EXPECT_TRUE(again[0].made);
        }
        // In the second pass the new copy has the same path as the one given up, so a removal by
        // path alone would take the second run's file.
        copies.removeGivenUp(1);
        EXPECT_EQ(names(), copiedAgain ? std::vector<std::string>{"ride.mp4"} : std::vector<std::string>{});
        // In the first pass run 2 never copied anything; ending it is still allowed and answers
        // false.
        EXPECT_FALSE(copies.end(2, false));
    }
}

TEST_F(InFlight, AStopWhileWaitingEndsTheWaitAndLeavesTheFirstCopyAlone) {
    std::stop_source stop;
    std::atomic<bool> stopped = false;
    CopiesInFlight::Copies first;
    std::thread firstRun([&] {
        first = copy(1, [&] {
            while (!stopped) std::this_thread::yield();
        });
    });
    while (copyCalls == 0) std::this_thread::yield();  // the first run has claimed the file
    // The stop is requested from the waiting callback, so it comes when the second run is already
    // waiting and not before it starts.
    EXPECT_THROW(copy(
                     2, {}, [&] { stop.request_stop(); }, stop.get_token()),
                 base::CancellationError);
    // The first run is let go only after the throw, which shows that the stopped wait did not
    // depend on the first copy ending.
    stopped = true;
    firstRun.join();
    EXPECT_EQ(copyCalls, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].made);
    EXPECT_FALSE(copies.end(2, true));
    // The stopped run has no hold on the copy, so the first run, given up, may have it removed.
    EXPECT_TRUE(copies.end(1, true));
}

}  // namespace
}  // namespace quarrow::app
