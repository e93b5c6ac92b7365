/*
 * Pins down how picture adjustments behave, from the table of keys and their ranges to clamping,
 * merging, text and JSON, then the looks built from them and a box shared between two threads.
 * Expected values mostly come from the small helper at the top, which clamps as the setter does.
 * Adjustments fall into colour keys, which a look carries, and footage keys, which stay with a
 * clip, and several cases turn on that split. Readers limit numbers that are out of range but
 * throw on text where a number belongs.
 */
#include "QuarrowKit/Render/AdjustRef.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Render/ImageLook.h"

#include "QuarrowKit/Core/QuarrowError.h"
#include "RecordTestSupport.h"
#include "Support/StoredBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace quarrow {
namespace {

using testing::kInf;
using testing::kNaN;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using Key = ImageAdjustments::Key;
using Group = ImageAdjustments::Group;

// Goes through fromKeys, which clamps, so an expected value written out of range is changed before
// it is compared: exposure 5 here means exposure 2.
ImageAdjustments with(std::map<Key, double> values) { return ImageAdjustments::fromKeys(values); }

TEST(ImageAdjustments, KeysWithTheirRangesAndGroups) {
    const auto& all = ImageAdjustments::allKeys();
    ASSERT_EQ(all.size(), 19u);
    EXPECT_EQ(all.front(), Key::exposure);
    EXPECT_EQ(all.back(), Key::horizon);
    // Nine of the nineteen keys stand for the table. A parent ties a key to the one it refines, as
    // speedBlurBottom to speedBlur; keys that stand alone hold nullopt.
    const struct {
        Key key;
        const char* name;
        const char* title;
        ClosedRange range;
        double step;
        Group group;
        std::optional<Key> parent;
    } rows[] = {
        {Key::exposure, "exposure", "Exposure", {-2, 2}, 0.05, Group::light, std::nullopt},
        {Key::shadows, "shadows", "Shadows", {-100, 100}, 1, Group::light, std::nullopt},
        {Key::tint, "tint", "Tint", {-100, 100}, 1, Group::color, std::nullopt},
        {Key::sharpness, "sharpness", "Sharpness", {0, 100}, 1, Group::detail, std::nullopt},
        {Key::speedBlurAlways, "speedBlurAlways", "Speed blur always", {0, 1}, 1, Group::detail, Key::speedBlur},
        {Key::speedBlurBottom, "speedBlurBottom", "Sharp bottom", {0, 80}, 1, Group::detail, Key::speedBlur},
        {Key::speedBlurY, "speedBlurY", "Speed blur down", {-100, 100}, 1, Group::detail, Key::speedBlur},
        {Key::straighten, "straighten", "Straighten", {-10, 10}, 0.1, Group::level, std::nullopt},
        {Key::horizon, "horizon", "Horizon lock", {0, 100}, 1, Group::level, std::nullopt},
    };
    // The checks in the loop carry no message of their own, so the trace names the row that
    // failed.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(base::storedText(row.key), row.name);
        EXPECT_EQ(base::title(row.key), row.title);
        EXPECT_EQ(range(row.key), row.range);
        EXPECT_EQ(step(row.key), row.step);
        EXPECT_EQ(group(row.key), row.group);
        EXPECT_EQ(parent(row.key), row.parent);
    }
    // The help text uses U+2212, the true minus sign, so a plain hyphen would not match. The value
    // texts and the summary follow the same rule for negatives.
    EXPECT_EQ(help(Key::saturation), "All colours stronger or weaker; \u2212100 is black and white");
    EXPECT_EQ(
        help(Key::horizon),
        "Keeps the horizon level as the camera tilts, from its gravity sensor, zooming in just enough to fill the "
        "frame");

