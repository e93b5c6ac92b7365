#include "Support/SettingsStore.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace quarrow::app {
namespace {

TEST(SettingsStore, ChangesOfTwoStoresOnOneFileKeepEachOther) {
    const quarrow::testing::ScratchDirectory folder;
    const auto path = folder / "Olvara" / "settings.json";
    FileSettingsStore first(path);
    FileSettingsStore second(path);
    EXPECT_EQ(first.read(), base::Json::object());
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 2; ++writer) {
        writers.emplace_back([&, writer] {
            auto& store = writer == 0 ? first : second;
            for (int i = 0; i < 50; ++i) {
                store.change([&](base::Json& object) { object["bikes"].push_back(writer * 100 + i); });
            }
        });
    }
    for (auto& writer : writers) writer.join();
    const auto stored = first.read();
    ASSERT_TRUE(stored["bikes"].is_array());
    EXPECT_EQ(stored["bikes"].size(), 100u);
}

TEST(SettingsStore, AFileThatHoldsNoObjectIsMovedAsideBeforeTheFirstChange) {
    for (const std::string damaged : {"{\"bikes\": [", "[1, 2]"}) {
        SCOPED_TRACE(damaged);
        const quarrow::testing::ScratchDirectory scratch;
        const auto folder = scratch.path();
        const auto path = folder / "settings.json";
        base::writeFileAtomically(path, damaged);
        FileSettingsStore store(path);
        EXPECT_EQ(store.read(), base::Json::object());
        EXPECT_EQ(base::readFile(path), damaged);  // reading alone keeps it
        const auto merged = store.change([](base::Json& object) { object["importCopy"] = "never"; });
        EXPECT_EQ(merged, (base::Json{{"importCopy", "never"}}));
        EXPECT_EQ(base::readFile(folder / "settings (unreadable).json"), damaged);
        EXPECT_EQ(store.read(), merged);
    }
}

TEST(SettingsStore, AValueJsonCannotHoldLeavesTheFileAsItWasAndHoldsForTheRun) {
    const quarrow::testing::ScratchDirectory folder;
    const auto path = folder / "settings.json";
    FileSettingsStore store(path);
    store.change([](base::Json& object) { object["importCopy"] = "always"; });
    const auto before = base::readFile(path);
    // A project path in Latin-1 on an old disk is no UTF-8 text, and a bike read wrong can hold a NaN.
    for (const base::Json& bad : {base::Json("Ride \xE9t\xE9.json"), base::Json(std::nan(""))}) {
        base::Json merged;
        EXPECT_NO_THROW(merged = store.change([&](base::Json& object) { object["recentProjectPaths"] = bad; }));
        EXPECT_EQ(merged["importCopy"], "always");
        EXPECT_TRUE(merged.contains("recentProjectPaths"));
        EXPECT_EQ(base::readFile(path), before);
    }
}

}  // namespace
}  // namespace quarrow::app
