/*
 * Tests the logic behind the bike editor without any widgets. Typed gearing texts are read into a
 * gearing, shown as a preview and turned back into texts; the editor state keeps texts and bike in
 * step as fields change or the gearing switch is flipped. Further tests compare a bike with its
 * catalog entry, reset it to stock, check when it can be saved, and follow gears learned from
 * rides into the rows and footers on show. The prompt texts serve as the common example gearing.
 */
#include "EngineWorkspace/BikeEditing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace quarrow::app::bikes {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The examples the editor's fields show as prompts.
const GearingTexts kPrompts{"13:33, 16:30, 18:26, 22:26, 23:23, 26:22", "26:72", "13:45", "140/80-18"};

// The defaults make a bike that can be saved, without gearing, catalog id or learned gears, so a
// test sets just the part it is about.
EngineProfile bike(std::string name = "Husky", double idle = 1500, double top = 10000) {
    EngineProfile profile;
    profile.id = base::Uuid::random();
    profile.name = std::move(name);
    profile.idleRPM = idle;
    profile.maxRPM = top;
    return profile;
}

TEST(BikeGearing, TheTypedPromptsGiveSixGearsInEitherUnit) {
    const auto gearing = gearingFrom(kPrompts);
    ASSERT_TRUE(gearing);
    // 140/80-18 has a sidewall of 80% of 140 mm, which is 112 mm. Twice that plus 18 inches (457.2
    // mm) is a diameter of 681.2 mm, and times pi that is about 2.140 m.
    EXPECT_NEAR(gearing->tireCircumference, 2.140, 0.0005);
    EXPECT_EQ(gearing->tireSize, "140/80-18");
    // First gear: 33/13 x 72/26 x 45/13 is about 24.33 engine turns per wheel turn. One mph is
    // 26.82 m a minute, or 12.53 turns of this tire, which gives 305 rpm. The preview rounds:
    // third gear comes to 173.5 and shows as 174.
    EXPECT_EQ(gearingPreview(gearing, UnitSystem::imperial),
              "RPM per mph: 1st 305 \u00B7 2nd 225 \u00B7 3rd 174 \u00B7 4th 142 \u00B7 5th 120 \u00B7 6th 102");
    EXPECT_EQ(gearingPreview(gearing, UnitSystem::metric),
              "RPM per km/h: 1st 190 \u00B7 2nd 140 \u00B7 3rd 108 \u00B7 4th 88 \u00B7 5th 75 \u00B7 6th 63");
    EXPECT_THAT(gearingPreview(std::nullopt, UnitSystem::metric), StartsWith("Fill in every field: gears as teeth"));
}

