/*
 * Holds what differs between the platforms as data: one table of rules and one of hand-set
 * settings, each with a row per platform. The small accessors pick the row by the enum's numeric
 * value and return one field of it, so the row order and the enum order have to agree. Both tables
 * are built on the first call that needs them and stay unchanged afterwards, which is why
 * references into them can be handed out. A new platform needs an enum case, a row at the same
 * position in both tables, and larger array sizes.
 */
#include "QuarrowKit/Publish/PublishPlatform.h"

#include <cstddef>
#include <utility>

namespace quarrow {
namespace {

// One row per platform, in case order.
struct PlatformRules {
    // The order counts: a new post takes the front one, so "youtube-1080p" is the start for
    // YouTube. An empty list leaves a new post without a preset.
    std::vector<std::string> presetIDs;
    bool hasTitle;
    // Filled even where `hasTitle` is false, as for Instagram and Facebook, so the name alone does
    // not tell whether there is a title.
    std::string_view titleName;
    std::optional<int> titleLimit;
    std::string_view textName;
    // Here and in the other limits `nullopt` means no limit, which is not the same as 0.
    std::optional<int> textLimit;
    std::optional<int> foldLength;
    std::optional<int> hashtagLimit;
    bool hasTags;
    bool linksClickable;
    // UTF-32, so that each element is one whole code point: U"<>" holds two characters, and U""
    // refuses none.
    std::u32string_view forbiddenCharacters;
    std::string_view uploadTitle;
    std::string_view uploadURL;
    std::string_view settingsPlace;
    // Empty on the platforms without a title. The views in this struct point at string literals
    // and constants, which live as long as the program.
    std::string_view defaultTitleTemplate;
    std::string_view defaultTextTemplate;
    std::vector<std::string> defaultHashtags;
};

// The names in braces are template fields, kept here as plain text; nothing in these constants is
// filled in. The line breaks are part of the template.
constexpr std::string_view kYouTubeText =
    "{place} · {date} · {time}\n"
    "{distance} · {movingTime} moving · top speed {topSpeed} · {elevationGain} up · {descent} down\n"
    "Average power {avgPower} · average heart rate {avgHeartRate}\n"
    "\n"
    "{chapters}\n"
    "\n"
    "Filmed on {camera}. Overlays made with Olvara.\n"
    "Music: {music}\n"
    "\n"
    "{links}\n"
    "\n"
    "{hashtags}";

constexpr std::string_view kShortsText =
    "{place} · {date}\n"
    "{distance} · top speed {topSpeed}\n"
    "\n"
    "{hashtags}";

constexpr std::string_view kInstagramText =
    "{placeName} · {date}\n"
    "{distance} · top speed {topSpeed} · {elevationGain} up · {descent} down\n"
    "\n"
    "{hashtags}";

constexpr std::string_view kFacebookText =
    "{place} · {date}\n"
    "{distance} · {movingTime} moving · top speed {topSpeed} · {elevationGain} up · {descent} down\n"
    "\n"
    "{links}\n"
    "\n"
    "{hashtags}";

constexpr std::string_view kStravaText =
    "Top speed {topSpeed} · {elevationGain} up · {descent} down\n"
    "\n"
    "{links}";

// Both kinds of YouTube post share the site and its limits.
PlatformRules youtubeRules(std::vector<std::string> presetIDs, std::string_view titleTemplate,
                           std::string_view textTemplate, std::vector<std::string> hashtags) {
    // The two YouTube rows differ in presets, templates and hashtags alone, so a limit changed
    // here changes for both. Designated initializers have to follow the order in which the struct
    // declares its fields, and a field left out would silently take its empty value, so a new
    // field belongs in each row too.
    return {.presetIDs = std::move(presetIDs),
            .hasTitle = true,
            .titleName = "Title",
            .titleLimit = 100,
            .textName = "Description",
            .textLimit = 5000,
            .foldLength = 150,
            .hashtagLimit = 60,
            .hasTags = true,
            .linksClickable = true,
            .forbiddenCharacters = U"<>",
            .uploadTitle = "Open YouTube Studio",
            .uploadURL = "https://www.youtube.com/upload",
            .settingsPlace = "Set in YouTube Studio",
            .defaultTitleTemplate = titleTemplate,
            .defaultTextTemplate = textTemplate,
            .defaultHashtags = std::move(hashtags)};
}

const PlatformRules& rules(PublishPlatform platform) {
    // A function-local static is built once, on the first call, even when several threads arrive
    // together, and is only read after that.
    static const std::array<PlatformRules, 5> table = {{
        youtubeRules({"youtube-1080p", "youtube-4k"}, "{placeName} · {sport} ride · {date}", kYouTubeText, {}),
        youtubeRules({"youtube-shorts"}, "{placeName} · top speed {topSpeed}", kShortsText, {"#shorts"}),
        {.presetIDs = {"instagram-reel", "instagram-feed", "instagram-square"},
         .hasTitle = false,
         .titleName = "Title",
         .titleLimit = std::nullopt,
         .textName = "Caption",
         .textLimit = 2200,
         .foldLength = 125,
         .hashtagLimit = 5,
         .hasTags = false,
         .linksClickable = false,
         .forbiddenCharacters = U"",
         .uploadTitle = "Open Instagram",
         .uploadURL = "https://www.instagram.com/",
         .settingsPlace = "Set in Instagram",
         .defaultTitleTemplate = "",
         .defaultTextTemplate = kInstagramText,
         .defaultHashtags = {}},
        {.presetIDs = {"facebook-1080p", "facebook-reel"},
         .hasTitle = false,
         .titleName = "Title",
         .titleLimit = std::nullopt,
         .textName = "Post text",
         .textLimit = 63206,
         .foldLength = 250,
         .hashtagLimit = std::nullopt,
         .hasTags = false,
         .linksClickable = true,
         .forbiddenCharacters = U"",
         .uploadTitle = "Open Facebook",
         .uploadURL = "https://www.facebook.com/",
         .settingsPlace = "Set in Facebook",
         .defaultTitleTemplate = "",
         .defaultTextTemplate = kFacebookText,
         .defaultHashtags = {}},
        {.presetIDs = {},
         .hasTitle = true,
         .titleName = "Activity name",
         .titleLimit = std::nullopt,
         .textName = "Description",
         .textLimit = std::nullopt,
         .foldLength = std::nullopt,
         .hashtagLimit = std::nullopt,
         .hasTags = false,
         .linksClickable = true,
         .forbiddenCharacters = U"",
         .uploadTitle = "Open Strava",
         .uploadURL = "https://www.strava.com/athlete/training",  // the signed-in athlete's own page
         .settingsPlace = "Set in Strava",
         .defaultTitleTemplate = "{placeName} {sport} ride",
         .defaultTextTemplate = kStravaText,
         .defaultHashtags = {}},
    }};
    // The enum's value is the index: `youtube` is 0 and takes the first row, `strava` is 4 and
    // takes the last. Moving a case without its row would give a platform another one's rules.
    return table[static_cast<std::size_t>(platform)];
}

// The first option doubles as the default, since `PublishPost::setting` falls back to it when the
// post stores no value and no field supplies one. Reordering the options therefore changes what
// untouched posts show.
PublishSetting choice(std::string id, std::string title, std::vector<std::string> options) {
    return {std::move(id), std::move(title), std::move(options), std::nullopt, std::nullopt};
}

// The empty list of options is what marks the setting as free text. With a `field`, that template
// field's text is shown until the user sets a value; without one, the setting starts empty.
PublishSetting freeText(std::string id, std::string title, std::optional<std::string> field = std::nullopt,
                        std::optional<std::string> help = std::nullopt) {
    return {std::move(id), std::move(title), {}, std::move(field), std::move(help)};
}

}  // namespace

std::string_view id(PublishPlatform platform) { return base::storedText(platform); }
// The qualified name is needed: a plain `title(platform)` in here would find this function itself
// and recurse without end.
std::string_view title(PublishPlatform platform) { return base::title(platform); }
const std::vector<std::string>& presetIDs(PublishPlatform platform) { return rules(platform).presetIDs; }

// The presets are returned by value, in the order of the ids. Since unknown ids are dropped, the
// result can be shorter than `presetIDs`, and it is empty for Strava, which lists none.
std::vector<ExportPreset> presets(PublishPlatform platform) {
    std::vector<ExportPreset> found;
    for (const auto& presetID : presetIDs(platform)) {
        if (auto preset = ExportPreset::named(presetID)) found.push_back(std::move(*preset));
    }
    return found;
}

bool hasTitle(PublishPlatform platform) { return rules(platform).hasTitle; }
std::string_view titleName(PublishPlatform platform) { return rules(platform).titleName; }
std::optional<int> titleLimit(PublishPlatform platform) { return rules(platform).titleLimit; }
std::string_view textName(PublishPlatform platform) { return rules(platform).textName; }
std::optional<int> textLimit(PublishPlatform platform) { return rules(platform).textLimit; }
std::optional<int> foldLength(PublishPlatform platform) { return rules(platform).foldLength; }
std::optional<int> hashtagLimit(PublishPlatform platform) { return rules(platform).hashtagLimit; }
bool hasTags(PublishPlatform platform) { return rules(platform).hasTags; }
bool linksClickable(PublishPlatform platform) { return rules(platform).linksClickable; }
std::u32string_view forbiddenCharacters(PublishPlatform platform) { return rules(platform).forbiddenCharacters; }
std::string_view uploadTitle(PublishPlatform platform) { return rules(platform).uploadTitle; }
std::string_view uploadURL(PublishPlatform platform) { return rules(platform).uploadURL; }
std::string_view settingsPlace(PublishPlatform platform) { return rules(platform).settingsPlace; }
std::string_view defaultTitleTemplate(PublishPlatform platform) { return rules(platform).defaultTitleTemplate; }
std::string_view defaultTextTemplate(PublishPlatform platform) { return rules(platform).defaultTextTemplate; }
// A reference into the static table, so it stays valid; a new post copies the list and can change
// its own copy freely.
const std::vector<std::string>& defaultHashtags(PublishPlatform platform) { return rules(platform).defaultHashtags; }

const std::vector<PublishSetting>& settings(PublishPlatform platform) {
    // The settings that several platforms share are made once and copied into their rows. They are
    // declared ahead of the table because its initializer reads them.
    static const auto visibility = choice("visibility", "Visibility", {"Public", "Unlisted", "Private", "Scheduled"});
    static const auto schedule = freeText("schedule", "Schedule", std::nullopt, "When it's Scheduled");
    static const auto madeForKids = choice("madeForKids", "Made for kids", {"No", "Yes"});
    static const auto altered = choice("altered", "Altered or synthetic content", {"No", "Yes"});
    // YouTube, Shorts and Facebook fill this from "place". Instagram has a "location" of its own,
    // with another title and filled from "placeName".
    static const auto location = freeText("location", "Location", "place");
    // Rows stand in enum order, as in `rules`. The ids are the keys under which a post keeps its
    // values, so renaming one would cut existing posts off from what they stored; titles can
    // change without that effect. An id has to be unique within its row, while different platforms
    // may reuse it.
    static const std::array<std::vector<PublishSetting>, 5> table = {{
        {visibility, schedule, freeText("playlist", "Playlist"),
         choice("category", "Category", {"Autos & Vehicles", "Sports", "Travel & Events", "People & Blogs"}),
         madeForKids, altered, freeText("recordingDate", "Recording date", "date"), location,
         choice("comments", "Comments", {"On", "Hold for review", "Off"})},
        {visibility, schedule, madeForKids, altered, location},
        {freeText("location", "Location tag", "placeName"), freeText("collaborators", "Collaborators"),
         choice("shareToFacebook", "Share to Facebook", {"No", "Yes"})},
        {choice("postTo", "Post to", {"Page", "Profile"}),
         choice("audience", "Audience", {"Public", "Friends", "Only me"}), location},
        {freeText("activity", "Activity", std::nullopt, "Its link or name, so you can find it again"),
         choice("privacy", "Who can see", {"Everyone", "Followers", "Only you"})},
    }};
    // The reference points into the static table, so callers can keep it.
    return table[static_cast<std::size_t>(platform)];
}

}  // namespace quarrow
