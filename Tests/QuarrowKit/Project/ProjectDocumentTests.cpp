/*
 * Checks the project document from both ends: the JSON it encodes to, and what decoding makes of
 * full, sparse, damaged or foreign text. Text or a sample document goes through decode or encoded,
 * and the test compares values, bytes or error messages. Reading has two layers: decode works on
 * bytes and throws a DataError that carries the key path, while read works on a file and puts the
 * file's name before what is wrong with its content. The top-level timeline keys and the list of
 * timelines describe overlapping data, so several tests cross from one to the other.
 */
#include "QuarrowKit/Project/ProjectDocument.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/Json.h"
#include "ProjectSamples.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "Support/Fixtures.h"
#include "Support/HostileFiles.h"
#include "Support/StoredBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <regex>

namespace quarrow {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Gives the keys in the order the parsed object yields them, which is what ElementsAre compares,
// so a missing, extra or reordered key fails the test. Values aren't looked at.
std::vector<std::string> topLevelKeys(const std::string& bytes) {
    const base::Json object = base::parseJson(bytes);
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

TEST(ProjectDocument, AnEmptyObjectReadsAsTheEmptyDocument) {
    const ProjectDocument document = ProjectDocument::decode("{}");
    EXPECT_EQ(document, ProjectDocument());
    EXPECT_EQ(document.version, 1);
    EXPECT_TRUE(document.rides.empty() && document.photos.empty() && document.activities.empty());
    // These fields are optionals, so each one tests as false when it was never set. That differs
    // from holding a default value, which is what the fields compared below do.
    EXPECT_FALSE(document.timelines || document.activeTimelineID || document.compare || document.music ||
                 document.look || document.bike || document.startFade || document.endFade);
    EXPECT_EQ(document.overlay, OverlayConfig());
    EXPECT_EQ(document.presetID, "youtube-1080p");
    EXPECT_EQ(document.crossfade, 0);
    EXPECT_EQ(document.transition, ClipTransition::cut());
    EXPECT_EQ(document.metrics, MontageMetrics::perClip);

    // With no list of timelines stored, allTimelines still gives one entry, built from the
    // top-level keys under a fixed identifier and name. Callers can therefore count on a first
    // timeline even for an empty document.
    const auto timelines = document.allTimelines();
    ASSERT_EQ(timelines.size(), 1u);
    EXPECT_EQ(timelines[0].id.text(), "00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(timelines[0].name, "Main");
    EXPECT_TRUE(timelines[0].clips.empty());
    // The title maps must be absent, not present and empty: the two states compare as different
    // values.
    EXPECT_FALSE(timelines[0].rideTexts || timelines[0].photoTexts);
}

// An optional field that isn't set writes no key at all, not a null, which is why timelines, bike,
// look and the fades don't appear in this list.
TEST(ProjectDocument, TheEmptyDocumentWritesItsTenKeys) {
    EXPECT_THAT(topLevelKeys(ProjectDocument().encoded()),
                ElementsAre("activities", "crossfade", "metrics", "overlay", "photos", "presetID", "rides", "timeline",
                            "transition", "version"));
}

// The text with every identifier replaced by a numbered one, in order of first appearance, so that a
// document made with fresh identifiers can be compared byte for byte.
std::string numberedIdentifiers(const std::string& text) {
    // Matches upper-case hex digits only. An identifier written in lower case would stay as it is,
    // and the comparison with the numbered reference would then fail.
    static const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::map<std::string, std::string> numbers;
    std::string result;
    auto last = text.cbegin();
    // Each turn copies the text between the previous match and this one, then the replacement. The
    // iterators point into the caller's string, which has to stay unchanged while the loop runs.
    for (std::sregex_iterator match(text.begin(), text.end(), uuid), end; match != end; ++match) {
        result.append(last, (*match)[0].first);
        // An identifier seen before keeps its first number, so two places that name the same
        // timeline still agree after the replacement, and a broken link between them shows up as a
        // difference.
        auto [found, added] = numbers.try_emplace(match->str());
        if (added) {
            // The new entry is already in the map when its size is read, so the numbers start at
            // 1.
            const std::string n = std::to_string(numbers.size());
            // Pads the number to the twelve digits of the last group. The tenth identifier has n =
            // "10", so ten zeros go before it and the group reads 000000000010.
            found->second = "00000000-0000-0000-0000-" + std::string(12 - n.size(), '0') + n;
        }
        result += found->second;
        last = (*match)[0].second;
    }
    // Adds what follows the last match. Without a match, last still stands at the beginning, so
    // the whole text comes back unchanged.
    return result.append(last, text.cend());
}

TEST(ProjectDocument, TheEmptyDocumentWritesTheseExactBytes) {
    // The adjacent literals join into one line of JSON with its keys sorted. Number forms count
    // too: the crossfade is written as 0.0 but the version as 1. The encoder indents its output,
    // so both checks compare the compact form.
    const char* const expected =
        R"({"activities":[],"crossfade":0.0,"metrics":"perClip","overlay":{"accent":{"a":1.0,"b":0.102,)"
        R"("g":0.478,"r":1.0},"averageIncludesStops":true,"mapStyle":"route","riderColors":[{"a":1.0,"b":0.102,)"
        R"("g":0.478,"r":1.0},{"a":1.0,"b":0.933,"g":0.827,"r":0.133}],"scale":1.0,"units":"imperial",)"
        R"("widgets":["averageSpeed","cadence","gap","heartRate","label","map","odometer","power","speedometer",)"
        R"("timer"]},"photos":[],"presetID":"youtube-1080p","rides":[],"timeline":[],)"
        R"("transition":{"kind":"cut"},"version":1})";
    EXPECT_EQ(testing::compactForm(ProjectDocument().encoded()), expected);
    // Here the defaults are spelled out in the input instead of being filled in by the decoder,
    // and they must encode to the same text.
    EXPECT_EQ(testing::compactForm(ProjectDocument::decode(expected).encoded()), expected);
}

TEST(ProjectDocument, AFullDocumentWritesTheReferenceBytes) {
    // Every key of every entry the file holds, written and read back without a byte changing; identifiers
    // are fresh in each run, so they are numbered before comparing.
    const std::string reference = base::readFile(std::filesystem::path(OLVARA_PROJECT_REFERENCES) / "full.json");
    // The reference file holds identifiers numbered in the order they appear in the encoded text.
    // A key added, renamed or moved in the encoding therefore needs a matching change in that
    // file.
    EXPECT_EQ(numberedIdentifiers(testing::fullDocument().encoded()), reference);
    // No numbering here: the identifiers come from the file itself, and decoding has to keep them
    // as they are.
    EXPECT_EQ(ProjectDocument::decode(reference).encoded(), reference);
}

TEST(ProjectDocument, AFullDocumentRoundTripsToTheSameValueAndBytes) {
    const ProjectDocument document = testing::fullDocument();
    const std::string bytes = document.encoded();
    EXPECT_EQ(document.encoded(), bytes);  // one document, one encoding

    const ProjectDocument read = ProjectDocument::decode(bytes);
    // Value and bytes are both compared because each can miss something: equality can't show a
    // field that it doesn't compare, and bytes can't show a field that is never written.
    EXPECT_EQ(read, document);
    EXPECT_EQ(read.encoded(), bytes);

    // Pretty-printed with sorted keys; every slash of a path escaped, and read back without the escape.
    EXPECT_THAT(bytes, HasSubstr("\n  \"activeTimelineID\": \""));
    // In a raw string the backslash stands for itself, so this looks for the two characters \/ in
    // the file.
    EXPECT_THAT(bytes, HasSubstr(R"("\/home\/rider\/Pictures\/summit 1.heic")"));
    EXPECT_EQ(read.photos[0].path, "/home/rider/Pictures/summit 1.heic");
    EXPECT_THAT(bytes, HasSubstr(R"("bookmarks": [)"));
    // Bookmarks are bytes stored as Base64. The second one is empty and must come back as an empty
    // entry; dropping it would shorten the list.
    EXPECT_EQ(read.rides[0].bookmarks, (std::vector<Bookmark>{{1, 2, 3, 255}, {}}));
}

TEST(ProjectDocument, ASavedFileMirrorsItsFirstTimelineForOlderReaders) {
    const ProjectDocument document = testing::fullDocument();
    const TimelineEntry& first = document.timelines->front();
    const base::Json stored = base::parseJson(document.encoded());
    // The top-level keys must repeat the first timeline's clips, and its titles move onto the
    // rides and photos they belong to.
    EXPECT_EQ(stored["timeline"].size(), first.clips.size());
    EXPECT_EQ(stored["presetID"], "instagram-reel");
    EXPECT_EQ(stored["crossfade"], 0.8);
    EXPECT_EQ(stored["metrics"], "sinceRideStart");
    EXPECT_EQ(stored["rides"][0]["texts"].size(), 2u);
    // A ride without titles has no "texts" key at all, so a reader can tell it from a ride with an
    // empty list.
    EXPECT_FALSE(stored["rides"][1].contains("texts"));
    EXPECT_EQ(stored["photos"][0]["texts"].size(), 1u);

    // A reader of the single-timeline keys alone gets the same timeline back.
    base::Json older = stored;
    // Both keys have to go: with the list still there, allTimelines would take its entries and the
    // top-level keys would never be put to the test.
    older.erase("timelines");
    older.erase("activeTimelineID");
    const auto timelines = ProjectDocument::fromJson(older).allTimelines();
    ASSERT_EQ(timelines.size(), 1u);
    TimelineEntry expected = first;
    // The top-level keys have no place for a timeline's identifier or name, so these two take the
    // fixed values. Everything else that the comparison covers must survive the detour.
    expected.id = ProjectDocument::firstTimelineID();
    expected.name = "Main";
    EXPECT_EQ(timelines[0], expected);
}

TEST(ProjectDocument, TheOlderCrossfadeGivesTheTransitionOnlyWhenNoneIsStored) {
    struct Case {
        const char* json;
        ClipTransition expected;
    };
    // An old crossfade above zero becomes a dissolve whose length is held between 0.2 and 2.0, so
    // 0.1 rises to 0.2 and 5 drops to 2.0. Zero or less means a plain cut. A null transition
    // counts as not stored, whereas a real one wins outright: the 1.5 beside the whip has no
    // effect on its 0.5.
    const Case cases[] = {
        {R"({"crossfade": 0.1})", ClipTransition(TransitionKind::dissolve, 0.2)},
        {R"({"crossfade": 1.0})", ClipTransition(TransitionKind::dissolve, 1.0)},
        {R"({"crossfade": 5})", ClipTransition(TransitionKind::dissolve, 2.0)},
        {R"({"crossfade": 0})", ClipTransition::cut()},
        {R"({"crossfade": -1})", ClipTransition::cut()},
        {R"({"crossfade": 1.0, "transition": null})", ClipTransition(TransitionKind::dissolve, 1.0)},
        {R"({"crossfade": 1.5, "transition": {"kind": "whip", "duration": 0.5}})",
         ClipTransition(TransitionKind::whip, 0.5)},
    };
    for (const auto& [json, expected] : cases) {
        SCOPED_TRACE(json);
        EXPECT_EQ(ProjectDocument::decode(json).transition, expected);
    }
}

TEST(ProjectDocument, ReadsAnyVersionAndIgnoresUnknownKeys) {
    // The version isn't a gate. A higher number is accepted, kept and written out again unchanged,
    // not reset to 1.
    const auto document = ProjectDocument::decode(R"({"version": 99, "future": {"x": [1, 2]}, "rides": []})");
    EXPECT_EQ(document.version, 99);
    EXPECT_THAT(document.encoded(), HasSubstr("\"version\": 99"));
}

TEST(ProjectDocument, EmptyTimelinesFallBackToTheSingleTimelineKeys) {
    // An empty list counts the same as a missing one. The first ride's titles then go into the map
    // under its index written as text, "0"; the second ride has none and so gets no entry.
    const auto document = ProjectDocument::decode(
        R"({"timelines": [], "timeline": [{"ride": 0, "start": 1, "end": 2}],
            "rides": [{"paths": ["a.mp4"], "texts": [{"text": "Hi"}]}, {"paths": ["b.mp4"]}]})");
    const auto timelines = document.allTimelines();
    ASSERT_EQ(timelines.size(), 1u);
    EXPECT_EQ(timelines[0].id, ProjectDocument::firstTimelineID());
    EXPECT_EQ(timelines[0].clips, document.timeline);
    ASSERT_TRUE(timelines[0].rideTexts);
    EXPECT_EQ(timelines[0].rideTexts->size(), 1u);
    EXPECT_EQ(timelines[0].rideTexts->at("0")[0].text, "Hi");
}

TEST(ProjectDocument, ShowingATimelineMirrorsItsTransitionAndTitles) {
    ProjectDocument document;
    document.rides.resize(3);
    // Each ride starts out with a title of its own, so the checks below can tell titles that were
    // cleared from titles that were never there.
    for (auto& ride : document.rides) ride.texts = std::vector<TextOverlay>{testing::sampleTitle(9, 0)};
    TimelineEntry timeline;
    timeline.transition = ClipTransition(TransitionKind::dissolve, 0.8);
    timeline.rideTexts = IndexTextMap{{"1", {testing::sampleTitle(1, 5)}}, {"01", {testing::sampleTitle(2, 5)}}};
    timeline.startFade = 0.5;

    // Showing a timeline replaces the titles of the rides instead of adding to them: rides 0 and 2
    // have no entry in its map and lose theirs. The list of timelines stays as it was.
    const ProjectDocument shown = document.showing(timeline);
    EXPECT_EQ(shown.crossfade, 0.8);
    EXPECT_EQ(shown.startFade, 0.5);
    EXPECT_EQ(shown.rides[0].texts, std::nullopt);
    ASSERT_TRUE(shown.rides[1].texts);
    EXPECT_EQ(shown.rides[1].texts->front().text, "Title 1");  // "01" is never looked up
    EXPECT_EQ(shown.rides[2].texts, std::nullopt);
    EXPECT_EQ(shown.timelines, document.timelines);

    timeline.transition = ClipTransition(TransitionKind::whip, 0.5);
    // Only a dissolve has a length that the older crossfade key can express. For the whip the key
    // must be 0, not 0.5, while a dissolve of 0.8 gives 0.8.
    EXPECT_EQ(document.showing(timeline).crossfade, 0);
}

TEST(ProjectDocument, FindsTimelinesByNameOrPosition) {
    ProjectDocument document;
    std::vector<TimelineEntry> timelines(4);
    // The fourth name is a digit on purpose: "2" could mean this timeline or the one in second
    // place.
    const char* names[] = {"Main", "Enduro Day", "Café", "2"};
    for (size_t i = 0; i < 4; ++i) timelines[i].name = names[i];
    document.timelines = timelines;
    struct Case {
        const char* text;
        const char* found;  // nullptr: none
    };
    // Names match without regard to case or accents, whether the accent is one character or a
    // combining mark. Otherwise the text must be a whole number from 1 to the number of timelines,
    // with a plus sign allowed: "+3" gives the third. A space, a fraction or a second sign rules
    // it out, and the twenty-digit number, too large for 64 bits, finds nothing instead of
    // wrapping round to a valid position.
    const Case cases[] = {
        {"main", "Main"},
        {"CAFE", "Café"},
        {"cafe\u0301", "Café"},
        {"enduro day", "Enduro Day"},
        {"2", "2"},
        {"+3", "Café"},
        {"1", "Main"},
        {"0", nullptr},
        {"5", nullptr},
        {"-1", nullptr},
        {"2.0", nullptr},
        {" 2", nullptr},
        {"", nullptr},
        {"+-1", nullptr},
        {"99999999999999999999", nullptr},
    };
    for (const auto& [text, found] : cases) {
        SCOPED_TRACE(text);
        const auto timeline = document.timelineNamed(text);
        if (!found) {
            EXPECT_EQ(timeline, std::nullopt);
        } else {
            ASSERT_TRUE(timeline);
            EXPECT_EQ(timeline->name, found);
        }
    }
    // The fourth timeline is named "2"; a name wins over a position.
    document.timelines->at(3).name = "Dusk";
    // With that name gone, the same text falls through to the position and finds the second
    // timeline.
    EXPECT_EQ(document.timelineNamed("2")->name, "Enduro Day");
    EXPECT_EQ(document.timelineNamed("4")->name, "Dusk");
}

TEST(ProjectDocument, NonFiniteNumbersFailTheEncodingAndNothingElse) {
    // JSON has no way to write NaN or infinity, so the encoder must throw instead of putting out
    // something a reader can't parse. Setting the field back to 0 shows that this one value caused
    // the failure.
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        ProjectDocument document = testing::fullDocument();
        document.rides[0].clipEnd = bad;
        EXPECT_THROW(document.encoded(), base::DataError);
        document.rides[0].clipEnd = 0;
        EXPECT_NO_THROW(document.encoded());
    }
}

TEST(ProjectDocument, AWriteThatFailsLeavesTheEarlierFile) {
    testing::ScratchDirectory folder;
    const auto path = folder / "Ride.json";
    const ProjectDocument saved = testing::fullDocument();
    saved.write(path);
    const std::string before = base::readFile(path);
    EXPECT_EQ(ProjectDocument::decode(before), saved);

    ProjectDocument broken = saved;
    broken.crossfade = std::nan("");
    // The document can't be encoded, so the write fails with the encoder's error. The file already
    // at that path must keep its bytes, and no partial file may stay beside it.
    EXPECT_THROW(broken.write(path), base::DataError);
    EXPECT_EQ(base::readFile(path), before);
    EXPECT_TRUE(testing::partFilesIn(folder.path()).empty());

    // Writing doesn't create missing folders. This is a FileError, not a DataError, because the
    // document itself is sound.
    EXPECT_THROW(saved.write(folder / "missing" / "Ride.json"), base::FileError);
}

TEST(ProjectDocument, ReadingFailsForWrongFormsAndNamesWhere) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Messages give the way to the fault from the outside in, as key names and zero-based list
    // positions. The check looks for a substring, so some rows give just the last part of that
    // way. The bookmark "AAE" shows that Base64 without its padding is refused.
    const Case cases[] = {
        {"[]", "expected a project object"},
        {"{", "not valid JSON"},
        {R"({"version": "1"})", R"(key "version": expected an integer)"},
        {R"({"rides": [{"gpx": "a.gpx"}]})", R"(key "rides": [0]: missing key "paths")"},
        {R"({"rides": [{"paths": "a.mp4"}]})", R"(key "rides": [0]: key "paths": expected a list)"},
        {R"({"rides": [{"paths": [], "bookmarks": ["not base64!"]}]})",
         R"(key "rides": [0]: key "bookmarks": [0]: expected Base64 data)"},
        {R"({"rides": [{"paths": [], "gpxOffset": "0"}]})", R"(key "gpxOffset": expected a number)"},
        {R"({"rides": [{"paths": [], "adjust": 3}]})", R"(key "adjust": expected an object)"},
        {R"({"rides": [{"paths": [], "alignment": {"offset": 1}}]})", R"(key "alignment")"},
        {R"({"photos": [{"duration": 4}]})", R"(key "photos": [0]: missing key "path")"},
        {R"({"photos": [{"path": "p.jpg", "bookmark": "AAE"}]})", R"(key "bookmark": expected Base64 data)"},
        {R"({"activities": [{"timeShift": 1}]})", R"(key "activities": [0]: missing key "path")"},
        {R"({"music": {"settings": {}}})", R"(key "music": missing key "path")"},
        {R"({"music": {"path": "m.m4a", "settings": {"snap": "half"}}})", R"(key "snap")"},
        {R"({"timeline": [{"ride": 0, "end": 3}]})", R"(key "timeline": [0]: missing key "start")"},
        {R"({"timeline": [{"start": 0}]})", R"(missing key "end")"},
        {R"({"timeline": [{"start": 0, "end": 1, "ride": 1.5}]})", R"(key "ride": expected an integer in range)"},
        {R"({"timelines": [{"id": "not-a-uuid"}]})", R"(key "timelines": [0]: key "id": expected a UUID)"},
        {R"({"timelines": [{"metrics": "perRide"}]})", R"(key "metrics": expected one of the known values)"},
        {R"({"metrics": "perRide"})", R"(key "metrics": expected one of the known values)"},
        {R"({"activeTimelineID": 7})", R"(key "activeTimelineID": expected a UUID text)"},
        {R"({"compare": {"mode": "sideBySide"}})", R"(key "compare": key "mode")"},
        {R"({"compare": {"sync": "audio"}})", R"(key "compare": key "sync")"},
        {R"({"compare": {"marks": [{"a": 1}]}})", R"(key "marks": [0]: missing key "b")"},
        {R"({"overlay": {"logo": {"size": 0.2}}})", R"(key "overlay": key "logo": missing key "path")"},
        {R"({"transition": {"kind": "spin"}})", R"(key "transition")"},
        {R"({"look": []})", R"(key "look": expected an object)"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.json);
        EXPECT_THAT([&] { ProjectDocument::decode(testCase.json); },
                    ThrowsMessage<base::DataError>(HasSubstr(testCase.message)));
    }
}

