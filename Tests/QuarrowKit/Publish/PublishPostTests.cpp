/*
 * Follows a PublishPost from creation through JSON, merging into a stored object, folder naming
 * and writing to disk, with tests of its hashtags, tags, settings, status and place names.
 * Creating and reading differ on purpose: a new post takes its platform's hashtags and preset,
 * while a read post leaves missing ones empty and falls back on the platform for its templates
 * alone. Text that cannot be read and values JSON cannot hold both end in base::DataError. Link
 * ids are never stored, so comparisons of posts with links must first put them right, as readBack
 * does.
 */
#include "QuarrowKit/Publish/PublishPost.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/Json.h"
#include "Support/Fixtures.h"
#include "Support/PinnedLocale.h"
#include "Support/StoredBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

namespace quarrow {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

// A post with every field set, so that a round trip shows each key.
PublishPost fullPost() {
    // The id, the creation time, the templates and the preset are not set here but come from the
    // constructor. A test that compares exact text has to replace those that vary.
    PublishPost post("Day 1", PublishPlatform::youtube, PublishPost::Source::clip("/rides/GX010123.MP4", 12.5, 80));
    post.timelineID = base::Uuid::random();
    post.scope = FactScope::video;
    post.units = PublishUnits::both;
    post.placeDetail = PlaceDetail::town;
    post.sport = "Enduro";
    // The names are given in the order name, town, region, country. The start lacks a country and
    // the end has nothing else, so together the two places show all four keys.
    post.startPlace = PlaceName{"Slickrock", "Moab", "Utah", std::nullopt};
    post.endPlace = PlaceName{std::nullopt, std::nullopt, std::nullopt, "United States"};
    post.timeZone = "America/Denver";
    post.text = "My own text";
    post.hashtags = {"#enduro", "#Moab"};
    post.tags = {"mx", "enduro ride"};
    post.links = {PublishLink("Route", "https://example.org/routes/42?a=1&b=2")};
    post.chapterTitles = {{"1", "Start"}, {"2", "Hill climb"}};
    post.settings = {{"visibility", "Unlisted"}};
    post.notes = "Ask about the music";
    post.videoFile = "video.mp4";
    post.renderedAt = *base::parseISO8601("2024-06-02T10:00:00Z");
    post.renderedFrom = "3f2a";
    post.postedAt = *base::parseISO8601("2024-06-03T18:45:07Z");
    post.postURL = "https://youtu.be/abc";
    return post;
}

// The post read back, its links given back the ids of the post written, since every read gives links fresh
// ids.
PublishPost readBack(const PublishPost& post) {
    auto read = PublishPost::decode(post.encoded());
    EXPECT_EQ(read.links.size(), post.links.size());
    // A difference in size is reported above but does not stop the function, so the smaller size
    // keeps the index inside both lists.
    for (size_t i = 0; i < std::min(read.links.size(), post.links.size()); ++i) {
        // First the ids must differ, as proof that they were made afresh; then they are copied
        // over, so that comparing whole posts tests everything else.
        EXPECT_NE(read.links[i].id, post.links[i].id);
        read.links[i].id = post.links[i].id;
    }
    return read;
}

TEST(PublishPost, NewPostsTakeThePlatformsDefaults) {
    const PublishPost shorts("Jump", PublishPlatform::youtubeShorts, PublishPost::Source::timeline());
    EXPECT_THAT(shorts.hashtags, ElementsAre("#shorts"));
    // The constructor picks the preset and stores only its id; preset() finds the preset again
    // from that id.
    EXPECT_EQ(shorts.presetID, "youtube-shorts");
    EXPECT_EQ(shorts.preset()->id, "youtube-shorts");
    EXPECT_EQ(shorts.titleTemplate, defaultTitleTemplate(PublishPlatform::youtubeShorts));
    // JSON keeps whole seconds only, so a new post's time must have no fraction, or the post would
    // not equal itself once read back.
    EXPECT_EQ(shorts.created.secondsSince1970, std::floor(shorts.created.secondsSince1970));
    EXPECT_EQ(shorts.status(), PublishPost::Status::draft);

    const PublishPost strava("Loop", PublishPlatform::strava, PublishPost::Source::compare());
    // Strava offers no presets, so there is no id to store and nothing for preset() to find.
    EXPECT_FALSE(strava.presetID);
    EXPECT_FALSE(strava.preset());
    EXPECT_EQ(PublishPost("Feed", PublishPlatform::instagram, {}).titleTemplate, "");
}

TEST(PublishPost, RoundTripsEveryField) {
    const auto post = fullPost();
    EXPECT_EQ(readBack(post), post);
    // This post leaves its optional fields unset, the other half of the round trip: what was
    // absent must still be absent after reading.
    const PublishPost plain("Plain", PublishPlatform::facebook, PublishPost::Source::timeline());
    EXPECT_EQ(readBack(plain), plain);  // created has no fraction, so it reads back equal
}

TEST(PublishPost, WritesSortedKeysWholeSecondsAndPlainSlashes) {
    auto post = fullPost();
    // This is 08:30:00.75 UTC on 1 June 2024. Rounding would write 08:30:01, so the text below
    // shows that the fraction is cut off.
    post.created = base::Date{1717230600.75};
    const auto json = post.encoded();
    EXPECT_THAT(json, HasSubstr("\"created\": \"2024-06-01T08:30:00Z\""));
    EXPECT_THAT(json, HasSubstr("\"url\": \"https://example.org/routes/42?a=1&b=2\""));
    // A source is stored as an object with one key, the name of its case, and the values of that
    // case lie inside it.
    EXPECT_EQ(base::parseJson(json)["source"],
              base::parseJson(R"({"clip":{"path":"/rides/GX010123.MP4","start":12.5,"end":80}})"));
    EXPECT_THAT(json, ::testing::Not(HasSubstr("\\/")));
    EXPECT_LT(json.find("\"chapterTitles\""), json.find("\"created\""));

    const PublishPost fresh("New", PublishPlatform::strava, PublishPost::Source::timeline());
    const auto object = base::parseJson(fresh.encoded());
    // Optional fields that are unset are left out, not written as null. The preset is among them
    // because the platform is Strava.
    for (const char* key : {"timelineID", "presetID", "startPlace", "endPlace", "timeZone", "text", "videoFile",
                            "renderedAt", "renderedFrom", "postedAt", "postURL"}) {
        EXPECT_FALSE(object.contains(key)) << key;
    }
    // These are the keys written for every post. With the eleven optional ones above, a full post
    // has 28.
    EXPECT_EQ(object.size(), 17u);
    EXPECT_EQ(object["source"], base::parseJson(R"({"timeline":{}})"));
    // Empty lists and maps, unlike unset optional fields, are still written.
    EXPECT_EQ(object["links"], base::Json::array());
    EXPECT_EQ(object["settings"], base::Json::object());

    // JSON has no number for NaN, so the post is refused as a whole and no text comes back.
    post.source = PublishPost::Source::clip("a.mp4", NAN, 3);
    EXPECT_THROW(post.encoded(), base::DataError);
}

TEST(PublishPost, WritesTheseExactBytes) {
    auto post = fullPost();
    // These three differ from run to run in fullPost, and the text below needs them fixed. The
    // templates are replaced too, so that new wording in a platform's defaults does not break this
    // test.
    post.id = *base::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    post.timelineID = *base::Uuid::parse("0F8D4C3A-1B2E-4D5F-8A9B-0C1D2E3F4A5B");
    post.created = *base::parseISO8601("2024-06-01T08:30:00Z");
    post.titleTemplate = "{date}";
    post.textTemplate = "{place}\n{links}";
    // Keys are sorted by byte value, capitals before small letters, which puts postURL ahead of
    // postedAt. Whole numbers held as doubles keep their decimal part, so the clip's end is 80.0,
    // not 80.
    const char* const expected =
        R"({"chapterTitles":{"1":"Start","2":"Hill climb"},"created":"2024-06-01T08:30:00Z",)"
        R"("endPlace":{"country":"United States"},"hashtags":["#enduro","#Moab"],)"
        R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","links":[{"label":"Route",)"
        R"("url":"https://example.org/routes/42?a=1&b=2"}],"name":"Day 1","notes":"Ask about the music",)"
        R"("placeDetail":"town","platform":"youtube","postURL":"https://youtu.be/abc",)"
        R"("postedAt":"2024-06-03T18:45:07Z","presetID":"youtube-1080p","renderedAt":"2024-06-02T10:00:00Z",)"
        R"("renderedFrom":"3f2a","scope":"video","settings":{"visibility":"Unlisted"},)"
        R"("source":{"clip":{"end":80.0,"path":"/rides/GX010123.MP4","start":12.5}},"sport":"Enduro",)"
        R"("startPlace":{"name":"Slickrock","region":"Utah","town":"Moab"},"tags":["mx","enduro ride"],)"
        R"("text":"My own text","textTemplate":"{place}\n{links}","timeZone":"America/Denver",)"
        R"("timelineID":"0F8D4C3A-1B2E-4D5F-8A9B-0C1D2E3F4A5B","titleTemplate":"{date}","units":"both",)"
        R"("videoFile":"video.mp4"})";
    EXPECT_EQ(testing::compactForm(post.encoded()), expected);
    // Reading the text and writing it again must give the same text, so no key may be lost or
    // reshaped on the way through a post.
    EXPECT_EQ(testing::compactForm(PublishPost::decode(expected).encoded()), expected);
    // Names that are unset leave no key, down to a place with none at all, which is an empty
    // object and still reads back equal.
    const std::pair<PlaceName, const char*> places[] = {
        {*post.startPlace, R"({"name":"Slickrock","region":"Utah","town":"Moab"})"},
        {*post.endPlace, R"({"country":"United States"})"},
        {PlaceName{}, R"({})"}};
    for (const auto& [place, text] : places) EXPECT_EQ(testing::expectStoredBytes(place, text), place);
}

TEST(PublishPost, ReadsAPostWithOnlyItsPlatform) {
    // Taken before the read, so that a missing creation time can be shown to become the time of
    // reading.
    const auto before = base::Date::now();
    const auto post = PublishPost::decode(R"({"platform":"youtube"})");
    EXPECT_EQ(post.name, "Post");
    EXPECT_EQ(post.platform, PublishPlatform::youtube);
    EXPECT_EQ(post.source, PublishPost::Source::timeline());
    EXPECT_FALSE(post.timelineID);
    // A new YouTube post would have a preset here. Reading does not supply one, since the stored
    // post may have had none.
    EXPECT_FALSE(post.presetID);
    EXPECT_GE(post.created, before);  // the current time, with its fraction
    EXPECT_EQ(post.scope, FactScope::ride);
    EXPECT_EQ(post.units, PublishUnits::imperial);
    EXPECT_EQ(post.placeDetail, PlaceDetail::area);
    EXPECT_EQ(post.sport, "Motorcycle");
    // Unlike the preset, missing templates are filled from the platform.
    EXPECT_EQ(post.titleTemplate, defaultTitleTemplate(PublishPlatform::youtube));
    EXPECT_EQ(post.textTemplate, defaultTextTemplate(PublishPlatform::youtube));
    EXPECT_FALSE(post.text);
    EXPECT_THAT(post.hashtags, IsEmpty());
    EXPECT_THAT(post.links, IsEmpty());
    EXPECT_THAT(post.chapterTitles, IsEmpty());
    EXPECT_EQ(post.notes, "");
    // A post stored without an id gets a new one at each read, so such an id cannot be used to
    // recognise the post later.
    EXPECT_NE(post.id, PublishPost::decode(R"({"platform":"youtube"})").id);

    // A Shorts post read without hashtags has none: the platform's defaults are for new posts only.
    EXPECT_THAT(PublishPost::decode(R"({"platform":"youtubeShorts","hashtags":null})").hashtags, IsEmpty());
}

TEST(PublishPost, RefusesMalformedPosts) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Platform is the one key a post must have, and its text has to match exactly. Other keys may
    // be missing, but once present they need the right type and a known value. A source needs
    // exactly one case, so none and two fail alike, and a clip needs all its values. Times with a
    // fraction are refused, in line with the writer, which never makes them. The message has to
    // name the key at fault, even one deep inside, such as url in a link.
    const Case cases[] = {
        {R"({})", "missing key \"platform\""},
        {R"({"platform":"YouTube"})", "platform"},
        {R"({"platform":"youtube","units":"furlongs"})", "units"},
        {R"({"platform":"youtube","scope":"all"})", "scope"},
        {R"({"platform":"youtube","placeDetail":3})", "placeDetail"},
        {R"({"platform":"youtube","source":{"timeline":{},"compare":{}}})",
         "Invalid number of keys found, expected one."},
        {R"({"platform":"youtube","source":{}})", "Invalid number of keys found, expected one."},
        {R"({"platform":"youtube","source":{"clip":{"path":"a.mp4","start":1}}})", "end"},
        {R"({"platform":"youtube","source":{"clip":{"path":"a.mp4","start":"1","end":2}}})", "start"},
        {R"({"platform":"youtube","created":"2024-06-01T08:30:00.5Z"})", "created"},
        {R"({"platform":"youtube","created":"June 1"})", "created"},
        {R"({"platform":"youtube","id":"not-a-uuid"})", "id"},
        {R"({"platform":"youtube","hashtags":"#a #b"})", "hashtags"},
        {R"({"platform":"youtube","settings":{"visibility":1}})", "visibility"},
        {R"({"platform":"youtube","links":[{"url":5}]})", "url"},
        {R"([])", "an object"},
        {R"({"platform":"youtube")", ""},
    };
    for (const auto& [json, message] : cases) {
        // The call is wrapped in a lambda because ThrowsMessage has to run it itself to catch the
        // exception.
        EXPECT_THAT([&] { PublishPost::decode(json); }, ThrowsMessage<base::DataError>(HasSubstr(message))) << json;
    }
}

TEST(PublishPost, ReadsTolerantPartsAsTheyStand) {
    // Keys the post does not know are passed over, here future and the other beside clip. So the
    // rule of one case per source counts known cases only, and a source with an extra key still
    // reads. The clip's start is written as a whole number and reads as a double.
    const auto post = PublishPost::decode(R"({"platform":"strava","future":1,
        "source":{"clip":{"path":"a.mp4","start":1,"end":2.5},"other":{}},
        "startPlace":{"town":"Moab"},"links":[{},{"label":"Route"}]})");
    EXPECT_EQ(post.source, PublishPost::Source::clip("a.mp4", 1, 2.5));
    EXPECT_EQ(post.startPlace, (PlaceName{std::nullopt, "Moab", std::nullopt, std::nullopt}));
    // An empty object stays a link and is not dropped, so the number of links matches the stored
    // list.
    ASSERT_EQ(post.links.size(), 2u);
    EXPECT_EQ(post.links[0].label, "");
    EXPECT_EQ(post.links[0].url, "");
    EXPECT_EQ(post.links[1].label, "Route");
    EXPECT_NE(post.links[0].id, post.links[1].id);
    EXPECT_NE(PublishPost::decode(post.encoded()), PublishPost::decode(post.encoded()));  // fresh link ids
}

