/*
 * Tests FileSettingsStore on real files in scratch folders. A change is applied to the values in
 * memory and returned, and a worker then applies it to the file under a lock file beside it. The
 * tests therefore wait for the write before they read the file, and hold the lock or the write
 * step to look at the time in between. Reports go to a QObject context through the event loop, so
 * events must run before they are counted. The rest covers failed writes, damaged files, values
 * that cannot be stored and part files left by killed writers.
 */
#include "Support/SettingsStore.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "Support/Fixtures.h"
#include "Support/KilledChild.h"
#include "Support/WaitFor.h"

#include <QCoreApplication>
#include <QObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::HasSubstr;
using Json = base::Json;

// Reads the file past any store, so that a test can tell what was written from what a store only
// remembers.
Json stored(const std::filesystem::path& path) { return base::parseJson(base::readFile(path)); }

/// Another process's lock on the settings file, held while it lives: `flock` locks belong to the open file,
/// so the store's own open of the lock file waits for this one as another process's would.
class HeldLock {
public:
    // O_CREAT makes the lock file but not its folder, which must exist already. Without LOCK_NB
    // the flock call waits if a store holds the lock at that moment.
    explicit HeldLock(const std::filesystem::path& settings) {
        descriptor_ = ::open((settings.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(descriptor_, 0);
        EXPECT_EQ(::flock(descriptor_, LOCK_EX), 0);
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    // Closing the descriptor ends the lock. The -1 lets the destructor follow an explicit release
    // without closing a number that may have been reused since.
    void release() {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = -1;
    }

private:
    int descriptor_ = -1;
};

TEST(SettingsStore, ChangesOfTwoStoresOnOneFileKeepEachOther) {
    const quarrow::testing::ScratchDirectory folder;
    const auto path = folder / "Olvara" / "settings.json";
    FileSettingsStore first(path);
    FileSettingsStore second(path);
    EXPECT_EQ(first.read(), Json::object());
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 2; ++writer) {
        // The writer number is copied because the loop moves on while the threads run; the rest is
        // captured by reference and outlives the joins.
        writers.emplace_back([&, writer] {
            auto& store = writer == 0 ? first : second;
            for (int i = 0; i < 50; ++i) {
                // The first change finds no "bikes" key and push_back makes the array. The stores
                // add 0 to 49 and 100 to 149.
                store.change([value = writer * 100 + i](Json& object) { object["bikes"].push_back(value); });
            }
        });
    }
    for (auto& writer : writers) writer.join();
    first.waitUntilWrittenForTesting();
    second.waitUntilWrittenForTesting();
    const auto bikes = stored(path)["bikes"];
    ASSERT_TRUE(bikes.is_array());
    // Each store has to apply its changes to what the file holds at that time. Writing its own
    // copy whole would drop the other's values and leave fewer than 2 × 50.
    EXPECT_EQ(bikes.size(), 100u);
}

TEST(SettingsStore, ChangesReturnAtOnceWhileTheFileIsLockedAndAreWrittenTogetherInOrder) {
    const quarrow::testing::ScratchDirectory folder;
    const auto path = folder / "settings.json";
    FileSettingsStore store(path);
    HeldLock lock(path);
    // With the lock held by this very thread, a change that waited for it would never return.
    const Json merged = store.change([](Json& object) { object["importCopy"] = "always"; });
    EXPECT_EQ(merged, (Json{{"importCopy", "always"}}));
    store.change([](Json& object) { object["exportsPerProject"] = false; });
    const Json last = store.change([](Json& object) { object["importCopy"] = "never"; });
    // The changes run in the order they were made, so the later "never" replaces "always".
    const Json expected = {{"importCopy", "never"}, {"exportsPerProject", false}};
    EXPECT_EQ(last, expected);
    EXPECT_EQ(store.read(), expected) << "the process sees its changes before they are written";
    EXPECT_FALSE(std::filesystem::exists(path));

    lock.release();
    store.waitUntilWrittenForTesting();
    EXPECT_EQ(stored(path), expected);
    // The lock was taken before the first change, so none of the three could be written early and
    // be counted as a write of its own.
    EXPECT_EQ(store.writesForTesting(), 1) << "the changes queued behind the lock went into one write";
}

TEST(SettingsStore, AChangeMadeByAnotherProcessBetweenChangesIsKept) {
    const quarrow::testing::ScratchDirectory folder;
    const auto path = folder / "settings.json";
    FileSettingsStore store(path);
    store.change([](Json& object) { object["importCopy"] = "always"; });
    store.waitUntilWrittenForTesting();
    // Another process adds a bike in between.
    Json other = stored(path);
    other["bikes"] = Json::array({"Husky"});
    base::writeFileAtomically(path, other.dump());

    const Json merged = store.change([](Json& object) { object["exportsPerProject"] = false; });
    EXPECT_FALSE(merged.contains("bikes")) << "what this process last read, with its change";
    store.waitUntilWrittenForTesting();
    // The change runs again on the file's content, which has gained the bikes by then. Writing the
    // merged value returned above would have lost them.
    const Json expected = {{"importCopy", "always"}, {"bikes", {"Husky"}}, {"exportsPerProject", false}};
    EXPECT_EQ(stored(path), expected);
    EXPECT_EQ(store.read(), expected) << "the write read the other process's change";
}

TEST(SettingsStore, AFailedWriteIsToldOnceAndItsChangesGoWithTheNextWrite) {
    const quarrow::testing::ScratchDirectory scratch;
    // A regular file where the settings folder should be: no folder can be made there, not even by root.
    const auto blocker = scratch / "Olvara";
    base::writeFileAtomically(blocker, "not a folder");
    const auto path = blocker / "settings.json";
    // The listener and the list stand outside the block so that the count can be checked once more
    // after the store has gone.
    QObject listener;
    std::vector<std::string> told;
    {
        FileSettingsStore store(path);
        store.setFailureReport(&listener, [&](const std::string& failure) { told.push_back(failure); });
        const Json merged = store.change([](Json& object) { object["importCopy"] = "always"; });
        EXPECT_EQ(merged, (Json{{"importCopy", "always"}}));
        ASSERT_TRUE(testing::waitFor([&] { return !told.empty(); }));
        EXPECT_THAT(told[0], HasSubstr(path.string())) << "it names the file";
        store.change([](Json& object) { object["exportsPerProject"] = false; });
        store.waitUntilWrittenForTesting();
        // A second report would still be queued on the event loop after the write has ended, so
        // events run before the count.
        QCoreApplication::processEvents();
        EXPECT_EQ(told.size(), 1u) << "told once, not at every change";
        EXPECT_EQ(store.read(), (Json{{"importCopy", "always"}, {"exportsPerProject", false}}))
            << "the process keeps its values";

        std::filesystem::remove(blocker);
        store.change([](Json& object) { object["exportsPerProject"] = true; });
        store.waitUntilWrittenForTesting();
        // The write that succeeds carries the failed changes too: importCopy comes from the first
        // one, and the new true replaces the false that was never stored.
        EXPECT_EQ(stored(path), (Json{{"importCopy", "always"}, {"exportsPerProject", true}}));
    }
    EXPECT_EQ(told.size(), 1u);
}

TEST(SettingsStore, WhatIsLeftIsWrittenWhenTheStoreGoesAndALockHeldPastTheBoundIsGivenUp) {
    const quarrow::testing::ScratchDirectory folder;
    const auto path = folder / "settings.json";
    {
        FileSettingsStore store(path);
        HeldLock lock(path);
        store.change([](Json& object) { object["importCopy"] = "always"; });
        // Nothing waits for the write here: the store's destructor has to finish it before the
        // file is read below.
        lock.release();
    }
    EXPECT_EQ(stored(path), (Json{{"importCopy", "always"}}));

    const std::string before = base::readFile(path);
    // This lock is declared outside the block, so it outlives the store, whose destructor meets it
    // still held.
    HeldLock lock(path);
    ::testing::internal::CaptureStderr();
    {
        FileSettingsStore store(path);
        store.change([](Json& object) { object["importCopy"] = "never"; });
        // Without a bound the store would wait for a lock that this same thread keeps until the
        // test ends.
        store.finishBy(FileSettingsStore::Clock::now() + std::chrono::milliseconds(50));
    }  // returns although the lock is still held
    // Read only after the store has gone, since its message may come as late as the destructor.
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(base::readFile(path), before);
    EXPECT_THAT(errors, HasSubstr("settings were not stored"));
    EXPECT_THAT(errors, HasSubstr(path.string() + ".lock"));
    // One newline means that the lost change is reported in a single line and that nothing else
    // was written to stderr.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST(SettingsStore, AFileThatHoldsNoObjectIsMovedAsideBeforeTheFirstChange) {
    // The first text breaks off and does not parse; the second is valid JSON but an array. Both
    // are treated alike.
    for (const std::string damaged : {"{\"bikes\": [", "[1, 2]"}) {
        SCOPED_TRACE(damaged);
        const quarrow::testing::ScratchDirectory scratch;
        const auto folder = scratch.path();
        const auto path = folder / "settings.json";
        base::writeFileAtomically(path, damaged);
        FileSettingsStore store(path);
        QObject context;
        std::vector<std::filesystem::path> told;
        store.setSetAsideReport(&context, [&](const std::filesystem::path& keptAs) { told.push_back(keptAs); });
        EXPECT_EQ(store.read(), Json::object());
        EXPECT_EQ(base::readFile(path), damaged);  // reading alone keeps it
        // The change starts from an empty object, as nothing of the damaged text is carried over.
        const auto merged = store.change([](Json& object) { object["importCopy"] = "never"; });
        EXPECT_EQ(merged, (Json{{"importCopy", "never"}}));
        store.waitUntilWrittenForTesting();
        EXPECT_EQ(base::readFile(folder / "settings (unreadable).json"), damaged);
        EXPECT_EQ(store.read(), merged);
        EXPECT_EQ(stored(path), merged);
        // Said once, with where it went; the next change finds a file that reads.
        store.change([](Json& object) { object["importCopy"] = "always"; });
        store.waitUntilWrittenForTesting();
        ASSERT_TRUE(testing::waitFor([&] { return !told.empty(); }));
        // Gives a repeated report the chance to arrive, so that it would show as a second entry
        // below.
        QCoreApplication::processEvents();
        EXPECT_EQ(told, std::vector<std::filesystem::path>{folder / "settings (unreadable).json"});
    }
}

TEST(SettingsStore, AValueJsonCannotHoldLeavesTheFileAsItWasAndHoldsForTheRun) {
    const quarrow::testing::ScratchDirectory folder;
    const auto path = folder / "settings.json";
    FileSettingsStore store(path);
    store.change([](Json& object) { object["importCopy"] = "always"; });
    store.waitUntilWrittenForTesting();
    const auto before = base::readFile(path);
    // A project path in Latin-1 on an old disk is no UTF-8 text, and a bike read wrong can hold a NaN.
    for (const Json& bad : {Json("Ride \xE9t\xE9.json"), Json(std::nan(""))}) {
        // Declared outside the macro because the result is needed after the statement that must
        // not throw.
        Json merged;
        EXPECT_NO_THROW(merged = store.change([bad](Json& object) { object["recentProjectPaths"] = bad; }));
        EXPECT_EQ(merged["importCopy"], "always");
        EXPECT_TRUE(merged.contains("recentProjectPaths"));
        store.waitUntilWrittenForTesting();
        // The good importCopy is in the file already and stays. The second round puts the NaN
        // under the same key as the bad text, so the values never become writable in between.
        EXPECT_EQ(base::readFile(path), before);
    }
}

// The settings are written by a worker after the change returns: what must not outlive the change's write
// (a rename's record) waits for it. A write that fails first, as the file's folder cannot take it, tells
// nobody until the write that follows succeeds.
TEST(SettingsStore, WhoWaitsForTheChangesIsToldOnlyOnceTheFileHoldsThem) {
    const quarrow::testing::ScratchDirectory folder;
    const auto path = folder / "Olvara" / "settings.json";
    FileSettingsStore store(path);
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    // Holds each write until letWrite opens the gate, which then stays open, so later writes pass
    // straight through. The wait checks the flag first, so a gate opened before the worker arrives
    // is not missed.
    store.setWriteStepForTesting([&] {
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return open; });
    });
    // The flag is set under the mutex: otherwise the wake-up could fall between the worker's check
    // and its wait and be lost.
    const auto letWrite = [&] {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    };
    QObject context;
    std::vector<std::optional<Json>> toldWith;  // the file as it stood at each telling
    // Takes the file's content at the moment of the call. A call that comes before the file exists
    // records nullopt and fails the comparison below.
    const auto tell = [&] {
        toldWith.push_back(std::filesystem::exists(path) ? std::optional<Json>(stored(path)) : std::nullopt);
    };

