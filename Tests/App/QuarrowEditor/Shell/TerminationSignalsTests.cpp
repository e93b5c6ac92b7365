/*
 * Raises real signals in the test's own process to check that they arrive through Qt's event loop,
 * and that the handlers replaced meanwhile return when the object goes. Handlers belong to the
 * whole process, so only one such object may hold them at a time.
 */
#include "Shell/TerminationSignals.h"

#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <vector>

namespace quarrow::app {
namespace {

using testing::waitFor;

TEST(TerminationSignals, EachSignalReachesTheEventLoopInsteadOfEndingTheProcess) {
    TerminationSignals signals;
    std::vector<int> received;
    QObject::connect(&signals, &TerminationSignals::received, [&](int signal) { received.push_back(signal); });

    ::raise(SIGTERM);
    ::raise(SIGINT);
    ::raise(SIGTERM);
    // Nothing is delivered inside the handler: only the event loop hands them over, in order.
    EXPECT_TRUE(received.empty());
    // Waiting runs the event loop, which delivers all three; the repeated SIGTERM must not be
    // merged with the first.
    ASSERT_TRUE(waitFor([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGTERM}));
}

TEST(TerminationSignals, TheHandlersFoundBeforeComeBackAndOnlyOneMayTakeThem) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before[2]{};
    // Ignoring the signals first gives a handler that is easy to recognise later; `before` keeps
    // the process's own ones for the end.
    ASSERT_EQ(::sigaction(SIGTERM, &ignore, &before[0]), 0);
    ASSERT_EQ(::sigaction(SIGINT, &ignore, &before[1]), 0);
    {
        TerminationSignals signals;
        EXPECT_THROW(TerminationSignals(), std::logic_error);
        struct sigaction now {};
        // With no new action given, sigaction only reads the current one: the refused second
        // object must have left the first one's handler in place.
        ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
        EXPECT_NE(now.sa_handler, SIG_IGN);
    }
    for (const int signal : TerminationSignals::kSignals) {
        SCOPED_TRACE(signal);
        struct sigaction now {};
        ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
    }
    // Taken again once the first has gone.
    EXPECT_NO_THROW(TerminationSignals());
    ::sigaction(SIGTERM, &before[0], nullptr);
    ::sigaction(SIGINT, &before[1], nullptr);
}

}  // namespace
}  // namespace quarrow::app
