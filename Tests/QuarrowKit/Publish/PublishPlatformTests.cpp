/*
 * Pins the fixed facts of each publishing platform: its names, limits, presets, settings and the
 * defaults for new posts. They come from free functions that take a PublishPlatform, so the tests
 * need no setup and share no state. YouTube Shorts is checked largely against YouTube, since the
 * two have much in common. The order of presets and settings is part of what is checked, and the
 * tests of PublishPost pick YouTube's settings by position.
 */
#include "QuarrowKit/Publish/PublishPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow {
namespace {

using ::testing::ElementsAre;

// This and the overload below reduce a list to its ids, so that one ElementsAre checks both
// content and order and a failure prints short names.
std::vector<std::string> ids(const std::vector<PublishSetting>& settings) {
    std::vector<std::string> result;
    for (const auto& setting : settings) result.push_back(setting.id);
    return result;
}

std::vector<std::string> ids(const std::vector<ExportPreset>& presets) {
    std::vector<std::string> result;
    for (const auto& preset : presets) result.push_back(preset.id);
    return result;
}

TEST(PublishPlatform, ListsAndNamesThePlatforms) {
    using enum PublishPlatform;
    EXPECT_THAT(base::allCases<PublishPlatform>(), ElementsAre(youtube, youtubeShorts, instagram, facebook, strava));
    EXPECT_EQ(base::fromStoredText<PublishPlatform>("youtubeShorts"), youtubeShorts);
    EXPECT_EQ(id(youtubeShorts), "youtubeShorts");
    EXPECT_EQ(title(youtubeShorts), "YouTube Shorts");
    // Stored text has to match exactly: another case, a trailing space or part of a name gives
    // nullopt, not the nearest platform.
    for (const char* text : {"YouTube", "Youtube", "YOUTUBE", "youtube ", "shorts", ""}) {
        EXPECT_EQ(base::fromStoredText<PublishPlatform>(text), std::nullopt) << text;
    }
}

TEST(PublishPlatform, KnowsEachPlatformsLimits) {
    using enum PublishPlatform;
    // nullopt in a limit column means the platform's function gives no number, which a caller must
    // tell apart from a limit of zero.
    struct Case {
        PublishPlatform platform;
        bool hasTitle;
        std::string_view titleName;
        std::optional<int> titleLimit;
        std::string_view textName;
        std::optional<int> textLimit;
        std::optional<int> fold;
        std::optional<int> hashtags;
        bool tags;
        bool links;
    };
    // Instagram and Facebook have no title, yet titleName still answers "Title" for them, so the
    // name alone does not tell whether a platform has one; hasTitle does.
    const Case cases[] = {
        {youtube, true, "Title", 100, "Description", 5000, 150, 60, true, true},
        {youtubeShorts, true, "Title", 100, "Description", 5000, 150, 60, true, true},
        {instagram, false, "Title", std::nullopt, "Caption", 2200, 125, 5, false, false},
        {facebook, false, "Title", std::nullopt, "Post text", 63206, 250, std::nullopt, false, true},
        {strava, true, "Activity name", std::nullopt, "Description", std::nullopt, std::nullopt, std::nullopt, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(title(c.platform));
        EXPECT_EQ(hasTitle(c.platform), c.hasTitle);
        EXPECT_EQ(titleName(c.platform), c.titleName);
        EXPECT_EQ(titleLimit(c.platform), c.titleLimit);
        EXPECT_EQ(textName(c.platform), c.textName);
        EXPECT_EQ(textLimit(c.platform), c.textLimit);
        EXPECT_EQ(foldLength(c.platform), c.fold);
        EXPECT_EQ(hashtagLimit(c.platform), c.hashtags);
        EXPECT_EQ(hasTags(c.platform), c.tags);
        EXPECT_EQ(linksClickable(c.platform), c.links);
        // The two YouTube platforms alone refuse angle brackets. The set is made of char32_t, so
        // each element is a whole code point.
        EXPECT_EQ(forbiddenCharacters(c.platform), c.platform == youtube || c.platform == youtubeShorts ? U"<>" : U"");
        EXPECT_TRUE(uploadURL(c.platform).starts_with("https://"));
        EXPECT_FALSE(defaultTextTemplate(c.platform).ends_with("\n"));
    }
    EXPECT_EQ(kTagsLimit, 500);
    // Shorts go up through the same page as other YouTube videos, which is why the upload title
    // below names YouTube Studio for them.
    EXPECT_EQ(uploadURL(youtubeShorts), uploadURL(youtube));
    EXPECT_EQ(settingsPlace(strava), "Set in Strava");
    EXPECT_EQ(uploadTitle(youtubeShorts), "Open YouTube Studio");
}

TEST(PublishPlatform, OffersItsPresetsInOrder) {
    using enum PublishPlatform;
    // The order matters beyond display: a new YouTube post takes youtube-1080p, the first of its
    // list.
    EXPECT_THAT(ids(presets(instagram)), ElementsAre("instagram-reel", "instagram-feed", "instagram-square"));
    EXPECT_THAT(ids(presets(youtube)), ElementsAre("youtube-1080p", "youtube-4k"));
    EXPECT_THAT(ids(presets(facebook)), ElementsAre("facebook-1080p", "facebook-reel"));
    // Strava offers no presets, so a new Strava post has no presetID, and code that uses one must
    // allow for that.
    EXPECT_TRUE(presetIDs(strava).empty());
    EXPECT_TRUE(presets(strava).empty());
}

TEST(PublishPlatform, ShortsShareFiveOfYouTubesSettings) {
    using enum PublishPlatform;
    const auto& youtubeSettings = settings(youtube);
    EXPECT_THAT(ids(youtubeSettings), ElementsAre("visibility", "schedule", "playlist", "category", "madeForKids",
                                                  "altered", "recordingDate", "location", "comments"));
    // Four of YouTube's nine settings are left out, which leaves visibility, schedule,
    // madeForKids, altered and location in YouTube's order. Whole settings are compared, not just
    // ids, so a change to one of these on one platform alone fails here.
    std::vector<PublishSetting> shared;
    for (const auto& setting : youtubeSettings) {
        if (setting.id != "playlist" && setting.id != "category" && setting.id != "recordingDate" &&
            setting.id != "comments") {
            shared.push_back(setting);
        }
    }
    EXPECT_EQ(settings(youtubeShorts), shared);
    EXPECT_EQ(settings(facebook).back(), youtubeSettings[7]);  // Facebook's location is YouTube's
    // Instagram's location has the same id as YouTube's, but its label and its field are checked
    // on their own.
    EXPECT_EQ(settings(instagram).front(), (PublishSetting{"location", "Location tag", {}, "placeName", std::nullopt}));
    EXPECT_EQ(youtubeSettings[1].help, "When it's Scheduled");
    // The field names an entry in the map given to PublishPost::setting, which is how the
    // recording date gets filled from the ride's date.
    EXPECT_EQ(youtubeSettings[6].field, "date");
    EXPECT_THAT(ids(settings(strava)), ElementsAre("activity", "privacy"));
}

TEST(PublishPlatform, GivesNewPostsTheirDefaults) {
    using enum PublishPlatform;
    // The words in braces are placeholders and are compared as they stand; nothing is filled in
    // here.
    EXPECT_EQ(defaultTitleTemplate(youtube), "{placeName} \u00b7 {sport} ride \u00b7 {date}");
    EXPECT_EQ(defaultTitleTemplate(instagram), "");
    EXPECT_EQ(defaultTitleTemplate(strava), "{placeName} {sport} ride");
    EXPECT_EQ(defaultTextTemplate(strava),
              "Top speed {topSpeed} \u00b7 {elevationGain} up \u00b7 {descent} down\n\n{links}");
    // These hashtags go into new posts only: a stored Shorts post without any is read with none.
    EXPECT_THAT(defaultHashtags(youtubeShorts), ElementsAre("#shorts"));
    EXPECT_TRUE(defaultHashtags(youtube).empty());
}

}  // namespace
}  // namespace quarrow
