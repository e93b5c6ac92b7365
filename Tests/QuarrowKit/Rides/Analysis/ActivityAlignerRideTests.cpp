/*
 * Checks that a ride's footage is placed correctly on the time axis of an activity recorded by
 * another device. A synthetic outing supplies the truth, the camera's ride and the activity, so
 * every expected offset is known beforehand. A ride is first reduced to a signal of one speed,
 * turning and shake value per second plus a clock; matching, aligning and searching then work on
 * that signal and the activity. The offset found is the activity's second at which the clip
 * begins, and the same offset is what lends the activity's track to a ride. The last test goes
 * through all of this with a real camera file.
 */
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"

#include "QuarrowKit/Core/Geo.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Analysis/SyntheticOuting.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

namespace quarrow {
namespace {

using namespace ActivityAligner;
using Method = ActivityAlignment::Method;
using testing::ClipRecording;
using testing::SyntheticOuting;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Correlation compares shape only: scale and offset cancel out, so shake can be held against
// speed. Both lists need the same length and no NaN. A constant list makes the divisor 0 and the
// result NaN, which fails the comparisons below instead of passing them.
double pearson(const std::vector<double>& x, const std::vector<double>& y) {
    const auto n = static_cast<double>(x.size());
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / n;
    const double my = std::accumulate(y.begin(), y.end(), 0.0) / n;
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

// Wraps given telemetry in a ride with a single chapter, so a test controls each sample and the
// length. Without a creation date, and without a GPS time in the telemetry, the ride has no clock
// at all.
std::shared_ptr<const Ride> handMadeRide(double seconds, Telemetry telemetry,
                                         std::optional<base::Date> creation = std::nullopt) {
    Ride::Chapter chapter{"GX010002.MP4", nullptr, 0, seconds, {}, std::nullopt};
    return std::make_shared<const Ride>("hand made", std::vector<Ride::Chapter>{chapter}, base::Size{1280, 720},
                                        media::Transform{}, 30, creation, std::move(telemetry), std::nullopt, 0,
                                        RideExtras{});
}

TEST(ActivityAligner, TheCameraSignalFollowsSpeedTurningAndShake) {
    const SyntheticOuting outing(800, 1);
    const auto ride = outing.ride(ClipRecording::at(50).gpsClockOff(0));
    const CameraSignal camera = signal(*ride, 0);
    ASSERT_EQ(camera.duration, 600);
    ASSERT_EQ(camera.speed.size(), 600u);
    ASSERT_EQ(camera.turns.size(), 600u);
    ASSERT_EQ(camera.shake.size(), 600u);
    std::vector<double> speedTruth, turnTruth;
    double worstSpeed = 0;
    for (std::size_t i = 0; i < 600; ++i) {
        // The ten samples lie at 0.0, 0.1 … 0.9 of the second, whose mean is 0.45. Second 0 of the
        // clip is therefore compared with the outing at 50.45; using 50 or 50.5 would add an error
        // of its own.
        const double middle = 50 + static_cast<double>(i) + 0.45;  // of the second's ten GPS samples
        speedTruth.push_back(outing.speed(middle));
        turnTruth.push_back(outing.turnRate(middle));
        worstSpeed = std::max(worstSpeed, std::abs(camera.speed[i] - speedTruth.back()));
    }
    EXPECT_LT(worstSpeed, 0.05);
    EXPECT_GT(pearson(camera.turns, turnTruth), 0.99);
    EXPECT_GT(pearson(camera.shake, speedTruth), 0.85);
    const double meanShake = std::accumulate(camera.shake.begin(), camera.shake.end(), 0.0) / 600;
    const double meanSpeed = std::accumulate(speedTruth.begin(), speedTruth.end(), 0.0) / 600;
    EXPECT_NEAR(meanShake / meanSpeed, 0.08, 0.008);  // the made-up camera shakes 0.08 per m/s
    // The clock tells the time at the clip's second 0, which is second 50 of the outing.
    EXPECT_EQ(camera.clockStart, outing.start() + 50);
    EXPECT_TRUE(camera.clockIsGPS);
    EXPECT_FALSE(camera.clockIsCorrected);
}

TEST(ActivityAligner, TheClockIsTheCamerasGPSTimeElseTheCorrectedCreationDate) {
    const SyntheticOuting outing(200, 2);
    const base::Date truth = outing.start() + 10;
    struct Case {
        ClipRecording clip;
        // Seconds added to the file's creation date, and only to that: a date 40 s off with a
        // correction of 30 gives truth + 70, while a GPS clock 0.5 s off stays at truth + 0.5.
        double correction;
        std::optional<base::Date> clockStart;
        bool gps;
        // Tells whether a correction other than 0 applies, not whether there is a clock: the clip
        // with no clock and -20 still has it set. With a GPS clock it is false, as the correction
        // goes unused.
        bool corrected;
    };
    const Case cases[] = {
        {ClipRecording::at(10, 60).gpsClockOff(0.5).cameraClockOff(40), 30, truth + 0.5, true, false},
        {ClipRecording::at(10, 60).cameraClockOff(40), 30, truth + 70, false, true},
        {ClipRecording::at(10, 60).cameraClockOff(40), 0, truth + 40, false, false},
        {ClipRecording::at(10, 60), -20, std::nullopt, false, true},
        // Only the camera's own track has a GPS clock; a clip without it falls back on the file's date.
        {ClipRecording::at(10, 60).withoutGPS().gpsClockOff(0).cameraClockOff(5), 0, truth + 5, false, false},
    };
    for (const auto& [clip, correction, clockStart, gps, corrected] : cases) {
        const CameraSignal camera = signal(*outing.ride(clip), correction);
        EXPECT_EQ(camera.clockStart, clockStart);
        EXPECT_EQ(camera.clockIsGPS, gps);
        EXPECT_EQ(camera.clockIsCorrected, corrected);
    }
}

TEST(ActivityAligner, TheCameraSignalKeepsToWholeSecondsOfTheClip) {
    Telemetry telemetry;
    // All acceleration lies on z, so a sample's magnitude is simply the given number and gravity
    // points along that axis.
    const auto accel = [&](double time, double z) { telemetry.accel.push_back({time, 0, 0, z}); };
    // Second 0: five samples, one of them just before the clip (truncated toward zero, so it counts).
    for (const double time : {-0.5, 0.1, 0.3, 0.5, 0.7}) accel(time, time < 0.2 ? 9 : 11);
    // Second 1: four samples, too few.
    for (const double time : {1.1, 1.3, 1.5, 1.7}) accel(time, 10);
    // Second 3: six samples of one magnitude, no spread.
    for (int i = 0; i < 6; ++i) accel(3.1 + 0.1 * i, 10);
    // Outside the clip, or no time at all.
    for (const double time : {-1.5, 4.0, 4.5, 1e300, -1e300, kNaN, std::numeric_limits<double>::infinity()}) {
        // 50 is far from the other magnitudes, so one stray sample counted in a second would spoil
        // its spread. Times such as 1e300 or NaN fit no integer and have to be sorted out before
        // any conversion to a second's index.
        accel(time, 50);
    }
    // Five samples in second 0, six in second 1 and four in second 3. Each later second thus lacks
    // one thing: second 1 has too few acceleration samples for its gravity, second 3 too few
    // gyroscope samples.
    for (const double time : {0.1, 0.2, 0.3, 0.4, 0.5, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 3.1, 3.2, 3.3, 3.4}) {
        telemetry.gyro.push_back({time, 0, 0, time < 1 ? 0.5 : 2});
    }
    // 4.9 s hold four whole seconds, 0 to 3; the started fifth one is dropped, which is why the
    // samples at 4.0 and 4.5 belong nowhere.
    const CameraSignal camera = signal(*handMadeRide(4.9, telemetry), 0);
    ASSERT_EQ(camera.shake.size(), 4u);
    // The mean is 51 / 5 = 10.2 and the squared deviations are 2 · 1.44 + 3 · 0.64 = 4.8. Divided
    // by all five samples, not by four, that is 0.96.
    EXPECT_NEAR(camera.shake[0], std::sqrt(0.96), 1e-9);  // magnitudes 9, 9, 11, 11, 11
    EXPECT_TRUE(std::isnan(camera.shake[1]));
    EXPECT_TRUE(std::isnan(camera.shake[2]));
    // 0 is a measured value, a second without any shaking, and must stay distinct from NaN, which
    // marks a second with too little data.
    EXPECT_EQ(camera.shake[3], 0);
    // Turning needs five gyroscope samples in a second that has its gravity: only second 0 has both.
    EXPECT_DOUBLE_EQ(camera.turns[0], 0.5);
    EXPECT_TRUE(std::isnan(camera.turns[1]));
    EXPECT_TRUE(std::isnan(camera.turns[3]));
    for (const double v : camera.speed) EXPECT_TRUE(std::isnan(v));  // no GPS
    EXPECT_EQ(camera.clockStart, std::nullopt);

    // A clip shorter than a second still has one.
    EXPECT_EQ(signal(*handMadeRide(0.4, {}), 0).speed.size(), 1u);
}

TEST(ActivityAligner, LinesUpMadeUpRidesByTheirData) {
    const SyntheticOuting outing(1800, 3);
    const Activity activity = outing.activity();
    // The copy keeps its other channels but has no positions, so no turning can be derived from it
    // and the match has to fall back on vibration.
    Activity withoutTrack = activity;
    withoutTrack.lat.assign(activity.count(), kNaN);
    withoutTrack.lon.assign(activity.count(), kNaN);
    constexpr double kTruth = 700;
    struct Case {
        const char* name;
        ClipRecording clip;
        const Activity* activity;
        MatchKind kind;
        Method method;
        double minimumScore;
        double tolerance;  // of the offset, s
    };
    // The cases remove one source after another: speed needs the clip's GPS, turning needs the
    // activity's track, and vibration is left when both are gone. All must come out at 700 despite
    // their clocks. In the last case the GPS clock is the method, yet its error of 3 s is gone
    // from the offset, so the data refine what the clock says.
    const Case cases[] = {
        {"speed, camera clock 137 s off", ClipRecording::at(kTruth).cameraClockOff(137), &activity, MatchKind::speed,
         Method::matched, 0.95, 0.05},
        {"turning, camera clock 250 s early", ClipRecording::at(kTruth).withoutGPS().cameraClockOff(-250), &activity,
         MatchKind::turns, Method::matched, 0.8, 0.05},
        {"vibration, camera clock 90 s off", ClipRecording::at(kTruth).withoutGPS().cameraClockOff(90), &withoutTrack,
         MatchKind::shake, Method::matched, 0.6, 0.25},
        {"speed, camera clock two hours and 40 s off", ClipRecording::at(kTruth).cameraClockOff(7240), &activity,
         MatchKind::speed, Method::matched, 0.95, 0.05},
        {"speed, GPS clock 3 s off", ClipRecording::at(kTruth).gpsClockOff(3), &activity, MatchKind::speed,
         Method::gpsClock, 0.95, 0.05},
    };
    for (const auto& [name, clip, on, kind, method, minimumScore, tolerance] : cases) {
        SCOPED_TRACE(name);
        const CameraSignal camera = signal(*outing.ride(clip), 0);
        const auto match = camera.match(*on);
        // Reading an empty optional would be undefined, so this leaves the whole test at once; the
        // cases after a failed one do not run.
        ASSERT_TRUE(match.has_value());
        EXPECT_EQ(match->kind, kind);
        const auto placed = align(camera, *on);
        ASSERT_TRUE(placed.has_value());
        EXPECT_EQ(placed->method, method);
        EXPECT_NEAR(placed->offset, kTruth, tolerance);
        EXPECT_GT(*placed->score, minimumScore);

        const auto found = search(camera, *on);
        ASSERT_TRUE(found.has_value());
        EXPECT_NEAR(found->offset, kTruth, tolerance);
        EXPECT_GT(*found->margin, 0.05);
    }
}

TEST(ActivityAligner, ARideTakesItsGPSFromTheActivity) {
    const SyntheticOuting outing(400, 4);
    const auto ride = outing.ride(ClipRecording::at(100, 120).withoutGPS().cameraClockOff(8));
    Activity activity = outing.activity();
    // Only even seconds get an altitude, such as 350 at second 100. The odd ones stay NaN to show
    // what becomes of a gap.
    std::vector<double> altitude(activity.count(), kNaN);
    for (std::size_t i = 0; i < altitude.size(); i += 2) altitude[i] = 250 + static_cast<double>(i);
    activity.channels[ActivityMetric::altitude] = altitude;
    activity.lat[150] = kNaN;  // a sample without a position adds no point

    // Activity second 100 becomes second 0 of the clip, so a point's new time is its activity
    // second less 100.
    const auto moved = withGPS(*ride, activity, 100);
    EXPECT_NE(moved->id(), ride->id());
    EXPECT_EQ(moved->name(), ride->name());
    EXPECT_EQ(moved->duration(), ride->duration());
    EXPECT_EQ(moved->creationDate(), ride->creationDate());
    EXPECT_EQ(moved->gpxURL(), std::nullopt);
    const Telemetry& telemetry = moved->telemetry();
    EXPECT_EQ(telemetry.source, Telemetry::Source::activity);
    // The time comes from the activity's clock and the offset, not from the camera's date, which
    // is 8 s off.
    EXPECT_EQ(telemetry.utcAtZero, outing.start() + 100);
    // Only the GPS part is replaced; the camera's own motion data must pass through unchanged.
    EXPECT_EQ(telemetry.accel, ride->telemetry().accel);
    EXPECT_EQ(telemetry.gyro, ride->telemetry().gyro);
    // Activity seconds 95 … 225: from 5 s before the clip to 5 s after it, less the one without a position.
    ASSERT_EQ(telemetry.gps.size(), 130u);
    EXPECT_EQ(telemetry.gps.front().time, -5);
    EXPECT_EQ(telemetry.gps.back().time, 125);
    for (const GPSPoint& point : telemetry.gps) {
        // Turns the clip time back into the activity's second, from -5 to 95 up to 125 to 225. The
        // cast loses nothing because these times are whole numbers.
        const auto i = static_cast<std::size_t>(point.time + 100);
        EXPECT_EQ(point.fix, 3);
        EXPECT_EQ(point.dop, std::nullopt);
        // A missing altitude becomes 0 in the point, not NaN.
        EXPECT_EQ(point.alt, i % 2 == 0 ? 250 + static_cast<double>(i) : 0);
        EXPECT_EQ(point.speed, outing.speed(static_cast<double>(i)));
    }
    ASSERT_TRUE(moved->series()->isValid());
    const auto truth = outing.position(160);
    const TelemetryState state = moved->series()->state(60);
    EXPECT_LT(Geo::distance(state.lat, state.lon, truth.lat, truth.lon), 1);
}

TEST(ActivityAligner, ARealCameraFileComesBackToItsOffset) {
    const auto ride = Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")});
    const Telemetry& telemetry = ride->telemetry();
    ASSERT_EQ(telemetry.source, Telemetry::Source::gopro);
    ASSERT_TRUE(telemetry.utcAtZero.has_value());
    ASSERT_GT(telemetry.gps.size(), 20u);

    // The bike computer was started 42.7 s before the camera: it waited at the first fix, then recorded
    // what the camera's own GPS recorded, at the same instants.
    constexpr double kLead = 42.7;
    const GPSPoint& first = telemetry.gps.front();
    std::vector<Activity::Sample> samples;
    // The first sample is dated 42.7 s before the clip's zero and so starts the activity; that
    // makes 42.7 the true offset. Standing still at the first fix with speed 0 fills the wait
    // without inventing any movement.
    for (double t = -kLead; t < first.time; t += 1) {
        Activity::Sample sample(*telemetry.utcAtZero + t);
        sample.lat = first.lat;
        sample.lon = first.lon;
        sample.set(ActivityMetric::speed, 0);
        samples.push_back(sample);
    }
    for (const GPSPoint& point : telemetry.gps) {
        Activity::Sample sample(*telemetry.utcAtZero + point.time);
        sample.lat = point.lat;
        sample.lon = point.lon;
        sample.set(ActivityMetric::altitude, point.alt);
        // The camera's speed is optional, so a point without one adds a sample that has a position
        // but no speed.
        if (point.speed) sample.set(ActivityMetric::speed, *point.speed);
        samples.push_back(sample);
    }
    const auto activity = Activity::build("computer", samples, {}, std::nullopt, std::nullopt);
    ASSERT_TRUE(activity.has_value());

    const CameraSignal camera = signal(*ride, 0);
    EXPECT_TRUE(camera.clockIsGPS);
    EXPECT_EQ(camera.speed.size(), 10u);
    const auto placed = align(camera, *activity);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(placed->method, Method::gpsClock);
    EXPECT_NEAR(placed->offset, kLead, 0.1);
    // Ten seconds of clip are too few to correlate, so nothing is searched out of them.
    EXPECT_EQ(search(camera, *activity), std::nullopt);

    // Borrowing the activity's track at that offset puts the ride where its own GPS did.
    const auto borrowed = withGPS(*ride, *activity, placed->offset);
    // Three moments well inside the ten seconds. The two tracks are only required to be close,
    // because the borrowed one has passed through the activity's samples and an offset that may be
    // 0.1 s out.
    for (const double t : {2.0, 5.0, 8.0}) {
        const TelemetryState own = ride->series()->state(t);
        const TelemetryState lent = borrowed->series()->state(t);
        EXPECT_LT(Geo::distance(own.lat, own.lon, lent.lat, lent.lon), 3) << t;
    }
}

}  // namespace
}  // namespace quarrow
