/*
 * Checks the rules behind the post editor: the texts, counters and warnings it shows, and the
 * edits it makes to a post or to the saved library. Most tests build a small post, call one or two
 * free functions on it and compare the result, often from a table of rows. Only the chapter rows
 * need a whole model, since they depend on the clips of a timeline. The last test covers
 * PostFactsKey, whose equality tells whether a change to a post touches its source or scope.
 */
#include "PublishWorkspace/PostEditorRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"
#include "PublishWorkspace/PostFactsKey.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

// A fresh post with the timeline as its source. Tests change only the parts they are about, so the
// remaining fields keep their defaults.
PublishPost post(PublishPlatform platform = PublishPlatform::youtube) {
    return PublishPost("Day 1", platform, PublishPost::Source::timeline());
}

TEST(PostEditorRules, CountsCharactersAsTheUserSeesThem) {
    // The locale is passed in rather than taken from the machine, so the digit grouping expected
    // below is the same everywhere.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Row {
        std::string text;
        std::optional<int> limit;
        std::string count;
        bool over;
    };
    const std::string hundred(100, 'x');
    const std::string thumbs = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // thumbs up with a skin tone
    const std::string flag = "\xF0\x9F\x87\xB8\xF0\x9F\x87\xAE";    // two regional indicators
    const std::string accent = "e\xCC\x81";                         // e and a combining acute
    // A character is what the reader sees as one: thumbs, flag and accent together are six code
    // points and 19 bytes but count as 3. Reaching the limit is still fine, 100 of 100, and one
    // more is over. Only the limit gets digit grouping, so 1234 stays plain beside 5,000.
    const std::vector<Row> rows = {
        {"", std::nullopt, "0 characters", false},
        {"a", std::nullopt, "1 character", false},
        {"", 100, "0 / 100", false},
        {hundred, 100, "100 / 100", false},
        {hundred + "y", 100, "101 / 100", true},
        {thumbs + flag + accent, std::nullopt, "3 characters", false},
        {thumbs + thumbs + thumbs, 2, "3 / 2", true},
        {std::string(1234, 'a'), 5000, "1234 / 5,000", false},
        {std::string(4980, 'a'), 5000, "4980 / 5,000", false},
        {std::string(5001, 'a'), 5000, "5001 / 5,000", true},
        {"Lake loop \xC3\xA9", 63206, "11 / 63,206", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 20));
        EXPECT_EQ(characterCountText(row.text, row.limit, english), row.count);
        EXPECT_EQ(isOverLimit(row.text, row.limit), row.over);
    }
    // German groups digits with a point, and again only in the limit.
    EXPECT_EQ(characterCountText(std::string(5000, 'a'), 5000, QLocale(QLocale::German)), "5000 / 5.000");
}

TEST(PostEditorRules, RefusedCharactersAreFoundAnywhereOnlyWherePlatformsRefuseThem) {
    const auto youtube = forbiddenCharacters(PublishPlatform::youtube);
    EXPECT_TRUE(containsAny("Fast <laps>", youtube));
    EXPECT_TRUE(containsAny("end >", youtube));
    // These are single angle quotation marks, characters of their own that merely resemble < and
    // >.
    EXPECT_FALSE(containsAny("Fast laps \xE2\x80\xB9\xE2\x80\xBA", youtube)) << "look-alike quotes are allowed";
    EXPECT_FALSE(containsAny("Fast <laps>", forbiddenCharacters(PublishPlatform::instagram)));
}

TEST(PostEditorRules, AFieldAppendedWithoutFocusGetsOneSpaceUnlessTheTemplateEndsInOne) {
    struct Row {
        std::string before, after;
    };
    // A template that is empty or already ends in a space or line break gets no extra space;
    // otherwise one is put in so that the field does not stick to the word before it. "Ride"
    // becomes "Ride {distance}", while "Ride\n" keeps the field at the start of its new line.
    for (const auto& row : std::vector<Row>{{"", "{distance}"},
                                            {"Ride", "Ride {distance}"},
                                            {"Ride ", "Ride {distance}"},
                                            {"Ride\n", "Ride\n{distance}"},
                                            {"Ride\r\n", "Ride\r\n{distance}"},
                                            {"{place}", "{place} {distance}"}}) {
        SCOPED_TRACE(row.before);
        EXPECT_EQ(withFieldAppended(row.before, "{distance}"), row.after);
    }
}

