/*
 * Checks how a ride item turns a camera ride, a linked activity, sensor data and an engine reading
 * into the one effective ride and the texts, samples and lanes shown for it. Many checks compare
 * shared pointers: the same pointer means nothing was rebuilt, and a different one means a new
 * effective ride. Links arrive through apply(), which sets the link, activity and derived values
 * together. Sensor reading is the one asynchronous path here, so those tests wait for its callback
 * before they look at the result.
 */
#include "ApplicationModel/RideItem.h"

#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"
#include "QuarrowKit/Rides/Analysis/SyntheticOuting.h"
#include "Support/ModelSamples.h"
#include "Support/PinnedLocale.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;
using testing::fixes;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::makeRide;
using testing::RideShape;

// Gives the distinct segment numbers without their order or extent, which is why the gap test also
// counts the changes from sample to sample.
std::set<int> segmentsOf(const std::vector<SpeedSample>& samples) {
    std::set<int> segments;
    for (const auto& sample : samples) segments.insert(sample.segment);
    return segments;
}

// Up to 2399 points the series is kept whole. Above that a whole step is taken: 36,000 points at
// every 30th leave 1200. A sample's id is its index in the full series, so at ten points a second
// the second sample of that ride has id 30 and time 3.0 s.
TEST(RideItem, SpeedSamplesAreThinnedToAtMost2399Points) {
    const struct {
        double seconds;
        std::size_t series, samples, step;
    } rows[] = {
        {99.85, 1000, 1000, 1},
        {239.79, 2399, 2399, 1},
        {3599.85, 36000, 1200, 30},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.series);
        RideShape shape;
        shape.chapters = {row.seconds};
        shape.gps = fixes(0, std::ceil(row.seconds));
        const auto ride = makeRide(shape);
        ASSERT_EQ(ride->series()->count(), row.series);
        const auto samples = RideItem::samples(*ride);
        ASSERT_EQ(samples.size(), row.samples);
        EXPECT_EQ(samples[1].id, static_cast<std::int64_t>(row.step));
        EXPECT_DOUBLE_EQ(samples[1].time, row.step / 10.0);
        EXPECT_EQ(segmentsOf(samples), (std::set<int>{1}));
    }
}

TEST(RideItem, EachRunWithoutAFixStartsANewSegment) {
    // Fixes for 10 s, none for 40 s, fixes for 10 s, none, fixes: three runs.
    RideShape shape;
    shape.chapters = {120};
    shape.gps = fixes(0, 10);
    for (const auto& point : fixes(50, 60)) shape.gps.push_back(point);
    for (const auto& point : fixes(100, 110)) shape.gps.push_back(point);
    const auto ride = makeRide(shape);
    const auto samples = RideItem::samples(*ride);
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.front().segment, 1);
    EXPECT_EQ(segmentsOf(samples), (std::set<int>{1, 2, 3}));
    int changes = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // The id leads back into the unthinned series, and a kept sample must stand on a point
        // with a fix. The loop starts at 1 because it compares with the sample before.
        EXPECT_TRUE(ride->series()->hasFix()[static_cast<std::size_t>(samples[i].id)]);
        if (samples[i].segment != samples[i - 1].segment) {
            ++changes;
            EXPECT_GT(samples[i].id - samples[i - 1].id, 1);  // a segment starts after a gap
        }
    }
    EXPECT_EQ(changes, 2);

    // A series whose first fix comes late starts its first kept sample in segment 1.
    shape.gps = fixes(40, 80);
    // The fixes begin at 40 s, about index 400 at ten points a second. The ids keep that place in
    // the ride, while the segments still count from 1 because the stretch without a fix makes
    // none.
    const auto late = RideItem::samples(*makeRide(shape));
    ASSERT_FALSE(late.empty());
    EXPECT_EQ(late.front().segment, 1);
    EXPECT_GT(late.front().id, 300);
    EXPECT_EQ(segmentsOf(late), (std::set<int>{1}));

    shape.gps.clear();
    EXPECT_THAT(RideItem::samples(*makeRide(shape)), IsEmpty());
}