TEST(BikeGearing, ReadsOnlyCompleteFieldsWithATireBetweenHalfAndFourMetres) {
    // Empty entries between commas are skipped, but a list of nothing else is refused. The limits
    // themselves are outside: a ratio of 0.2 and tires of 0.5 and 4 metres do not read. An inch
    // size such as 4.60-18 names no sidewall percentage, so the width counts as its height: (2 x
    // 4.6 + 18) inches across, about 2.170 m around.
    const struct {
        const char* name;
        GearingTexts texts;
        bool reads;
        std::size_t gears = 0;
        double tire = 0;
        std::optional<std::string> size = std::nullopt;
    } rows[] = {
        {"a trailing comma", {"13:33, 16:30,", "26:72", "13:45", "140/80-18"}, true, 2, 2.140, "140/80-18"},
        {"a doubled comma", {"13:33,,16:30", "26:72", "13:45", "140/80-18"}, true, 2, 2.140, "140/80-18"},
        {"ratios", {"2.357, 1.5", "2.769", "3.462", "2.14"}, true, 2, 2.14},
        {"no teeth on one side", {"0:33", "26:72", "13:45", "2.14"}, false},
        {"a missing count", {"13:", "26:72", "13:45", "2.14"}, false},
        {"a ratio of ten or more", {"12", "26:72", "13:45", "2.14"}, false},
        {"a ratio at the lower end", {"0.2", "26:72", "13:45", "2.14"}, false},
        {"no gears", {" , ", "26:72", "13:45", "2.14"}, false},
        {"an empty gear list", {"", "26:72", "13:45", "2.14"}, false},
        {"no primary", {"13:33", "", "13:45", "2.14"}, false},
        {"sprockets that do not read", {"13:33", "26:72", "13", "2.14"}, false},
        {"metres", {"13:33", "26:72", "13:45", "2.14"}, true, 1, 2.14},
        {"metres with the unit", {"13:33", "26:72", "13:45", " 2.14 m "}, true, 1, 2.14},
        {"an inch size", {"13:33", "26:72", "13:45", "4.60-18"}, true, 1, (2 * 4.6 + 18) * 0.0254 * M_PI, "4.60-18"},
        {"four metres", {"13:33", "26:72", "13:45", "4"}, false},
        {"half a metre", {"13:33", "26:72", "13:45", "0.5"}, false},
        {"an endless tire", {"13:33", "26:72", "13:45", "inf"}, false},
        {"no tire", {"13:33", "26:72", "13:45", ""}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto gearing = gearingFrom(row.texts);
        ASSERT_EQ(gearing.has_value(), row.reads);
        // The expected gears, tire and size mean something only for rows that read; the others
        // keep their defaults.
        if (!gearing) continue;
        EXPECT_EQ(gearing->gears.size(), row.gears);
        EXPECT_NEAR(gearing->tireCircumference, row.tire, 1e-4);
        // A tire given in metres leaves the size unset, which is how the editor later knows to
        // show a number instead of a size.
        EXPECT_EQ(gearing->tireSize, row.size);
    }
}

TEST(BikeGearing, ATireInMetresIsShownWithThreeDecimalsAndASizeAsTyped) {
    const auto metres = gearingFrom({"13:33, 2.5", "26:72", "13:45", "2.14 m"});
    ASSERT_TRUE(metres);
    // The bare ratio 2.5 comes back as 2.500 and the unit after the tire is dropped, while tooth
    // pairs keep their counts.
    EXPECT_EQ(textsFor(metres), (GearingTexts{"13:33, 2.500", "26:72", "13:45", "2.140"}));
    // With tooth pairs and a tire size, reading and showing are exact opposites, so the texts
    // survive the round trip.
    EXPECT_EQ(textsFor(gearingFrom(kPrompts)), kPrompts);
    EXPECT_EQ(textsFor(std::nullopt), GearingTexts{});
}

TEST(BikeGearing, AbsurdTeethCountsStillGiveAPreviewLine) {
    // The limit of ten holds for a bare ratio, not for a tooth pair, so 1:2000000000 reads. Three
    // such pairs multiply to 8e27, and the rpm figure is far past what a 64-bit integer holds.
    const auto gearing = gearingFrom({"1:2000000000", "1:2000000000", "1:2000000000", "0.6"});
    ASSERT_TRUE(gearing);
    const std::string preview = gearingPreview(gearing, UnitSystem::metric);
    EXPECT_THAT(preview, StartsWith("RPM per km/h: 1st "));
    EXPECT_THAT(preview, ::testing::Not(HasSubstr("-")));  // no wrapped-around whole number
    EXPECT_EQ(wholeText(1e20), "100000000000000000000");
    EXPECT_EQ(wholeText(-1e20), "-100000000000000000000");
    // wholeText cuts toward zero and does not round: 1500.9 gives 1500, and -0.5 gives 0 without a
    // minus sign.
    EXPECT_EQ(wholeText(1500.9), "1500");
    EXPECT_EQ(wholeText(-0.5), "0");
}

TEST(BikeEditorState, OpeningShowsTheGearingAndLeavesItUntilAFieldChanges) {
    auto profile = bike();
    profile.gearing = gearingFrom(kPrompts);
    // A ratio with more decimals than the field shows: the text says 2.357 while the bike holds
    // 2.35678.
    profile.gearing->gears[0] = EngineProfile::Teeth::withRatio(2.35678);
    auto state = BikeEditorState::opening(profile);
    EXPECT_TRUE(state.knowsGearing);
    EXPECT_THAT(state.texts.gears, StartsWith("2.357, 16:30"));
    EXPECT_EQ(state.bike, profile);  // the ratio is not cut to three decimals by opening

    auto texts = state.texts;
    texts.tire = "140/80-17";
    // Changing one field reads all of them again, so first gear now takes the 2.357 from its text
    // even though only the tire was edited.
    state.setTexts(texts);
    ASSERT_TRUE(state.bike.gearing);
    EXPECT_EQ(state.bike.gearing->gears[0].value, 2.357);
    EXPECT_EQ(state.bike.gearing->tireSize, "140/80-17");
}

TEST(BikeEditorState, TheSwitchDropsTheGearingAndBringsTheSameOneBack) {
    auto state = BikeEditorState::opening(bike());
    EXPECT_FALSE(state.knowsGearing);
    EXPECT_EQ(state.texts, GearingTexts{});
    state.setKnowsGearing(true);
    // The switch alone makes no gearing, because the empty fields do not read.
    EXPECT_FALSE(state.bike.gearing);  // nothing typed yet
    state.setTexts(kPrompts);
    const auto typed = state.bike.gearing;
    ASSERT_TRUE(typed);
    state.setKnowsGearing(false);
    EXPECT_FALSE(state.bike.gearing);
    // Switching off clears the gearing on the bike but keeps the texts, and switching on reads
    // them again. That is how the same gearing comes back.
    EXPECT_EQ(state.texts, kPrompts);
    state.setKnowsGearing(true);
    EXPECT_EQ(state.bike.gearing, typed);

    // A field that stops reading leaves the bike without gearing; reopened, nothing of it is left.
    auto broken = kPrompts;
    broken.final = "13:";
    state.setTexts(broken);
    EXPECT_FALSE(state.bike.gearing);
    // opening() sees only the bike. The half-typed text lived in the old state, so it cannot
    // return.
    const auto reopened = BikeEditorState::opening(state.bike);
    EXPECT_FALSE(reopened.knowsGearing);
    EXPECT_EQ(reopened.texts, GearingTexts{});
}

// The idle must be at least 200 and the top more than twice the idle: 200 with 401 saves, 200 with
// 400 does not. A NaN in either place is refused, and so is a name that is empty once spaces and
// tabs are trimmed.
TEST(BikeSaving, NeedsANameAnIdleOfTwoHundredAndATopAboveTwiceIt) {
    const struct {
        const char* name;
        double idle;
        double top;
        bool saves;
    } rows[] = {
        {"Husky", 200, 401, true},      {"Husky", 200, 400, false},   {"Husky", 199, 100000, false},
        {"Husky", 1500, 3000, false},   {"Husky", 1500, 3001, true},  {" \t ", 1500, 10000, false},
        {"", 1500, 10000, false},       {"Husky", NAN, 10000, false}, {"Husky", 1500, NAN, false},
        {" Husky ", 1500, 10000, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.idle) + " " + std::to_string(row.top));
        EXPECT_EQ(canSave(bike(row.name, row.idle, row.top)), row.saves);
    }
    EXPECT_EQ(trimmedName("\t Husky 300 \t"), "Husky 300");
    EXPECT_EQ(trimmedName("Husky\n"), "Husky\n");  // line breaks are not spaces
}