TEST(PostEditorRules, UnknownFieldsAreNamedOnceInOrder) {
    EXPECT_EQ(unknownFieldsWarning("{distance}{speed}"), "Not a field: {speed}");
    // {pace} occurs twice but is listed once, at its first position. Fields that exist, such as
    // {distance} above, are left out of the warning.
    EXPECT_EQ(unknownFieldsWarning("{pace} and {speed} then {pace}"), "Not a field: {pace}, {speed}");
    EXPECT_EQ(unknownFieldsWarning("{distance} in {place}"), std::nullopt);
    EXPECT_EQ(unknownFieldsWarning(""), std::nullopt);
}

TEST(PostEditorRules, TextFooterAndResetFollowThePost) {
    auto instagram = post(PublishPlatform::instagram);
    EXPECT_EQ(textFooter(instagram), std::nullopt);
    // The link has no address typed in yet, and the note appears all the same.
    addLink(instagram);
    EXPECT_EQ(textFooter(instagram), "Links in Instagram captions can't be clicked: put the link in your bio.");
    auto youtube = post();
    addLink(youtube);
    EXPECT_EQ(textFooter(youtube), std::nullopt);

    EXPECT_FALSE(canResetTextTemplate(youtube)) << "a new post has the default template";
    youtube.textTemplate += " ";
    EXPECT_TRUE(canResetTextTemplate(youtube)) << "even a trailing space is an edit";
}

TEST(PostEditorRules, PlaceRowFollowsTheStartPlaceAndTheFactsRun) {
    // The start place is looked at first: if there is one, the fields are shown whether or not the
    // facts are still being worked out. The flag matters only without a place, choosing between
    // waiting for the lookup and offering to type it in.
    auto p = post();
    EXPECT_EQ(placeRow(p, true), PlaceRow::lookingUp);
    EXPECT_EQ(placeRow(p, false), PlaceRow::typeItIn);
    p.startPlace = PlaceName{};
    EXPECT_EQ(placeRow(p, true), PlaceRow::fields) << "an empty start place still shows the fields";
    EXPECT_EQ(placeRow(p, false), PlaceRow::fields);
}

