#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/PhotoItem.h"
#include "ProjectFiles/MediaLibrary.h"
#include "QuarrowKit/Rides/Composition/CountingRide.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarrow::app {
namespace {

using testing::ModelFixture;
using testing::waitFor;

// The index a picture of `countingRide` shows: bit b of it lights columns 16b to 16b + 15 of the top half;
// the bottom half stays black. -1 for any other picture.
int shownIndex(const base::Bitmap& picture) {
    const auto green = [&](int x, int y) { return picture.row(y)[4 * x + 1]; };
    if (green(64, 48) > 60) return -1;
    int index = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int value = green(16 * bit + 8, 16);
        if (value > 60 && value < 190) return -1;
        if (value >= 190) index |= 1 << bit;
    }
    return index;
}

/// Three chapters of 2 s at 25 frames a second whose frames show their index within the ride (the
/// pattern `shownIndex` reads), made once for the program.
std::shared_ptr<const Ride> threeChapters() {
    static const quarrow::testing::ScratchDirectory folder;
    static const auto ride =
        quarrow::testing::countingRide(folder.path(), {{50, 25, false}, {50, 25, false}, {50, 25, false}});
    return ride;
}

TEST(Thumbnails, ARideFrameComesFromTheChapterThatHoldsTheTime) {
    const auto ride = threeChapters();
    ASSERT_EQ(ride->chapters().size(), 3u);
    ASSERT_DOUBLE_EQ(ride->chapters()[2].start, 4);
    const struct {
        double at;
        int shown;
    } rows[] = {
        {1.0, 25},               // inside the first chapter
        {5.0, 125},              // inside the third: 1 s into it
        {2.0, 50},               // on a boundary: the second chapter's first frame
        {4.0, 100}, {100, 147},  // past the end: 0.1 s before the last chapter's end
        {-2, 0},                 // before the start: the first frame
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at);
        const auto picture = MediaLibrary::rideFrame(*ride, row.at);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), 128);
        EXPECT_EQ(picture->height(), 64);
        EXPECT_EQ(shownIndex(*picture), row.shown);
    }
    EXPECT_FALSE(MediaLibrary::rideFrame(*testing::rideWithGPS(60), 3));  // chapters without files
}

TEST(Thumbnails, ItemsGetTheirPicturesInTheBackground) {
    ModelFixture fixture;
    const auto ride = fixture.addRide(threeChapters());
    MediaLibrary::loadThumbnail(ride);
    const auto photo = fixture.addPhoto();
    MediaLibrary::loadThumbnail(photo);
    ASSERT_TRUE(waitFor([&] { return ride->thumbnail() && photo->thumbnail(); }));
    EXPECT_EQ(shownIndex(*ride->thumbnail()), 75);  // the smaller of half the 6 s ride and 3 s
    EXPECT_EQ(photo->thumbnail()->width(), 100);    // never enlarged past the photo's own size

    // A photo whose file has gone keeps no picture and stays usable.
    const quarrow::testing::ScratchDirectory folder;
    std::filesystem::copy_file(quarrow::testing::sharedFixture("photos/portrait_6.jpg"), folder / "p.jpg");
    auto gone = std::make_shared<PhotoItem>(Photo::load(folder / "p.jpg"));
    std::filesystem::remove(folder / "p.jpg");
    bool delivered = false;
    QObject::connect(gone.get(), &PhotoItem::changed, [&] { delivered = true; });
    MediaLibrary::loadThumbnail(gone);
    ASSERT_TRUE(waitFor([&] { return WorkPools::runningCount() == 0; }));  // handed back, or dropped
    EXPECT_FALSE(gone->thumbnail());
    EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace quarrow::app