// Holds one outing's activity and a link that puts the clip 100 s into it, the same place from
// which the tests record the camera ride. The activity is a shared pointer made once per test, so
// the tests can ask whether an item holds this very object.
class LinkedRide : public ::testing::Test {
protected:
    const quarrow::testing::SyntheticOuting outing{1200, 11};
    const std::shared_ptr<const Activity> activity = std::make_shared<const Activity>(outing.activity());
    const DataLink link{base::Uuid::random(),
                        {100, ActivityAlignment::Method::gpsClock, std::nullopt, 0.0, std::nullopt}};
};

TEST_F(LinkedRide, TheEffectiveRideIsTheCameraRideUntilItHasExtras) {
    RideItem item(outing.ride(quarrow::testing::ClipRecording::at(100, 300)));
    EXPECT_EQ(item.ride(), item.cameraRide());
    EXPECT_FALSE(item.usesActivityGPS());

    item.setActivityGPS(true);  // no linked activity: the choice changes nothing yet
    EXPECT_EQ(item.ride(), item.cameraRide());

    item.apply(link, activity, UnitSystem::metric);
    const auto linked = item.ride();
    EXPECT_NE(linked, item.cameraRide());
    EXPECT_EQ(linked->telemetry().source, Telemetry::Source::activity);
    EXPECT_EQ(linked->extras().activity, activity);
    EXPECT_EQ(linked->extras().activityOffset, 100);
    EXPECT_EQ(item.alignedStart(), activity->start + 100);
    EXPECT_EQ(item.speedSource(), (EngineAnalysis::SpeedSource{"outing", 100}));

    item.setActivityGPS(true);  // the same choice again rebuilds nothing
    EXPECT_EQ(item.ride(), linked);
    // Declining the activity's GPS does not undo the link. The effective ride is rebuilt with the
    // camera's own telemetry, and the speed source, which named the activity's offset, goes away.
    item.setActivityGPS(false);
    EXPECT_NE(item.ride(), linked);
    EXPECT_EQ(item.ride()->telemetry().source, Telemetry::Source::gopro);
    EXPECT_FALSE(item.speedSource());

    // A link without its activity unties the clip whole, and the camera ride is back.
    item.apply(link, nullptr, UnitSystem::metric);
    EXPECT_FALSE(item.link());
    EXPECT_FALSE(item.linkedActivity());
    EXPECT_FALSE(item.alignedStart());
    EXPECT_TRUE(item.activityLanes().empty());
    EXPECT_EQ(item.ride(), item.cameraRide());
}

TEST_F(LinkedRide, ACameraWithoutUsableGPSTakesTheActivitysUnasked) {
    RideItem item(outing.ride(quarrow::testing::ClipRecording::at(100, 300).withoutGPS()));
    ASSERT_FALSE(item.cameraRide()->series()->isValid());
    EXPECT_EQ(item.cameraGPSShare(), 0);
    EXPECT_THAT(item.speedSamples(), IsEmpty());
    std::vector<RideItem::Field> told;
    QObject context;
    QObject::connect(&item, &RideItem::changed, &context, [&](auto field) { told.push_back(field); });
    item.apply(link, activity, UnitSystem::metric);
    // activityGPS() is the stored choice and stays off; usesActivityGPS() is what happens, and it
    // is on because the camera's series is not valid. Code that asks which GPS the ride runs on
    // needs the second.
    EXPECT_FALSE(item.activityGPS());
    EXPECT_TRUE(item.usesActivityGPS());
    EXPECT_TRUE(item.ride()->series()->isValid());
    EXPECT_EQ(item.ride()->telemetry().source, Telemetry::Source::activity);
    EXPECT_FALSE(item.speedSamples().empty());
    EXPECT_THAT(told,
                ElementsAre(RideItem::Field::link, RideItem::Field::linkedActivity, RideItem::Field::alignedStart,
                            RideItem::Field::activityLanes, RideItem::Field::ride, RideItem::Field::speedSamples));

    // A new reading is a new effective ride, even with the same extras.
    const auto before = item.ride();
    // The analysis is empty and brings no lanes, yet it is set as an extra of the ride, so the
    // ride is built anew.
    item.setEngine(std::make_shared<const EngineAnalysis>());
    EXPECT_NE(item.ride(), before);
    EXPECT_TRUE(item.engineLanes().empty());
    EXPECT_TRUE(item.ride()->extras().engine);
}

