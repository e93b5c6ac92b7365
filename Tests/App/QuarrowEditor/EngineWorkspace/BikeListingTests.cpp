/*
 * Tests the texts and lists that present bikes: the detail line of a bike, the catalog grouped by
 * make and filtered by a search, the caption of a catalog entry, and the drafts that new bikes
 * start from. Most inputs are small hand-made bikes or catalogs, so the expected lines can be read
 * off them; the stock cases look up a real catalog entry. The results are compared as whole
 * strings or id lists, which checks order and separators too.
 */
#include "EngineWorkspace/BikeListing.h"

#include "EngineWorkspace/BikeEditing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow::app::bikes {
namespace {

using ::testing::ElementsAre;

// The cycle is set because the detail line begins with it. There is no gearing, catalog id or gear
// count, so each of those parts appears only where a test adds it.
EngineProfile bike(double idle = 1500, double top = 10000) {
    EngineProfile profile;
    profile.id = base::Uuid::random();
    profile.name = "Husky";
    profile.cycle = EngineProfile::Cycle::twoStroke;
    profile.idleRPM = idle;
    profile.maxRPM = top;
    return profile;
}

TEST(BikeDetails, JoinsThePartsThatApply) {
    const auto* stock = BikeCatalog::bike("beta-300-rr-2024");
    ASSERT_NE(stock, nullptr);
    const auto stockBike = stock->profile(base::Uuid::random());
    auto changed = stockBike;
    changed.gearing->finalDrive = EngineProfile::Teeth::pair(13, 50);
    // The fractions are cut, not rounded: 1500.9 must show as 1500.
    auto counted = bike(1500.9, 10000.2);
    counted.gearCount = 5;
    auto learnedOnce = bike();
    learnedOnce.learned = LearnedGears{{{"r1", "Morning", {40.0}}}};
    auto learnedThrice = bike();
    learnedThrice.learned = LearnedGears{{{"r1", "a", {40.0}}, {"r2", "b", {41.0}}, {"r3", "c", {42.0}}}};
    auto unknown = bike();
    unknown.catalogID = "no-such-bike";
    // The learned value is present but holds no rides. The line has to look at the rides, or it
    // would claim gears learned from 0 rides.
    auto emptyLearned = bike();
    emptyLearned.learned = LearnedGears{};

    const struct {
        const char* name;
        EngineProfile profile;
        std::string line;
    } rows[] = {
        {"no gearing and no count", bike(), "2-stroke single \u00B7 1500\u201310000 rpm"},
        {"a gear count, fractions cut", counted, "2-stroke single \u00B7 1500\u201310000 rpm \u00B7 5 gears"},
        {"one learned ride", learnedOnce,
         "2-stroke single \u00B7 1500\u201310000 rpm \u00B7 gears learned from 1 ride"},
        {"three learned rides", learnedThrice,
         "2-stroke single \u00B7 1500\u201310000 rpm \u00B7 gears learned from 3 rides"},
        {"learned gears without rides", emptyLearned, "2-stroke single \u00B7 1500\u201310000 rpm"},
        {"stock", stockBike, "2-stroke single \u00B7 1850\u201310000 rpm \u00B7 6 gears \u00B7 stock 2024\u20132025"},
        {"other sprockets", changed,
         "2-stroke single \u00B7 1850\u201310000 rpm \u00B7 6 gears \u00B7 changed from stock: sprockets"},
        {"a catalog id the catalog does not know", unknown, "2-stroke single \u00B7 1500\u201310000 rpm"},
        {"RPMs past 64 bits", bike(1e19, 3e19),
         "2-stroke single \u00B7 10000000000000000000\u201330000000000000000000 rpm"},
    };
    // A changed stock bike names the changed part in place of the stock years, and an unknown
    // catalog id adds neither. The largest rpm values, 1e19 and 3e19, are beyond a signed 64-bit
    // integer (about 9.2e18) and must still print in full.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(details(row.profile), row.line);
    }
}

BikeCatalog::Bike catalogEntry(std::string id, std::string make, std::string model, int first,
                               std::optional<int> last) {
    // A last year left empty means the model is still listed as current, shown as "2024 on". The
    // entry has no gearing until a test gives it one.
    BikeCatalog::Bike entry;
    entry.id = std::move(id);
    entry.make = std::move(make);
    entry.model = std::move(model);
    entry.firstYear = first;
    entry.lastYear = last;
    entry.type = "Enduro";
    entry.idleRPM = 1500;
    entry.maxRPM = 10000;
    return entry;
}