// The file's object as the writer found it, the post as it read it, the post as it is now: what it changed
// goes in, every other key and value stays.
TEST(PublishPost, ChangesTheStoredObjectOnlyWhereThePostChanged) {
    const PublishPost full = fullPost();
    // The keys added below are unknown to the post and sit at every depth: in the post itself, in
    // the clip, in a place and in a link. Each must survive an edit made right beside it.
    base::Json stored = full.toJson();
    stored["reactions"] = {{"likes", 3}};
    stored["source"]["clip"]["loop"] = true;
    stored["startPlace"]["osm"] = 7;
    stored["links"][0]["icon"] = "map";
    const PublishPost read = PublishPost::fromJson(stored);
    // Comparing the JSON and not the posts leaves out the link ids, which are fresh after the
    // read.
    EXPECT_EQ(read.toJson(), full.toJson()) << "the post reads what it knows";

    // Copied from the post as read, so that the four edits below are the only differences between
    // the two.
    PublishPost edited = read;
    edited.notes = "Edited here";
    edited.source.start = 20;
    edited.startPlace->name = "Dead Horse Point";
    edited.links.emplace_back("Music", "https://example.org/song");
    // The expected object starts as the stored one and takes just the four edits. The clip's start
    // becomes 20.0 beside the untouched loop, the place is renamed beside osm, and the new link is
    // added after the one that keeps its icon.
    base::Json expected = stored;
    expected["notes"] = "Edited here";
    expected["source"]["clip"]["start"] = 20.0;
    expected["startPlace"]["name"] = "Dead Horse Point";
    expected["links"].push_back({{"label", "Music"}, {"url", "https://example.org/song"}});
    EXPECT_EQ(edited.changed(stored, read).value, expected);
    // With nothing edited, the stored object comes back whole, unknown keys included.
    EXPECT_EQ(read.changed(stored, read).value, stored) << "unchanged";

    // A source set to another case takes the place of the stored one, whatever case that is now.
    edited.source = PublishPost::Source::timeline();
    // The stored clip goes with everything in it, loop included. Merging here would leave two
    // cases side by side, and a source with two known cases is refused when it is read.
    EXPECT_EQ(edited.changed(stored, read).value["source"], base::parseJson(R"({"timeline":{}})"));
    EXPECT_EQ(edited.changed(stored, std::nullopt).value["source"], base::parseJson(R"({"timeline":{}})"));
    // A writer that knew nothing of the file puts its values in, and keeps the keys it does not read.
    EXPECT_EQ(read.changed(stored, std::nullopt).value, stored);
    // The empty Json stands for a file that does not exist, so there is nothing to keep and the
    // result is the post's own object.
    EXPECT_EQ(read.changed(base::Json(), std::nullopt).value, read.toJson()) << "no file";
}