TEST(BikeStock, TellsWhatDiffersFromTheCatalogBikeAndPutsItBack) {
    const auto* stock = BikeCatalog::bike("beta-300-rr-2024");
    ASSERT_NE(stock, nullptr);
    ASSERT_TRUE(stock->gearing);
    auto profile = stock->profile(base::Uuid::random(), "Mine");
    // Compares pointers: the lookup must return the catalog's own entry, not an equal copy.
    EXPECT_EQ(catalogBike(profile), stock);
    // The bike is called "Mine" here, and a name of one's own does not count as a change from
    // stock.
    EXPECT_EQ(stockFooter(profile, *stock),
              "As it comes from the factory. Change the sprockets or tire below if yours differ. Numbers from " +
                  stock->source +
                  ". Europe: 15:42 sprockets. Top RPM is typical for the engine; the maker doesn't "
                  "publish it.");
    for (const auto part : base::allCases<BikeCatalog::Part>()) EXPECT_FALSE(stockNote(profile, part));

    // 13:50 in place of the stock 14:48 touches the sprockets alone, so the gears get no note.
    profile.gearing->finalDrive = EngineProfile::Teeth::pair(13, 50);
    EXPECT_THAT(stockFooter(profile, *stock), StartsWith("Changed from stock: sprockets. Numbers from "));
    EXPECT_EQ(stockNote(profile, BikeCatalog::Part::sprockets), "Stock: 14:48");
    EXPECT_FALSE(stockNote(profile, BikeCatalog::Part::gears));

    // With the whole gearing gone the footer names it once as "gearing" and no longer lists the
    // sprockets within it. The idle of 1900 differs from the stock 1850, which adds the RPM range.
    profile.gearing.reset();
    profile.idleRPM = 1900;
    EXPECT_THAT(stockFooter(profile, *stock), StartsWith("Changed from stock: RPM range, gearing. "));
    EXPECT_EQ(stockNote(profile, BikeCatalog::Part::gearing),
              "The listed bike has gearing: turn this on to name the gears.");
    EXPECT_EQ(stockNote(profile, BikeCatalog::Part::rpm), "Stock: 1850\u201310000");

    // An id the catalog does not know leaves nothing to compare with, so there is no note even
    // though the idle is still changed.
    profile.catalogID = "no-such-bike";
    EXPECT_EQ(catalogBike(profile), nullptr);
    EXPECT_FALSE(stockNote(profile, BikeCatalog::Part::rpm));
}

