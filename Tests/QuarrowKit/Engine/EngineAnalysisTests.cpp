/*
 * Pins down the stored reading of a ride's engine sound: its exact JSON, what decoding refuses,
 * how a reading is matched to a ride's files, and its CSV export. Two starting points serve most
 * JSON tests: fullReading() builds a record in memory with many optional parts filled, and
 * kMinimal is the smallest accepted text, which tests alter by replacing one piece. The matching
 * and CSV tests begin with reading(n), a record of n frames, and set the fields they depend on.
 * Because the bytes are compared literally, a new or renamed stored field has to be reflected
 * here.
 */
#include "QuarrowKit/Engine/EngineAnalysis.h"

#include "EngineReadingSupport.h"
#include "Support/Fixtures.h"
#include "Support/HostileFiles.h"
#include "Support/StoredEnumTable.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Engine/BikeCatalog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow::testing {

using EngineEnums = ::testing::Types<StoredCases<GearPinCheck::Reason, GearPinCheck::Reason::disagrees>,
                                     StoredCases<GearPinCheck::Clash, GearPinCheck::Clash::gearing>,
                                     StoredCases<BikeCatalog::Part, BikeCatalog::Part::tire>,
                                     StoredCases<ExpectedGears::Basis, ExpectedGears::Basis::learned>,
                                     StoredCases<EngineProfile::Cycle, EngineProfile::Cycle::fourStroke>>;
// Runs the shared enum tests once for each type in the list above, so an enum that joins the list
// gets the same checks.
INSTANTIATE_TYPED_TEST_SUITE_P(Engine, StoredEnumTable, EngineEnums);

}  // namespace quarrow::testing