// A FIFO would hang the read, a device or a 2 GB file (a hole: it takes no disk) would fill the memory: each is
// refused before it is read, the size by what the file states.
TEST(ProjectDocument, ReadingRefusesWhatIsNoRegularFileOrTooLargeBeforeReadingIt) {
    const testing::ScratchDirectory dir;
    const auto fifo = testing::makeFifo(dir / "Trip.json");
    const auto sparse = testing::makeSparseFile(dir / "Huge.json", testing::kSparseBytes);
    // The reason is compared as a whole, not as a substring, so a change of wording in the reader
    // has to be made here as well.
    struct Case {
        std::filesystem::path path;
        std::string reason;
    };
    const Case cases[] = {
        {fifo, "isn't a regular file"},
        {"/dev/zero", "isn't a regular file"},
        {dir.path(), "isn't a regular file"},
        {sparse, "is too large for a project file (2 GB; at most 64 MB)"},
        {dir / "Missing.json", "cannot open: No such file or directory"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.string());
        // Not every compiler lets a lambda capture a structured binding, so the init-capture gives
        // it a plain reference instead.
        EXPECT_THAT([&path = path] { ProjectDocument::read(path); },
                    ::testing::Throws<base::FileError>(::testing::Property(&base::FileError::reason, reason)));
    }
}

