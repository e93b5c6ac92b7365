/*
 * Runs the built-in bike list and the functions over it: reading JSON text into bikes, telling how
 * a rider's profile differs from stock, and searching by words and year. Tests fetch entries by id
 * from one shared list through stock(), and copy an entry or profile before changing it. Decoding
 * is tried on small texts written here. The expected counts, ids and order come from the built-in
 * text, so a bike added, removed or renamed there changes the numbers here too.
 */
#include "QuarrowKit/Engine/BikeCatalog.h"

#include <gtest/gtest.h>

#include <thread>

namespace quarrow {
namespace {

namespace Catalog = BikeCatalog;
using Catalog::Part;

// Keeps the order of the bikes, so comparing the result with a list of ids checks the ranking as
// well as the membership.
std::vector<std::string> ids(const std::vector<Catalog::Bike>& bikes) {
    std::vector<std::string> list;
    for (const auto& bike : bikes) list.push_back(bike.id);
    return list;
}

// Throws on an unknown id, so a renamed entry fails the test with the id in the message instead of
// dereferencing null. The reference points at the catalog's own bike; callers that change
// something take a copy with auto.
const Catalog::Bike& stock(std::string_view id) {
    const auto* bike = Catalog::bike(id);
    if (!bike) throw std::runtime_error("no bike " + std::string(id));
    return *bike;
}

TEST(BikeCatalog, BuiltInTextReadsIntoFortyBikes) {
    // Four threads ask for the list at once, and all must get the same address, which shows that
    // they share a single list. Each thread writes only its own slot and is joined before the
    // slots are read, so the array needs no lock.
    const std::vector<Catalog::Bike>* seen[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i) threads[i] = std::thread([&, i] { seen[i] = &Catalog::bikes(); });
    for (auto& thread : threads) thread.join();
    for (const auto* list : seen) EXPECT_EQ(list, seen[0]);

    EXPECT_EQ(Catalog::bikes().size(), 40u);
    // Makes are sorted without regard to case: Kawasaki stands before KTM, whereas plain byte
    // order would put the capital T first.
    EXPECT_EQ(Catalog::makes(), (std::vector<std::string>{"Beta", "GasGas", "Honda", "Husqvarna", "Kawasaki", "KTM",
                                                          "Royal Enfield", "Sherco", "Suzuki", "Yamaha"}));
    EXPECT_EQ(Catalog::decode(Catalog::builtInText()), Catalog::bikes());
    for (const auto& bike : Catalog::bikes()) {
        EXPECT_EQ(bike.cylinders, 1) << bike.id;
        EXPECT_FALSE(bike.source.empty()) << bike.id;
        // Built-in entries each have at least one RPM figure marked as typical, so the case
        // without a note has to be made by hand in TypicalNotes.
        EXPECT_TRUE(bike.typicalNote()) << bike.id;
    }
    EXPECT_EQ(Catalog::bike("nope"), nullptr);
}

TEST(BikeCatalog, EntriesAsStored) {
    const auto& beta = stock("beta-300-rr-2024");
    EXPECT_EQ(beta.title(), "Beta 300 RR (2024\u20132025)");
    EXPECT_EQ(beta.cycle, EngineProfile::Cycle::twoStroke);
    EXPECT_EQ(beta.engineDescription(), "2-stroke single");
    EXPECT_EQ(beta.notes, "Europe: 15:42 sprockets.");
    ASSERT_TRUE(beta.gearing);
    EXPECT_EQ(beta.gearing->gears.size(), 6u);
    EXPECT_EQ(beta.gearing->finalDrive, EngineProfile::Teeth::pair(14, 48));
    EXPECT_EQ(beta.gearing->tireSize, "140/80-18");
    // RPM per metre per second in first gear is the product of the three reductions times 60 over
    // the tire circumference: 72/27 * 31/12 * 48/14 = 23.619, and 23.619 * 60 / 2.140 = 662.2.
    EXPECT_NEAR(beta.gearing->rpmPerMps()[0], 662.2, 0.05);

    const auto& honda = stock("honda-crf300l-2021");
    // The first and last year are the same here, so years() gives one number instead of a range.
    EXPECT_EQ(honda.lastYear, 2021);
    EXPECT_EQ(honda.years(), "2021");
    // A gear may be stored as a plain ratio without tooth counts; its description is then the
    // ratio itself, not a driving:driven pair.
    EXPECT_EQ(honda.gearing->gears[0], EngineProfile::Teeth::withRatio(3.538));
    EXPECT_EQ(honda.gearing->primary.description(), "2.807");
    EXPECT_EQ(stock("honda-crf450l-2019").otherNames, (std::vector<std::string>{"CRF450RL"}));

    const auto& yamaha = stock("yamaha-yz250fx-2025");
    // An empty last year means the entry is open-ended: it covers any later year, but still none
    // before its first.
    EXPECT_FALSE(yamaha.lastYear);
    EXPECT_EQ(yamaha.years(), "2025 on");
    EXPECT_TRUE(yamaha.covers(2040));
    EXPECT_FALSE(yamaha.covers(2024));

    const auto& husqvarna = stock("husqvarna-701-enduro-2016");
    EXPECT_EQ(husqvarna.years(), "2016\u20132019");
    // Both ends of the range count as covered, so 2016 and 2019 are in while 2015 and 2020 are
    // out.
    EXPECT_FALSE(husqvarna.covers(2015));
    EXPECT_TRUE(husqvarna.covers(2016));
    EXPECT_TRUE(husqvarna.covers(2019));
    EXPECT_FALSE(husqvarna.covers(2020));
}

TEST(BikeCatalog, TypicalNotes) {
    // The wording follows what the typical list names: both figures give a plural sentence, one
    // gives a singular sentence, and an empty list gives no note at all.
    EXPECT_EQ(stock("beta-430-rr-2024").typicalNote(),
              "Idle and top RPM are typical for the engine; the maker doesn't publish them.");
    EXPECT_EQ(stock("beta-300-rr-2024").typicalNote(),
              "Top RPM is typical for the engine; the maker doesn't publish it.");
    EXPECT_EQ(stock("honda-crf300l-2021").typicalNote(), stock("beta-300-rr-2024").typicalNote());
    // A copy, because the reference from stock() leads into the list that the other tests share.
    auto bike = stock("beta-300-rr-2024");
    bike.typical = {"idle"};
    EXPECT_EQ(bike.typicalNote(), "Idle RPM is typical for the engine; the maker doesn't publish it.");
    bike.typical.clear();
    EXPECT_EQ(bike.typicalNote(), std::nullopt);
}

TEST(BikeCatalog, ProfilesAndTheirChangesFromStock) {
    const auto& beta = stock("beta-300-rr-2024");
    const auto id = base::Uuid::random();
    auto profile = beta.profile(id);
    EXPECT_EQ(profile.id, id);
    EXPECT_EQ(profile.name, "Beta 300 RR");
    EXPECT_EQ(profile.catalogID, "beta-300-rr-2024");
    EXPECT_EQ(profile.gearing, beta.gearing);
    // The stock profile leaves the gear count and the learned gears unset; its gears come from the
    // gearing copied from the entry.
    EXPECT_FALSE(profile.gearCount || profile.learned);
    EXPECT_EQ(beta.profile(id, "Mine").name, "Mine");
    // An untouched profile must report nothing; the cases below each start again from it so that
    // only their own edits show.
    EXPECT_TRUE(beta.changes(profile).empty());

    using Changes = std::vector<Catalog::Change>;
    auto changed = profile;
    changed.gearing->finalDrive = EngineProfile::Teeth::pair(13, 48);
    // A change carries the stock value, not the rider's: the profile now has 13:48 and the report
    // says 14:48.
    EXPECT_EQ(beta.changes(changed), (Changes{{Part::sprockets, "14:48"}}));

    changed = profile;
    changed.gearing->finalDrive = EngineProfile::Teeth::withRatio(48.0 / 14);  // the same ratio written plainly
    // A circumference 0.19 % off stock is let pass, while 2.2 m against 2.140 m, about 2.8 % off,
    // is reported below. The size text is not compared, so "anything" alone makes no change.
    changed.gearing->tireCircumference *= 1.0019;
    changed.gearing->tireSize = "anything";
    EXPECT_TRUE(beta.changes(changed).empty());
    changed.gearing->tireCircumference = 2.2;
    EXPECT_EQ(beta.changes(changed), (Changes{{Part::tire, "140/80-18"}}));

    // Changes come in a fixed order, engine first and then RPM, whatever order the fields were
    // edited in. Dropping one gear reports the whole stock gear list, not just the missing pair.
    changed = profile;
    changed.idleRPM = 1900;
    changed.cycle = EngineProfile::Cycle::fourStroke;
    changed.gearing->gears.pop_back();
    changed.gearing->primary = EngineProfile::Teeth::pair(26, 72);
    EXPECT_EQ(beta.changes(changed), (Changes{{Part::engine, "2-stroke single"},
                                              {Part::rpm, "1850\u201310000"},
                                              {Part::gears, "12:31, 15:28, 19:28, 20:24, 27:27, 28:24"},
                                              {Part::primary, "27:72"}}));

    changed = profile;
    // With the gearing gone altogether there is one entry for it as a whole, instead of one each
    // for gears, primary, sprockets and tire.
    changed.gearing.reset();
    EXPECT_EQ(beta.changes(changed), (Changes{{Part::gearing, "listed"}}));

    auto sizeless = beta;
    // Without a size to name, the report falls back to the stock circumference in metres with
    // three decimals.
    sizeless.gearing->tireSize.reset();
    changed = profile;
    changed.gearing->tireCircumference = 2.3;
    EXPECT_EQ(sizeless.changes(changed), (Changes{{Part::tire, "2.140 m"}}));

    for (const char* bare : {"sherco-450-sef-factory-2023", "suzuki-dr-z4s-2025"}) {
        const auto& bike = stock(bare);
        EXPECT_FALSE(bike.gearing) << bare;
        auto own = bike.profile(id);
        EXPECT_FALSE(own.gearing) << bare;
        own.gearing = beta.gearing;  // a profile's own gearing is never reported against no stock gearing
        EXPECT_TRUE(bike.changes(own).empty()) << bare;
    }
    EXPECT_EQ(base::title(Part::primary), "primary drive");
    EXPECT_EQ(base::title(Part::rpm), "RPM range");
}

TEST(BikeCatalog, DecodeRefusesBadEntries) {
    const std::string good =
        R"({"id":"x","make":"M","model":"X","years":[2020,2021],"type":"Enduro","stroke":4,"rpm":[1500,9000],)"
        R"("gears":["12:31","15:28"],"primary":"27:72","final":"14:48","tire":"140/80-18","source":"manual"})";
    // The unedited entry must pass first; otherwise the refusals below could come from something
    // other than their edit.
    ASSERT_EQ(Catalog::decode("[" + good + "]").size(), 1u);

    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    // Each row makes one edit and names the message, which starts with the entry's id. Equal idle
    // and top RPM are refused, as is an idle of 0. Leaving out just the tire is an error, because
    // the four gearing keys go together.
    const Case cases[] = {
        {"\"stroke\":4", "\"stroke\":3", "x: stroke is 2 or 4"},
        {"[1500,9000]", "[1500,1500]", "x: rpm is [idle, max]"},
        {"[1500,9000]", "[0,1500]", "x: rpm is [idle, max]"},
        {"[1500,9000]", "[1500,9000,10000]", "x: rpm is [idle, max]"},
        {"[2020,2021]", "[null,2020]", "x: years is [first, last or null]"},
        {"[2020,2021]", "[]", "x: years is [first, last or null]"},
        {"[2020,2021]", "[2020,2021,2022]", "x: years is [first, last or null]"},
        {",\"tire\":\"140/80-18\"", "", "x: gearing needs all of gears, primary, final and tire"},
        {"\"140/80-18\"", "\"18\"", "x: tire"},
        {"[\"12:31\",\"15:28\"]", "[]", "x: gears"},
        {"[\"12:31\",\"15:28\"]", "[\"12:31\",\"fast\"]", "x: gears"},
        {"\"27:72\"", "\"27:0\"", "x: primary"},
        {"\"14:48\"", "\"48\"", "x: final"},
    };
    for (const auto& test : cases) {
        std::string entry = good;
        // If the text to replace were not found, replace() would throw out_of_range, so a row that
        // no longer fits the good entry cannot pass unnoticed.
        entry.replace(entry.find(test.from), std::string_view(test.from).size(), test.to);
        try {
            // The good entry stands in front of the edited one, which shows that one bad entry
            // fails the whole list.
            Catalog::decode("[" + good + "," + entry + "]");
            ADD_FAILURE() << "accepted " << entry;
        } catch (const Catalog::ListError& error) {
            EXPECT_EQ(error.description(), test.message);
        }
    }
    // Faults in the JSON itself: no list, an entry that is no object, a cut-off text, missing
    // keys, and a string where a number belongs.
    for (const std::string& text : std::vector<std::string>{
             "{}", "[1]", "[" + good.substr(0, good.size() - 1), "[{\"id\":\"x\"}]",
             "[" + std::string(good).replace(good.find("\"stroke\":4"), 10, "\"stroke\":\"4\"") + "]",
             "[" + std::string(good).replace(good.find("2021]"), 4, "\"now\"") + "]"}) {
        EXPECT_THROW(Catalog::decode(text), base::DataError) << text;
    }

    // A single year stands for both ends; keys the catalog does not know are ignored.
    const auto single = Catalog::decode(R"([{"id":"y","make":"M","model":"Y","years":[2019],"type":"Trail",)"
                                        R"("stroke":2,"cylinders":2,"rpm":[1500,9000],"source":"s","colour":"red"}])");
    EXPECT_EQ(single[0].lastYear, 2019);
    EXPECT_EQ(single[0].cylinders, 2);
    EXPECT_EQ(single[0].engineDescription(), "2-stroke twin");
    // Leaving out all four gearing keys is accepted and gives a bike without gearing.
    EXPECT_FALSE(single[0].gearing);
}

TEST(BikeCatalog, QueryWordsAndYear) {
    EXPECT_EQ(Catalog::split("KTM 2024"), (Catalog::Query{{"ktm"}, 2024}));
    // 1949 and 2101 lie outside the range read as years and stay words. The first number inside
    // it, 2030, becomes the year, and the later 1990 is dropped from both. Repeated separators
    // make no empty words.
    EXPECT_EQ(Catalog::split(" ktm,,300  1949 2101 2030 1990"), (Catalog::Query{{"ktm", "300", "1949", "2101"}, 2030}));
    EXPECT_EQ(Catalog::split(""), (Catalog::Query{{}, std::nullopt}));
    // Squeezing lowers the case and removes hyphens and en dashes, so differently typed model
    // names compare equal.
    EXPECT_EQ(Catalog::squeezed("XC-W"), "xcw");
    EXPECT_EQ(Catalog::squeezed("2-stroke"), "2stroke");
    EXPECT_EQ(Catalog::squeezed("XC\u2013W"), "xcw");
}

TEST(BikeCatalog, Search) {
    const auto& all = Catalog::bikes();
    EXPECT_EQ(Catalog::search("", all), all);
    EXPECT_EQ(ids(Catalog::search("2010", all)), (std::vector<std::string>{"suzuki-dr650se-2010"}));
    // No bike covers 1990, so the year stops filtering and sorts instead: all 40 come back, the
    // nearest years first. 2010, which one entry covers, filters to that entry.
    const auto old = Catalog::search("1990", all);
    EXPECT_EQ(old.size(), 40u);
    EXPECT_EQ(old.front().id, "suzuki-dr-z400s-2000");
    EXPECT_EQ(old[1].id, "suzuki-dr650se-2010");

    const std::vector<std::string> ktm300{"ktm-300-xc-w-2024", "ktm-300-xc-w-2025", "ktm-300-xc-w-2026",
                                          "ktm-300-xc-w-tpi-2020"};
    EXPECT_EQ(ids(Catalog::search("ktm 300", all)), ktm300);
    EXPECT_EQ(ids(Catalog::search("xcw 2 stroke", all)), ids(Catalog::search("xc-w 2-stroke", all)));
    EXPECT_EQ(Catalog::search("xc-w 2-stroke", all).size(), 7u);
    // The words are typed without the hyphen and without the trailing s of the listed model, and
    // still match.
    EXPECT_EQ(ids(Catalog::search("fe501 2025", all)), (std::vector<std::string>{"husqvarna-fe-501s-2025"}));
    // Found through the entry's other names, since CRF450RL is not in its id.
    EXPECT_EQ(ids(Catalog::search("crf450rl", all)), (std::vector<std::string>{"honda-crf450l-2019"}));
    for (const char* words : {"two-stroke", "2t", "2-stroke", "TWO STROKE"}) {
        EXPECT_EQ(Catalog::search(words, all).size(), 14u) << words;
    }
    EXPECT_EQ(Catalog::search("dual sport", all).size(), 11u);
    EXPECT_EQ(Catalog::search("ktm 2024", all).size(), 5u);
    EXPECT_TRUE(Catalog::search("harley", all).empty());
}

TEST(BikeCatalog, Find) {
    const auto& all = Catalog::bikes();
    // The longer "XC-W TPI" model is left out although it contains all these words; find() prefers
    // the model that was named in full.
    EXPECT_EQ(ids(Catalog::find("ktm 300 xc-w", all)),
              (std::vector<std::string>{"ktm-300-xc-w-2024", "ktm-300-xc-w-2025", "ktm-300-xc-w-2026"}));
    EXPECT_EQ(ids(Catalog::find("ktm 300 xc-w 2025", all)), (std::vector<std::string>{"ktm-300-xc-w-2025"}));
    EXPECT_EQ(ids(Catalog::find("ktm-300-xc-w-tpi-2020", all)), (std::vector<std::string>{"ktm-300-xc-w-tpi-2020"}));
    // A single loose word is enough when it leads to just one bike.
    EXPECT_EQ(ids(Catalog::find("yamaha", all)), (std::vector<std::string>{"yamaha-yz250fx-2025"}));
    // Asking for 2023 gives the one entry whose id ends in 2024, not an empty result.
    EXPECT_EQ(ids(Catalog::find("ktm 250 xc-w 2023", all)), (std::vector<std::string>{"ktm-250-xc-w-2024"}));
    EXPECT_EQ(Catalog::find("ktm 250 xc-w 2025", all).size(), 1u);
    // Without a year there is nothing to choose by, so both entries of that model come back.
    EXPECT_EQ(Catalog::find("husqvarna 701 enduro", all).size(), 2u);
    EXPECT_TRUE(Catalog::find("harley", all).empty());
}

}  // namespace
}  // namespace quarrow