    EXPECT_EQ(base::allCases<Group>(), (std::vector{Group::light, Group::color, Group::detail, Group::level}));
    EXPECT_EQ(base::storedText(Group::color), "Color");
    EXPECT_EQ(keys(Group::light), (std::vector{Key::exposure, Key::contrast, Key::highlights, Key::shadows}));
    // Nine keys belong to the detail group but four of them are sliders: keys with a parent, such
    // as speedBlurY, count in keys and are left out of sliders. The level group has no such keys,
    // so both lists agree there.
    EXPECT_EQ(keys(Group::detail).size(), 9u);
    EXPECT_EQ(sliders(Group::detail), (std::vector{Key::sharpness, Key::dehaze, Key::vignette, Key::speedBlur}));
    EXPECT_EQ(sliders(Group::level), keys(Group::level));
}

TEST(ImageAdjustments, TheIdentity) {
    const auto identity = ImageAdjustments::identity();
    EXPECT_TRUE(identity.isIdentity());
    EXPECT_EQ(identity.summary(), "none");
    // Zero values are not written, so the identity becomes an empty object.
    EXPECT_EQ(testing::storedText(identity.toJson()), "{}");
    EXPECT_FALSE(with({{Key::tint, -1}}).isIdentity());
}

// A finite number moves to the nearer end of its key's range, while an infinite one or NaN becomes
// 0: exposure 5 is stored as 2, but exposure at minus infinity as 0 and not -2.
TEST(ImageAdjustments, ClampingPaths) {
    const struct {
        Key key;
        double given;
        double stored;
    } cases[] = {
        {Key::exposure, 5, 2},       {Key::exposure, -kInf, 0},      {Key::exposure, kNaN, 0},
        {Key::exposure, -0.3, -0.3}, {Key::speedBlurBottom, 95, 80}, {Key::straighten, -12, -10},
        {Key::sharpness, -5, 0},     {Key::contrast, kInf, 0},
    };
    for (const auto& c : cases) {
        ImageAdjustments adjustments;
        adjustments.set(c.key, c.given);
        EXPECT_EQ(adjustments[c.key], c.stored) << base::storedText(c.key) << " " << c.given;
        // Building from a map must follow the same clamping rule as set.
        EXPECT_EQ(with({{c.key, c.given}})[c.key], c.stored);
    }
    ImageAdjustments direct;
    direct.exposure = 7;  // a field assigned directly keeps what it was given
    EXPECT_EQ(direct[Key::exposure], 7);
    // withStraighten does not clamp either: 45 stays, where set would stop at 10.
    EXPECT_EQ(direct.withStraighten(45).straighten, 45);
}

TEST(ImageAdjustments, CombiningAndSplittingLookAndFootage) {
    // Combining adds key by key and then clamps the sum: 80 + 50 = 130 is stored as 100, and a
    // straighten of 8 + 5 = 13 as 10.
    EXPECT_EQ(with({{Key::contrast, 80}}).combined(with({{Key::contrast, 50}})), with({{Key::contrast, 100}}));
    EXPECT_EQ(with({{Key::straighten, 8}}).combined(with({{Key::straighten, 5}})), with({{Key::straighten, 10}}));

    // Mixes one colour key with two footage keys, so colorOnly has to drop horizon and speedBlur
    // and leave exposure alone.
    const auto mixed = with({{Key::exposure, 0.2}, {Key::horizon, 60}, {Key::speedBlur, 40}});
    EXPECT_EQ(mixed.colorOnly(), with({{Key::exposure, 0.2}}));
    EXPECT_TRUE(mixed.followsRide());
    EXPECT_FALSE(with({{Key::horizon, 60}}).changesColor());
    EXPECT_TRUE(with({{Key::vibrance, 1}}).changesColor());
    // Straighten is a fixed turn, so it does not count as following the ride, although
    // keepingFootage below treats it as a footage key.
    EXPECT_FALSE(with({{Key::straighten, 3}}).followsRide());

    const auto look = with({{Key::contrast, 20}});
    const auto clip = with({{Key::contrast, 5}, {Key::straighten, 1.5}, {Key::speedBlur, 30}});
    // The receiver supplies the colour and the argument the footage: contrast stays at the look's
    // 20 and the clip's 5 is dropped, while straighten and speedBlur come from the clip.
    EXPECT_EQ(look.keepingFootage(clip), with({{Key::contrast, 20}, {Key::straighten, 1.5}, {Key::speedBlur, 30}}));
    EXPECT_EQ(ImageAdjustments::kFootageKeys.size(), 8u);
    EXPECT_TRUE(ImageAdjustments::isFootageKey(Key::speedBlurY));
    // The group does not decide what is footage: vignette sits in the detail group beside
    // speedBlur and is still a colour key.
    EXPECT_FALSE(ImageAdjustments::isFootageKey(Key::vignette));
}

