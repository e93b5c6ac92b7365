/*
 * Checks when a clip card's thumbnail starts a load and which finished load it keeps. Loads stands
 * in for the real loader: it records each request with its callback and delivers nothing until a
 * test calls that callback. The tests call update with a model and a clip, count the recorded
 * requests, then finish them in a chosen order and look at the image.
 */
#include "TimelineWorkspace/ClipCardThumb.h"

#include "Platform/Foundation/Bitmap.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace quarrow::app {
namespace {

using testing::ModelFixture;

/// Loads that finish when the test says, in any order.
struct Loads {
    struct Load {
        ClipCardThumb::Source source;
        std::function<void(Image)> done;
    };
    std::vector<Load> started;

    // The returned function captures this, so a Loads has to outlive the thumbs that use it. The
    // tests declare it before them, which means it is destroyed after them.
    ClipCardThumb::Loader loader() {
        return [this](const ClipCardThumb::Source& source, const QObject*, std::function<void(Image)> done) {
            started.push_back({source, std::move(done)});
        };
    }
};

Image picture(int width) { return base::Bitmap::make(width, 2); }

using testing::clipOf;

// The in-points 10 and 30 lie in different seconds, so both updates start a load. The newer one
// finishes first; the late result of the older must then change neither the image nor the signal
// count, which stays at 1.
TEST(ClipCardThumb, AnOlderLoadFinishingLastNeverReplacesTheNewerPicture) {
    ModelFixture f;
    const auto ride = f.addRide(60);
    Loads loads;
    ClipCardThumb thumb(loads.loader());
    int changes = 0;
    QObject::connect(&thumb, &ClipCardThumb::imageChanged, [&] { ++changes; });
    thumb.update(f.model, clipOf(ride->id(), 10, 20));
    thumb.update(f.model, clipOf(ride->id(), 30, 40));
    ASSERT_EQ(loads.started.size(), 2U);
    const Image newer = picture(30);
    loads.started[1].done(newer);
    loads.started[0].done(picture(10));
    EXPECT_EQ(thumb.image(), newer);
    EXPECT_EQ(changes, 1);
}

// One thumb goes through the rows in order, so each row is judged against the clip before it.
// Changing the end from 20 to 12 would move the picture's time from 11.9 to 11.45, yet nothing
// loads, because the end is not part of what is compared.
TEST(ClipCardThumb, LoadsAgainOnlyForANewSourceOrWholeSecond) {
    ModelFixture f;
    const auto ride = f.addRide(60);
    const auto other = f.addRide(60);
    const auto photo = f.addPhoto(4);
    Loads loads;
    ClipCardThumb thumb(loads.loader());
    const struct {
        const char* name;
        TimelineClip clip;
        bool loads;
    } rows[] = {
        {"first", clipOf(ride->id(), 10.2, 20), true},
        {"in-point moved within its second", clipOf(ride->id(), 10.9, 20), false},
        {"length changed", clipOf(ride->id(), 10.9, 12), false},
        {"next second", clipOf(ride->id(), 11.0, 12), true},
        {"other ride, same second", clipOf(other->id(), 11.0, 12), true},
        {"photo", clipOf(photo->id(), 0, 4), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto before = loads.started.size();
        thumb.update(f.model, row.clip);
        EXPECT_EQ(loads.started.size(), before + (row.loads ? 1 : 0));
    }
    ASSERT_EQ(loads.started.size(), 4U);
    EXPECT_EQ(loads.started[0].source.ride, ride->ride());
    // The clip from 10.2 to 20 asks for the picture one second in, at 11.2. The one from 11 to 12
    // is too short for that and uses its middle, 11.5.
    EXPECT_DOUBLE_EQ(loads.started[0].source.at, 11.2);
    EXPECT_EQ(loads.started[1].source.ride, ride->ride());
    EXPECT_DOUBLE_EQ(loads.started[1].source.at, 11.5);
    EXPECT_EQ(loads.started[2].source.ride, other->ride());
    EXPECT_EQ(loads.started[3].source.photo, photo->photo());
    EXPECT_FALSE(loads.started[3].source.ride);
}

// The second clip starts in another second, which would normally load again. With the ride gone
// there is nothing to load from, so the request count stays at 1 and the old picture remains.
TEST(ClipCardThumb, AClipWhoseSourceIsGoneKeepsThePictureItHad) {
    ModelFixture f;
    const auto ride = f.addRide(60);
    Loads loads;
    ClipCardThumb thumb(loads.loader());
    thumb.update(f.model, clipOf(ride->id(), 10, 20));
    const Image shown = picture(10);
    loads.started[0].done(shown);
    f.model.setRides({});
    thumb.update(f.model, clipOf(ride->id(), 30, 40));
    EXPECT_EQ(loads.started.size(), 1U);
    EXPECT_EQ(thumb.image(), shown);

    // A thumb that never had a picture has none to keep. It shares the same Loads, so the count of
    // 1 still stems from the first thumb.
    ClipCardThumb never(loads.loader());
    never.update(f.model, clipOf(ride->id(), 10, 20));
    EXPECT_EQ(loads.started.size(), 1U);
    EXPECT_FALSE(never.image()) << "the placeholder stays";
}

}  // namespace
}  // namespace quarrow::app
