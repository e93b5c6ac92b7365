#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// The model's signals, timers and the deliveries of background work need the application object and its
// event loop (run by `waitFor`).
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
