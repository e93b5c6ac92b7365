/*
 * Checks the path from a ride's facts to the text that gets posted. fieldValues turns a
 * PublishPost and its RideFacts into a map from field name to text, in which a field with nothing
 * to say is present but empty. PublishTemplate::render and renderLine fill a template from such a
 * map: an empty value drops text, while a missing key leaves its braces standing.
 * PublishPost::plainText lays out a finished title and body with the platform's settings. Tests
 * that compare clock times pin locale and zone first, since their expected texts depend on both.
 */
#include "QuarrowKit/Publish/PublishTemplate.h"

#include "QuarrowKit/Publish/PublishField.h"
#include "QuarrowKit/Publish/PublishPost.h"
#include "QuarrowKit/Publish/RideFacts.h"
#include "QuarrowKit/Publish/VideoChapter.h"
#include "Support/PinnedLocale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow {
namespace {

using ::testing::ElementsAre;
using Values = std::map<std::string, std::string>;

constexpr std::string_view kDot = " \u00b7 ";

TEST(PublishField, ListsTheFieldsWithTheirGroups) {
    const auto fields = base::allCases<PublishField>();
    // The count and both ends are fixed here, so adding a field or moving the first or last one
    // fails this test. The next test repeats the count for the map that fieldValues returns.
    ASSERT_EQ(fields.size(), 32u);
    EXPECT_EQ(fields.front(), PublishField::place);
    EXPECT_EQ(fields.back(), PublishField::hashtags);
    EXPECT_EQ(token(PublishField::avgHeartRate), "{avgHeartRate}");
    EXPECT_EQ(base::title(PublishField::descent), "Descent");
    EXPECT_EQ(group(PublishField::sport), PublishFieldGroup::place);
    EXPECT_EQ(group(PublishField::highestPoint), PublishFieldGroup::ride);
    EXPECT_EQ(group(PublishField::temperature), PublishFieldGroup::rider);
    EXPECT_EQ(group(PublishField::project), PublishFieldGroup::video);
    EXPECT_EQ(group(PublishField::chapters), PublishFieldGroup::lists);
    EXPECT_EQ(base::storedText(PublishFieldGroup::rider), "Rider and bike");
    // Stored texts are matched by case: the capital P makes this no field, just as unknownFields
    // reports "Place" but not "place" further down.
    EXPECT_EQ(base::fromStoredText<PublishField>("Place"), std::nullopt);
}

TEST(PublishField, ANewPostWithoutFactsHasOnlyItsSportAndHashtags) {
    const PublishPost post("A", PublishPlatform::youtubeShorts, {});
    const auto values = fieldValues(post, RideFacts{}, std::nullopt, "en_US");
    // Fields without a fact still get a key. A template needs that, because render treats a key
    // with empty text as a reason to drop the piece and a missing key as an unknown field to be
    // left as typed.
    ASSERT_EQ(values.size(), 32u);
    for (const auto& [name, text] : values) {
        if (name == "sport") {
            // Neither text was set on the post. The sport falls back to a default, and a Shorts
            // post brings its own hashtag.
            EXPECT_EQ(text, "Motorcycle");
        } else if (name == "hashtags") {
            EXPECT_EQ(text, "#shorts");
        } else {
            EXPECT_EQ(text, "") << name;
        }
    }
}

TEST(PublishField, WritesEachFactsText) {
    const testing::PinnedLocale pinned("en_US", "UTC");
    PublishPost post("A", PublishPlatform::youtube, {});
    post.units = PublishUnits::metric;
    // The no-break space and the tab around the word must both be trimmed, so the expected text is
    // plain "Enduro".
    post.sport = "\u00a0Enduro\t";
    // Denver is six hours behind UTC in June, so the 14:30 UTC start below must read 8:30 AM,
    // although the pinned zone is UTC.
    post.timeZone = "America/Denver";
    RideFacts facts;
    facts.date = *base::parseISO8601("2024-06-01T14:30:00Z");
    facts.distance = 12345;
    facts.movingTime = 3000;
    facts.rideTime = 5400;
    facts.topSpeed = 25;
    // Just under one metre, a climb is left out instead of being rounded up to "1 m". The negative
    // highest point below is kept, since a height under sea level is a real value.
    facts.elevationGain = 0.99;
    facts.elevationLoss = 120;
    facts.highestPoint = -3;
    facts.maxLean = 41.5;
    // A measured zero is written out, as "0.0 g" here and "0 rpm" and "0" for cadence and clips.
    // Only maxPower, which is never set, comes out empty for want of a fact.
    facts.peakG = 0;
    facts.avgPower = 212.5;
    facts.maxHeartRate = 180.4;
    facts.avgCadence = 0;
    facts.temperature = 21.6;
    // Video time is cut down to whole seconds, not rounded: 754.9 becomes 754, which is 12 minutes
    // and 34 seconds. Rounding would give 12:35 and disagree with the chapter that starts at 754.
    facts.videoLength = 754.9;
    facts.clips = 0;
    facts.camera = "GoPro HERO12 Black";
    const auto values = fieldValues(post, facts, std::vector<VideoChapter>{{0, "Start"}, {754, "Hill"}}, "en_US");
    // Speeds are held in metres per second: 25 times 3.6 gives 90 km/h, and the average is 12345 m
    // over 3000 s of moving time, about 4.1 m/s or 15 km/h. Dividing by the ride time of 5400 s
    // would give 8 km/h. Halves round up, so 41.5 becomes 42 and 212.5 becomes 213.
    const Values expected = {
        {"date", "Jun 1, 2024"},
        {"time", "8:30 AM"},
        {"sport", "Enduro"},
        {"distance", "12.3 km"},
        {"movingTime", "50 min"},
        {"rideTime", "1 h 30 min"},
        {"topSpeed", "90 km/h"},
        {"averageSpeed", "15 km/h"},
        {"elevationGain", ""},
        {"descent", "120 m"},
        {"highestPoint", "-3 m"},
        {"maxLean", "42\u00b0"},
        {"peakG", "0.0 g"},
        {"avgPower", "213 W"},
        {"maxPower", ""},
        {"maxHeartRate", "180 bpm"},
        {"avgCadence", "0 rpm"},
        {"temperature", "22 \u00b0C"},
        {"videoLength", "12:34"},
        {"clips", "0"},
        {"camera", "GoPro HERO12 Black"},
        {"chapters", "0:00 Start\n12:34 Hill"},
    };
    for (const auto& [name, text] : expected) EXPECT_EQ(values.at(name), text) << name;

    post.timeZone = "Nowhere/Special";  // an unknown zone: the current one
    post.units = PublishUnits::imperial;
    const auto local = fieldValues(post, facts, std::nullopt, "en_US");
    EXPECT_EQ(local.at("time"), "2:30 PM");
    // Minus 3 m is about -9.84 ft, so the rounding happens after the conversion; rounding is away
    // from zero here because -10 is nearest.
    EXPECT_EQ(local.at("highestPoint"), "-10 ft");
    EXPECT_EQ(local.at("chapters"), "");
}

TEST(PublishField, WritesTheRideDateInThePlacesOwnTimeOnThatDay) {
    const testing::PinnedLocale pinned("en_US", "UTC");
    // From the system's time-zone data (Python's zoneinfo over tzdata 2025b).
    struct Case {
        const char* zone;
        const char* start;
        const char* date;
        const char* time;
    };
    // The Fiji row crosses midnight: 23:30 UTC plus 12 hours is 11:30 AM on the next day, so the
    // date has to be taken in the zone as well as the time. The two Coyhaique rows start at the
    // same UTC hour but read an hour apart, because the offset is -4 in 2024 and -3 in 2026. It
    // must therefore be looked up for the day of the ride, not for today.
    const Case cases[] = {
        {"America/Mexico_City", "2026-07-15T17:00:00Z", "Jul 15, 2026", "11:00 AM"},
        {"Africa/Cairo", "2026-07-15T10:00:00Z", "Jul 15, 2026", "1:00 PM"},
        {"Asia/Almaty", "2026-01-15T06:00:00Z", "Jan 15, 2026", "11:00 AM"},
        {"America/Asuncion", "2026-07-15T15:00:00Z", "Jul 15, 2026", "12:00 PM"},
        {"Pacific/Fiji", "2026-01-14T23:30:00Z", "Jan 15, 2026", "11:30 AM"},
        // Zones the place table names since their towns left a neighbour's clocks: old rides keep the old rules.
        {"America/Coyhaique", "2024-07-15T16:00:00Z", "Jul 15, 2024", "12:00 PM"},
        {"America/Coyhaique", "2026-07-15T16:00:00Z", "Jul 15, 2026", "1:00 PM"},
        {"America/Ciudad_Juarez", "2022-11-15T17:00:00Z", "Nov 15, 2022", "11:00 AM"},
        // The names the place table held for them before.
        {"America/Punta_Arenas", "2026-07-15T16:00:00Z", "Jul 15, 2026", "1:00 PM"},
        {"America/Denver", "2026-07-15T17:00:00Z", "Jul 15, 2026", "11:00 AM"},
    };
    for (const auto& [zone, start, date, time] : cases) {
        SCOPED_TRACE(std::string(zone) + " at " + start);
        PublishPost post("A", PublishPlatform::youtube, {});
        post.timeZone = zone;
        RideFacts facts;
        facts.date = *base::parseISO8601(start);
        const auto values = fieldValues(post, facts, std::nullopt, "en_US");
        EXPECT_EQ(values.at("date"), date);
        EXPECT_EQ(values.at("time"), time);
    }
}

TEST(PublishField, RoundsLeanFromOneDegree) {
    // The limit of one degree is tested before rounding, otherwise 0.99 would show as 1°. A
    // negative lean gives no text and is not turned into its absolute value.
    for (const auto& [lean, text] :
         std::vector<std::pair<double, std::string>>{{0.99, ""}, {1, "1\u00b0"}, {41.5, "42\u00b0"}, {-5, ""}}) {
        RideFacts facts;
        facts.maxLean = lean;
        EXPECT_EQ(fieldValues(PublishPost("A", PublishPlatform::youtube, {}), facts, std::nullopt).at("maxLean"), text);
    }
}

TEST(PublishField, WritesPlacesAndLinks) {
    PublishPost post("A", PublishPlatform::youtube, {});
    post.startPlace = PlaceName{"Slickrock", "Moab", "Utah", std::nullopt};
    // Differs from the start only in its second member, which does not show in the written
    // "Slickrock, Utah". The end place must still count as the same, so comparing the whole
    // structs would not do.
    post.endPlace = PlaceName{"Slickrock", std::nullopt, "Utah", std::nullopt};
    // A link with a blank address is skipped. An empty label leaves the address alone on its line,
    // but a label of one space is not empty and keeps its colon, giving " : x".
    post.links = {PublishLink("Route", "https://example.org/r/1"), PublishLink("Blank", " \t "),
                  PublishLink("", "https://example.org/{place}"), PublishLink(" ", "x")};
    auto values = fieldValues(post, {}, std::nullopt);
    EXPECT_EQ(values.at("place"), "Slickrock, Utah");
    EXPECT_EQ(values.at("placeName"), "Slickrock");
    EXPECT_EQ(values.at("endPlace"), "");  // the same as the start
    EXPECT_EQ(values.at("region"), "Utah");
    EXPECT_EQ(values.at("links"), "Route: https://example.org/r/1\nhttps://example.org/{place}\n : x");

    post.endPlace->name = "Arches";
    // The end now has another name, yet with no place detail it stays empty along with the place
    // and the region. Going back to area shows "Arches, Utah", which proves the setting hid it and
    // not the comparison with the start.
    post.placeDetail = PlaceDetail::none;
    values = fieldValues(post, {}, std::nullopt);
    EXPECT_EQ(values.at("region"), "");
    EXPECT_EQ(values.at("place"), "");
    EXPECT_EQ(values.at("endPlace"), "");
    post.placeDetail = PlaceDetail::area;
    EXPECT_EQ(fieldValues(post, {}, std::nullopt).at("endPlace"), "Arches, Utah");
}

TEST(PublishTemplate, FindsFieldReferences) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // Names come back in order with repeats kept. An opening brace inside an unfinished reference
    // starts a new one, so "{a{b}" yields only b. Spaces, underscores, a leading digit or nothing
    // at all between the braces make the text no reference, while later digits, accented letters
    // and combining marks are accepted.
    const Case cases[] = {
        {"{a}{a}", {"a", "a"}},
        {"{{x}}", {"x"}},
        {"{a{b}", {"b"}},
        {"{ distance } {} {top speed} {top_speed} {2x}", {}},
        {"{km2} {\u00e9t\u00e9} {Cafe\u0301}", {"km2", "\u00e9t\u00e9", "Cafe\u0301"}},
        {"{open", {}},
        {"}{x}", {"x"}},
    };
    for (const auto& [text, names] : cases) EXPECT_EQ(PublishTemplate::fieldNames(text), names) << text;
    // Each unknown name is reported once, in order of first appearance; sorting would put "Place"
    // before "a".
    EXPECT_THAT(PublishTemplate::unknownFields("{a}{Place}{place}{a}"), ElementsAre("a", "Place"));
}