// Flattens the sections to make/id strings, so that a single comparison covers the grouping, the
// order of the makes and the order within each make.
std::vector<std::string> idsOf(const std::vector<CatalogSection>& sections) {
    std::vector<std::string> ids;
    for (const auto& section : sections) {
        for (const auto& entry : section.bikes) ids.push_back(section.make + "/" + entry.id);
    }
    return ids;
}

TEST(CatalogList, GroupsTheResultsUnderTheirMakesInCatalogOrder) {
    const std::vector<BikeCatalog::Bike> catalog = {catalogEntry("ktm-a", "KTM", "300 XC-W", 2024, 2024),
                                                    catalogEntry("beta-a", "Beta", "300 RR", 2018, 2019),
                                                    catalogEntry("ktm-b", "KTM", "250 XC-W", 2020, 2021),
                                                    catalogEntry("beta-b", "Beta", "250 RR", 2024, std::nullopt)};
    const struct {
        const char* search;
        std::vector<std::string> ids;
    } rows[] = {
        {"", {"KTM/ktm-a", "KTM/ktm-b", "Beta/beta-a", "Beta/beta-b"}},
        {"beta", {"Beta/beta-a", "Beta/beta-b"}},
        // No bike covers 2016: the nearest years come first, yet the makes keep the catalog's order.
        {"2016", {"KTM/ktm-b", "KTM/ktm-a", "Beta/beta-a", "Beta/beta-b"}},
        {"husqvarna", {}},
    };
    // For 2016, beta-a (from 2018) is nearest at 2 years, yet KTM stays first because it opens the
    // catalog. Within KTM the entry from 2020 is 4 years off and goes before the one from 2024,
    // which is 8 off. The interleaved catalog also shows that a make gets one section, not one per
    // run of entries.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.search);
        EXPECT_EQ(idsOf(catalogSections(row.search, catalog)), row.ids);
    }
    EXPECT_TRUE(catalogSections("", {}).empty());
    // The flag selects between the two messages: a search without a match, whose text is quoted as
    // typed, and a list with nothing in it.
    EXPECT_EQ(noMatchText("Husky 701 \u201Cx\u201D", false),
              "No listed bike matches \u201CHusky 701 \u201Cx\u201D\u201D.");
    EXPECT_EQ(noMatchText("", true), "The bike list is empty.");
}

TEST(CatalogList, CaptionNamesTypeEngineGearsAndOtherNames) {
    auto plain = catalogEntry("a", "KTM", "300 XC-W", 2024, std::nullopt);
    plain.cycle = EngineProfile::Cycle::twoStroke;
    EXPECT_EQ(plain.years(), "2024 on");
    EXPECT_EQ(catalogCaption(plain), "Enduro \u00B7 2-stroke single \u00B7 gearing not listed");
    auto named = plain;
    named.cylinders = 2;
    named.otherNames = {"XCW", "Six Days"};
    // The values are the gears, the primary, the final drive, the tire circumference in metres and
    // an unset tire size. The caption's "2 gears" comes from the length of the first list.
    named.gearing = EngineProfile::Gearing{{EngineProfile::Teeth::pair(13, 33), EngineProfile::Teeth::pair(16, 30)},
                                           EngineProfile::Teeth::pair(26, 72),
                                           EngineProfile::Teeth::pair(13, 45),
                                           2.14,
                                           std::nullopt};
    EXPECT_EQ(catalogCaption(named), "Enduro \u00B7 2-stroke twin \u00B7 2 gears \u00B7 also XCW, Six Days");
}

TEST(CatalogList, DraftsStartFromTheCatalogOrFromNothing) {
    EXPECT_FALSE(draftFromCatalog("no-such-bike"));
    const auto first = draftFromCatalog("beta-300-rr-2024");
    const auto second = draftFromCatalog("beta-300-rr-2024");
    ASSERT_TRUE(first && second);
    // Each draft gets a fresh id, so adding the same catalog bike twice gives two separate bikes.
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(first->name, "Beta 300 RR");
    EXPECT_EQ(first->catalogID, "beta-300-rr-2024");
    EXPECT_TRUE(first->gearing);
    EXPECT_FALSE(first->gearCount);
    EXPECT_FALSE(first->learned);

    const auto byHand = handMadeBike();
    EXPECT_EQ(byHand.name, "");
    // The rpm range is already valid, as the line below shows; the empty name is what keeps this
    // bike from being saved.
    EXPECT_FALSE(canSave(byHand));
    EXPECT_EQ(details(byHand), "2-stroke single \u00B7 1500\u201310000 rpm");
    EXPECT_FALSE(byHand.gearing || byHand.catalogID || byHand.gearCount || byHand.learned);
    EXPECT_NE(byHand.id, handMadeBike().id);
}

}  // namespace
}  // namespace quarrow::app::bikes