// The built ride is kept for a pair of activity pointer and offset. New units leave both alone, so
// it is reused; moving the offset from 100 to 130 builds another, and so does an equal copy of the
// activity, since the object counts and not its contents.
TEST_F(LinkedRide, TheRideOnTheActivitysGPSIsBuiltOncePerActivityAndOffset) {
    RideItem item(outing.ride(quarrow::testing::ClipRecording::at(100, 300).withoutGPS()));
    item.apply(link, activity, UnitSystem::metric);
    const auto built = item.gpsRide();
    EXPECT_EQ(item.gpsRide(), built);
    item.apply(link, activity, UnitSystem::imperial);  // other units: other lanes, the same ride
    EXPECT_EQ(item.gpsRide(), built);

    DataLink later = link;
    later.alignment.offset = 130;
    item.apply(later, activity, UnitSystem::metric);
    const auto moved = item.gpsRide();
    EXPECT_NE(moved, built);
    EXPECT_EQ(item.gpsRide(), moved);
    const auto copy = std::make_shared<const Activity>(*activity);  // equal, but another activity
    item.apply(later, copy, UnitSystem::metric);
    EXPECT_NE(item.gpsRide(), moved);
    EXPECT_EQ(item.ride()->extras().activity, copy);

    // One built elsewhere (by the worker that opened the ride) is taken as it is.
    RideItem opened(item.cameraRide());
    // Built with the same activity and the same offset of 100 as the link, so that it fits what
    // apply() is given beside it. The item then keeps this ride instead of building its own.
    const auto given = withGPS(*opened.cameraRide(), *activity, 100);
    opened.apply(link, activity, UnitSystem::metric, given);
    EXPECT_EQ(opened.gpsRide(), given);
    EXPECT_EQ(opened.ride()->series(), given->series());
}

// Bounds are held within the ride's 0 to 600 s when stored, and the half second is added only when
// clip() reads them. So 10 to 10.2 is stored unchanged and read as 10 to 10.5. NaN falls back to
// the whole ride, and a reversed 30 to 20 is stored as it is and read as 30 to 30.5. The read end
// may pass the ride's end: 599.8 to 600 reads up to 600.3.
TEST(RideItem, TheClipIsHeldWithinTheRideAndReadAtLeastHalfASecondLong) {
    RideItem item(testing::rideWithGPS(600));
    const struct {
        double lower, upper;
        ClosedRange stored, read;
    } rows[] = {
        {-3, 1e9, {0, 600}, {0, 600}},
        {10, 10.2, {10, 10.2}, {10, 10.5}},
        {std::nan(""), std::nan(""), {0, 600}, {0, 600}},
        {599.8, 600, {599.8, 600}, {599.8, 600.3}},
        {30, 20, {30, 20}, {30, 30.5}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lower);
        item.setClip(row.lower, row.upper);
        EXPECT_EQ((ClosedRange{item.clipStart(), item.clipEnd()}), row.stored);
        EXPECT_DOUBLE_EQ(item.clip().lower, row.read.lower);
        EXPECT_DOUBLE_EQ(item.clip().upper, row.read.upper);
    }
}