TEST(PublishPost, SourcesCompareTheirPayloadOnlyForClips) {
    using Source = PublishPost::Source;
    EXPECT_EQ(Source::timeline(), Source::timeline());
    EXPECT_NE(Source::timeline(), Source::compare());
    EXPECT_EQ(Source::clip("a", 1, 2), Source::clip("a", 1, 2));
    // One value changes at a time, here the end and below the path, so each must count in the
    // comparison by itself.
    EXPECT_NE(Source::clip("a", 1, 2), Source::clip("a", 1, 3));
    EXPECT_NE(Source::clip("a", 1, 2), Source::clip("b", 1, 2));
}

TEST(PublishPost, NamesItsFolderByTheLocalDay) {
    // The folder's day comes from the current zone, which has to be pinned for a fixed result:
    // 05:00 UTC on 2 June is 23:00 on 1 June in Denver, but 14:00 on 2 June in Tokyo. The German
    // locale is there to show that the date keeps its year-month-day form.
    const testing::PinnedLocale pinned("de_DE", "America/Denver");
    PublishPost post("Day 1/2: Hills", PublishPlatform::youtubeShorts, {});
    post.created = *base::parseISO8601("2024-06-02T05:00:00Z");  // still 1 June in Denver
    post.timeZone = "Asia/Tokyo";                                // the post's zone plays no part
    // Slash and colon each become a hyphen and the space after the colon stays, which gives "1-2-
    // Hills". A slash left in would split the name into two folders. The platform appears by its
    // title, not its stored id.
    EXPECT_EQ(post.folderName(), "2024-06-01 YouTube Shorts \u2013 Day 1-2- Hills");
    post.name = "Über: a/b\\c";
    post.platform = PublishPlatform::strava;
    // A backslash is kept as it is, while the slash and the colon are replaced as before.
    EXPECT_EQ(post.folderName(), "2024-06-01 Strava \u2013 \u00dcber- a-b\\c");
}