// What the file holds decides the error: a damaged project says where; a file of JSON that is no project says
// so; texts longer than any real name, title, path or bookmark count as damage, refused just past each limit.
TEST(ProjectDocument, ReadingTellsADamagedProjectFromAFileThatIsNone) {
    // Both helpers count the bytes between the quotes, which is what the limits measure. A path
    // starts with a slash, so it needs one letter fewer and a size of at least 1.
    const auto text = [](std::size_t bytes) { return "\"" + std::string(bytes, 'x') + "\""; };
    const auto path = [](std::size_t bytes) { return "\"/" + std::string(bytes - 1, 'p') + "\""; };
    // The brackets are never closed, so the depth limit must stop the parse before the end is
    // reached. The opening text takes 14 columns and the object is level 1, so the 512th bracket
    // opens level 513, at column 14 + 512 = 526, as the message below says.
    std::string deep = R"({"timelines": )";
    for (int i = 0; i < 100'000; ++i) deep += '[';
    struct Case {
        std::string json;
        std::string message;  // empty: read
        QuarrowError::Kind kind = QuarrowError::Kind::damagedFile;
    };
    // Long texts are quoted by their first 60 characters, counting the opening quote for values:
    // hence 59 letters for the name, and a slash and 58 letters for the path. The key's quote
    // isn't counted, so it shows 60. The sizes are each limit plus one, such as 4096 + 1 = 4097,
    // and the last row sits exactly on two limits and must be read.
    const Case cases[] = {
        {"{\n  \"rides\": [\n",
         "Trip.json is damaged: not valid JSON at line 3, column 1: syntax error while parsing value "
         "- unexpected end of input; expected '[', '{', or a literal"},
        {deep, "Trip.json is damaged: values nested more than 512 deep at line 1, column 526"},
        {R"({"rides": [{"paths": "a.mp4"}]})",
         R"(Trip.json is damaged: key "rides": [0]: key "paths": expected a list, found "a.mp4")"},
        {"[1, 2]", "Trip.json: holds a JSON list, not a project", QuarrowError::Kind::invalidFile},
        {"\"project\"", "Trip.json: holds a single JSON value, not a project", QuarrowError::Kind::invalidFile},
        // The editor's own files beside a project, and other programs' JSON, are no project read empty.
        {R"({"platform": "youtube", "source": {"timeline": {}}, "presetID": "youtube-1080p"})",
         "Trip.json: is a post, not a project", QuarrowError::Kind::invalidFile},
        {R"({"version": 3, "analyzedAt": 1700000000, "profile": {}, "rpm": []})",
         "Trip.json: is an engine reading, not a project", QuarrowError::Kind::invalidFile},
        {R"({"recentProjectPaths": [], "bikes": []})", "Trip.json: is Olvara's settings, not a project",
         QuarrowError::Kind::invalidFile},
        {R"({"hashtagSets": [], "links": []})", "Trip.json: is the hashtag sets and links of every project",
         QuarrowError::Kind::invalidFile},
        {R"({"name": "tools", "version": "1.0.0"})", "Trip.json: holds none of a project's parts",
         QuarrowError::Kind::invalidFile},
        {R"({"timelines": [{"name": )" + text(ProjectDocument::kMaxTextBytes + 1) + "}]}",
         R"(Trip.json is damaged: key "timelines": [0]: key "name": a text of 16385 bytes, longer than any a )"
         R"(project holds (at most 16384): ")" +
             std::string(59, 'x') + "…"},
        {R"({"photos": [{"path": )" + path(ProjectDocument::kMaxPathBytes + 1) + "}]}",
         R"(Trip.json is damaged: key "photos": [0]: key "path": a text of 4097 bytes, longer than any a project )"
         R"(holds (at most 4096): "/)" +
             std::string(58, 'p') + "…"},
        {R"({"rides": [{"paths": ["/a.mp4", )" + path(ProjectDocument::kMaxPathBytes + 1) + "]}]}",
         R"(Trip.json is damaged: key "rides": [0]: key "paths": [1]: a text of 4097 bytes)"},
        {R"({"music": {"path": "/m.m4a", "bookmark": )" + text(ProjectDocument::kMaxBookmarkBytes + 1) + "}}",
         R"(Trip.json is damaged: key "music": key "bookmark": a text of 1048577 bytes)"},
        {"{" + text(ProjectDocument::kMaxTextBytes + 1) + ": 1}",
         "Trip.json is damaged: a key of 16385 bytes, longer than any a project holds (at most 16384): key \"" +
             std::string(60, 'x') + "…\""},
        {R"({"timelines": [{"name": )" + text(ProjectDocument::kMaxTextBytes) + R"(}], "photos": [{"path": )" +
             path(ProjectDocument::kMaxPathBytes) + "}]}",
         ""},
    };
    const testing::ScratchDirectory dir;
    for (const auto& [json, message, kind] : cases) {
        SCOPED_TRACE(json.substr(0, 40));
        // Each row overwrites the same file, which is why the messages can all begin with the same
        // name.
        base::writeFileAtomically(dir / "Trip.json", json);
        if (message.empty()) {
            EXPECT_NO_THROW(ProjectDocument::read(dir / "Trip.json"));
            continue;
        }
        EXPECT_THAT([&] { ProjectDocument::read(dir / "Trip.json"); },
                    ::testing::Throws<QuarrowError>(::testing::AllOf(
                        ::testing::Property(&QuarrowError::kind, kind),
                        ::testing::Property(&QuarrowError::errorDescription, ::testing::StartsWith(message)))));
        // The bytes alone fail the same way, naming no file.
        if (kind == QuarrowError::Kind::damagedFile) {
            // Cuts off the part that names the file; what is left must match what decode throws.
            // This relies on each damagedFile row starting with exactly that prefix. The
            // invalidFile rows are worded differently and stay out of this check.
            const std::string reason = message.substr(std::string_view("Trip.json is damaged: ").size());
            EXPECT_THAT([&json = json] { ProjectDocument::decode(json); },
                        ThrowsMessage<base::DataError>(::testing::StartsWith(reason)));
        }
    }
}

