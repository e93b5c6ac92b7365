/*
 * Pins down how a transition is named, limited, stored and shaped, without drawing a picture.
 * Typed text and JSON both end in a kind and a length that respect the same limits, and the value
 * can be written back as JSON or as a summary. The curves and overlay opacities are checked at
 * points that can be worked out by hand, above all ends and changeovers. The frame fade at the end
 * stands apart: it turns two fade lengths and a total length into a level from 0 to 1.
 */
#include "QuarrowKit/Render/Transition.h"

#include "RecordTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace quarrow {
namespace {

using testing::kInf;
using testing::kNaN;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(TransitionKind, TableOfKinds) {
    EXPECT_EQ(base::allCases<TransitionKind>(),
              (std::vector{TransitionKind::cut, TransitionKind::dissolve, TransitionKind::dipToBlack,
                           TransitionKind::flash, TransitionKind::whip, TransitionKind::zoom}));
    EXPECT_EQ(base::storedText(TransitionKind::dipToBlack), "dip-to-black");
    EXPECT_EQ(base::title(TransitionKind::dipToBlack), "Dip to Black");
    EXPECT_EQ(base::fromStoredText<TransitionKind>("dipToBlack"), std::nullopt);
    EXPECT_EQ(symbol(TransitionKind::zoom), "arrow.up.left.and.arrow.down.right");
    EXPECT_EQ(help(TransitionKind::flash), "A quick white flash. For impact and beat drops.");
    // Indexed by the enumerator's number, so the order tested above matters too. A new kind needs
    // its entry at the same place, or the loop compares shifted lengths or reads past the end.
    const double defaults[] = {0, 0.8, 1.0, 0.4, 0.4, 0.5};
    for (const auto kind : base::allCases<TransitionKind>()) {
        EXPECT_EQ(defaultDuration(kind), defaults[static_cast<int>(kind)]) << base::storedText(kind);
    }
    EXPECT_EQ(kTransitionDurationRange, (ClosedRange{0.2, 2.0}));
}

TEST(TransitionKind, LooselyTypedNames) {
    // Capitals, underscores and inner blanks are accepted, and some synonyms lead to a kind, as
    // "none" does to a cut. Empty text gives no kind, not a cut.
    const std::pair<const char*, std::optional<TransitionKind>> cases[] = {
        {"Dip To Black", TransitionKind::dipToBlack},
        {"dip_to_black", TransitionKind::dipToBlack},
        {"DIP-TO-BLACK", TransitionKind::dipToBlack},
        {"diptoblack", TransitionKind::dipToBlack},
        {"whip pan", TransitionKind::whip},
        {"none", TransitionKind::cut},
        {"Crossfade", TransitionKind::dissolve},
        {"dip to white", TransitionKind::flash},
        {"cross_zoom", TransitionKind::zoom},
        {" whip", std::nullopt},  // nothing is trimmed
        {"wipe", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(transitionKindFromCliName(name), kind) << name;
}

TEST(ClipTransition, LengthsAreDefaultedAndLimited) {
    // A missing length takes the kind's default; a given one is brought into 0.2 … 2.0, so 5
    // becomes 2.0. NaN ends at the lower limit, not at the zoom's default of 0.5. A cut has length
    // 0 whatever is given.
    const struct {
        TransitionKind kind;
        std::optional<double> given;
        double expected;
    } cases[] = {
        {TransitionKind::dissolve, std::nullopt, 0.8},
        {TransitionKind::whip, 5, 2.0},
        {TransitionKind::flash, 0.05, 0.2},
        {TransitionKind::cut, 1.5, 0},
        {TransitionKind::zoom, 0.2, 0.2},
        {TransitionKind::zoom, kNaN, 0.2},
        {TransitionKind::dissolve, kInf, 2.0},
        {TransitionKind::dipToBlack, std::nullopt, 1.0},
    };
    for (const auto& c : cases) {
        const ClipTransition transition(c.kind, c.given);
        EXPECT_EQ(transition.kind(), c.kind);
        EXPECT_EQ(transition.duration(), c.expected) << base::storedText(c.kind) << " " << c.given.value_or(-1);
    }
    EXPECT_EQ(ClipTransition::cut(), ClipTransition(TransitionKind::cut, 3));
    EXPECT_TRUE(ClipTransition::cut().isCut());
}

TEST(ClipTransition, Summary) {
    EXPECT_EQ(ClipTransition::cut().summary(), "Cut");
    EXPECT_EQ(ClipTransition(TransitionKind::whip).summary(), "Whip 0.4 s");
    EXPECT_EQ(ClipTransition(TransitionKind::dipToBlack).summary(), "Dip to Black 1.0 s");
    // 1.25 is exact in binary, hence a true tie between 1.2 and 1.3, and it goes to the even
    // digit.
    EXPECT_EQ(ClipTransition(TransitionKind::zoom, 1.25).summary(), "Zoom 1.2 s");
}

TEST(ClipTransition, ParsesTypedSpecifications) {
    // Blanks around name and number are dropped, as is an "s" directly after the number; nothing
    // after the colon means the default length. Zero or a negative number refuses the whole text,
    // whereas 0.1 is merely raised to 0.2.
    const std::pair<const char*, std::optional<ClipTransition>> cases[] = {
        {"dissolve", ClipTransition(TransitionKind::dissolve, 0.8)},
        {"Whip : 0.3s", ClipTransition(TransitionKind::whip, 0.3)},
        {"zoom:5", ClipTransition(TransitionKind::zoom, 2.0)},
        {"flash:0.1", ClipTransition(TransitionKind::flash, 0.2)},
        {"cut:1", ClipTransition::cut()},
        {"dip_to_black", ClipTransition(TransitionKind::dipToBlack, 1.0)},
        {"dissolve:", ClipTransition(TransitionKind::dissolve, 0.8)},
        {"\tdissolve\t:\t1.5\t", ClipTransition(TransitionKind::dissolve, 1.5)},
        {"dissolve:0", std::nullopt},
        {"dissolve:-1", std::nullopt},
        {"dissolve:abc", std::nullopt},
        {"dissolve:0.5 s", std::nullopt},  // the blank before the "s" stays
        {"dissolve:0.5S", std::nullopt},   // only lower-case "s" goes
        {":0.5", std::nullopt},
        {"wipe", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ClipTransition::parse(text), expected) << text;
}

TEST(ClipTransition, JsonWritesTheLengthOnlyForRealTransitions) {
    EXPECT_EQ(testing::storedText(ClipTransition::cut().toJson()), R"({"kind":"cut"})");
    const base::Json dissolve = ClipTransition(TransitionKind::dissolve).toJson();
    EXPECT_THAT(testing::storedKeys(dissolve), ElementsAre("duration", "kind"));
    EXPECT_EQ(testing::storedText(dissolve), R"({"duration":0.8,"kind":"dissolve"})");
    for (const auto kind : base::allCases<TransitionKind>()) {
        // 1.3 is inside the limits and no kind's default, so a length lost on the way would show.
        // A cut drops it already here and still comes back equal.
        const ClipTransition transition(kind, 1.3);
        EXPECT_EQ(ClipTransition::fromJson(transition.toJson()), transition) << base::storedText(kind);
    }
}

TEST(ClipTransition, JsonReadingDefaultsAndLimits) {
    // Null reads like a missing key, and without a kind the result is a cut even if a length is
    // stored. A length of -4 is raised to 0.2 here, although typed text with a negative length is
    // refused.
    const std::pair<const char*, ClipTransition> cases[] = {
        {"{}", ClipTransition::cut()},
        {R"({"kind":null,"duration":null})", ClipTransition::cut()},
        {R"({"kind":"zoom"})", ClipTransition(TransitionKind::zoom, 0.5)},
        {R"({"kind":"dissolve","duration":3})", ClipTransition(TransitionKind::dissolve, 2.0)},
        {R"({"kind":"flash","duration":-4})", ClipTransition(TransitionKind::flash, 0.2)},
        {R"({"duration":1})", ClipTransition::cut()},
        {R"({"kind":"dip-to-black","duration":1.5})", ClipTransition(TransitionKind::dipToBlack, 1.5)},
    };
    for (const auto& [text, expected] : cases) {
        const auto read = ClipTransition::fromJson(base::parseJson(text));
        EXPECT_EQ(read, expected) << text;
    }
    // Unlike a number out of range, a wrong name or type is an error that names its key; the
    // string "1" is not converted.
    EXPECT_THAT([] { ClipTransition::fromJson(base::parseJson(R"({"kind":"wipe"})")); },
                ThrowsMessage<base::DataError>(HasSubstr("key \"kind\"")));
    EXPECT_THAT([] { ClipTransition::fromJson(base::parseJson(R"({"kind":"zoom","duration":"1"})")); },
                ThrowsMessage<base::DataError>(HasSubstr("key \"duration\"")));
}

TEST(TransitionKind, OverlayOpacities) {
    // A dissolve still shows only the outgoing overlay at 0.3 and only the incoming one at 0.7. A
    // dip has neither at half: out is 1 - 2 · 0.25 = 0.5 at a quarter, in is 2 · 0.75 - 1 = 0.5 at
    // three quarters.
    const struct {
        TransitionKind kind;
        double progress;
        OverlayOpacity expected;
    } cases[] = {
        {TransitionKind::dissolve, 0, {1, 0}},
        {TransitionKind::dissolve, 0.3, {1, 0}},
        {TransitionKind::dissolve, 0.5, {0.5, 0.5}},
        {TransitionKind::dissolve, 0.7, {0, 1}},
        {TransitionKind::whip, 1, {0, 1}},
        {TransitionKind::zoom, -1, {1, 0}},
        {TransitionKind::cut, 0.49, {1, 0}},
        {TransitionKind::cut, 0.5, {0, 1}},
        {TransitionKind::flash, 2, {0, 1}},
        {TransitionKind::dipToBlack, 0.5, {0, 0}},
        {TransitionKind::dipToBlack, 0.25, {0.5, 0}},
        {TransitionKind::dipToBlack, 0.75, {0, 0.5}},
    };
    for (const auto& c : cases) {
        const auto opacity = overlayOpacity(c.kind, c.progress);
        EXPECT_NEAR(opacity.out, c.expected.out, 1e-12) << base::storedText(c.kind) << " at " << c.progress;
        EXPECT_NEAR(opacity.in, c.expected.in, 1e-12) << base::storedText(c.kind) << " at " << c.progress;
    }
}

TEST(TransitionCurve, ShapesOfThePictureMix) {
    using namespace TransitionCurve;
    EXPECT_EQ(dipMix(0.5), 0);  // black, coming back out
    // Just before half the mix is almost full, 2 · 0.4999999 = 0.9999998, and at half it starts
    // again from 0. The jump does not show, since the picture is black on both sides of it.
    EXPECT_NEAR(dipMix(0.4999999), 1, 1e-6);
    EXPECT_EQ(dipMix(0.25), 0.5);
    EXPECT_EQ(dipMix(-1), 0);
    EXPECT_EQ(flashLevel(0.5), 1);
    EXPECT_EQ(flashLevel(0), 0);
    EXPECT_EQ(flashLevel(1), 0);
    EXPECT_NEAR(flashLevel(0.25), std::pow(0.5, 1.5), 1e-12);
    EXPECT_EQ(whipShift(0), 0);
    EXPECT_EQ(whipShift(0.5), 0.5);
    EXPECT_EQ(whipShift(2), 1);
    EXPECT_EQ(whipBlurRadius(0, 1920), 0);
    EXPECT_LT(whipBlurRadius(1, 1920), 0.5);  // no blur at either end
    // The peak is 3 % of the width, 0.03 · 1920 = 57.6; the zoom's blur below has 2 % at its
    // middle, 38.4.
    EXPECT_NEAR(whipBlurRadius(0.5, 1920), 57.6, 1e-9);
    EXPECT_EQ(zoomScales(0), std::pair(1.0, 2.6));
    EXPECT_EQ(zoomScales(1), std::pair(2.6, 1.0));
    EXPECT_EQ(zoomMix(0.35), 0);
    EXPECT_NEAR(zoomMix(0.5), 0.5, 1e-12);
    EXPECT_EQ(zoomMix(0.65), 1);
    EXPECT_NEAR(zoomBlurAmount(0.5, 1920), 38.4, 1e-9);
    EXPECT_LT(zoomBlurAmount(0.001, 1920), 0.5);
}

TEST(FrameFade, LevelsOfFadesInAndOut) {
    // Two fades of 3 s do not fit into 4 s, so each shrinks to 2 s and they meet at full level. At
    // 3 the level is (4 - 3) / 2 = 0.5; outside 0 … 4 it is 0.
    const FrameFade overlapping(3, 3, 4);
    EXPECT_EQ(overlapping.start(), 2);
    EXPECT_EQ(overlapping.end(), 2);
    const std::pair<double, double> levels[] = {{0, 0}, {1, 0.5}, {2, 1}, {3, 0.5}, {4, 0}, {-1, 0}, {5, 0}};
    for (const auto& [t, level] : levels) EXPECT_EQ(overlapping.level(t), level) << t;

    // With no length both fades shrink to nothing, and the level is then 1 at the times outside as
    // well, where the fade above gives 0.
    const FrameFade empty(3, 3, 0);
    EXPECT_EQ(empty.start(), 0);
    EXPECT_EQ(empty.end(), 0);
    EXPECT_TRUE(empty.isNone());
    for (const double t : {-1.0, 0.0, 5.0}) EXPECT_EQ(empty.level(t), 1);

    // The fade out starts at 10 - 2 = 8, so 8 itself is still at full level and 9 is halfway down.
    const FrameFade outOnly(0, 2, 10);
    EXPECT_FALSE(outOnly.isNone());
    for (const double t : {0.0, 4.0, 8.0}) EXPECT_EQ(outOnly.level(t), 1) << t;
    EXPECT_EQ(outOnly.level(9), 0.5);

    // NaN and a negative length both count as no fade, so the picture stays at full level.
    const FrameFade damaged(kNaN, -1, 10);
    EXPECT_TRUE(damaged.isNone());
    EXPECT_EQ(damaged.level(0), 1);
}

}  // namespace
}  // namespace quarrow