TEST(ImageAdjustments, ValueTextsAndSummary) {
    // Decimals depend on the key: two for exposure, one for straighten, none for contrast. The
    // double nearest to 1.255 lies just below it, which gives 1.25, while 12.5 is exact and its
    // half rounds away from zero to 13. speedBlurBottom is "off" at exactly 0, so 0.4 reads "0%",
    // and speedBlurAlways turns on at 0.5.
    const struct {
        Key key;
        double value;
        const char* text;
    } cases[] = {
        {Key::exposure, 0.3, "+0.30"},
        {Key::exposure, -1.255, "\u22121.25"},
        {Key::contrast, -12.6, "\u221213"},
        {Key::contrast, 0.00005, "0"},
        {Key::contrast, 10, "+10"},
        {Key::speedBlurAlways, 0.5, "on"},
        {Key::speedBlurAlways, 0.49, "off"},
        {Key::speedBlurBottom, 0, "off"},
        {Key::speedBlurBottom, 25, "25%"},
        {Key::speedBlurBottom, 0.4, "0%"},
        {Key::straighten, -2.5, "\u22122.5°"},
        {Key::straighten, 0, "0.0°"},
        {Key::vignette, 12.5, "+13"},
    };
    for (const auto& c : cases) EXPECT_EQ(format(c.key, c.value), c.text) << base::storedText(c.key) << " " << c.value;
    // A field assigned directly can hold such numbers, so format cannot rely on clamped input. The
    // text is left open; it just must not throw.
    for (const double odd : {kInf, -kInf, kNaN, 1e300}) EXPECT_NO_THROW(format(Key::contrast, odd));
    EXPECT_EQ(with({{Key::exposure, 0.3}, {Key::contrast, 10}}).summary(), "exposure +0.30, contrast +10");
}

TEST(ImageAdjustments, ParsesNameValuePairs) {
    // Pieces are split at commas and trimmed, and blank ones are skipped, so empty text gives the
    // identity. A later piece replaces an earlier one with the same key, values are clamped (EV=5
    // gives 2), a degree sign may follow the number, and an equals sign before the name is
    // ignored.
    const std::pair<const char*, ImageAdjustments> cases[] = {
        {"exposure=0.3, contrast=10", with({{Key::exposure, 0.3}, {Key::contrast, 10}})},
        {"EV=5", with({{Key::exposure, 2}})},
        {"straighten=-2.5°", with({{Key::straighten, -2.5}})},
        {"horizon-lock=60,,blur=40", with({{Key::horizon, 60}, {Key::speedBlur, 40}})},
        {"", ImageAdjustments::identity()},
        {" , \t,", ImageAdjustments::identity()},
        {"exposure=1,exposure=-1", with({{Key::exposure, -1}})},
        {"=exposure=0.3", with({{Key::exposure, 0.3}})},
        {"Sharp-Middle=-30", with({{Key::speedBlurMiddle, -30}})},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ImageAdjustments::parse(text), expected) << text;
}