TEST(BikeStock, ResetKeepsTheIdAndNameAndDropsTheLearnedGears) {
    const auto* stock = BikeCatalog::bike("beta-300-rr-2024");
    ASSERT_NE(stock, nullptr);
    // Both rpm values differ from stock, so the empty list of changes at the end also proves that
    // the reset replaced them.
    auto profile = bike("My Beta", 1200, 5000);
    profile.catalogID = stock->id;
    profile.gearCount = 5;
    profile.learned = LearnedGears{{{"r1", "Ride", {40.0}}}};
    auto state = BikeEditorState::opening(profile);
    state.resetTo(*stock);
    EXPECT_EQ(state.bike.id, profile.id);
    EXPECT_EQ(state.bike.name, "My Beta");
    EXPECT_FALSE(state.bike.gearCount);
    EXPECT_FALSE(state.bike.learned);
    EXPECT_TRUE(state.knowsGearing);
    EXPECT_EQ(state.texts, textsFor(stock->gearing));
    EXPECT_TRUE(stock->changes(state.bike).empty());
}

// Learned rpm per m/s that reads `percent` off the first gear of the prompt gearing in mph per 1000 rpm.
double firstGearOff(double percent) { return gearingFrom(kPrompts)->rpmPerMps()[0] / (1 + percent / 100); }

TEST(LearnedGears, RowsCompareWithTheGearingInMphWhateverTheUnits) {
    auto profile = bike();
    profile.gearing = gearingFrom(kPrompts);
    // Cut to four gears so that the learned fifth has no counterpart in the gearing.
    profile.gearing->gears.resize(4);
    profile.learned =
        LearnedGears{{{"r1", "Morning", {firstGearOff(-2), std::nullopt, std::nullopt, std::nullopt, 30.0}},
                      {"r2", "Evening", {gearingFrom(kPrompts)->rpmPerMps()[0]}}}};
    // Gears 2 to 4 were shown by no ride and get no row. First gear was shown by both rides, so
    // its count is 2.
    const auto rows = learnedGearRows(profile);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "1st");
    EXPECT_EQ(rows[0].count, "2 rides");
    EXPECT_EQ(rows[1].label, "5th");
    // 1000 rpm at 30 rpm per m/s is 33.3 m/s, or 74.6 mph.
    EXPECT_EQ(rows[1].speed, "74.6 mph per 1000 rpm");
    EXPECT_EQ(rows[1].versus, std::nullopt);  // the gearing lists four gears
    EXPECT_EQ(rows[1].count, "1 ride");

    const struct {
        double percent;
        const char* speed;
        const char* versus;
    } comparisons[] = {{-2, "3.2 mph per 1000 rpm", "vs 3.3 stock, -2%"},
                       {0, "3.3 mph per 1000 rpm", "vs 3.3 stock, +0%"}};
    // Speed per 1000 rpm is the inverse of rpm per m/s, so a speed 2% lower needs a value divided
    // by 0.98: about 682 becomes 696. That turns 3.28 mph into 3.21, shown as 3.3 and 3.2.
    for (const auto& row : comparisons) {
        SCOPED_TRACE(row.percent);
        profile.learned = LearnedGears{{{"r1", "Morning", {firstGearOff(row.percent)}}}};
        const auto one = learnedGearRows(profile);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].speed, row.speed);
        EXPECT_EQ(one[0].versus, row.versus);
    }
    EXPECT_THAT(learnedRideRows(profile), ::testing::SizeIs(1));
    EXPECT_EQ(learnedRideRows(profile)[0].gears, "1st");
}