TEST(PublishTemplate, DropsPiecesWithEmptyFields) {
    const std::string powerLine = "Average power {avgPower} · average heart rate {avgHeartRate}";
    struct Case {
        const char* name;
        std::string text;
        Values values;
        std::string rendered;
    };
    // A piece is the text between two " · " separators on a line. When a known field in it is
    // empty, the whole piece goes together with its separator, and a line with no pieces left goes
    // with its line break. That is why "neither" starts directly with the thanks. "{nothing}
    // {distance}" is one piece, so the empty distance takes the unknown reference with it, whereas
    // "{ a }" is no reference and drops nothing.
    const Case cases[] = {
        {"only power empty", powerLine, {{"avgPower", ""}, {"avgHeartRate", "150 bpm"}}, "average heart rate 150 bpm"},
        {"both",
         powerLine,
         {{"avgPower", "200 W"}, {"avgHeartRate", "150 bpm"}},
         "Average power 200 W · average heart rate 150 bpm"},
        {"neither",
         powerLine + "\nThanks for watching!",
         {{"avgPower", ""}, {"avgHeartRate", ""}},
         "Thanks for watching!"},
        {"unknown fields stay", "{nothing} · {distance}", {{"distance", "10 km"}}, "{nothing} · 10 km"},
        {"an empty field drops its piece beside an unknown one", "{nothing} {distance}", {{"distance", ""}}, ""},
        {"a repeated field", "{a}-{a} · {b}", {{"a", "x"}, {"b", "y"}}, "x-x · y"},
        {"plain braces", "{ a } · {}", {{"a", ""}}, "{ a } · {}"},
        {"a blank template gives nothing", "  \t", {}, ""},
    };
    for (const auto& [name, text, values, rendered] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PublishTemplate::render(text, values), rendered);
    }
}