TEST(PublishPost, TidiesTypedHashtags) {
    struct Case {
        const char* typed;
        std::vector<std::string> hashtags;
    };
    // Text is split at commas and white space, the wide U+3000 space included. Each word then
    // loses what is not a letter, a digit or an underscore, so Café-day becomes Caféday, and a
    // word with nothing left is dropped. A # goes in front, typed or not. Repeats are found
    // without regard to case, accented letters included, and the first spelling stays: #Ride wins
    // over #ride. A combining accent is kept with its letter, while an emoji is removed.
    const Case cases[] = {
        {"#Ride, trail #ride #Café-day", {"#Ride", "#trail", "#Caféday"}},
        {"# , ## ,,", {}},
        {"!!! ... -", {}},
        {"mx\nenduro\u3000dirt_bike", {"#mx", "#enduro", "#dirt_bike"}},
        {"#KTM300 #ktm300 #Ktm300", {"#KTM300"}},
        {"#trail\u2764\ufe0f #\u00c9t\u00e9 #\u00e9t\u00e9", {"#trail", "#\u00c9t\u00e9"}},
        {"#Cafe\u0301 #moto\U0001F3CD", {"#Cafe\u0301", "#moto"}},
        {"#\u6771\u4eac #\u0661\u0662", {"#\u6771\u4eac", "#\u0661\u0662"}},
        {"", {}},
    };
    for (const auto& [typed, hashtags] : cases) {
        EXPECT_EQ(PublishPost::hashtagsFrom(typed), hashtags) << typed;
    }
}

