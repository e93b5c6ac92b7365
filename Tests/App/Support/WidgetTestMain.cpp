#include "Support/BackgroundTask.h"
#include "Support/Fixtures.h"
#include "Support/ForkWhileIdle.h"

#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// Widgets need a QApplication; the tests run it on the offscreen platform (set by CTest) in a home folder
// of their own, so that nothing a widget reaches through the XDG folders is the person's own.
int main(int argc, char** argv) {
    const quarrow::testing::ScratchDirectory home;
    const auto set = [&](const char* name, const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        ::setenv(name, folder.c_str(), 1);
    };
    set("HOME", home.path());
    set("XDG_CONFIG_HOME", home.path() / ".config");
    set("XDG_DATA_HOME", home.path() / ".local/share");
    set("XDG_CACHE_HOME", home.path() / ".cache");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    quarrow::testing::forkOnlyWhilePoolsAreIdle();
    const int result = RUN_ALL_TESTS();
    // Work a test left running (a thumbnail, a sensor read) posts its result to the application: it must end
    // before the application goes, or its delivery races the application's destruction.
    quarrow::app::WorkPools::stopAll();
    quarrow::app::WorkPools::waitForDone(60);
    return result;
}
