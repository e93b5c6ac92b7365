/*
 * Checks how media, timeline and compare entries read from JSON and write back to it. Three
 * questions recur: what a missing or null key turns into, which keys are written for an entry that
 * holds little, and whether a written entry reads back equal. The readers accept odd values, such
 * as an end before its start, and keep them; methods like clipRange and duration then show what a
 * caller gets from them. Sample values come from ProjectSamples.h, whose identifiers are random,
 * so a comparison has to use the same object on both sides.
 */
#include "Platform/Foundation/Json.h"
#include "ProjectSamples.h"
#include "QuarrowKit/Project/MediaEntries.h"
#include "QuarrowKit/Project/TimelineEntries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow {
namespace {

using ::testing::ElementsAre;

// Returns the keys in the order the object iterates them. ElementsAre compares order as well as
// content, so the expected lists in these tests are alphabetical.
std::vector<std::string> keysOf(const base::Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

TEST(MediaEntries, MissingKeysTakeTheirDefaults) {
    // Three cases in one: an empty list, an explicit null and a key the reader does not know. None
    // may fail the read or leave a trace in the entry.
    const auto ride = RideEntry::fromJson(base::parseJson(R"({"paths": [], "gpxOffset": null, "future": 1})"));
    EXPECT_EQ(ride, RideEntry{});
    EXPECT_TRUE(ride.urls().empty());
    EXPECT_THAT(keysOf(ride.toJson()), ElementsAre("gpxOffset", "paths"));  // the offset is always written

    const auto music = MusicEntry::fromJson(base::parseJson(R"({"path": "/m/song.m4a"})"));
    EXPECT_EQ(music.settings, MusicSettings{});
    EXPECT_EQ(music.settings.volume, 0.9);
    EXPECT_EQ(music.settings.rideVolume, 0.25);
    EXPECT_EQ(music.settings.fadeOut, 2.0);
    // The settings are written even though the source had none, so the defaults of the day are
    // fixed in the file once it is saved.
    EXPECT_THAT(keysOf(music.toJson()), ElementsAre("path", "settings"));

    const auto photo = PhotoEntry::fromJson(base::parseJson(R"({"path": "p.jpg", "bookmark": null})"));
    // The fields are filled by position, so a member added to PhotoEntry before the last one
    // shifts these. The null bookmark must read as no bookmark.
    EXPECT_EQ(photo, (PhotoEntry{"p.jpg", {}, {}, {}, {}, {}, {}, {}, {}}));
    EXPECT_THAT(keysOf(photo.toJson()), ElementsAre("path"));
    const auto activity = ActivityEntry::fromJson(base::parseJson(R"({"path": "a.fit"})"));
    EXPECT_THAT(keysOf(activity.toJson()), ElementsAre("path"));
}

TEST(MediaEntries, BookmarksAreCarriedButPathsLocateTheFiles) {
    // Linux has no bookmarks: whatever they hold, each chapter is found by its own path.
    struct Case {
        std::vector<std::string> paths;
        // The bookmark count disagrees with the path count on purpose: one for two paths, three
        // for one path, and no list at all.
        std::optional<std::vector<Bookmark>> bookmarks;
    };
    const Case cases[] = {
        {{"/a/GX010001.MP4", "/a/GX020001.MP4"}, std::vector<Bookmark>{{1, 2}}},
        {{"/a/GX010001.MP4"}, std::vector<Bookmark>{{1}, {2}, {3}}},
        {{"/a/GX010001.MP4"}, std::nullopt},
    };
    for (const auto& [paths, bookmarks] : cases) {
        RideEntry ride;
        ride.paths = paths;
        ride.bookmarks = bookmarks;
        EXPECT_EQ(ride.urls(), (std::vector<std::filesystem::path>(paths.begin(), paths.end())));
        // A list of the wrong length has to survive as it is, neither trimmed nor padded to the
        // number of paths.
        EXPECT_EQ(RideEntry::fromJson(ride.toJson()), ride);
    }
    PhotoEntry photo{"/p/summit.jpg", Bookmark{0, 255}, {}, {}, {}, {}, {}, {}, {}};
    EXPECT_EQ(photo.url(), "/p/summit.jpg");
    // Bookmarks are written as Base64. The bytes 0 and 255 split into the six-bit groups 0, 15 and
    // 60, which are A, P and 8, and one = pads the missing third byte.
    EXPECT_EQ(photo.toJson()["bookmark"], "AP8=");
    EXPECT_EQ(PhotoEntry::fromJson(photo.toJson()), photo);
}

TEST(MediaEntries, AClipRangeNeedsBothPointsInOrder) {
    // NaN compares false with everything, so a check that only rejects a start greater than the
    // end would let it through.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> start, end;
        std::optional<ClosedRange> range;
    };
    const Case cases[] = {
        {3, 9, ClosedRange{3, 9}},
        {4, 4, ClosedRange{4, 4}},
        {9, 3, std::nullopt},  // an out point before the in point: the ride opens whole
        {3, std::nullopt, std::nullopt},
        {std::nullopt, 9, std::nullopt},
        {nan, 9, std::nullopt},
    };
    for (const auto& [start, end, range] : cases) {
        RideEntry ride;
        ride.clipStart = start;
        ride.clipEnd = end;
        EXPECT_EQ(ride.clipRange(), range);
    }
    // Such an entry reads, writes and reads again as it was.
    const auto ride = RideEntry::fromJson(base::parseJson(R"({"paths": ["r.mp4"], "clipStart": 90, "clipEnd": 10})"));
    // The reader does not swap or drop points that are out of order; only clipRange refuses them.
    EXPECT_EQ(ride.clipStart, 90);
    EXPECT_EQ(ride.clipEnd, 10);
    EXPECT_EQ(RideEntry::fromJson(ride.toJson()), ride);
}

TEST(TimelineEntries, AnEmptyTimelineReadsWithDefaultsAndANewIdentifier) {
    const base::Json empty = base::Json::object();
    const auto first = TimelineEntry::fromJson(empty);
    const auto second = TimelineEntry::fromJson(empty);
    // Both come from the same object, so the identifier is made anew on each read. Equality across
    // a save therefore depends on the id being written.
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.name, "Timeline");
    EXPECT_TRUE(first.clips.empty());
    EXPECT_EQ(first.presetID, "youtube-1080p");
    EXPECT_EQ(first.overlay, OverlayConfig());
    EXPECT_EQ(first.transition, ClipTransition::cut());
    EXPECT_EQ(first.metrics, MontageMetrics::perClip);
    EXPECT_FALSE(first.startFade || first.endFade || first.music || first.rideTexts || first.photoTexts);
    // Optional parts that are unset leave no key at all, not a null.
    EXPECT_THAT(keysOf(first.toJson()),
                ElementsAre("clips", "id", "metrics", "name", "overlay", "presetID", "transition"));
}