TEST(PublishPost, SplitsTagsAndCountsTheirLength) {
    // Tags are split at commas alone, so the space in "enduro ride" stays. White space around each
    // tag is trimmed, and entries that are then empty are dropped.
    const auto tags = PublishPost::tagsFrom(" mx , enduro ride,, \t ,trail\n");
    EXPECT_THAT(tags, ElementsAre("mx", "enduro ride", "trail"));
    EXPECT_EQ(PublishPost::tagsLength(tags), 22);  // 2, 11 and 2 for the space, 5, and 2 commas
    EXPECT_EQ(PublishPost::tagsLength({}), 0);
    // The second word spells its é as an e with a combining accent, and that pair counts as one
    // character: 4 and 4, and 1 for the comma.
    EXPECT_EQ(PublishPost::tagsLength({"caf\u00e9", "cafe\u0301"}), 9);  // characters, not bytes
    // Unlike hashtags, tags keep their repeats and their case.
    EXPECT_THAT(PublishPost::tagsFrom("MX, mx,MX"), ElementsAre("MX", "mx", "MX"));
    EXPECT_THAT(PublishPost::tagsFrom(" , "), IsEmpty());
}

TEST(PublishPost, ReadsSettingsFromStoredValuesFieldsAndOptions) {
    PublishPost post("A", PublishPlatform::youtube, {});
    // The positions below rest on the order of YouTube's settings, which the tests of
    // PublishPlatform pin. Adding a setting before one of these would pick the wrong one here.
    const auto& all = settings(PublishPlatform::youtube);
    const auto& visibility = all[0];
    const auto& playlist = all[2];
    const auto& recordingDate = all[6];
    std::map<std::string, std::string> fields = {{"date", "Jun 1, 2024"}};
    // Nothing is stored yet, so each setting falls back in its own way: visibility to Public, the
    // recording date to the date field, and the playlist, which has neither, to empty text.
    EXPECT_EQ(post.setting(visibility, fields), "Public");
    EXPECT_EQ(post.setting(playlist, fields), "");
    EXPECT_EQ(post.setting(recordingDate, fields), "Jun 1, 2024");
    fields["date"] = "";
    EXPECT_EQ(post.setting(recordingDate, fields), "");
    // From here on stored values decide, even though the date field is filled again below.
    post.settings = {{"visibility", ""}, {"recordingDate", ""}, {"playlist", "Rides"}};
    fields["date"] = "Jun 1, 2024";
    EXPECT_EQ(post.setting(visibility, fields), "");  // a stored empty value wins
    EXPECT_EQ(post.setting(recordingDate, fields), "");
    EXPECT_EQ(post.setting(playlist, fields), "Rides");
}