TEST(LearnedGears, FooterAndGuessesFollowTheGearCount) {
    auto profile = bike();
    EXPECT_TRUE(learnedGearRows(profile).empty());
    EXPECT_EQ(learnedFooter(profile, profile.learnedGears()),
              "Names later rides' gears. Each gear is the middle of the rides that showed it.");

    // One known gear has no spacing to guess from, so the footer does not yet ask for the number
    // of gears.
    profile.learned = LearnedGears{{{"r1", "Morning", {60.0}}}};
    EXPECT_EQ(learnedFooter(profile, profile.learnedGears()),
              "Names later rides' gears. Each gear is the middle of the rides that showed it.");
    // The position in the list is the gear: an empty first entry and 45 mean that this ride showed
    // second gear only.
    profile.learned->add({"r2", "Evening", {std::nullopt, 45.0}});
    EXPECT_EQ(learnedFooter(profile, profile.learnedGears()),
              "Names later rides' gears. Each gear is the middle of the rides that showed it. Set the number of gears "
              "to guess the ones above.");
    profile.gearCount = 5;
    const auto rows = learnedGearRows(profile);
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.count == "guessed"; }));
    EXPECT_THAT(
        learnedFooter(profile, profile.learnedGears()),
        ::testing::EndsWith(" Gears no ride has shown are guessed from the spacing of the others, until one does."));
    // Guessed gears belong to no ride, so the ride rows still name just the gear that each ride
    // showed.
    const auto rides = learnedRideRows(profile);
    ASSERT_EQ(rides.size(), 2u);
    EXPECT_EQ(rides[0].gears, "1st");
    EXPECT_EQ(rides[1].gears, "2nd");

    profile.gearing = gearingFrom(kPrompts);
    EXPECT_THAT(learnedFooter(profile, profile.learnedGears()), StartsWith("How your rides compare with the gearing"));
    // The profile still has its learned rides here; the empty second argument is what selects this
    // text.
    EXPECT_THAT(learnedFooter(profile, {}), StartsWith("A check on the gearing"));
}

TEST(LearnedGears, ForgettingTheLastRideLeavesNoLearnedGears) {
    auto profile = bike();
    // The id r1 occurs twice, and forgetting it must remove both entries, leaving one of three.
    profile.learned = LearnedGears{{{"r1", "Morning", {40.0}}, {"r2", "Evening", {42.0}}, {"r1", "Again", {41.0}}}};
    forget(profile, "r1");
    ASSERT_TRUE(profile.learned);
    EXPECT_EQ(profile.learned->rides.size(), 1u);
    forget(profile, "someone else's");
    EXPECT_EQ(profile.learned->rides.size(), 1u);
    forget(profile, "r2");
    // The last ride takes the whole learned value with it, so a bike without rides looks like one
    // that never learned.
    EXPECT_FALSE(profile.learned);
    EXPECT_TRUE(learnedRideRows(profile).empty());
    forget(profile, "r2");  // nothing left to forget
    EXPECT_FALSE(profile.learned);
    // The empty choice, for a gear count that is not set, comes before the numbers.
    EXPECT_THAT(gearCountChoices(), ElementsAre(std::nullopt, 3, 4, 5, 6, 7));
}

}  // namespace
}  // namespace quarrow::app::bikes