TEST(RideItem, ACorrectedClockShowsWhenItMovesTheStartByMoreThanAMinute) {
    const quarrow::testing::PinnedLocale locale("en_US", "UTC");
    const base::Date created{1'714'552'200};  // 2024-05-01 08:30:00 UTC
    RideShape shape;
    shape.creationDate = created;
    RideItem item(makeRide(shape));
    const struct {
        double correction;
        bool corrected;
    } rows[] = {{0, false}, {30, false}, {60, false}, {61, true}, {-3600, true}};
    // The start moves by the correction in every row, but the mark needs more than 60 s in either
    // direction: 60 is not marked, 61 and -3600 are.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.correction);
        item.setClockCorrection(row.correction);
        EXPECT_EQ(item.startDate(), created + row.correction);
        EXPECT_EQ(item.dateIsCorrected(), row.corrected);
        EXPECT_EQ(item.dateText().ends_with(" (corrected)"), row.corrected);
    }
    item.setClockCorrection(30);
    // The correction of 30 s makes it 8:30:30, and the text stops at minutes. The escape is the
    // narrow no-break space that the locale puts before AM; a plain space would not match.
    EXPECT_EQ(item.dateText(), "May 1, 2024, 8:30\u202fAM");

    // The camera's GPS clock wins and is never a correction.
    shape.gps = fixes(0, 60);
    shape.utcAtZero = created + 7200;
    RideItem timed(makeRide(shape));
    // With a GPS clock the correction of 600 s has no effect on the start, which stays two hours
    // after the creation date as the fixes say.
    timed.setClockCorrection(600);
    EXPECT_TRUE(timed.hasGPSClock());
    EXPECT_EQ(timed.startDate(), created + 7200);
    EXPECT_FALSE(timed.dateIsCorrected());

    EXPECT_EQ(RideItem(makeRide(RideShape{})).dateText(), "");
}

// The fixes move at 10 m/s, so 60 s make 0.6 km at 36 km/h, or 0.4 mi at 22 mph. The clip of 10 to
// 40 s covers 300 m of it, 0.30 km or 0.19 mi, and does not alter the summary. Without GPS the
// distance and top speed are left out, and a single chapter is not mentioned.
TEST(RideItem, SummaryNamesLengthDistanceTopSpeedAndChapters) {
    RideShape threeChapters;
    threeChapters.chapters = {20, 20, 20};
    threeChapters.gps = fixes(0, 60, 1, 10);
    RideShape withoutGPS;
    withoutGPS.chapters = {10.5};
    const struct {
        RideShape shape;
        UnitSystem units;
        const char* summary;
        std::optional<std::string> clipStats;
    } rows[] = {
        {threeChapters, UnitSystem::metric, "1:00 · 0.6 km · top 36 km/h · 3 chapters", "0.30 km"},
        {threeChapters, UnitSystem::imperial, "1:00 · 0.4 mi · top 22 mph · 3 chapters", "0.19 mi"},
        {withoutGPS, UnitSystem::metric, "0:10", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.summary);
        RideItem item(makeRide(row.shape));
        item.setClip(10, 40);
        EXPECT_EQ(item.summary(row.units), row.summary);
        EXPECT_EQ(item.clipStats(row.units), row.clipStats);
    }
}

TEST(RideItem, OfALaneKindGivenTwiceTheCamerasWinsThenTheActivitys) {
    // The single value marks where a lane came from: 1 for the camera, 2 for the activity, 3 for
    // the engine. The merged lanes then show which source won each kind.
    const auto lane = [](DataLaneKind kind, float value) {
        DataLane made;
        made.kind = kind;
        made.values = {value};
        return made;
    };
    const RideItem::Lanes camera{{DataLaneKind::lean, lane(DataLaneKind::lean, 1)}};
    const RideItem::Lanes activity{{DataLaneKind::lean, lane(DataLaneKind::lean, 2)},
                                   {DataLaneKind::power, lane(DataLaneKind::power, 2)}};
    const RideItem::Lanes engine{{DataLaneKind::lean, lane(DataLaneKind::lean, 3)},
                                 {DataLaneKind::power, lane(DataLaneKind::power, 3)},
                                 {DataLaneKind::rpm, lane(DataLaneKind::rpm, 3)}};
    const auto all = RideItem::merged(camera, activity, engine);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.at(DataLaneKind::lean).values, std::vector<float>{1});
    EXPECT_EQ(all.at(DataLaneKind::power).values, std::vector<float>{2});
    EXPECT_EQ(all.at(DataLaneKind::rpm).values, std::vector<float>{3});
}