TEST(PostEditorRules, EditingTheStartPlaceCarriesAnEqualOrMissingEndPlaceAlong) {
    const PlaceName moab{"Slickrock", "Moab", "Utah", "United States"};
    const PlaceName elsewhere{"Porcupine Rim", "Castle Valley", "Utah", "United States"};
    struct Row {
        const char* name;
        std::optional<PlaceName> start, end;
        PlacePart part;
        std::string typed;
        PlaceName wantStart;
        std::optional<PlaceName> wantEnd;
    };
    // The end place moves along only if it is missing or equals the start as it was before the
    // edit. With both at Moab, typing "Green River" changes the two of them; with the end at
    // Castle Valley, only the start changes. Text is stored untrimmed, as " UT " shows, and empty
    // text turns the part into none.
    const std::vector<Row> rows = {
        {"end equal to start follows",
         moab,
         moab,
         PlacePart::town,
         "Green River",
         {"Slickrock", "Green River", "Utah", "United States"},
         PlaceName{"Slickrock", "Green River", "Utah", "United States"}},
        {"a different end stays",
         moab,
         elsewhere,
         PlacePart::town,
         "Green River",
         {"Slickrock", "Green River", "Utah", "United States"},
         elsewhere},
        {"cleared name is none, not empty",
         moab,
         elsewhere,
         PlacePart::name,
         "",
         {std::nullopt, "Moab", "Utah", "United States"},
         elsewhere},
        {"typed as it stands",
         moab,
         elsewhere,
         PlacePart::region,
         " UT ",
         {"Slickrock", "Moab", " UT ", "United States"},
         elsewhere},
        {"no place yet: made, and the end follows",
         std::nullopt,
         std::nullopt,
         PlacePart::name,
         "Trailhead",
         {"Trailhead", std::nullopt, std::nullopt, std::nullopt},
         PlaceName{"Trailhead", {}, {}, {}}},
        {"typed in after Type It In",
         PlaceName{},
         std::nullopt,
         PlacePart::name,
         "Trailhead",
         {"Trailhead", std::nullopt, std::nullopt, std::nullopt},
         PlaceName{"Trailhead", {}, {}, {}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto p = post();
        p.startPlace = row.start;
        p.endPlace = row.end;
        setPlacePart(p, row.part, row.typed);
        EXPECT_EQ(p.startPlace, row.wantStart);
        EXPECT_EQ(p.endPlace, row.wantEnd);
        // Reading the part back gives the typed text, and a part that is none reads as an empty
        // string.
        EXPECT_EQ(placePart(p, row.part), row.typed);
    }

    auto cleared = post();
    cleared.startPlace = PlaceName{"A", "B", "C", std::nullopt};
    // The fourth value is none from the outset, so clearing these three leaves nothing in the
    // place. The place must still exist afterwards, or the fields would vanish while the user is
    // editing them.
    for (const auto part : {PlacePart::name, PlacePart::town, PlacePart::region}) setPlacePart(cleared, part, "");
    EXPECT_EQ(cleared.startPlace, PlaceName{}) << "clearing every field keeps an empty start place";
    EXPECT_EQ(placeRow(cleared, false), PlaceRow::fields);
}

TEST(PostEditorRules, EveryFieldListsThePlaceholdersByGroupWithTheirValues) {
    // Only three values are passed in: one filled, one empty and one with several lines. The
    // groups and rows are the same whatever is passed, so the remaining fields show up without a
    // value.
    const auto groups =
        everyField({{"distance", "12.4 mi"}, {"place", ""}, {"chapters", "0:00 Start\n1:10 Climb\n2:30 Descent"}});
    ASSERT_EQ(groups.size(), 5u);
    std::vector<std::string> titles;
    std::size_t fields = 0;
    for (const auto& g : groups) {
        titles.push_back(g.title);
        fields += g.rows.size();
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Place and time", "Ride", "Rider and bike", "Video", "Lists"}));
    EXPECT_EQ(fields, 32u);
    std::vector<std::string> place;
    for (const auto& row : groups[0].rows) place.push_back(row.token);
    EXPECT_EQ(place, (std::vector<std::string>{"{place}", "{placeName}", "{endPlace}", "{region}", "{date}", "{time}",
                                               "{sport}"}));
    std::vector<std::string> lists;
    for (const auto& row : groups[4].rows) lists.push_back(row.token);
    EXPECT_EQ(lists, (std::vector<std::string>{"{chapters}", "{links}", "{hashtags}"}));

    EXPECT_EQ(groups[0].rows[0].value, "—") << "an empty value";
    EXPECT_TRUE(groups[0].rows[0].empty);
    // {placeName} was not passed in at all and looks the same as {place}, which was passed in
    // empty.
    EXPECT_EQ(groups[0].rows[1].value, "—") << "a missing value";
    EXPECT_EQ(groups[1].rows[0].value, "12.4 mi");
    EXPECT_FALSE(groups[1].rows[0].empty);
    // Line breaks become separators so that a list of several lines fits in one row.
    EXPECT_EQ(groups[4].rows[0].value, "0:00 Start · 1:10 Climb · 2:30 Descent");
}

TEST(PostEditorRules, ChapterTitlesAreKeyedFromOneAndEmptyRemovesTheKey) {
    auto p = post();
    // Callers count rows from 0, but the stored keys are strings counting from 1, so row 0 is "1"
    // and row 9 is "10".
    setChapterTitle(p, 0, "Start");
    setChapterTitle(p, 9, "   ");
    EXPECT_EQ(p.chapterTitles, (std::map<std::string, std::string>{{"1", "Start"}, {"10", "   "}}));
    EXPECT_EQ(chapterTitle(p, 9), "   ") << "a title of spaces is stored as typed";
    // Empty text erases the entry instead of storing an empty title, and reading it then gives the
    // same empty string as a row that never had one.
    setChapterTitle(p, 0, "");
    EXPECT_FALSE(p.chapterTitles.contains("1"));
    EXPECT_EQ(chapterTitle(p, 0), "");
    EXPECT_EQ(chapterTitle(p, 4), "");
}

// Builds timelines clip by clip: add makes a ride of the given length and puts it on the timeline
// that is active at that moment, so the order of add, newTimeline and switchTimeline decides which
// clip goes where.
struct Timelines : testing::ModelFixture {
    void add(double seconds) { TimelineSet::of(model).addToTimeline(addRide(seconds), false); }
    static std::vector<std::string> starts(const std::vector<ChapterRow>& rows) {
        std::vector<std::string> texts;
        for (const auto& row : rows) texts.push_back(row.start);
        return texts;
    }
};

TEST(PostEditorRules, ChapterRowsFollowTheClipsOfThePostsOwnTimeline) {
    Timelines t;
    t.add(75);
    auto p = post();
    p.timelineID = t.model.activeTimelineID();
    EXPECT_EQ(Timelines::starts(chapterRows(t.model, p)), std::vector<std::string>{"0:00"})
        << "one clip: one row at 0:00";

    const auto first = t.model.activeTimelineID();
    TimelineSet::of(t.model).newTimeline();
    const auto second = t.model.activeTimelineID();
    t.add(20);
    t.add(45);
    t.add(3700);
    t.add(5);
    // Going back to the first timeline parks the second, so its rows must be worked out without it
    // being active.
    TimelineSet::of(t.model).switchTimeline(first);

    p.timelineID = second;
    // A row starts where the clips before it end: 20 s gives 0:20, 20 + 45 = 65 s gives 1:05, and
    // 65 + 3700 = 3765 s gives 1:02:45. Hours appear only once they are needed, and the length of
    // the last clip shows up in no start.
    EXPECT_EQ(Timelines::starts(chapterRows(t.model, p)), (std::vector<std::string>{"0:00", "0:20", "1:05", "1:02:45"}))
        << "a parked timeline is scheduled from its own clips";
    // The same post pointed at the first timeline has one row again, so the clips added to the
    // second did not leak into it.
    p.timelineID = first;
    EXPECT_EQ(chapterRows(t.model, p).size(), 1u);

    EXPECT_EQ(chaptersFooter(false),
              "YouTube shows chapters only with at least 3 parts of 10 seconds or more, so "
              "{chapters} is left out for now.");
}

TEST(PostEditorRules, HashtagNoteCountsAgainstThePlatformsLimit) {
    struct Row {
        PublishPlatform platform;
        std::size_t count;
        std::string text;
        bool over;
    };
    // The rows sit on both sides of each limit: 60 and 61 for YouTube, 5 and 6 for Instagram.
    // Facebook and Strava show a bare count that is never over here. The singular is used for
    // exactly 1, so 0 reads "0 hashtags".
    const std::vector<Row> rows = {
        {PublishPlatform::youtube, 1, "1 hashtag · the first 3 show above the title", false},
        {PublishPlatform::youtube, 0, "0 hashtags · the first 3 show above the title", false},
        {PublishPlatform::youtubeShorts, 60, "60 hashtags · the first 3 show above the title", false},
        {PublishPlatform::youtube, 61, "61 hashtags — YouTube ignores all of them past 60", true},
        {PublishPlatform::instagram, 5, "5 hashtags of 5 Instagram allows", false},
        {PublishPlatform::instagram, 6, "6 hashtags — Instagram allows 5", true},
        {PublishPlatform::facebook, 12, "12 hashtags", false},
        {PublishPlatform::strava, 1, "1 hashtag", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto p = post(row.platform);
        // Emptied first so that the count is exactly the row's, whatever hashtags a new post
        // starts with.
        p.hashtags.clear();
        for (std::size_t i = 0; i < row.count; ++i) p.hashtags.push_back("#tag" + std::to_string(i));
        const auto note = hashtagNote(p);
        EXPECT_EQ(note.text, row.text);
        EXPECT_EQ(note.over, row.over);
    }
}

TEST(PostEditorRules, SavedHashtagSetsAddOnlyWhatThePostLacks) {
    auto p = post();
    p.hashtags = {"#MX", "#Enduro"};
    const PublishLibrary::HashtagSet set{"Trail", {"#mx", "#singletrack", "#enduro", "#Moab"}};
    // Hashtags are compared without regard to case: #mx and #enduro are already there as #MX and
    // #Enduro, which keep their spelling and place. The missing ones are appended in the order of
    // the set.
    EXPECT_EQ(withHashtagSet(p, set), (std::vector<std::string>{"#MX", "#Enduro", "#singletrack", "#Moab"}));
    EXPECT_EQ(hashtagSetTitle(set), "Trail: #mx #singletrack #enduro #Moab");

    PublishLibrary library;
    library.hashtagSets = {set, {"Other", {"#a"}}, {"Trail", {"#b"}}};
    deleteHashtagSet(library, "Trail");
    ASSERT_EQ(library.hashtagSets.size(), 1u) << "every set of that name goes";
    EXPECT_EQ(library.hashtagSets[0].name, "Other");
}

TEST(PostEditorRules, TagsCounterCountsQuotesAndCommas) {
    // A tag with a space counts with quotes around it: "a b" is 3 + 2, the comma is 1 and c is 1,
    // which makes 7.
    EXPECT_EQ(tagsCounter({"a b", "c"}).text, "7 / 500 characters");
    EXPECT_EQ(tagsCounter({}).text, "0 / 500 characters");
    // Exactly 500 is still allowed.
    EXPECT_FALSE(tagsCounter({std::string(500, 't')}).over);
    EXPECT_TRUE(tagsCounter({std::string(499, 't'), "u"}).over) << "499 + 1 + a comma is 501";
    // The quotes exist only in the count; the text joins the tags with a comma and a space and
    // leaves "dirt bike" unquoted.
    EXPECT_EQ(tagsText({"dirt bike", "enduro"}), "dirt bike, enduro");
}

TEST(PostEditorRules, LinksAreAddedRemovedAppliedAndSavedByAddress) {
    auto p = post();
    addLink(p);
    addLink(p);
    ASSERT_EQ(p.links.size(), 2u);
    // Two blank links are alike in content, so rows are told apart by id, and removal goes by it.
    EXPECT_NE(p.links[0].id, p.links[1].id);
    removeLink(p, p.links[0].id);
    ASSERT_EQ(p.links.size(), 1u) << "removing one row leaves the other";
    EXPECT_FALSE(canSaveLinks(p));
    p.links[0].url = " \t ";
    EXPECT_FALSE(canSaveLinks(p)) << "an address of spaces and tabs is blank";
    p.links[0].url = "\n";
    EXPECT_TRUE(canSaveLinks(p)) << "line breaks are not trimmed";

    PublishLibrary library;
    library.links = {PublishLink("Map", "https://map.example/1")};
    auto q = post();
    q.links = {PublishLink("Other label", "https://map.example/1"), PublishLink("", "  "),
               PublishLink("Strava", "https://strava.example/9"), PublishLink("Again", "https://strava.example/9")};
    // Saving goes by address alone. The first link is skipped because the library has its address,
    // the second because it is blank, the third is added, and the fourth is skipped because the
    // third has just saved that address.
    saveLinks(library, q);
    ASSERT_EQ(library.links.size(), 2u);
    EXPECT_EQ(library.links[0].label, "Map") << "a saved label is never updated";
    EXPECT_EQ(library.links[1].label, "Strava") << "the first of two equal addresses in one pass is saved";
    EXPECT_EQ(savedLinkTitle(library.links[1]), "Strava – https://strava.example/9");
    // Without a label the title is the bare address, with no dash in front.
    EXPECT_EQ(savedLinkTitle(PublishLink("", "https://x.example")), "https://x.example");

    const auto before = q.links;
    applySavedLink(q, library.links[0]);
    EXPECT_EQ(q.links, before) << "the post has that address already";
    auto r = post();
    applySavedLink(r, library.links[0]);
    EXPECT_EQ(r.links, std::vector<PublishLink>{library.links[0]});

    // A second entry with the Map address makes three links, and deleting by address removes both
    // of them, leaving only Strava.
    library.links.push_back(PublishLink("Map again", "https://map.example/1"));
    deleteSavedLink(library, "https://map.example/1");
    ASSERT_EQ(library.links.size(), 1u);
    EXPECT_EQ(library.links[0].url, "https://strava.example/9");
}

// The key must change when the post's id, source or scope does, and must stay equal through edits
// to units, place detail or texts, which the first two rows make.
TEST(PostFactsKey, ChangesWithThePostItsSourceAndScopeOnly) {
    const auto base = PublishPost("A", PublishPlatform::youtube, PublishPost::Source::clip("/r/a.mp4", 2, 30));
    const auto key = PostFactsKey::of(base);
    struct Row {
        const char* name;
        std::function<void(PublishPost&)> change;
        bool equal;
    };
    const std::vector<Row> rows = {
        {"units", [](PublishPost& p) { p.units = PublishUnits::metric; }, true},
        {"place detail and texts",
         [](PublishPost& p) {
             p.placeDetail = PlaceDetail::town;
             p.titleTemplate = "x";
             p.hashtags = {"#a"};
         },
         true},
        {"scope", [](PublishPost& p) { p.scope = FactScope::video; }, false},
        {"clip end", [](PublishPost& p) { p.source = PublishPost::Source::clip("/r/a.mp4", 2, 31); }, false},
        {"clip path", [](PublishPost& p) { p.source = PublishPost::Source::clip("/r/b.mp4", 2, 30); }, false},
        {"another post", [](PublishPost& p) { p.id = base::Uuid::random(); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts again from the base post for each row, so a difference in the key comes from that
        // row's change alone.
        auto changed = base;
        row.change(changed);
        EXPECT_EQ(PostFactsKey::of(changed) == key, row.equal);
    }
    // Neither of these sources has a path or range to compare, so the key has to record the kind
    // of source as well.
    auto timeline = base;
    timeline.source = PublishPost::Source::timeline();
    auto compare = base;
    compare.source = PublishPost::Source::compare();
    EXPECT_FALSE(PostFactsKey::of(timeline) == PostFactsKey::of(compare));
}

}  // namespace
}  // namespace quarrow::app
