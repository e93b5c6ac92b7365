/*
 * Checks a short black movie that is written to a cache folder when first asked for, then reused
 * to fill stretches of a video track. Every test gives its BlankVideo a scratch folder of its own,
 * so no movie from an earlier test can answer source(). The tests meet the file absent, present,
 * damaged, wanted by several threads and impossible to write. Its 2 s length also sets the pieces
 * expected of insert().
 */
#include "QuarrowKit/Rides/Composition/BlankVideo.h"

#include "Platform/Media/VideoFrameReader.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace quarrow {
namespace {

using media::MediaTime;

std::size_t filesIn(const std::filesystem::path& folder) {
    // The empty braces become a default directory_iterator, which is the end iterator, so the
    // distance is the number of entries.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(BlankVideo, WrittenOnceAndReused) {
    testing::ScratchDirectory folder;
    BlankVideo blank(folder / "cache");
    const BlankVideo::Source first = blank.source();
    ASSERT_TRUE(std::filesystem::exists(blank.url()));
    EXPECT_EQ(blank.url().filename(), "QuarrowKit-blank-v1.mov");
    EXPECT_EQ(filesIn(blank.folder()), 1u);  // no temporary file left beside it
    EXPECT_NEAR(first.duration, 2, 1e-9);
    const media::VideoTrackInfo& video = *first.track.track().video;
    EXPECT_EQ(video.codedSize, (media::Size{160, 90}));
    media::VideoFrameReader reader(first.asset);
    const auto frame = reader.frame(MediaTime(1, 1));
    ASSERT_TRUE(frame);
    // Row 45 and column 80 are the middle of the 160 × 90 picture; at 4 bytes a pixel, 4 · 80 + 1
    // is that pixel's second byte.
    EXPECT_LT(frame->row(45)[4 * 80 + 1], 20);  // black

    // The same process gets the same source without opening the file again …
    EXPECT_EQ(blank.source().asset, first.asset);
    // … and a later run opens the file it finds instead of writing it.
    const auto written = std::filesystem::last_write_time(blank.url());
    BlankVideo later(blank.folder());
    EXPECT_NE(later.source().asset, first.asset);
    EXPECT_EQ(std::filesystem::last_write_time(later.url()), written);
}

TEST(BlankVideo, DamagedFileIsWrittenAgain) {
    for (const std::string content : {"", "not a movie at all"}) {
        SCOPED_TRACE(content.size());
        testing::ScratchDirectory folder;
        BlankVideo blank(folder.path());
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before source() looks at it.
        std::ofstream(blank.url()) << content;
        EXPECT_NEAR(blank.source().duration, 2, 1e-9);
        EXPECT_GT(std::filesystem::file_size(blank.url()), 100u);
    }
}

TEST(BlankVideo, ConcurrentCallersShareOneLoading) {
    testing::ScratchDirectory folder;
    BlankVideo blank(folder.path());
    std::vector<std::shared_ptr<const media::Asset>> assets(4);
    {
        // Leaving this block joins the threads, so every element is set before the comparison
        // below.
        std::vector<std::jthread> callers;
        for (auto& asset : assets) callers.emplace_back([&] { asset = blank.source().asset; });
    }
    for (const auto& asset : assets) EXPECT_EQ(asset, assets.front());
}

TEST(BlankVideo, InsertLaysTheMovieEndToEnd) {
    testing::ScratchDirectory folder;
    BlankVideo blank(folder.path());
    const struct {
        double duration;
        std::vector<double> pieces;
    } rows[] = {{0.000001, {}}, {4, {2, 2}}, {4.5, {2, 2, 0.5}}, {1, {1}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.duration);
        media::Composition composition;
        media::CompositionTrack& track = *composition.addTrack(media::TrackKind::video);
        blank.insert(row.duration, track, 1);
        std::vector<double> pieces;
        for (const auto& segment : track.segments()) {
            if (segment.isEmpty()) continue;
            pieces.push_back(segment.target.duration.seconds());
            EXPECT_EQ(segment.source->range.start, MediaTime());
        }
        EXPECT_EQ(pieces, row.pieces);
        if (!row.pieces.empty()) {
            EXPECT_NEAR(track.timeRange().end().seconds(), 1 + row.duration, 1e-9);
        }
    }
}

TEST(BlankVideo, FolderThatCannotBeWrittenFailsAndTheNextCallTriesAgain) {
    testing::ScratchDirectory folder;
    const std::filesystem::path blocked = folder / "blocked";
    std::ofstream(blocked) << "a file where the folder should be";
    BlankVideo blank(blocked / "cache");
    // A plain file stands where the parent folder is needed. Once it is removed the same object
    // succeeds, so a failure is not remembered.
    EXPECT_ANY_THROW(blank.source());
    std::filesystem::remove(blocked);
    EXPECT_NEAR(blank.source().duration, 2, 1e-9);
}

}  // namespace
}  // namespace quarrow