TEST(RideItem, SensorsAreReadOnceAndBringMotionLanesToANewEffectiveRide) {
    RideItem item(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
    const auto camera = item.ride();
    int sensorNotices = 0;
    QObject context;
    observe(&item, {RideItem::Field::sensors}, &context, [&] { ++sensorNotices; });
    int firstDone = 0;
    int secondDone = 0;
    item.loadSensors([&] { ++firstDone; });
    EXPECT_TRUE(item.sensorsLoading());
    item.loadSensors([&] { ++secondDone; });  // returns at once; no second read starts
    EXPECT_EQ(secondDone, 0);
    ASSERT_TRUE(testing::waitFor([&] { return firstDone == 1; }));
    // The wait above was for the first callback alone, so the second caller, who came while the
    // read was running, is answered by the same read and no later than the first is seen.
    EXPECT_EQ(secondDone, 1);
    EXPECT_EQ(sensorNotices, 1);
    EXPECT_FALSE(item.sensorsLoading());
    ASSERT_TRUE(item.sensors());
    EXPECT_FALSE(item.sensors()->isEmpty());
    EXPECT_TRUE(item.cameraLanes().count(DataLaneKind::lean));
    EXPECT_TRUE(item.horizon());
    EXPECT_NE(item.ride(), camera);
    EXPECT_TRUE(item.ride()->extras().motion.count(DataLaneKind::lean));
    EXPECT_EQ(item.ride()->extras().horizon, item.horizon());
    EXPECT_TRUE(item.lanes().count(DataLaneKind::scene));

    int again = 0;
    // With the data already held the callback runs before loadSensors returns, so no wait is
    // needed here. A caller must be ready for that as well as for a later call.
    item.loadSensors([&] { ++again; });
    EXPECT_EQ(again, 1);
    EXPECT_FALSE(item.sensorsLoading());
    EXPECT_EQ(sensorNotices, 1);
}

TEST(RideItem, AFailedSensorReadKeepsEmptyDataAndIsNeverRetried) {
    const quarrow::testing::ScratchDirectory folder;
    const auto copy = folder / "GX010001.MP4";
    std::filesystem::copy_file(quarrow::testing::sharedFixture("camera/max-heromode.mp4"), copy);
    RideItem item(Ride::load({copy}));
    // The ride is loaded while the file exists and the file goes before the sensors are read, so
    // it is the sensor read that fails and not the loading.
    std::filesystem::remove(copy);
    bool done = false;
    item.loadSensors([&] { done = true; });
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    ASSERT_TRUE(item.sensors());
    EXPECT_TRUE(item.sensors()->isEmpty());
    EXPECT_FALSE(item.sensors()->device);
    EXPECT_EQ(item.sensors()->duration, 0);
    EXPECT_TRUE(item.cameraLanes().empty());
    EXPECT_FALSE(item.horizon());
    EXPECT_EQ(item.ride(), item.cameraRide());

    // With the file back a second read could succeed. The same empty data object afterwards shows
    // that none was made: holding data, even empty data, counts as having read.
    std::filesystem::copy_file(quarrow::testing::sharedFixture("camera/max-heromode.mp4"), copy);
    const auto empty = item.sensors();
    bool again = false;
    item.loadSensors([&] { again = true; });
    EXPECT_TRUE(again);
    EXPECT_FALSE(item.sensorsLoading());
    EXPECT_EQ(item.sensors(), empty);
}

}  // namespace
}  // namespace quarrow::app