TEST(ProjectDocument, AProjectReadFromItsFileIsTheOneWritten) {
    const testing::ScratchDirectory dir;
    const ProjectDocument document = testing::fullDocument();
    document.write(dir / "Trip.json");
    EXPECT_EQ(ProjectDocument::read(dir / "Trip.json"), document);
    std::stop_source stop;
    // The stop is requested before the read begins, so even a good file must end in a
    // CancellationError and not in a document.
    stop.request_stop();
    EXPECT_THROW(ProjectDocument::read(dir / "Trip.json", stop.get_token()), base::CancellationError);
}

TEST(ProjectDocument, WhatWasLeftOutIsNamedInOneSentence) {
    struct Case {
        std::vector<std::string> leftOut;
        std::optional<std::string> message;
    };
    // Nothing left out gives no message at all, not an empty one. The pronoun doesn't follow from
    // the number of entries alone: one bike is "it", but the titles of a single file are already
    // "they".
    const Case cases[] = {
        {{}, std::nullopt},
        {{"the bike"}, "Couldn't read the bike in the project file, so it was left out."},
        {{"the titles of a.jpg"}, "Couldn't read the titles of a.jpg in the project file, so they were left out."},
        {{"the bike", "the titles of a.mp4"},
         "Couldn't read the bike, the titles of a.mp4 in the project file, so they were left out."},
    };
    for (const auto& [leftOut, message] : cases) {
        ProjectDocument document;
        document.leftOut = leftOut;
        EXPECT_EQ(document.leftOutMessage(), message) << leftOut.size();
    }
}