TEST(PublishTemplate, CollapsesBlankLines) {
    struct Case {
        const char* name;
        std::string text;
        Values values;
        std::string rendered;
    };
    // Blank lines vanish at the start and the end, and a run of them shrinks to one. This has to
    // happen after pieces are dropped: in "x\n\n{a}" the last line goes first, which leaves a
    // trailing blank line to remove. Windows line ends come out as plain \n, and a line of spaces
    // counts as blank.
    const Case cases[] = {
        {"blank lines at the start", "\n \n{a}", {{"a", "x"}}, "x"},
        {"two in a row", "x\n\n\ny", {}, "x\n\ny"},
        {"an empty last line", "x\n\n{a}", {{"a", ""}}, "x"},
        {"crlf", "x\r\n\r\ny\r\n", {}, "x\n\ny"},
        {"chapters gone, one link",
         "{place} · {date}\n\n{chapters}\n{links}",
         {{"place", "Moab"}, {"date", "Jun 1"}, {"chapters", ""}, {"links", "https://a.b/c"}},
         "Moab · Jun 1\n\nhttps://a.b/c"},
        {"field texts bring lines",
         "{chapters}\n\n\n{links}",
         {{"chapters", "0:00 A\n\n12:00 B"}, {"links", "l"}},
         "0:00 A\n\n12:00 B\n\nl"},
        {"blank lines of spaces become empty", "a\n  \t\nb", {}, "a\n\nb"},
    };
    for (const auto& [name, text, values, rendered] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PublishTemplate::render(text, values), rendered);
    }
}

