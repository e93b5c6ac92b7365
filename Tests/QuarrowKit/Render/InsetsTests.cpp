/*
 * Checks that Insets write their four sides to JSON in a fixed form, read back as an equal value
 * and refuse an object that lacks a side.
 */
#include "QuarrowKit/Render/Insets.h"

#include "Platform/Foundation/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(Insets, StoresAllFourKeysAndRequiresThemBack) {
    const Insets insets = Insets::verticalSocial();
    const base::Json stored = insets.toJson();
    EXPECT_EQ(base::writeJson(stored, base::Layout::compact, base::Slashes::escaped),
              R"({"bottom":0.2,"left":0.04,"right":0.13,"top":0.11})");
    EXPECT_EQ(Insets::fromJson(stored), insets);

    // Works on a copy, so the other three sides stay valid and the error can come from "right"
    // alone.
    base::Json withoutRight = stored;
    withoutRight.erase("right");
    EXPECT_THAT([&] { Insets::fromJson(withoutRight); },
                ThrowsMessage<base::DataError>(HasSubstr("missing key \"right\"")));
}

}  // namespace
}  // namespace quarrow
