/*
 * Checks how the clips of a montage become titled video chapters. defaultChapterTitle names one
 * clip from its source, its distance into the ride and its place in the list; timelineChapters
 * walks a post's timeline, drops starts that lie too close together or to the end, and gives no
 * list when too few remain. Titles stored in the post are keyed by the clip's one-based place,
 * written as text, and win over the defaults. The tests change the model's timeline and ask again,
 * as the chapters are worked out from its current state.
 */
#include "PublishWorkspace/PostChapters.h"

#include "QuarrowEditor/PublishWorkspace/PublishSamples.h"

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using testing::clipOf;
using testing::pathRide;
using testing::postOf;
using Source = PublishPost::Source;

TEST(PostChapters, DefaultTitlesByPhotoDistanceRideAndPlace) {
    testing::ModelFixture f;
    const auto alpha = f.addRide(pathRide("alpha", 2000));
    const auto bravo = f.addRide(pathRide("bravo", 100));
    const auto noGPS = f.addRide(pathRide("dark", 100, false));
    const auto photo = f.addPhoto();
    // 10 m/s from the start: 50 m, 81 m and 12,345 m into the ride.
    const std::vector<TimelineClip> oneRide = {clipOf(alpha->id(), 5, 20), clipOf(alpha->id(), 1234.5, 1250),
                                               clipOf(alpha->id(), 8.1, 20), clipOf(photo->id(), 0, 4)};
    // Clips from more than one ride make the distance ambiguous, so titles here lead with the
    // ride's name. The random id belongs to nothing in the model and stands for a source that was
    // removed.
    const std::vector<TimelineClip> mixed = {clipOf(alpha->id(), 1234.5, 1250), clipOf(bravo->id(), 0, 20),
                                             clipOf(photo->id(), 0, 4), clipOf(noGPS->id(), 0, 20),
                                             clipOf(base::Uuid::random(), 0, 20)};
    struct Row {
        const char* label;
        const std::vector<TimelineClip>* clips;
        std::size_t index;
        PublishUnits units;
        std::string title;
    };
    // Distances are rounded to one decimal: 12,345 m is 7.67 miles and reads "Mile 7.7", and 81 m
    // is 0.081 km and reads "Km 0.1", while 50 m still counts as the start. Asking for both units
    // gives miles. Without a usable distance the title is the clip's place counted from one, so
    // index 3 becomes "Part 4".
    const Row rows[] = {
        {"50 m in", &oneRide, 0, PublishUnits::metric, "Start"},
        {"12,345 m in, metric", &oneRide, 1, PublishUnits::metric, "Km 12.3"},
        {"12,345 m in, imperial", &oneRide, 1, PublishUnits::imperial, "Mile 7.7"},
        {"12,345 m in, both", &oneRide, 1, PublishUnits::both, "Mile 7.7"},
        {"just past the start", &oneRide, 2, PublishUnits::metric, "Km 0.1"},
        {"a photo", &oneRide, 3, PublishUnits::metric, "Canon_40D"},
        {"several rides: the ride's name first", &mixed, 0, PublishUnits::metric, "alpha · Km 12.3"},
        {"several rides, at the start", &mixed, 1, PublishUnits::imperial, "bravo · Start"},
        {"a photo among several rides", &mixed, 2, PublishUnits::metric, "Canon_40D"},
        {"a ride without GPS", &mixed, 3, PublishUnits::metric, "Part 4"},
        {"a clip whose source is gone", &mixed, 4, PublishUnits::metric, "Part 5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(defaultChapterTitle(f.model, row.index, *row.clips, row.units), row.title);
    }
}

TEST(PostChapters, ChaptersStartAtTheMontageCutsAndKeepTenSecondsApart) {
    testing::ModelFixture f;
    const auto photo = f.addPhoto();
    // One photo serves for all clips, as only their lengths matter: each place has a stored title,
    // so no default title comes into play.
    const auto clips = [&](const std::vector<double>& lengths) {
        std::vector<TimelineClip> made;
        for (const double length : lengths) made.push_back(clipOf(photo->id(), 0, length));
        return made;
    };
    const ClipTransition dissolve(TransitionKind::dissolve, 1);
    using Chapters = std::vector<VideoChapter>;
    struct Row {
        const char* label;
        std::vector<double> lengths;
        bool parkedWithDissolves;
        std::optional<Chapters> chapters;
    };
    // In the fifth row the clips start at 0, 20, 25 and 33 s. The start at 25 lies 5 s after the
    // one at 20 and is dropped; 33 is then measured from 20, not from 25, and stays, still titled
    // by its own place, "Four". Starts of 0, 20 and 40 s in a 45 s video lose the last one, and
    // the two left are too few for a list. Dissolves of 1 s overlap the clips, moving the later
    // starts to 19 and 38 s.
    const Row rows[] = {
        {"no clips", {}, false, std::nullopt},
        {"two clips", {20, 20}, false, std::nullopt},
        {"three clips of 20 s", {20, 20, 20}, false, Chapters{{0, "One"}, {20, "Two"}, {40, "Three"}}},
        {"the last start 5 s before the end", {20, 20, 5}, false, std::nullopt},
        {"a dropped clip is not measured from", {20, 5, 8, 20}, false, Chapters{{0, "One"}, {20, "Two"}, {33, "Four"}}},
        {"a parked timeline's own dissolves", {20, 20, 20}, true, Chapters{{0, "One"}, {19, "Two"}, {38, "Three"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // The rows share one model, so the open timeline is emptied and any timeline parked by an
        // earlier row is removed before the next is set up.
        f.model.setTimeline({});
        auto timelines = f.model.timelines();
        timelines.resize(1);
        f.model.setTimelines(std::move(timelines));
        std::optional<base::Uuid> timelineID;
        if (row.parkedWithDissolves) {
            // The open timeline stays empty in this case, so chapters can only come from the
            // parked one the post names by its id. Without an id the post means the open timeline.
            timelineID = testing::parkTimeline(f.model, "Parked", clips(row.lengths), dissolve);
        } else {
            f.model.setTimeline(clips(row.lengths));
        }
        auto post = postOf(Source::timeline(), FactScope::ride, timelineID);
        post.chapterTitles = {{"1", "One"}, {"2", "Two"}, {"3", "Three"}, {"4", "Four"}};
        const auto chapters = timelineChapters(f.model, post);
        // Both sides must agree on having a list before either is read, and on its size before the
        // loop indexes both.
        ASSERT_EQ(chapters.has_value(), row.chapters.has_value());
        if (!chapters) continue;
        ASSERT_EQ(chapters->size(), row.chapters->size());
        for (std::size_t i = 0; i < chapters->size(); ++i) {
            EXPECT_NEAR((*chapters)[i].start, (*row.chapters)[i].start, 1e-9) << i;
            EXPECT_EQ((*chapters)[i].title, (*row.chapters)[i].title) << i;
        }
    }
}

TEST(PostChapters, StoredTitlesBelongToPlacesOnTheTimeline) {
    testing::ModelFixture f;
    const auto alpha = f.addRide(pathRide("alpha", 400));
    // Starts 0, 20, 40 and 60 s into a video of 65 s: the fourth clip is too close to the end.
    f.model.setTimeline({clipOf(alpha->id(), 0, 20), clipOf(alpha->id(), 100, 120), clipOf(alpha->id(), 200, 220),
                         clipOf(alpha->id(), 300, 305)});
    auto post = postOf(Source::timeline());
    post.units = PublishUnits::metric;
    // The fourth clip gets no chapter, so the title stored for it must not turn up, nor slip to
    // another clip.
    post.chapterTitles = {{"2", "The climb"}, {"4", "Dropped"}};

    // The lambda reads the model and the post anew on each call, so the changes made below take
    // effect.
    const auto titles = [&] {
        std::vector<std::string> found;
        const auto chapters = timelineChapters(f.model, post);
        for (const auto& chapter : chapters.value()) found.push_back(chapter.title);
        return found;
    };
    // The third clip starts 200 s into the ride, which at 10 m/s is 2,000 m.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Start", "The climb", "Km 2.0"}));

    // The third clip moved into second place takes the title stored for that place.
    auto moved = f.model.timeline();
    // The clip now in third place starts 100 s into its ride, so its default title becomes "Km
    // 1.0".
    std::swap(moved[1], moved[2]);
    f.model.setTimeline(moved);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Start", "The climb", "Km 1.0"}));

    post.chapterTitles["3"] = "";  // a stored title replaces the default whatever its text
    EXPECT_EQ(titles(), (std::vector<std::string>{"Start", "The climb", ""}));
}

}  // namespace
}  // namespace quarrow::app