    store.change([](Json& object) { object["importCopy"] = "always"; });
    store.whenWritten(&context, tell);
    // Runs a telling that was queued too early, which the check below would otherwise not see.
    QCoreApplication::processEvents();
    EXPECT_TRUE(toldWith.empty()) << "told while the write was held";
    letWrite();
    ASSERT_TRUE(testing::waitFor([&] { return !toldWith.empty(); }));
    EXPECT_EQ(toldWith, (std::vector<std::optional<Json>>{Json{{"importCopy", "always"}}}));

    // Nothing left to write: told at once, on the loop.
    store.whenWritten(&context, tell);
    ASSERT_TRUE(testing::waitFor([&] { return toldWith.size() == 2; }));

    // A context gone first is not told.
    auto gone = std::make_unique<QObject>();
    bool toldGone = false;
    store.change([](Json& object) { object["exportsPerProject"] = false; });
    store.whenWritten(gone.get(), [&] { toldGone = true; });
    // Waits for the same write as the one for the freed context, so its arrival marks the point at
    // which toldGone can be checked.
    store.whenWritten(&context, tell);
    gone.reset();
    ASSERT_TRUE(testing::waitFor([&] { return toldWith.size() == 3; }));
    EXPECT_FALSE(toldGone);
    EXPECT_EQ(toldWith.back(), (Json{{"importCopy", "always"}, {"exportsPerProject", false}}));
}

