#include "Support/BackgroundTask.h"
#include "Support/Fixtures.h"
#include "Support/ForkWhileIdle.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// The model's signals, timers and the deliveries of background work need the application object and its
// event loop (run by `waitFor`). Every program runs in a home folder of its own, with the XDG folders inside
// it, so that the default projects folder ("Videos/Olvara") and the preferences a test reaches are never the
// person's own.
int main(int argc, char** argv) {
    const quarrow::testing::ScratchDirectory home;
    const auto set = [&](const char* name, const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        ::setenv(name, folder.c_str(), 1);
    };
    set("HOME", home.path());
    set("XDG_CONFIG_HOME", home / ".config");
    set("XDG_DATA_HOME", home / ".local/share");
    set("XDG_CACHE_HOME", home / ".cache");
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    quarrow::testing::forkOnlyWhilePoolsAreIdle();
    const int result = RUN_ALL_TESTS();
    // Work a test left running (a thumbnail, a sensor read) posts its result to the application: it must end
    // before the application goes, or its delivery races the application's destruction.
    quarrow::app::WorkPools::stopAll();
    quarrow::app::WorkPools::waitForDone(60);
    return result;
}