TEST(ProjectDocument, ADamagedBikeOrDamagedTitlesReadAsAbsentAndAreNamed) {
    // A ride is named by the last part of its first path, so "/card/a.mp4" becomes a.mp4. The
    // second ride has no path and is named by its position, counted from 1. The third has no
    // titles, so there is nothing to report. The names come in the order bike, rides, photos.
    const auto document = ProjectDocument::decode(R"({"bike": {"name": "x"},
        "rides": [{"paths": ["/card/a.mp4"], "texts": 5}, {"paths": [], "texts": "x"}, {"paths": ["b.mp4"]}],
        "photos": [{"path": "/p/p.jpg", "texts": 5, "duration": 3}]})");
    EXPECT_EQ(document.bike, std::nullopt);
    ASSERT_EQ(document.photos.size(), 1u);
    EXPECT_EQ(document.photos[0].texts, std::nullopt);
    EXPECT_EQ(document.photos[0].duration, 3);
    EXPECT_EQ(document.leftOut, (std::vector<std::string>{"the bike", "the titles of a.mp4", "the titles of ride 2",
                                                          "the titles of p.jpg"}));
    // The damaged parts aren't carried along into the encoding, so a document that is written and
    // read again reports nothing left out.
    EXPECT_TRUE(ProjectDocument::decode(document.encoded()).leftOut.empty());
    // Anything else wrong with a photo still fails the read.
    EXPECT_THAT([] { ProjectDocument::decode(R"({"photos": [{"path": 1, "texts": 5}]})"); },
                ThrowsMessage<base::DataError>(HasSubstr(R"(key "photos": [0]: key "path")")));
}