TEST(PublishPost, StatusFollowsPostingThenTheVideo) {
    PublishPost post("A", PublishPlatform::facebook, {});
    // A render time by itself does not make a post rendered; the name of the video file does.
    post.renderedAt = base::Date::now();
    EXPECT_EQ(post.status(), PublishPost::Status::draft);
    post.videoFile = "video.mp4";
    EXPECT_EQ(post.status(), PublishPost::Status::rendered);
    post.postedAt = base::Date::now();
    EXPECT_EQ(post.status(), PublishPost::Status::posted);
    // Once posted, a post stays so without its video, because the posting time is looked at first.
    post.videoFile.reset();
    EXPECT_EQ(post.status(), PublishPost::Status::posted);
    EXPECT_EQ(base::storedText(post.status()), "Posted");
}

TEST(PublishPost, WritesItsFilesWhole) {
    const testing::ScratchDirectory dir;
    // Neither this folder nor its parent exists yet, so writeFiles has to make both.
    const auto folder = dir / "Publish" / "2024-06-01 YouTube \u2013 Day 1";
    const auto post = fullPost();
    post.writeFiles(folder, "YouTube \u2013 Day 1\n");
    // The JSON file holds exactly what encoded returns, and the text file exactly the text passed
    // in.
    EXPECT_EQ(base::readFile(folder / "post.json"), post.encoded());
    EXPECT_EQ(base::readFile(folder / "post.txt"), "YouTube \u2013 Day 1\n");
    EXPECT_TRUE(testing::partFilesIn(folder).empty());

    // Written again unchanged, the files are left as they are; a changed one alone is written.
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    // The files are dated a day back so that any write shows up as a new time. Two writes in quick
    // succession could otherwise carry the same time and hide it.
    for (const char* name : {"post.json", "post.txt"}) std::filesystem::last_write_time(folder / name, past);
    post.writeFiles(folder, "YouTube \u2013 Day 1\n");
    EXPECT_EQ(std::filesystem::last_write_time(folder / "post.json"), past);
    EXPECT_EQ(std::filesystem::last_write_time(folder / "post.txt"), past);
    post.writeFiles(folder, "YouTube \u2013 Day 1, edited\n");
    // Only the text has changed, so the JSON file must still have its old date.
    EXPECT_EQ(std::filesystem::last_write_time(folder / "post.json"), past);
    EXPECT_EQ(base::readFile(folder / "post.txt"), "YouTube \u2013 Day 1, edited\n");
    // Puts the first text back, so that the check after the failed write has a known text to look
    // for.
    post.writeFiles(folder, "YouTube \u2013 Day 1\n");

    // A post that cannot be written leaves the files already there as they were.
    auto broken = post;
    broken.source = PublishPost::Source::clip("a.mp4", INFINITY, 1);
    // JSON has no number for infinity, so the write throws. The text "other" must not be on disk
    // afterwards, which means the post has to be encoded before either file is touched.
    EXPECT_THROW(broken.writeFiles(folder, "other"), base::DataError);
    EXPECT_EQ(base::readFile(folder / "post.txt"), "YouTube \u2013 Day 1\n");
}