TEST(TimelineEntries, IdentifiersAreUpperCaseAndReadInEitherCase) {
    const auto timeline = TimelineEntry::fromJson(base::parseJson(R"({"id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"})"));
    // The identifier is parsed, not kept as text, so a file written in lower case changes its
    // spelling when saved.
    EXPECT_EQ(timeline.toJson()["id"], "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

TEST(TimelineEntries, ClipConstructorsStoreOnlyWhatWasGiven) {
    // The arguments are the photo's index and a length in seconds: the clip always starts at 0 and
    // ends at that length.
    const auto photo = ClipEntry::forPhoto(2, 4);
    EXPECT_EQ(photo.start, 0);
    EXPECT_EQ(photo.end, 4);
    EXPECT_EQ(photo.duration(), 4);
    EXPECT_THAT(keysOf(photo.toJson()), ElementsAre("end", "photo", "start"));
    EXPECT_THAT(keysOf(ClipEntry::forPhoto(2, 4, std::nullopt, true).toJson()),
                ElementsAre("end", "photo", "slowZoom", "start"));

    const auto ride = ClipEntry::forRide(0, 5, 9, std::nullopt, std::nullopt, ClipEffects{});
    // Effects that hold nothing are stored as none, so passing a default ClipEffects equals
    // passing no effects.
    EXPECT_EQ(ride.effects, std::nullopt);
    EXPECT_THAT(keysOf(ride.toJson()), ElementsAre("end", "ride", "start"));
    const auto effects = testing::sampleEffects(5);
    // The sample's punch lies at 10, past the clip's end at 9. It is kept, so the constructor does
    // not trim effects to the clip.
    EXPECT_EQ(ClipEntry::forRide(0, 5, 9, std::nullopt, std::nullopt, effects).effects, effects);

    // The reader takes what the file holds: a clip naming neither a ride nor a photo, or an end before its
    // start, is for whoever resolves it.
    const auto bare = ClipEntry::fromJson(base::parseJson(R"({"start": 8, "end": 2})"));
    EXPECT_FALSE(bare.ride || bare.photo);
    // The duration is plainly end minus start, 2 - 8 = -6, so callers must be ready for a negative
    // one.
    EXPECT_EQ(bare.duration(), -6);
}

TEST(TimelineEntries, AnEmptyCompareEntryIsARaceWithoutNames) {
    const auto compare = CompareEntry::fromJson(base::Json::object());
    EXPECT_EQ(compare.mode, CompareMode::race);
    EXPECT_TRUE(compare.names.empty());
    EXPECT_FALSE(compare.a || compare.b || compare.sync || compare.marks || compare.framings || compare.layout);
    EXPECT_THAT(keysOf(compare.toJson()), ElementsAre("mode", "names"));

    // Marks are new objects on every read; the entry is still the same.
    CompareEntry marked;
    marked.marks = std::vector<SyncMark>{{1, 2}, {3, 4}};
    marked.sync = RideAlignment::Method::gps;
    EXPECT_EQ(CompareEntry::fromJson(marked.toJson()), marked);
    CompareEntry moved = marked;
    // The copy owns its marks, so this leaves the other entry alone. It also proves that equality
    // looks at the values inside the marks, without which the round trip above would show little.
    moved.marks->at(1).b = 4.5;
    EXPECT_FALSE(moved == marked);
}

TEST(TimelineEntries, TitleMapsKeyOnlyItemsWithTitles) {
    const std::vector<TextOverlay> titles = {testing::sampleTitle(1, 0)};
    // The position in the list becomes the key. Positions 1 and 4 hold nothing and 2 holds an
    // empty list, so only 0 and 3 get one.
    const auto map = indexTextMap({titles, std::nullopt, std::vector<TextOverlay>{}, titles, std::nullopt});
    ASSERT_TRUE(map);
    EXPECT_THAT(keysOf(base::json::toJson(*map)), ElementsAre("0", "3"));
    EXPECT_EQ(textsOf(map, 3), titles);
    EXPECT_EQ(textsOf(map, 1), std::nullopt);
    // With no titles anywhere there is no map at all, rather than an empty one.
    EXPECT_EQ(indexTextMap({std::nullopt, std::vector<TextOverlay>{}}), std::nullopt);
    EXPECT_EQ(textsOf(IndexTextMap{{"03", titles}}, 3), std::nullopt);  // a leading zero is never found
}

TEST(TimelineEntries, AFullTimelineRoundTrips) {
    // Built once and compared with itself: a second call of fullDocument would carry other random
    // identifiers.
    const TimelineEntry timeline = testing::fullDocument().timelines->front();
    EXPECT_EQ(TimelineEntry::fromJson(timeline.toJson()), timeline);
}

}  // namespace
}  // namespace quarrow