TEST(ImageAdjustments, ParseErrorsQuoteThePieceAndListTheNames) {
    // Spaces are trimmed around a piece but not around its equals sign, and hexadecimal numbers
    // are refused. One bad piece fails the whole text, even after a good one such as contrast=10.
    const char* bad[] = {"exposure==3",
                         "exposure",
                         "=0.3",
                         "exposure=",
                         "exposure = 0.3",
                         "exposure=abc",
                         "speedbluralways=1",
                         "contrast=10, what=1",
                         "temp=nan",
                         "exposure=0x1"};
    for (const char* text : bad) {
        EXPECT_THROW(ImageAdjustments::parse(text), QuarrowError) << text;
    }
    // The message quotes the trimmed piece that failed, without the rest of the text, and lists
    // the accepted names in key order.
    EXPECT_THAT([] { ImageAdjustments::parse("  exposure , contrast=1"); },
                ThrowsMessage<QuarrowError>(
                    "Export failed: bad adjustment 'exposure': expected name=value, e.g. exposure=0.3 (names: "
                    "exposure, contrast, highlights, shadows, temperature, tint, saturation, vibrance, sharpness, "
                    "dehaze, vignette, speedBlur, speedBlurAlways, speedBlurMiddle, speedBlurBottom, speedBlurX, "
                    "speedBlurY, straighten, horizon)"));
    EXPECT_THAT([] { ImageAdjustments::parse("contrast=10, what=1"); },
                ThrowsMessage<QuarrowError>(HasSubstr("'what=1'")));
}