// A writer killed while it wrote the file left its part file beside it, which nothing removed: the next
// store removes it, and leaves one that a live writer still holds.
TEST(SettingsStore, APartFileOfAWriterThatDiedGoesWithTheNextStore) {
    const quarrow::testing::ScratchDirectory folder;
    const auto path = folder / "Olvara" / "settings.json";
    std::filesystem::create_directories(path.parent_path());
    // The child dies with its PartFile still open, so no destructor runs to remove the file.
    ASSERT_TRUE(quarrow::testing::killedWhile([&] {
        base::PartFile part(path);
        quarrow::testing::dieNow();
    }));
    // The call to hold() keeps this second process inside the block, so its PartFile is still
    // alive when the store starts.
    quarrow::testing::ChildAtWork writer([&](const std::function<void()>& hold) {
        base::PartFile part(path);
        hold();
    });
    ASSERT_TRUE(writer.working());
    // Goes by file name alone and so finds the dead writer's part file and the live one's alike;
    // partFileHeld tells them apart at the end.
    const auto partFiles = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
            if (base::isPartFileOf(entry.path().filename().string(), "settings.json")) found.push_back(entry.path());
        return found;
    };
    // Both part files must be there first, or finding one later would not show that anything was
    // removed.
    ASSERT_EQ(partFiles().size(), 2u);

    FileSettingsStore store(path);
    // No change is made here: opening the store and waiting for its worker is enough for the
    // clean-up.
    store.waitUntilWrittenForTesting();
    const auto left = partFiles();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(base::partFileHeld(left.front())) << "the live writer's stays";
}

}  // namespace
}  // namespace quarrow::app
