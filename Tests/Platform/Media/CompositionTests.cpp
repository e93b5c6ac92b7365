/*
 * Exercises how a composition track edits its list of segments, how a composition numbers its
 * tracks and which input both refuse. A typical test opens one clip, applies edits to a track in
 * sequence and compares the segments as one line of text, so an expected layout depends on the
 * edits before it. Where text is too coarse, exact times or a segment's mapping back to source
 * time are compared. Ranges passed to an insert are source times, while the point of insertion and
 * the ranges scaled or removed are composition times.
 */
#include "Platform/Media/Composition.h"

#include "MediaFixtures.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Media/MediaError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow::media {
namespace {

using testing::fixture;

// In ticks of 1/90000 s the simple fractions used here are whole numbers (0.5 s is 45000), so
// results can be compared with `==`.
MediaTime s(double seconds) { return MediaTime::fromSeconds(seconds, 90000); }
TimeRange range(double start, double end) { return TimeRange::fromStartEnd(s(start), s(end)); }

// "0-2:1-3 | 2-3:gap": each segment's composition range and source range, in seconds.
std::string layout(const CompositionTrack& track) {
    // `%g` keeps six significant digits and drops trailing zeros, so smaller differences do not
    // show; a test of exact ends has to compare `MediaTime` values instead.
    std::string text;
    for (const CompositionSegment& segment : track.segments()) {
        if (!text.empty()) text += " | ";
        text += base::formatted("%g-%g:", segment.target.start.seconds(), segment.target.end().seconds());
        text += segment.source ? base::formatted("%g-%g", segment.source->range.start.seconds(),
                                                 segment.source->range.end().seconds())
                               : "gap";
    }
    return text;
}

struct Sources {
    AssetTrack video;
    AssetTrack audio;
};

Sources sources() {
    const auto asset = Asset::open(fixture("count-25.mp4"));
    return {*AssetTrack::first(asset, TrackKind::video), *AssetTrack::first(asset, TrackKind::audio)};
}

TEST(Composition, InsertingShiftsWhatFollowsAndReachesLaterPointsThroughAGap) {
    const Sources clip = sources();
    Composition composition;
    CompositionTrack& track = *composition.addTrack(TrackKind::video);
    track.insertTimeRange(range(1, 3), clip.video, s(0));
    EXPECT_EQ(layout(track), "0-2:1-3");
    track.insertTimeRange(range(0, 0.5), clip.video, s(3));
    EXPECT_EQ(layout(track), "0-2:1-3 | 2-3:gap | 3-3.5:0-0.5");
    // Inserting at 1 s, inside the first segment, splits it: source 1-2 stays in front, source 2-3
    // moves to 2-3 s, and the gap and last piece shift by the inserted second.
    track.insertTimeRange(range(5, 6), clip.video, s(1));
    EXPECT_EQ(layout(track), "0-1:1-2 | 1-2:5-6 | 2-3:2-3 | 3-4:gap | 4-4.5:0-0.5");
    track.insertTimeRange(range(7, 7), clip.video, s(0));  // an empty range inserts nothing
    EXPECT_EQ(track.timeRange(), range(0, 4.5));
    EXPECT_EQ(composition.timeRange(), range(0, 4.5));

    // The segment starts at 1 s and shows source from 5 s, so 0.5 s into it is source 5.5 s.
    EXPECT_EQ(track.segment(s(1.5))->sourceTime(s(1.5)), s(5.5));
    EXPECT_TRUE(track.segment(s(3.999))->isEmpty());
    // Segments are half-open: 3.999 s is still the gap, 4 s already belongs to the next segment,
    // and the track's end at 4.5 s belongs to none.
    EXPECT_EQ(track.segment(s(4))->sourceTime(s(4)), s(0));
    EXPECT_EQ(track.segment(s(4.5)), nullptr);
    EXPECT_EQ(track.segment(s(-1)), nullptr);
}

TEST(Composition, ScalingStretchesTheRangeInProportionAndMovesWhatFollows) {
    const Sources clip = sources();
    Composition composition;
    CompositionTrack& track = *composition.addTrack(TrackKind::video);
    track.insertTimeRange(range(0, 2), clip.video, s(0));
    // Continues the source exactly where the first piece stops, yet the two stay separate
    // segments.
    track.insertTimeRange(range(2, 3), clip.video, s(2));
    EXPECT_EQ(layout(track), "0-2:0-2 | 2-3:2-3");
    track.scaleTimeRange(range(1, 2), s(2));
    EXPECT_EQ(layout(track), "0-1:0-1 | 1-3:1-2 | 3-4:2-3");
    EXPECT_TRUE(track.segment(s(2))->isScaled());
    EXPECT_DOUBLE_EQ(track.segment(s(2))->speed(), 0.5);
    // One second into a segment that starts at source 1 s and runs at half speed: 1 + 1 × 0.5 =
    // 1.5 s.
    EXPECT_EQ(track.segment(s(2))->sourceTime(s(2)), s(1.5));

    // Across boundaries: every boundary inside moves in proportion, the end lands exactly.
    track.scaleTimeRange(range(0.5, 3.5), s(1.5));
    // 3 s become 1.5 s, a factor of 0.5 measured from 0.5 s: the boundary at 1 s goes to 0.75, the
    // one at 3 s to 1.75 and the end at 3.5 s to 2. The segments cut at 0.5 and 3.5 s keep their
    // outer parts at the old speed, the later one moved to 2-2.5 s.
    EXPECT_EQ(layout(track), "0-0.5:0-0.5 | 0.5-0.75:0.5-1 | 0.75-1.75:1-2 | 1.75-2:2-2.5 | 2-2.5:2.5-3");
    EXPECT_EQ(track.timeRange().end(), s(2.5));
}

TEST(Composition, AFittedCopyEndsExactlyWhereItMust) {
    // A piece of 1.2 s of source copied at c0 and fitted to c0 … c1 (the way speed changes are built):
    // the piece ends exactly at c1, whatever the rounding of the times in between.
    const Sources clip = sources();
    Composition composition;
    CompositionTrack& track = *composition.addTrack(TrackKind::video);
    // 1.2 s played at speed 0.37 last about 3.243 s, which is no whole number of ticks, so c1 is a
    // rounded time.
    const MediaTime c0 = s(0.7), c1 = s(0.7 + 1.2 / 0.37);
    track.insertTimeRange(range(0.3, 1.5), clip.video, c0);
    track.scaleTimeRange(TimeRange::fromStartEnd(c0, track.timeRange().end()), c1 - c0);
    // Segment 0 is the gap up to 0.7 s that inserting at c0 opened; segment 1 is the fitted piece.
    ASSERT_EQ(track.segments().size(), 2u);
    EXPECT_EQ(track.segments()[1].target, TimeRange::fromStartEnd(c0, c1));
    // One tick before c1 lies about 4 µs of source before 1.5 s. The expected time is 19199/12800,
    // one step under 1.5 s (19200/12800), so the mapping rounds down and does not reach the
    // exclusive end of the source range.
    EXPECT_EQ(track.segments()[1].sourceTime(c1 - MediaTime(1, 90000)), MediaTime(19199, 12800));
}

TEST(Composition, RemovingClosesUpAndEmptyStretchesMergeOrGo) {
    const Sources clip = sources();
    Composition composition;
    CompositionTrack& track = *composition.addTrack(TrackKind::audio);
    track.insertTimeRange(range(0, 1), clip.audio, s(0));
    track.insertTimeRange(range(0, 1), clip.audio, s(2));
    track.insertTimeRange(range(1, 2), clip.audio, s(4));
    EXPECT_EQ(layout(track), "0-1:0-1 | 1-2:gap | 2-3:0-1 | 3-4:gap | 4-5:1-2");
    // The cut trims the middle piece to its first half second and swallows the second gap whole;
    // the last piece moves from 4 s to 2.5 s.
    track.removeTimeRange(range(2.5, 4));
    EXPECT_EQ(layout(track), "0-1:0-1 | 1-2:gap | 2-2.5:0-0.5 | 2.5-3.5:1-2");
    track.removeTimeRange(range(2, 2.5));
    EXPECT_EQ(layout(track), "0-1:0-1 | 1-2:gap | 2-3:1-2");
    track.removeTimeRange(range(1.5, 10));  // past the end: the stretch at the end goes, the track ends at 1
    EXPECT_EQ(layout(track), "0-1:0-1");
    EXPECT_EQ(track.timeRange(), range(0, 1));
    track.removeTimeRange(range(0, 1));
    // A track emptied by removal is back to no segments and the default range, with no gap left
    // where the material was.
    EXPECT_TRUE(track.segments().empty());
    EXPECT_EQ(track.timeRange(), TimeRange());
}

TEST(Composition, NumbersItsTracksAndKnowsTheirKinds) {
    Composition composition;
    EXPECT_EQ(composition.addTrack(TrackKind::video)->trackID(), 1);
    EXPECT_EQ(composition.addTrack(TrackKind::audio)->trackID(), 2);
    EXPECT_EQ(composition.addTrack(TrackKind::video, 7)->trackID(), 7);
    // Numbers are unique across kinds: 7 belongs to a video track, so asking for it again gives
    // null and adds no track, as the count of 4 below confirms.
    EXPECT_EQ(composition.addTrack(TrackKind::audio, 7), nullptr);
    // Numbering goes on after the highest number in use, 7, and does not fill the unused 3.
    EXPECT_EQ(composition.addTrack(TrackKind::video)->trackID(), 8);
    EXPECT_EQ(composition.tracks().size(), 4u);
    EXPECT_EQ(composition.tracks(TrackKind::audio).size(), 1u);
    EXPECT_EQ(composition.track(2)->mediaType(), TrackKind::audio);
    EXPECT_EQ(composition.track(3), nullptr);
    EXPECT_EQ(composition.duration(), MediaTime());
    EXPECT_THROW(composition.addTrack(TrackKind::data), std::invalid_argument);
}

TEST(Composition, RefusesMaterialThatCannotGoWhereItIsPut) {
    using ::testing::HasSubstr;
    using ::testing::ThrowsMessage;
    const Sources clip = sources();
    Composition composition;
    CompositionTrack& video = *composition.addTrack(TrackKind::video);
    EXPECT_THAT([&] { video.insertTimeRange(range(0, 1), clip.audio, s(0)); },
                ThrowsMessage<std::invalid_argument>(HasSubstr("into a video track")));
    EXPECT_THAT(
        [&] {
            // The asset has no track 99; the error must name the file so that a user can tell
            // which material is at fault.
            video.insertTimeRange(range(0, 1), {clip.video.asset, 99}, s(0));
        },
        ThrowsMessage<MediaError>(HasSubstr("count-25.mp4")));
    EXPECT_THROW(video.insertTimeRange(range(0, 1), clip.video, s(-1)), std::invalid_argument);
    video.insertTimeRange(range(0, 1), clip.video, s(0));
    EXPECT_THROW(video.scaleTimeRange(range(0, 1), MediaTime()), std::invalid_argument);
    // The refused inserts and the refused scaling left nothing behind: a leftover piece would show
    // up here, pushed back by the one insert that succeeded.
    EXPECT_EQ(layout(video), "0-1:0-1");
}

}  // namespace
}  // namespace quarrow::media