TEST(ImageAdjustments, CommandLineNames) {
    // Case, hyphens and underscores make no difference, but a space does: " ev" is unknown here,
    // because the trimming is done by parse before the lookup.
    const std::pair<const char*, std::optional<Key>> cases[] = {
        {"EV", Key::exposure},          {"warmth", Key::temperature}, {"speed_blur", Key::speedBlur},
        {"aim-y", Key::speedBlurY},     {"rotate", Key::straighten},  {"lock", Key::horizon},
        {"horizon lock", std::nullopt}, {" ev", std::nullopt},        {"speedBlur", Key::speedBlur},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(ImageAdjustments::keyFromCliName(name), key) << name;
}

TEST(ImageAdjustments, JsonWritesTheNonZeroValuesAndClampsWhatItReads) {
    const auto adjustments = with({{Key::exposure, 0.3}, {Key::horizon, 60}, {Key::speedBlurX, -20}});
    const base::Json stored = adjustments.toJson();
    EXPECT_THAT(testing::storedKeys(stored), ElementsAre("exposure", "horizon", "speedBlurX"));
    EXPECT_EQ(ImageAdjustments::fromJson(base::parseJson(testing::storedText(stored))), adjustments);

    // Reading clamps 9 to 2, skips a key it does not know and treats null as absent. A string in
    // place of a number is an error that names its key.
    EXPECT_EQ(ImageAdjustments::fromJson(base::parseJson(R"({"exposure":9,"sparkle":1,"tint":null})")),
              with({{Key::exposure, 2}}));
    EXPECT_THAT([] { ImageAdjustments::fromJson(base::parseJson(R"({"contrast":"10"})")); },
                ThrowsMessage<base::DataError>(HasSubstr("key \"contrast\"")));
}

TEST(ImageLook, BuiltInLooksAndNames) {
    const auto& looks = ImageLook::builtIn();
    std::vector<std::string> ids;
    for (const auto& look : looks) ids.push_back(look.id);
    EXPECT_THAT(ids, ElementsAre("natural", "vivid", "dust-cut", "warm", "cool", "mono"));
    // Looks are reached by index here and below, so reordering the built-in list breaks these
    // checks as well as the list of ids.
    EXPECT_EQ(looks[2].name, "Dust cut");
    EXPECT_EQ(looks[2].adjustments, with({{Key::contrast, 14},
                                          {Key::shadows, 12},
                                          {Key::highlights, -15},
                                          {Key::vibrance, 18},
                                          {Key::dehaze, 45},
                                          {Key::temperature, -8}}));
    EXPECT_EQ(looks[5].adjustments[Key::saturation], -100);

    // The lookup accepts the id or the display name and ignores case, so all three spellings reach
    // the same look.
    for (const char* name : {"Dust cut", "dust-cut", "DUST CUT"}) {
        const auto found = ImageLook::named(name);
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(found->id, "dust-cut");
    }
    EXPECT_EQ(ImageLook::named("sepia"), std::nullopt);
    EXPECT_EQ(ImageLook::named("Mono")->name, "Mono");
}

TEST(ImageLook, KeepsNoFootageAndStoresItsThreeKeys) {
    // The constructor strips footage, so the horizon of 50 is gone while contrast stays.
    const ImageLook look("mine", "Mine", with({{Key::contrast, 20}, {Key::horizon, 50}}));
    EXPECT_EQ(look.adjustments, with({{Key::contrast, 20}}));
    const base::Json stored = look.toJson();
    EXPECT_THAT(testing::storedKeys(stored), ElementsAre("adjustments", "id", "name"));
    EXPECT_EQ(ImageLook::fromJson(base::parseJson(testing::storedText(stored))), look);

    // Stored adjustments are read as they are, footage included.
    const auto read = ImageLook::fromJson(base::parseJson(R"({"id":"x","name":"X","adjustments":{"horizon":40}})"));
    EXPECT_EQ(read.adjustments, with({{Key::horizon, 40}}));
    for (const char* key : {"id", "name", "adjustments"}) {
        // A fresh copy on each pass leaves exactly one key missing, so the error must name that
        // one.
        base::Json missing = stored;
        missing.erase(key);
        EXPECT_THAT([&] { ImageLook::fromJson(missing); },
                    ThrowsMessage<base::DataError>(HasSubstr(std::string("missing key \"") + key)));
    }
}

TEST(AdjustRef, SplitIsLimitedToTheLane) {
    AdjustRef box(with({{Key::exposure, 1}}));
    EXPECT_EQ(box.split(), std::nullopt);
    // Infinity goes to the end of the lane, 1, unlike in ImageAdjustments::set, where it becomes
    // 0. NaN becomes 0 in both.
    const std::pair<double, double> cases[] = {{1.4, 1}, {-0.2, 0}, {0.3, 0.3}, {kInf, 1}, {kNaN, 0}};
    for (const auto& [given, stored] : cases) {
        box.setSplit(given);
        EXPECT_EQ(box.split(), stored) << given;
    }
    // Clearing the split must leave the adjustments in the box untouched.
    box.setSplit(std::nullopt);
    EXPECT_EQ(box.split(), std::nullopt);
    EXPECT_EQ(box.value(), with({{Key::exposure, 1}}));
}

TEST(AdjustRef, ReadersAlwaysSeeAWholeRecord) {
    AdjustRef box(ImageAdjustments::identity());
    // The writer is declared after the box, so the jthread joins before the box is destroyed, even
    // when an ASSERT leaves the test early.
    std::jthread writer([&box] {
        for (int i = 1; i <= 20000; ++i) {
            ImageAdjustments next;
            const double v = i % 100;
            // The same number goes into three fields, so a reader that caught a half-written
            // record would see them differ.
            next.contrast = v;
            next.horizon = v;
            next.speedBlurY = v;
            box.setValue(next);
            // Value and split are stored by two separate calls, so the reader must not expect them
            // to match each other.
            box.setSplit(v / 100);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        const ImageAdjustments seen = box.value();
        ASSERT_EQ(seen.contrast, seen.horizon);
        ASSERT_EQ(seen.contrast, seen.speedBlurY);
        const auto split = box.split();
        // The reader may get here before the first setSplit, when there is no split yet.
        if (split) {
            ASSERT_LE(*split, 1);
        }
    }
}

TEST(ImageLook, WritesTheseExactBytes) {
    const ImageLook look("road/dusk", "Dusk \"road\"", with({{Key::contrast, 20}, {Key::exposure, -0.5}}));
    // Keys come out in alphabetical order, whole numbers keep a decimal (20.0), and the slash in
    // the id stays unescaped while the inner quotes are escaped.
    EXPECT_EQ(testing::expectStoredBytes(
                  look, R"({"adjustments":{"contrast":20.0,"exposure":-0.5},"id":"road/dusk","name":"Dusk \"road\""})"),
              look);
}

}  // namespace
}  // namespace quarrow