TEST(ProjectDocument, OnlyTheNamedTitlesAreReadLeniently) {
    // A ride's titles and a timeline's title maps are dropped when damaged; everything else of them stays.
    const auto document = ProjectDocument::decode(R"({
        "rides": [{"paths": ["a.mp4"], "texts": 5, "clipStart": 2}, {"paths": ["b.mp4"], "texts": [3]}],
        "timelines": [{"name": "T", "rideTexts": 4, "photoTexts": {"0": [{"text": "kept"}]}},
                      {"photoTexts": {"0": "x"}, "rideTexts": {"0": [{"text": "kept", "size": "big"}]}}]})");
    EXPECT_EQ(document.rides[0].texts, std::nullopt);
    EXPECT_EQ(document.rides[0].clipStart, 2);
    EXPECT_EQ(document.rides[1].texts, std::nullopt);
    const auto& timelines = *document.timelines;
    EXPECT_EQ(timelines[0].rideTexts, std::nullopt);
    ASSERT_TRUE(timelines[0].photoTexts);
    EXPECT_EQ(timelines[0].photoTexts->at("0")[0].text, "kept");
    EXPECT_EQ(timelines[1].photoTexts, std::nullopt);
    ASSERT_TRUE(timelines[1].rideTexts);  // a title reads key by key: the bad size takes its default
    EXPECT_EQ(timelines[1].rideTexts->at("0")[0].size, 1.0);
}

}  // namespace
}  // namespace quarrow