TEST(PublishTemplate, NeverSubstitutesInsertedText) {
    // A place typed with braces, and a link whose address holds a field's name: inserted as they stand,
    // whatever order the fields would be taken in.
    const Values values = {
        {"place", "{distance} Ranch"}, {"distance", "12 km"}, {"links", "https://x.y/{place}"}, {"sport", "{sport}"}};
    EXPECT_EQ(PublishTemplate::render("{place} · {distance}\n{links}\n{sport}", values),
              "{distance} Ranch · 12 km\nhttps://x.y/{place}\n{sport}");
    EXPECT_EQ(PublishTemplate::render("{links}{place}", values), "https://x.y/{place}{distance} Ranch");
    // An inserted empty-looking reference does not drop anything either.
    EXPECT_EQ(PublishTemplate::render("{place}", {{"place", "{empty}"}, {"empty", ""}}), "{empty}");
}

TEST(PublishTemplate, RendersTitlesOnOneLine) {
    const Values values = {{"links", "a: https://x\nhttps://y"},
                           {"placeName", "Moab"},
                           {"sport", "Enduro"},
                           {"date", ""},
                           {"music", "One\u2028Two\r\nThree\u0085Four"}};
    // Line breaks inside a value become spaces. CR LF counts as one break and gives one space, and
    // the Unicode separators U+2028 and U+0085 count too. Blank lines add no extra spaces, as the
    // last check shows.
    EXPECT_EQ(PublishTemplate::renderLine("{links}", values), "a: https://x https://y");
    EXPECT_EQ(PublishTemplate::renderLine("{placeName} · {sport} ride · {date}", values), "Moab · Enduro ride");
    EXPECT_EQ(PublishTemplate::renderLine("{music}", values), "One Two Three Four");
    EXPECT_EQ(PublishTemplate::renderLine("\n\nA\n\nB\n", values), "A B");
}

