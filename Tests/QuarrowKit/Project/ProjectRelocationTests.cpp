/*
 * Checks how a project follows files that were moved or renamed. A map from old to new path goes
 * into relocating, which returns a changed copy and leaves the document it was called on alone.
 * Stored bookmarks describe the old place, so they are dropped along with a move, under a
 * different rule for rides than for files remembered singly. The last tests tie relocating to
 * storedPaths, which lists what a move has to cover, and settle which spellings of a path count as
 * the same.
 */
#include "Platform/Foundation/Json.h"
#include "ProjectSamples.h"
#include "QuarrowKit/Project/ProjectDocument.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quarrow {
namespace {

TEST(ProjectRelocation, AnEmptyMapChangesNothing) {
    const ProjectDocument document = testing::fullDocument();
    // Bookmarks are part of the comparison, so a file outside the map must keep its own.
    EXPECT_EQ(document.relocating({}), document);
}

TEST(ProjectRelocation, AMovedChapterTakesTheRidesBookmarksWithIt) {
    ProjectDocument document;
    RideEntry ride;
    ride.paths = {"/old/GX010001.MP4", "/old/GX020001.MP4"};
    // One bookmark for each path, in the same order.
    ride.bookmarks = std::vector<Bookmark>{{1}, {2}};
    ride.gpx = "/tracks/t.gpx";
    document.rides = {ride};

    // Only the second chapter is in the map.
    const auto moved = document.relocating({{"/old/GX020001.MP4", "/new/GX020001.MP4"}});
    EXPECT_EQ(moved.rides[0].paths, (std::vector<std::string>{"/old/GX010001.MP4", "/new/GX020001.MP4"}));
    // The list goes as a whole, although the first chapter stayed where it was: one changed path
    // is enough.
    EXPECT_EQ(moved.rides[0].bookmarks, std::nullopt);
    EXPECT_EQ(moved.rides[0].gpx, "/tracks/t.gpx");
    EXPECT_EQ(document.rides[0].paths[1], "/old/GX020001.MP4");  // the original is untouched

    // Paths that map to themselves keep the bookmarks; a moved GPX track leaves the chapters alone.
    const auto same = document.relocating({{"/old/GX010001.MP4", "/old/GX010001.MP4"}, {"/tracks/t.gpx", "/p/t.gpx"}});
    EXPECT_EQ(same.rides[0].bookmarks, ride.bookmarks);
    EXPECT_EQ(same.rides[0].paths, ride.paths);
    EXPECT_EQ(same.rides[0].gpx, "/p/t.gpx");
}

TEST(ProjectRelocation, FilesRememberedOneByOneLoseTheirBookmarkWhenInTheMap) {
    ProjectDocument document;
    // Only the first photo will be in the map; the second shows what happens to the others.
    document.photos = {{"/p/a.jpg", Bookmark{1}, 4.0, {}, {}, {}, {}, {}, {}},
                       {"/p/b.jpg", Bookmark{2}, {}, {}, {}, {}, {}, {}, {}}};
    document.activities = {{"/a/ride.fit", Bookmark{3}, 60.0, {}, {}}};
    const auto moved = document.relocating({{"/p/a.jpg", "/p/a.jpg"}, {"/a/ride.fit", "/project/media/ride.fit"}});
    EXPECT_EQ(moved.photos[0].path, "/p/a.jpg");
    EXPECT_EQ(moved.photos[0].bookmark, std::nullopt);  // even when it maps to itself
    EXPECT_EQ(moved.photos[0].duration, 4.0);
    // Whole equality covers the bookmark too: being outside the map is what preserves it.
    EXPECT_EQ(moved.photos[1], document.photos[1]);
    EXPECT_EQ(moved.activities[0].path, "/project/media/ride.fit");
    EXPECT_EQ(moved.activities[0].bookmark, std::nullopt);
    // Only path and bookmark change; what the user set on the file stays.
    EXPECT_EQ(moved.activities[0].timeShift, 60.0);
}

TEST(ProjectRelocation, MusicMovesInTheSingleTimelineKeysAndInEveryTimeline) {
    ProjectDocument document;
    document.music = testing::sampleMusic();
    // The key is read from the sample itself, so the test still holds if the sample's path
    // changes.
    const std::map<std::string, std::string> moves = {{document.music->path, "/project/media/song.m4a"}};

    auto moved = document.relocating(moves);
    EXPECT_EQ(moved.music->path, "/project/media/song.m4a");
    EXPECT_EQ(moved.music->bookmark, std::nullopt);
    EXPECT_EQ(moved.music->settings, document.music->settings);
    // A document without a list of timelines must not gain one by being relocated.
    EXPECT_EQ(moved.timelines, std::nullopt);

    TimelineEntry withSong, without;
    withSong.music = document.music;
    // The same song sits in the first and last timelines, with one lacking music between them, so
    // stopping at the first match or at a gap would show.
    document.timelines = std::vector<TimelineEntry>{withSong, without, withSong};
    moved = document.relocating(moves);
    for (const size_t i : {0, 2}) EXPECT_EQ(moved.timelines->at(i).music->path, "/project/media/song.m4a");
    EXPECT_EQ(moved.timelines->at(1).music, std::nullopt);
}

TEST(ProjectRelocation, TheLogoMovesWithTheProject) {
    // No bookmark finds a moved logo on Linux, so its path must follow like every other file's.
    ProjectDocument document;
    document.overlay = testing::sampleOverlay();
    TimelineEntry timeline;
    timeline.overlay = testing::sampleOverlay();
    TimelineEntry plain;
    document.timelines = std::vector<TimelineEntry>{timeline, plain};
    // Read before the move, since the same path is stored in both overlays and one map entry has
    // to change both.
    const std::string logo = document.overlay.logo->path;

    const auto moved = document.relocating({{logo, "/project/media/logo.png"}});
    for (const OverlayConfig* overlay : {&moved.overlay, &moved.timelines->at(0).overlay}) {
        // Stops the test here if the logo was lost, because the lines below dereference it.
        ASSERT_TRUE(overlay->logo);
        EXPECT_EQ(overlay->logo->path, "/project/media/logo.png");
        EXPECT_EQ(overlay->logo->bookmark, std::nullopt);
        EXPECT_EQ(overlay->logo->position, LogoOverlay::Position::bottomRight);
    }
    EXPECT_EQ(moved.timelines->at(1), plain);
    // A map that names no stored path is like an empty one: even the logo's bookmark stays.
    EXPECT_EQ(document.relocating({{"/elsewhere.png", "/x.png"}}), document);
}

// What a rename moves is told by `storedPaths`: it must name every path `relocating` moves, and only those.
TEST(ProjectRelocation, TheStoredPathsAreThePathsRelocatingMoves) {
    ProjectDocument document = testing::fullDocument();
    // Gives the document a song and a logo that no other part of it uses, so they are found only
    // if every timeline in the list is searched.
    TimelineEntry other;
    other.music = testing::sampleMusic();
    other.music->path = "/songs/other.m4a";
    other.overlay = testing::sampleOverlay();
    other.overlay.logo->path = "/logos/other.png";
    auto timelines = document.allTimelines();
    timelines.push_back(other);
    document.timelines = timelines;

    const auto paths = document.storedPaths();
    std::map<std::string, std::string> moves;
    // emplace ignores a key it already has, so a path listed twice would leave the map smaller
    // than the list. The first timeline's song is such a risk, being mirrored in the
    // single-timeline keys.
    for (const auto& path : paths) moves.emplace(path, "/moved" + path);
    EXPECT_EQ(moves.size(), paths.size()) << "each once";
    EXPECT_THAT(paths, ::testing::IsSupersetOf({"/songs/other.m4a", "/logos/other.png"}));
    const auto moved = document.relocating(moves);
    // Encoded, the moved document holds none of the paths as they were, and the same number of moved ones.
    const auto text = [](const ProjectDocument& d) {
        // Plain slashes matter: written as \/ the paths would not be found by the searches below.
        return base::writeJson(d.toJson(), base::Layout::compact, base::Slashes::plain);
    };
    const std::string before = text(document);
    const std::string after = text(moved);
    for (const auto& path : paths) {
        // Proves that the search can find the path at all, without which the next check would pass
        // for nothing. The quotes are needed as well: "/moved/tmp/a.gpx" contains /tmp/a.gpx, but
        // not with a quote directly before it.
        EXPECT_NE(before.find('"' + path + '"'), std::string::npos) << path;
        EXPECT_EQ(after.find('"' + path + '"'), std::string::npos) << path << " did not move";
    }
    // An equal count means that no path was lost and no two were merged into one.
    EXPECT_EQ(moved.storedPaths().size(), paths.size());
    for (const auto& path : moved.storedPaths()) EXPECT_TRUE(path.starts_with("/moved/")) << path;
}

TEST(ProjectRelocation, CanonicallyEquivalentPathsMatch) {
    ProjectDocument document;
    // Here the accent is a separate combining character and the map's key has the single letter é;
    // the ride below has it the other way round, so both directions are tried.
    document.photos = {{"/p/Cafe\u0301.jpg", {}, {}, {}, {}, {}, {}, {}, {}}};
    RideEntry ride;
    ride.paths = {"/r/Caf\u00e9/GX010001.MP4"};
    ride.bookmarks = std::vector<Bookmark>{{7}};
    document.rides = {ride};

    const auto moved = document.relocating(
        {{"/p/Caf\u00e9.jpg", "/new/photo.jpg"}, {"/r/Cafe\u0301/GX010001.MP4", "/r/Caf\u00e9/GX010001.MP4"}});
    EXPECT_EQ(moved.photos[0].path, "/new/photo.jpg");
    // The ride's path maps onto an equivalent spelling of itself: it did not move, so its bookmarks stay.
    EXPECT_EQ(moved.rides[0].bookmarks, ride.bookmarks);
    // No other normalisation: case and repeated slashes are part of the path.
    EXPECT_EQ(document.relocating({{"/P/Café.jpg", "/x"}, {"/p//Café.jpg", "/y"}}), document);
}

}  // namespace
}  // namespace quarrow
