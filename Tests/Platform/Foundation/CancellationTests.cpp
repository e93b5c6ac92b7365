/*
 * Checks that throwIfStopped returns quietly for a token without a source or without a request,
 * and throws CancellationError after request_stop.
 */
#include "Platform/Foundation/Cancellation.h"

#include <gtest/gtest.h>

namespace quarrow::base {
namespace {

TEST(Cancellation, ThrowsOnlyOnceStopIsRequested) {
    EXPECT_NO_THROW(throwIfStopped(std::stop_token()));
    std::stop_source source;
    EXPECT_NO_THROW(throwIfStopped(source.get_token()));
    source.request_stop();
    EXPECT_THROW(throwIfStopped(source.get_token()), CancellationError);
}

}  // namespace
}  // namespace quarrow::base