TEST(PublishTemplate, ShrinksTheYouTubeDefaultToWhatTheRideHas) {
    const testing::PinnedLocale pinned("en_US", "UTC");
    PublishPost post("Moab", PublishPlatform::youtube, {});
    post.startPlace = PlaceName{"Slickrock", "Moab", "Utah", std::nullopt};
    post.hashtags = {"#moab", "#enduro"};
    RideFacts facts;
    facts.date = *base::parseISO8601("2024-06-01T14:30:00Z");
    // Exactly ten miles. The post keeps the units its constructor gave it, and the text comes out
    // in miles and feet: 20 m/s is 44.7 mph, written 45, and 300 m is 984 ft.
    facts.distance = 16093.44;
    facts.movingTime = 3600;
    facts.topSpeed = 20;
    facts.elevationGain = 300;
    facts.elevationLoss = 310;
    facts.avgHeartRate = 151;
    facts.camera = "GoPro HERO12 Black";
    const auto values = fieldValues(post, facts, std::nullopt, "en_US");
    // No power, chapters or links are given, so the default template must lose those parts without
    // leaving stray separators or doubled blank lines. The heart rate piece stands alone on its
    // line.
    EXPECT_EQ(PublishTemplate::render(post.textTemplate, values),
              "Slickrock, Utah · Jun 1, 2024 · 2:30 PM\n"
              "10.0 mi · 1 h moving · top speed 45 mph · 984 ft up · 1,017 ft down\n"
              "average heart rate 151 bpm\n"
              "\n"
              "Filmed on GoPro HERO12 Black. Overlays made with Olvara.\n"
              "\n"
              "#moab #enduro");
    EXPECT_EQ(PublishTemplate::renderLine(post.titleTemplate, values), "Slickrock · Motorcycle ride · Jun 1, 2024");
}

