/*
 * Pins down the rules for showing and editing a publish post: caption folding, preview lines,
 * thumbnail shape, video path, posted state, links and settings, and then the extraction of a
 * still frame from a video. Most tests are tables: a loop feeds a row's input to one function and
 * compares the result with the row's expected columns, where an empty optional means there is
 * nothing to show or store. Posts are built afresh in memory, so no state passes between tests.
 * Only the frame test at the end writes a file itself and relies on generated clips.
 */
#include "PublishWorkspace/PostPanelRules.h"

#include "Platform/Foundation/UnicodeText.h"
#include "PublishWorkspace/PostThumbnail.h"
#include "Support/Desktop.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>

namespace quarrow::app {
namespace {

// Counts pieces, not bytes, so a piece of several code points gives a text whose length in visible
// characters is still `times`. Zero or a negative count gives an empty string.
std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

PublishPost post(PublishPlatform platform) { return PublishPost("Ride", platform, PublishPost::Source::timeline()); }

TEST(PostPanelRules, CaptionsFoldAtThePlatformsLengthInCharactersAsSeen) {
    const std::string letters150 = repeated("a", 150);
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character, 18 bytes
    const std::string accented = "e\u0301";                                   // one character, 3 bytes
    const struct Row {
        const char* name;
        PublishPlatform platform;
        std::string text;
        // The expected text includes the ellipsis and the space after it. These come on top of the
        // limit: a 151-character YouTube caption shows 150 characters plus those two.
        std::string shown;
        bool cut;
    } rows[] = {
        {"150 whole", PublishPlatform::youtube, letters150, letters150, false},
        {"151 cut after 150", PublishPlatform::youtube, letters150 + "b", letters150 + "\u2026 ", true},
        {"shorts as youtube", PublishPlatform::youtubeShorts, letters150 + "b", letters150 + "\u2026 ", true},
        {"instagram at 125", PublishPlatform::instagram, repeated("a", 126), repeated("a", 125) + "\u2026 ", true},
        {"facebook at 250", PublishPlatform::facebook, repeated("a", 251), repeated("a", 250) + "\u2026 ", true},
        {"facebook 250 whole", PublishPlatform::facebook, repeated("a", 250), repeated("a", 250), false},
        {"strava never", PublishPlatform::strava, repeated("a", 900), repeated("a", 900), false},
        {"emoji count one each", PublishPlatform::youtube, repeated(family, 150), repeated(family, 150), false},
        {"emoji cut whole", PublishPlatform::youtube, repeated(family, 151), repeated(family, 150) + "\u2026 ", true},
        {"accents cut whole", PublishPlatform::instagram, repeated(accented, 126), repeated(accented, 125) + "\u2026 ",
         true},
        {"spaces before the cut go", PublishPlatform::youtube, repeated("a", 140) + repeated(" ", 9) + "\nmore text",
         repeated("a", 140) + "\u2026 ", true},
        {"leading spaces of a long text go", PublishPlatform::youtube, "   " + repeated("a", 160),
         repeated("a", 147) + "\u2026 ", true},
        {"leading spaces of a short text stay", PublishPlatform::youtube, "   short", "   short", false},
        {"line breaks inside stay", PublishPlatform::instagram, "a\nb" + repeated("c", 130),
         "a\nb" + repeated("c", 122) + "\u2026 ", true},
        {"empty", PublishPlatform::youtube, "", "", false},
    };
    // The trace adds the row's name to a failure message, and EXPECT rather than ASSERT lets the
    // remaining rows run after a mismatch. The row with three leading spaces shows the order of
    // steps: the cut at 150 counts the spaces, then trimming removes them, which leaves 147
    // letters, not 150.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto fold = postPanel::folded(row.text, row.platform);
        EXPECT_EQ(fold.text, row.shown);
        EXPECT_EQ(fold.cut, row.cut);
    }
    // The limit is filled in even when nothing is cut. A platform that never folds reports the
    // caption's own length, so "abc" gives 3.
    EXPECT_EQ(postPanel::folded(letters150, PublishPlatform::youtube).limit, 150);
    EXPECT_EQ(postPanel::folded("abc", PublishPlatform::strava).limit, 3) << "the text's own length";
    EXPECT_EQ(postPanel::foldTooltip(150),
              "About the first 150 characters show before \u201cmore\u201d: put the best part first");
}

TEST(PostPanelRules, PreviewLinesByPlatform) {
    auto youtube = post(PublishPlatform::youtube);
    // Five tags go in and the first three come out, in their order and joined by single spaces.
    // With no tags the line is absent, not an empty string.
    youtube.hashtags = {"#a", "#b", "#c", "#d", "#e"};
    EXPECT_EQ(postPanel::hashtagLine(youtube), "#a #b #c");
    youtube.hashtags = {"#a"};
    EXPECT_EQ(postPanel::hashtagLine(youtube), "#a");
    youtube.hashtags.clear();
    EXPECT_FALSE(postPanel::hashtagLine(youtube));
    auto instagram = post(PublishPlatform::instagram);
    instagram.hashtags = {"#a", "#b"};
    EXPECT_FALSE(postPanel::hashtagLine(instagram)) << "only YouTube lists them above the title";

    const struct {
        PublishPlatform platform;
        // What an empty title turns into. No value means the platform has no title line at all, so
        // the check with a real title is skipped for those rows.
        std::optional<std::string> empty;
    } titles[] = {
        {PublishPlatform::youtube, "No title"},    {PublishPlatform::youtubeShorts, "No title"},
        {PublishPlatform::strava, "No name"},      {PublishPlatform::instagram, std::nullopt},
        {PublishPlatform::facebook, std::nullopt},
    };
    for (const auto& row : titles) {
        SCOPED_TRACE(std::string(id(row.platform)));
        EXPECT_EQ(postPanel::titleLine(row.platform, ""), row.empty);
        if (row.empty) {
            EXPECT_EQ(postPanel::titleLine(row.platform, "Hills"), "Hills");
        }
    }
}

TEST(PostPanelRules, ThumbnailShapeAndPlaceholder) {
    EXPECT_DOUBLE_EQ(postPanel::thumbnailAspect(std::string("youtube-shorts")), 1080.0 / 1920.0);
    EXPECT_DOUBLE_EQ(postPanel::thumbnailAspect(std::string("instagram-feed")), 0.8);
    EXPECT_DOUBLE_EQ(postPanel::thumbnailAspect(std::nullopt), 16.0 / 9.0);
    // An unknown id must behave exactly like a missing one: the 16:9 shape here and the symbol
    // placeholder below.
    EXPECT_DOUBLE_EQ(postPanel::thumbnailAspect(std::string("nonsense")), 16.0 / 9.0);
    EXPECT_EQ(postPanel::placeholder(std::string("youtube-shorts")), postPanel::Placeholder::renderNote);
    EXPECT_EQ(postPanel::placeholder(std::nullopt), postPanel::Placeholder::symbol);
    EXPECT_EQ(postPanel::placeholder(std::string("nonsense")), postPanel::Placeholder::symbol);
}

TEST(PostPanelRules, TheVideoIsAPlainNameInThePostsFolder) {
    const std::filesystem::path folder = "/p/Publish/2024-06-01 YouTube – Ride";
    const struct {
        std::optional<std::string> file;
        // True only for a single plain file name. "..mp4" passes because just the exact names "."
        // and ".." are refused, not everything that starts with dots.
        bool found;
    } rows[] = {
        {"video.mp4", true}, {std::nullopt, false},  {"", false},        {".", false},    {"..", false},
        {"../x.mp4", false}, {"/etc/passwd", false}, {"a/b.mp4", false}, {"..mp4", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file.value_or("<none>"));
        const auto path = postPanel::videoPath(folder, row.file);
        EXPECT_EQ(path.has_value(), row.found);
        if (path) {
            // Nothing here creates the folder, so the answer has to come from the name alone.
            // Joining an absolute path with `/` would replace the folder, and "../x.mp4" would
            // climb out of it; an accepted name must leave the folder as the direct parent.
            EXPECT_EQ(path->parent_path(), folder);
        }
    }
}

TEST(PostPanelRules, MarkingPostedKeepsTheDateAndATrimmedLink) {
    // Taken once, so the stored date can be compared for exact equality.
    const auto now = base::Date::now();
    const struct {
        const char* typed;
        std::optional<std::string> stored;
    } rows[] = {
        {"  https://example.com/v/1 \n", "https://example.com/v/1"},
        {"", std::nullopt},
        {" \t\n", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        auto p = post(PublishPlatform::youtube);
        postPanel::markPosted(p, row.typed, now);
        EXPECT_EQ(p.postedAt, now);
        EXPECT_EQ(p.postURL, row.stored);
        // Holds for the blank rows too: a post counts as posted without a link. Undoing it must
        // clear both the date and the link.
        EXPECT_EQ(p.status(), PublishPost::Status::posted);
        postPanel::markNotPosted(p);
        EXPECT_FALSE(p.postedAt);
        EXPECT_FALSE(p.postURL);
    }
}

TEST(PostPanelRules, OnlyLinksThatReadAsAddressesShowAndOnlyWebAddressesOpen) {
    const struct {
        const char* link;
        bool shown;
        bool opens;
    } rows[] = {
        {"https://example.com/watch?v=1", true, true},
        {"http://example.com", true, true},
        {"HTTPS://EXAMPLE.COM/x", true, true},
        {"file:///etc/passwd", true, false},
        {"javascript:alert(1)", true, false},
        {"ftp://example.com/video", true, false},
        {"example.com", true, false},
        {"https://", true, false},
        {"not a link", false, false},
        {"", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.link);
        EXPECT_EQ(postPanel::postLink(std::string(row.link)).has_value(), row.shown);
        EXPECT_EQ(isWebAddress(row.link), row.opens);
    }
    EXPECT_FALSE(postPanel::postLink(std::nullopt));
}

TEST(PostPanelRules, SettingsKeepAnEmptyValueOverTheTemplateField) {
    auto p = post(PublishPlatform::youtube);
    const auto& all = settings(p.platform);
    const auto picked =
        std::find_if(all.begin(), all.end(), [](const PublishSetting& s) { return !s.options.empty(); });
    // Stops the test before an end iterator is dereferenced, should the platform have no setting
    // with options.
    ASSERT_NE(picked, all.end());
    EXPECT_EQ(p.setting(*picked, {}), picked->options.front()) << "untouched: the first option";
    // Reading the default must not store it; an entry appears only once a value is set.
    EXPECT_FALSE(p.settings.count(picked->id));
    postPanel::setSetting(p, picked->id, picked->options.back());
    EXPECT_EQ(p.setting(*picked, {}), picked->options.back());

    const auto typed =
        std::find_if(all.begin(), all.end(), [](const PublishSetting& s) { return s.options.empty() && s.field; });
    ASSERT_NE(typed, all.end());
    // The map is keyed by the setting's field, not by its id.
    const std::map<std::string, std::string> fields{{*typed->field, "From the ride"}};
    EXPECT_EQ(p.setting(*typed, fields), "From the ride");
    // A stored empty string differs from no entry: the first overrides the template field, the
    // second falls back to it.
    postPanel::setSetting(p, typed->id, "");
    EXPECT_EQ(p.setting(*typed, fields), "") << "the user's empty text wins";
}

TEST(PostThumbnail, TheFrameAt2SecondsFitsIn640Pixels) {
    // The clip lasts three seconds so that a frame exists at the 2-second mark. The longer side is
    // scaled to 640 and the shape is kept: 1920x1080 shrinks to a third, 640x360, and the upright
    // 540x960 below to two thirds, 360x640.
    const auto wide = quarrow::testing::ffmpegFile(
        "post-wide-3s.mp4", "-f lavfi -i testsrc2=size=1920x1080:rate=30:duration=3 -c:v libx264 -pix_fmt yuv420p");
    const auto frame = postFrame(wide);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 640);
    EXPECT_EQ(frame->height(), 360);

    const auto tall = quarrow::testing::ffmpegFile(
        "post-tall-3s.mp4", "-f lavfi -i testsrc2=size=540x960:rate=30:duration=3 -c:v libx264 -pix_fmt yuv420p");
    const auto upright = postFrame(tall);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width(), 360);
    EXPECT_EQ(upright->height(), 640);

    EXPECT_FALSE(postFrame("/no/such/video.mp4"));
    const quarrow::testing::ScratchDirectory scratch;
    const auto junk = scratch / "video.mp4";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // postFrame opens the file. This covers a file that exists but cannot be decoded, as opposed
    // to the missing one above.
    std::ofstream(junk) << "not a video";
    EXPECT_FALSE(postFrame(junk));
}

}  // namespace
}  // namespace quarrow::app