namespace quarrow {
namespace {

using testing::gearLine;
using testing::kSparseBytes;
using testing::makeFifo;
using testing::makeSparseFile;
using testing::reading;
using testing::ScratchDirectory;

/// The smallest text the reader takes: every required key and nothing else.
const char* const kMinimal =
    R"({"version":1,"analyzedAt":"2024-05-01T08:30:00Z","duration":0.2,"rate":10,"rpm":[5000,0,5100],)"
    R"("confidence":[80,0,70],"source":[1,0,2],"line":[0,-1,0],"lines":[{"rpmPerMps":310}],"sounds":[],)"
    R"("profile":{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"KTM","cycle":"fourStroke","cylinders":1,)"
    R"("idleRPM":2000,"maxRPM":13500}})";

// The lists must agree with each other for the result to decode again: speed and line have one
// entry for each of the three frames, and a line index is either -1 or below the number of gear
// lines, here two.
EngineAnalysis fullReading() {
    auto analysis = reading(3);
    analysis.tuning.gearPins.push_back(EngineTuning::GearPin::make(1.5, 2, 310.0));
    analysis.tuning.hiddenLines = {150};
    // The byte count is larger than 32 bits can hold, so a round trip also shows that the size is
    // not cut short.
    analysis.clip = EngineAnalysis::Clip{{"GX010123.MP4", "GX020123.MP4"}, 8'000'000'000, 930.25};
    analysis.speed = {123, -1, 200};
    analysis.line = {0, -1, 1};
    // The fields in order are RPM per metre per second, gear, guessed, offset, share, pinned and
    // predicted.
    analysis.lines = {{310, 2, false, 0.02, 0.4, true, false}, gearLine(240, 3, true)};
    // Uses the id of the pin added above, because a check refers to its pin by id.
    analysis.gearPins = {{analysis.tuning.gearPins[0].id, 0, true, std::nullopt, std::nullopt, std::nullopt}};
    analysis.speedFrom = EngineAnalysis::SpeedSource{"Morning ride/Garmin", 12.5};
    analysis.sounds = {{80, 10, 5, "motorcycle"}};
    return analysis;
}

TEST(EngineAnalysisJson, WritesCompactSortedKeysWithEscapedSlashes) {
    const auto text = fullReading().encoded();
    // These pairs would appear only with indentation or spaced separators. The strings in the
    // reading must not contain them either; the space in "Morning ride" is harmless because no
    // quote or comma touches it.
    for (const char* spaced : {"\n", "\": ", ", \"", "{ ", " }"})
        EXPECT_EQ(text.find(spaced), std::string::npos) << spaced;
    EXPECT_NE(text.find(R"("activity":"Morning ride\/Garmin")"), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // prefix.
    EXPECT_EQ(text.rfind(R"({"analyzedAt":"2024-05-01T08:30:00Z","clip":{"bytes":8000000000,)", 0), 0u);
    const char* const order[] = {"\"analyzedAt\"", "\"clip\"",      "\"confidence\"", "\"duration\"",
                                 "\"gearPins\"",   "\"line\"",      "\"lines\"",      "\"profile\"",
                                 "\"rate\"",       "\"rpm\"",       "\"sounds\"",     "\"source\"",
                                 "\"speed\"",      "\"speedFrom\"", "\"tuning\"",     "\"version\""};
    const auto top = base::parseJson(text);
    // Comparing the whole list checks that these sixteen keys are present and that no other
    // top-level key has joined them.
    std::vector<std::string> keys;
    for (const auto& item : top.items()) keys.push_back("\"" + item.key() + "\"");
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(order), std::end(order)));
}

TEST(EngineAnalysisJson, WritesTheseExactBytes) {
    // Every record of a reading, each optional key present once and absent once.
    const auto id = [](char digit) {
        // Builds a fixed id from one repeated digit, so the ids can be told apart in the expected
        // text. The digit must be a hexadecimal one, since the parsed result is dereferenced
        // unchecked.
        return *base::Uuid::parse(std::string(8, digit) + "-0000-4000-8000-000000000000");
    };
    auto analysis = fullReading();
    analysis.profile.catalogID = "ktm-350-exc-f";
    analysis.profile.gearCount = 6;
    // Covers both kinds of gear: a tooth pair is written as driving and driven, while a plain
    // ratio is written with both counts 0 and an extra value.
    analysis.profile.gearing =
        EngineProfile::Gearing{{EngineProfile::Teeth::pair(14, 36), EngineProfile::Teeth::withRatio(1.25)},
                               EngineProfile::Teeth::pair(22, 66),
                               EngineProfile::Teeth::pair(13, 50),
                               2.0125,
                               "140/80-18"};
    // The unknown first gear is written as null within the list, not left out, so the second
    // figure keeps its place as second gear.
    analysis.profile.learned = LearnedGears{{{"ride-1", "Ride 1", {std::nullopt, 480.5}}}};
    // Replaces the pins from fullReading() with ones whose ids are fixed, since the literal text
    // below must name them.
    analysis.tuning.pins = {{id('1'), 2.5, 5200}};
    analysis.tuning.gearPins = {{id('2'), 1.5, 2, 310.0}, {id('3'), 4, 3, std::nullopt}};
    // The first span has a gear and a figure, the second has neither; their keys are then missing
    // from the text instead of null.
    analysis.tuning.spans = {{id('4'), 1, 2.5, 3, 80.25}, {id('5'), 3, 4, std::nullopt, std::nullopt}};
    // Fields in order are id, line, used, reason, against and clash. The second check is the
    // refused one: it has no line, and it names the pin it clashed with.
    analysis.gearPins = {
        {id('2'), 0, true, std::nullopt, std::nullopt, std::nullopt},
        {id('3'), std::nullopt, false, GearPinCheck::Reason::disagrees, id('2'), GearPinCheck::Clash::tooClose}};
    // Floating-point fields keep a decimal even when whole, as in 310.0, while integer fields such
    // as the rpm list have none. Keys are sorted inside nested records too.
    const std::string expected =
        R"({"analyzedAt":"2024-05-01T08:30:00Z","clip":{"bytes":8000000000,"duration":930.25,)"
        R"("names":["GX010123.MP4","GX020123.MP4"]},"confidence":[80,80,80],"duration":0.2,)"
        R"("gearPins":[{"id":"22222222-0000-4000-8000-000000000000","line":0,"used":true},)"
        R"({"against":"22222222-0000-4000-8000-000000000000","clash":"tooClose",)"
        R"("id":"33333333-0000-4000-8000-000000000000","reason":"disagrees","used":false}],"line":[0,-1,1],)"
        R"("lines":[{"gear":2,"guessed":false,"offset":0.02,"pinned":true,"predicted":false,"rpmPerMps":310.0,)"
        R"("share":0.4},{"gear":3,"guessed":false,"pinned":false,"predicted":true,"rpmPerMps":240.0,)"
        R"("share":0.0}],"profile":{"catalogID":"ktm-350-exc-f","cycle":"fourStroke","cylinders":1,)"
        R"("gearCount":6,"gearing":{"finalDrive":{"driven":50,"driving":13},"gears":[{"driven":36,"driving":14},)"
        R"({"driven":0,"driving":0,"value":1.25}],"primary":{"driven":66,"driving":22},)"
        R"("tireCircumference":2.0125,"tireSize":"140\/80-18"},"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
        R"("idleRPM":2000.0,"learned":{"rides":[{"id":"ride-1","name":"Ride 1","rpmPerMps":[null,480.5]}]},)"
        R"("maxRPM":13500.0,"name":"KTM 350"},"rate":10.0,"rpm":[5000,5000,5000],"sounds":[{"engine":80,)"
        R"("speech":10,"top":"motorcycle","wind":5}],"source":[1,1,1],"speed":[123,-1,200],)"
        R"("speedFrom":{"activity":"Morning ride\/Garmin","offset":12.5},"tuning":{"fillFromGears":true,)"
        R"("gearPins":[{"gear":2,"id":"22222222-0000-4000-8000-000000000000","rpmPerMps":310.0,"time":1.5},)"
        R"({"gear":3,"id":"33333333-0000-4000-8000-000000000000","time":4.0}],"gearTrust":0.4,)"
        R"("hiddenLines":[150.0],"leaveOutTalking":true,"pins":[{"id":"11111111-0000-4000-8000-000000000000",)"
        R"("rpm":5200.0,"time":2.5}],"readings":0.5,"smoothing":0.5,"spans":[{"end":2.5,"gear":3,)"
        R"("id":"44444444-0000-4000-8000-000000000000","rpmPerMps":80.25,"start":1.0},{"end":4.0,)"
        R"("id":"55555555-0000-4000-8000-000000000000","start":3.0}]},"version":1})";
    // Three separate checks: the record writes this text, the text reads back into the same
    // record, and writing that record gives the same bytes again.
    EXPECT_EQ(analysis.encoded(), expected);
    EXPECT_EQ(EngineAnalysis::decoded(expected), analysis);
    EXPECT_EQ(EngineAnalysis::decoded(expected).encoded(), expected);

    // Defaults written for what the smallest text leaves out.
    EXPECT_EQ(EngineAnalysis::decoded(kMinimal).encoded(),
              R"({"analyzedAt":"2024-05-01T08:30:00Z","confidence":[80,0,70],"duration":0.2,"gearPins":[],"line":[0,)"
              R"(-1,0],"lines":[{"guessed":false,"pinned":false,"predicted":false,"rpmPerMps":310.0,"share":0.0}],)"
              R"("profile":{"cycle":"fourStroke","cylinders":1,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
              R"("idleRPM":2000.0,"maxRPM":13500.0,"name":"KTM"},"rate":10.0,"rpm":[5000,0,5100],"sounds":[],)"
              R"("source":[1,0,2],"speed":[],"tuning":{"fillFromGears":true,"gearPins":[],"gearTrust":0.4,)"
              R"("hiddenLines":[],"leaveOutTalking":true,"pins":[],"readings":0.5,"smoothing":0.5,"spans":[]},)"
              R"("version":1})");
}

TEST(EngineAnalysisJson, RoundTripsEveryField) {
    const auto analysis = fullReading();
    // Compares whole records, so a field that is written but not read back, or the reverse, shows
    // up as a difference as long as fullReading() sets it to something other than its default.
    EXPECT_EQ(EngineAnalysis::decoded(analysis.encoded()), analysis);
}

// Reading files are found beside the project by name; whatever sits there under such a name is refused before
// it is read when it could hang the read (a FIFO) or fill the memory (a device, a 2 GB hole).
TEST(EngineAnalysisJson, ReadsAFileAndRefusesWhatIsNoRegularFileOrTooLargeBeforeReadingIt) {
    const ScratchDirectory dir;
    const auto analysis = fullReading();
    base::writeFileAtomically(dir / "ride.engine.json", analysis.encoded());
    // The ordinary file must read first, so the refusals below cannot be explained by a reader
    // that refuses everything.
    EXPECT_EQ(EngineAnalysis::read(dir / "ride.engine.json"), analysis);
    struct Case {
        std::filesystem::path path;
        std::string reason;
    };
    // The helpers create their files while this table is built and hand back the paths. The sparse
    // file has a length of 2 GB without holding that much data, and the limit in the message is 32
    // MB.
    const Case cases[] = {
        {makeFifo(dir / "fifo.engine.json"), "isn't a regular file"},
        {"/dev/zero", "isn't a regular file"},
        {makeSparseFile(dir / "huge.engine.json", kSparseBytes),
         "is too large for an engine reading (2 GB; at most 32 MB)"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.string());
        // The path is captured with an initializer because a structured binding cannot be captured
        // directly by reference in every C++ standard. The matcher compares the reason as a whole,
        // not as a part of the message.
        EXPECT_THAT([&path = path] { EngineAnalysis::read(path); },
                    ::testing::Throws<base::FileError>(::testing::Property(&base::FileError::reason, reason)));
    }
}

TEST(EngineAnalysisJson, DatesAreWholeSecondsOnly) {
    auto analysis = reading(1);
    // The fraction is cut when writing: 1714552200.75 becomes 08:30:00Z. A record with a
    // fractional time therefore does not come back equal to itself.
    analysis.analyzedAt = base::Date{1714552200.75};
    EXPECT_NE(analysis.encoded().find("\"2024-05-01T08:30:00Z\""), std::string::npos);

    std::string text = kMinimal;
    // Reading is stricter than writing: a fraction in the text is refused, not rounded.
    text.replace(text.find("08:30:00Z"), 9, "08:30:00.5Z");
    EXPECT_THROW(EngineAnalysis::decoded(text), base::DataError);
}

TEST(EngineAnalysisJson, OptionalKeysTakeTheirDefaults) {
    const auto analysis = EngineAnalysis::decoded(kMinimal);
    // A missing tuning gives the same values as a default-constructed one, so the defaults live in
    // one place for both.
    EXPECT_EQ(analysis.tuning, EngineTuning{});
    EXPECT_FALSE(analysis.clip);
    EXPECT_TRUE(analysis.speed.empty());
    EXPECT_TRUE(analysis.gearPins.empty());
    EXPECT_FALSE(analysis.speedFrom);

    const auto written = base::parseJson(analysis.encoded());
    // Two kinds of absence are written differently: an unset clip or speed source leaves its key
    // out, while an empty list is written as [].
    EXPECT_FALSE(written.contains("clip"));
    EXPECT_FALSE(written.contains("speedFrom"));
    EXPECT_EQ(written["speed"], base::Json::array());
    EXPECT_EQ(written["gearPins"], base::Json::array());
    // The tuning is written with all nine of its keys even when each has its default value.
    EXPECT_EQ(written["tuning"].size(), 9u);
}

TEST(EngineAnalysisJson, OtherVersionsAreCarriedUnchanged) {
    std::string text = kMinimal;
    // The edit also adds a key the reader does not know, which is ignored.
    text.replace(text.find("\"version\":1"), 11, "\"version\":7,\"future\":true");
    const auto analysis = EngineAnalysis::decoded(text);
    // Decoding does not reject another version or set it to the current one, so whoever uses the
    // reading has to compare the version itself.
    EXPECT_EQ(analysis.version, 7);
    EXPECT_EQ(base::parseJson(analysis.encoded())["version"], 7);
    EXPECT_EQ(EngineAnalysis{}.version, EngineAnalysis::currentVersion);
}

TEST(EngineAnalysisJson, FaultsFailTheWholeReading) {
    // Each row breaks one rule: a required key missing or null, a number given as a string, a
    // fraction in a whole-number list, an unknown enum name, or a nested record without one of its
    // required keys. A faulty optional part, such as a clip without its bytes, also fails the
    // whole reading and is not dropped.
    const std::pair<const char*, const char*> edits[] = {
        {"\"sounds\":[]", "\"soundz\":[]"},
        {"\"rpm\":[5000,0,5100]", "\"rpm\":null"},
        {"\"rate\":10", "\"rate\":\"10\""},
        {"\"confidence\":[80,0,70]", "\"confidence\":[80,0.5,70]"},
        {"\"lines\":[{\"rpmPerMps\":310}]", "\"lines\":[{\"rpmPerMps\":310,\"gear\":\"2\"}]"},
        {"\"sounds\":[]", "\"sounds\":[{\"engine\":1,\"speech\":2,\"wind\":3}]"},
        {"\"sounds\":[]",
         "\"sounds\":[],\"gearPins\":[{\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\","
         "\"used\":false,\"reason\":\"lost\"}]"},
        {"\"sounds\":[]", "\"sounds\":[],\"clip\":{\"names\":[],\"duration\":3}"},
        {"\"sounds\":[]", "\"sounds\":[],\"speedFrom\":{\"activity\":\"a\"}"},
        {"\"cycle\":\"fourStroke\"", "\"cycle\":\"4\""},
    };
    for (const auto& [from, to] : edits) {
        std::string text = kMinimal;
        // Stops with the piece that was not found, before replace() would throw for a position
        // past the end.
        ASSERT_NE(text.find(from), std::string::npos) << from;
        text.replace(text.find(from), std::string_view(from).size(), to);
        EXPECT_THROW(EngineAnalysis::decoded(text), base::DataError) << to;
    }
    // Empty or cut-off text and a top level that is no object give the same error type as a bad
    // field, so callers need only one handler.
    for (const char* text : {"", "[]", "{\"version\":1", "null"}) {
        EXPECT_THROW(EngineAnalysis::decoded(text), base::DataError) << text;
    }
}

TEST(EngineAnalysisJson, ReadingsThatWouldReadOutOfRangeAreRefused) {
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    // The per-frame lists are used with one shared index, so their lengths must equal that of the
    // rpm list. Line -1 is the only negative allowed, gears run from 1 to 99, and the rate must be
    // positive. A speed list may be empty, but one with a single entry for three frames is
    // refused.
    const Case cases[] = {
        {"\"confidence\":[80,0,70]", "\"confidence\":[80,0]", "\"confidence\" has 2 entries but \"rpm\" has 3"},
        {"\"source\":[1,0,2]", "\"source\":[1,0,2,2]", "\"source\" has 4 entries but \"rpm\" has 3"},
        {"\"line\":[0,-1,0]", "\"line\":[]", "\"line\" has 0 entries but \"rpm\" has 3"},
        {"\"sounds\":[]", "\"sounds\":[],\"speed\":[10]", "\"speed\" has 1 entries but \"rpm\" has 3"},
        {"\"line\":[0,-1,0]", "\"line\":[0,-1,1]", "frame 2 lies on line 1, but there is 1 gear line"},
        {"\"line\":[0,-1,0]", "\"line\":[0,-2,0]", "frame 1 lies on line -2"},
        {"\"rate\":10", "\"rate\":0", "the frame rate must be above 0"},
        {"{\"rpmPerMps\":310}", "{\"rpmPerMps\":310,\"gear\":2000000000}", "gear line 0 is numbered 2000000000"},
        {"{\"rpmPerMps\":310}", "{\"rpmPerMps\":310,\"gear\":0}", "gear line 0 is numbered 0, outside 1 to 99"},
        {"\"rate\":10", "\"rate\":-10", "the frame rate must be above 0"},
        {"\"sounds\":[]",
         "\"sounds\":[],\"gearPins\":[{\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\"used\":true,\"line\":4}]",
         "gear pin 0 names line 4, but there is 1 gear line"},
    };
    for (const auto& test : cases) {
        std::string text = kMinimal;
        text.replace(text.find(test.from), std::string_view(test.from).size(), test.to);
        try {
            EngineAnalysis::decoded(text);
            ADD_FAILURE() << "accepted " << test.to;
        } catch (const base::DataError& error) {
            // Looks for the message inside what() because the error may carry more text around it.
            EXPECT_NE(std::string(error.what()).find(test.message), std::string::npos) << error.what();
        }
    }
    // An empty speed list is allowed, and so is a reading without frames.
    std::string noFrames = kMinimal;
    // All four lists are emptied together; emptying fewer would trip the length check instead.
    for (const auto& [from, to] :
         {std::pair{"[5000,0,5100]", "[]"}, {"[80,0,70]", "[]"}, {"[1,0,2]", "[]"}, std::pair{"[0,-1,0]", "[]"}}) {
        noFrames.replace(noFrames.find(from), std::string_view(from).size(), to);
    }
    EXPECT_TRUE(EngineAnalysis::decoded(noFrames).rpm.empty());
}

TEST(EngineAnalysis, MatchesTheRideItWasMadeFor) {
    auto analysis = reading(1);
    // Fixes the length at 600 seconds. A ride matches when it differs by less than one second, so
    // 600.9 passes and 601 does not.
    analysis.duration = 600;
    EXPECT_TRUE(analysis.matches({}, 600.9));  // without a clip only the duration counts
    EXPECT_FALSE(analysis.matches({"/x/A.MP4"}, 601));

    analysis.clip = EngineAnalysis::Clip{{"a", "b"}, 5, 600};
    struct Case {
        std::vector<std::filesystem::path> urls;
        double duration;
        bool matches;
    };
    // With only names and length to go by, the folder does not matter but the file names, their
    // number and their order do. The same two names swapped are refused, as is a third chapter.
    const Case cases[] = {
        {{"/media/a", "/other/b"}, 600.9, true},
        {{"/media/a", "/media/b"}, 599.1, true},
        {{"/media/a", "/media/b"}, 601, false},
        {{"/media/b", "/media/a"}, 600, false},
        {{"/media/a"}, 600, false},
        {{"/media/a", "/media/b", "/media/c"}, 600, false},
    };
    for (const auto& [urls, duration, matches] : cases) {
        EXPECT_EQ(analysis.matches(urls, duration), matches) << ::testing::PrintToString(urls) << " " << duration;
    }

    // The chapters' own media decide where both tell them, whatever the files are called now (a remux may drop a
    // track, never change one); the clocks and ids earlier versions noted decide only where they do not.
    analysis.clip->recording = "created 2024-05-01T08:29:58Z";
    // The two chapters share their second value and differ in the first and third, so exchanging
    // them can be noticed.
    const MediaFingerprint a{"51234:9f86d081884c7d659a2feaa0c55ad015", "371:60303ae22b998861bce3b28f33eec1be",
                             "4096:fd61a03af4f77d870fc21e05e7e80678"};
    const MediaFingerprint b{"48001:2c26b46b68ffc68ff99b453c1d304134", "371:60303ae22b998861bce3b28f33eec1be",
                             "4096:e3b0c44298fc1c149afbf4c8996fb924"};
    analysis.clip->media = std::vector<MediaFingerprint>{a, b};
    // Takes its argument by value, so a and b stay complete for the rows that need them. The track
    // is removed, not altered, because a missing value must not count as a difference.
    const auto remuxed = [](MediaFingerprint media) {
        media.telemetry.reset();
        return media;
    };
    // Here the track is present on both sides with different values, which must count as a
    // difference.
    auto otherTelemetry = b;
    otherTelemetry.telemetry = "4096:27ae41e4649b934ca495991b7852b855";
    // The first row matches by media although its names and its clock differ; the second fails by
    // media although both agree. The length is still checked when the media agree, as 620 against
    // 600 shows. Only the last two rows, which have no media, are decided by the recording text.
    const struct {
        const char* name;
        std::vector<std::filesystem::path> urls;
        double duration;
        std::optional<std::string> recording;
        std::optional<std::vector<MediaFingerprint>> media;
        bool matches;
    } rows[] = {
        {"renamed, remuxed", {"/m/Stelvio 1.mp4", "/m/Stelvio 2.mp4"}, 600, "other", {{remuxed(a), remuxed(b)}}, true},
        {"another telemetry", {"/m/a", "/m/b"}, 600, "created 2024-05-01T08:29:58Z", {{a, otherTelemetry}}, false},
        {"the chapters swapped", {"/m/a", "/m/b"}, 600, std::nullopt, {{b, a}}, false},
        {"another length", {"/m/a", "/m/b"}, 620, std::nullopt, {{a, b}}, false},
        {"no media: by the clocks", {"/m/a", "/m/b"}, 600, "created 2024-05-01T08:29:58Z", std::nullopt, true},
        {"no media: another clock", {"/m/a", "/m/b"}, 600, "created 2024-06-01T08:29:58Z", std::nullopt, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(analysis.matches(row.urls, row.duration, row.recording, row.media), row.matches);
        // None of these rows has picture sizes, so none may be taken for the same ride with an
        // earlier sound, not even those that fail to match.
        EXPECT_FALSE(analysis.ofEarlierSound(row.media.value_or(std::vector<MediaFingerprint>())));
    }

    // A reading made of the sound a ride had before it was made anew, its pictures' sizes noted on both sides, is no
    // reading of the sound it has now, and says so; another sound under a first picture alone is another recording.
    const auto sized = [](MediaFingerprint media, const char* pictureSizes) {
        media.pictureSizes = pictureSizes;
        return media;
    };
    analysis.clip->media = std::vector<MediaFingerprint>{sized(a, "64:3e23e8160039594a33894f6564e1b134"),
                                                         sized(b, "64:e4d909c290d0fb1ca068ffaddf22cbd0")};
    // The second chapter keeps its picture sizes and gets another sound; the first chapter stays
    // as it was. One changed chapter is enough for the reading to be out of date.
    auto filtered = sized(b, "64:e4d909c290d0fb1ca068ffaddf22cbd0");
    filtered.sound = "402:8277e0910d750195b448797616e091ad";
    const std::vector<MediaFingerprint> remade = {sized(a, "64:3e23e8160039594a33894f6564e1b134"), filtered};
    // The two answers go together: a remade ride no longer matches, and the second call gives the
    // reason. A ride with its own sound matches, and the second call then says no.
    EXPECT_FALSE(analysis.matches({"/m/a", "/m/b"}, 600, std::nullopt, remade));
    EXPECT_TRUE(analysis.ofEarlierSound(remade));
    EXPECT_TRUE(analysis.matches({"/m/a", "/m/b"}, 600, std::nullopt, *analysis.clip->media));
    EXPECT_FALSE(analysis.ofEarlierSound(*analysis.clip->media)) << "its own sound";
    // Without sizes on both sides for the second chapter nothing shows that the pictures are the
    // same, so the ride counts as another recording and not as a remade one.
    auto unsized = remade;
    unsized[1].pictureSizes.reset();
    EXPECT_FALSE(analysis.matches({"/m/a", "/m/b"}, 600, std::nullopt, unsized));
    EXPECT_FALSE(analysis.ofEarlierSound(unsized)) << "another recording begun alike";
    EXPECT_FALSE(analysis.ofEarlierSound({remade[0]})) << "another count of chapters";
}

TEST(EngineAnalysis, ClipNamesAndMeasuresTheFiles) {
    const quarrow::testing::ScratchDirectory folder;
    base::writeFileAtomically(folder / "GX010123.MP4", std::string(1000, 'x'));
    base::writeFileAtomically(folder / "GX020123.MP4", std::string(234, 'y'));
    // A file that is not there keeps its name in the list and adds nothing to the size: 1000 + 0 +
    // 234 = 1234 bytes. No error is thrown for it.
    const auto clip =
        EngineAnalysis::Clip::of({folder / "GX010123.MP4", folder / "missing.MP4", folder / "GX020123.MP4"}, 61.5);
    EXPECT_EQ(clip, (EngineAnalysis::Clip{{"GX010123.MP4", "missing.MP4", "GX020123.MP4"}, 1234, 61.5}));
    EXPECT_EQ(EngineAnalysis::Clip::of({}, 3), (EngineAnalysis::Clip{{}, 0, 3}));
}

TEST(EngineAnalysis, SpeedSourcesCountAsTheSameWithinFiveHundredthsOfASecond) {
    using Source = EngineAnalysis::SpeedSource;
    // Two missing sources count as the same, but a missing one never equals a given one.
    EXPECT_TRUE(Source::same(std::nullopt, std::nullopt));
    EXPECT_FALSE(Source::same(std::nullopt, Source{"Ride", 12}));
    EXPECT_TRUE(Source::same(Source{"Ride", 12.00}, Source{"Ride", 12.04}));
    // The limit itself is already too far: offsets 0.04 apart are the same, 0.05 apart are not.
    EXPECT_FALSE(Source::same(Source{"Ride", 12.00}, Source{"Ride", 12.05}));
    // Activity names are compared exactly, so a difference in case makes another source.
    EXPECT_FALSE(Source::same(Source{"Ride", 12}, Source{"ride", 12}));
}

TEST(EngineAnalysisCsv, OneLinePerFrame) {
    auto analysis = reading(3);
    analysis.source = {1, 0, 2};
    analysis.rpm = {5000, 0, 5100};
    analysis.confidence = {80, 0, 65};
    analysis.line = {1, -1, 0};
    analysis.lines = {gearLine(310, std::nullopt), gearLine(240, std::nullopt)};
    // One sound entry serves all three frames, which lie at 0.0, 0.1 and 0.2 seconds at ten frames
    // a second.
    analysis.sounds = {{81, 12, 3, "motorcycle"}};
    EXPECT_EQ(analysis.csv(),
              "time,rpm,source,confidence,gear,engine,speech,wind\n"
              "0.0,5000,1,80,2,81,12,3\n"
              "0.1,0,0,0,,81,12,3\n"
              "0.2,5100,2,65,1,81,12,3\n");

    // Numbered lines give their gear; an unnumbered one among them gives nothing; past the sounds, zeros.
    analysis.lines = {gearLine(310, 3), gearLine(240, std::nullopt)};
    // With the sounds gone, the last three columns are filled with 0 and not left empty, so each
    // row keeps the same number of columns.
    analysis.sounds.clear();
    EXPECT_EQ(analysis.csv(),
              "time,rpm,source,confidence,gear,engine,speech,wind\n"
              "0.0,5000,1,80,,0,0,0\n"
              "0.1,0,0,0,,0,0,0\n"
              "0.2,5100,2,65,3,0,0,0\n");

    // A reading without frames still gives the header line.
    EXPECT_EQ(reading(0).csv(), "time,rpm,source,confidence,gear,engine,speech,wind\n");
}

TEST(EngineAnalysisCsv, RecordsBuiltInMemoryWithUnevenListsExportWhatEveryListCovers) {
    auto analysis = reading(3);
    // The shortest of the per-frame lists sets the number of rows: three frames with two
    // confidences give two rows. Such a record would be refused when decoded, but one built in
    // memory has not passed that check.
    analysis.confidence.resize(2);
    analysis.line = {7, -1, 0};
    EXPECT_EQ(analysis.csv(),
              "time,rpm,source,confidence,gear,engine,speech,wind\n"
              "0.0,5000,1,80,,0,0,0\n"
              "0.1,5000,1,80,,0,0,0\n");
    // A frame's time is its index divided by the rate, so a rate of 0 leaves no times to write and
    // the export ends after the header.
    analysis.rate = 0;
    EXPECT_EQ(analysis.csv(), "time,rpm,source,confidence,gear,engine,speech,wind\n");
}

TEST(EngineAnalysis, GearOfALine) {
    auto analysis = reading(1);
    analysis.lines = {gearLine(400, std::nullopt), gearLine(300, std::nullopt), gearLine(200, std::nullopt)};
    EXPECT_FALSE(analysis.gearsNamed());
    // While no line has a number, the position stands in for it: index 2 is the third line, hence
    // gear 3.
    EXPECT_EQ(analysis.gearOfLine(2), 3);
    analysis.lines[0].gear = 3;
    analysis.lines[2].gear = 5;
    EXPECT_TRUE(analysis.gearsNamed());
    EXPECT_EQ(analysis.gearOfLine(1), std::nullopt);
    EXPECT_EQ(analysis.gearOfLine(2), 5);
    // An index past the last line or below 0 gives no gear, so callers may pass a frame's line,
    // including -1, without checking it first.
    EXPECT_EQ(analysis.gearOfLine(3), std::nullopt);
    EXPECT_EQ(analysis.gearOfLine(-1), std::nullopt);
}

}  // namespace
}  // namespace quarrow