TEST(PublishPost, WritesThePlainTextOfEachPlatform) {
    const testing::PinnedLocale pinned("en_US", "UTC");
    PublishPost youtube("Moab", PublishPlatform::youtube, {});
    youtube.tags = {"mx", "enduro ride"};
    // Notes are printed as typed. Their own line break plus the one that closes the section
    // explain the two at the end of the expected text.
    youtube.notes = "  Ask about the music\n";
    EXPECT_EQ(youtube.plainText("A title", "Line 1\nLine 2", {{"date", "Jun 1, 2024"}, {"place", ""}}),
              "YouTube \u2013 Moab\n"
              "Video: not rendered yet (YouTube \u2013 1080p 16:9)\n"
              "\n"
              "TITLE\nA title\n"
              "\n"
              "DESCRIPTION\nLine 1\nLine 2\n"
              "\n"
              "TAGS\nmx, enduro ride\n"
              "\n"
              "SET IN YOUTUBE STUDIO\n"
              "Visibility: Public\nCategory: Autos & Vehicles\nMade for kids: No\n"
              "Altered or synthetic content: No\nRecording date: Jun 1, 2024\nComments: On\n"
              "\n"
              "NOTES\n  Ask about the music\n\n");

    PublishPost instagram("Reel", PublishPlatform::instagram, {});
    instagram.presetID = "instagram-feed";
    instagram.videoFile = "video.mp4";
    // A setting with empty text prints nothing, so no settings section appears, and notes made
    // only of white space leave out theirs. The title argument is ignored too, as the Instagram
    // text has a caption only.
    instagram.settings = {{"shareToFacebook", ""}};
    instagram.postedAt = *base::parseISO8601("2024-06-03T18:45:07Z");
    instagram.postURL = "https://instagram.com/p/1";
    instagram.notes = " \n ";
    // The posted time has a narrow no-break space before PM, written as an escape because it looks
    // like an ordinary space. The seconds are not shown.
    EXPECT_EQ(instagram.plainText("unused", "Caption text", {}),
              "Instagram \u2013 Reel\n"
              "Video: video.mp4 (Instagram \u2013 Feed 4:5)\n"
              "\n"
              "CAPTION\nCaption text\n"
              "\n"
              "POSTED\nJun 3, 2024, 6:45\u202fPM\nhttps://instagram.com/p/1\n");

    PublishPost strava("Loop", PublishPlatform::strava, {});
    strava.settings = {{"activity", "https://strava.com/activities/1"}};
    strava.tags = {"ignored"};
    // An empty description keeps its heading and an empty body line, unlike empty notes. Strava's
    // text has no tags section, so the tag set above must not show up.
    EXPECT_EQ(strava.plainText("Moab ride", "", {}),
              "Strava \u2013 Loop\n\nACTIVITY NAME\nMoab ride\n\nDESCRIPTION\n\n\nSET IN STRAVA\n"
              "Activity: https://strava.com/activities/1\nWho can see: Everyone\n");

    PublishPost facebook("Feed", PublishPlatform::facebook, {});
    // With a preset that cannot be found there is no name to print, so the Video line is left out
    // and the rest follows as usual.
    facebook.presetID = "no-such-preset";
    EXPECT_EQ(facebook.plainText("", "Hi", {{"place", "Moab, Utah"}}),
              "Facebook \u2013 Feed\n\nPOST TEXT\nHi\n\nSET IN FACEBOOK\n"
              "Post to: Page\nAudience: Public\nLocation: Moab, Utah\n");
}

}  // namespace
}  // namespace quarrow