TEST(PlaceName, ChoosesNamesByDetail) {
    // The spaces around Moab are deliberate: names are trimmed before use, and one with nothing
    // but white space counts as missing.
    const PlaceName full{"Slickrock", " Moab ", "Utah", "United States"};
    const PlaceName blankTown{std::nullopt, " \t", "R", std::nullopt};
    const PlaceName regionOnly{std::nullopt, std::nullopt, "R", "C"};
    const PlaceName countryOnly{std::nullopt, std::nullopt, "\n", "C"};
    const PlaceName same{"Utah", std::nullopt, "Utah", std::nullopt};
    struct Case {
        // A reference is enough, even for the PlaceName{} made in the last case: a temporary bound
        // to a member in a braced aggregate lives as long as the array.
        const PlaceName& place;
        PlaceDetail detail;
        const char* shortText;
        const char* fullText;
    };
    // The short text is the name at the chosen detail, or the region where that name is missing or
    // blank. The full text adds the region after a comma, but not where it would repeat the short
    // one: Utah with the region Utah stays "Utah". With the detail none, both are empty however
    // much is known.
    const Case cases[] = {
        {full, PlaceDetail::area, "Slickrock", "Slickrock, Utah"},
        {full, PlaceDetail::town, "Moab", "Moab, Utah"},
        {full, PlaceDetail::region, "Utah", "Utah"},
        {full, PlaceDetail::none, "", ""},
        {blankTown, PlaceDetail::town, "R", "R"},
        {regionOnly, PlaceDetail::area, "R", "R"},
        {countryOnly, PlaceDetail::area, "", ""},  // the country counts only for the region detail
        {countryOnly, PlaceDetail::region, "C", "C"},
        {same, PlaceDetail::area, "Utah", "Utah"},
        {PlaceName{}, PlaceDetail::area, "", ""},
    };
    for (const auto& [place, detail, shortText, fullText] : cases) {
        // The trace names the detail and the expected text, since several cases share a place and
        // would look alike in a failure.
        SCOPED_TRACE(std::string(base::storedText(detail)) + " " + fullText);
        EXPECT_EQ(place.shortText(detail), shortText);
        EXPECT_EQ(place.fullText(detail), fullText);
    }
}

TEST(PublishPost, UnitsFollowTheDisplaySystem) {
    EXPECT_EQ(publishUnits(UnitSystem::metric), PublishUnits::metric);
    EXPECT_EQ(publishUnits(UnitSystem::imperial), PublishUnits::imperial);
    // Titles are for display and separate from the stored text: these units are titled Both here
    // but written as "both" in a post's JSON.
    EXPECT_EQ(base::title(PublishUnits::both), "Both");
    EXPECT_EQ(base::title(PlaceDetail::region), "State");
    EXPECT_EQ(base::title(FactScope::video), "Just the video");
}

}  // namespace
}  // namespace quarrow
