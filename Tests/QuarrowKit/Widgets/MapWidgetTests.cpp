/*
 * Checks how a map widget turns riders' GPS tracks into a frame, route points, a travelled line
 * and a moving dot. Most tests build a widget with MapWidget::make from synthetic riders, then ask
 * it for geometry at a given time or read pixels from its pictures. The ride heads due east along
 * one parallel, so expected positions reduce to simple sums in x while y stays on the middle line.
 * A counting map source that paints solid green shows when a map picture is requested and whether
 * it reaches the drawn widget.
 */
#include "QuarrowKit/Widgets/MapWidget.h"

#include "Support/PixelProbe.h"
#include "SyntheticRide.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace quarrow {
namespace {

using gfx::testing::pixelAt;

const gfx::Color kRed{1, 0, 0, 1};
const gfx::Color kBlue{0, 0, 1, 1};

// With this time map the widget's time and the ride's time agree in these tests: at 10.25 the
// travelled line has reached ride time 10.25. The range is the part of the ride whose route is
// shown, in seconds.
MapWidget::Rider rider(std::shared_ptr<const TelemetrySeries> series, std::pair<double, double> range,
                       gfx::Color colour = kRed) {
    return {std::move(series), TimeMap::linear(0, 300), colour, range};
}

std::shared_ptr<const TelemetrySeries> ride() {
    // Built once and shared by the tests, which is possible because the series is const.
    static const auto series = testing::SyntheticRide().series();
    return series;
}

std::shared_ptr<const TelemetrySeries> noGPS() {
    // A series of 300 s with no telemetry at all: it has a length but no position at any time.
    static const auto series = std::make_shared<const TelemetrySeries>(Telemetry{}, 300);
    return series;
}

/// Counts the pictures asked for and answers with a solid green one.
class GreenMaps final : public maps::MapSnapshotter {
public:
    // Must return a picture of exactly the requested size, filled completely, so that any pixel a
    // test probes is green wherever no route or panel covers it.
    std::shared_ptr<const base::Bitmap> snapshot(const maps::SnapshotOptions& options, std::stop_token) const override {
        ++calls;
        asked = options;
        auto picture = base::Bitmap::make(static_cast<int>(options.size.width), static_cast<int>(options.size.height));
        for (int y = 0; y < picture->height(); ++y) {
            for (int x = 0; x < picture->width(); ++x) {
                // Four bytes to a pixel. Green is the second byte and the last is full alpha, so
                // the result is the same whether red or blue comes first.
                std::uint8_t* pixel = picture->view().row(y) + 4 * x;
                pixel[0] = 0, pixel[1] = 255, pixel[2] = 0, pixel[3] = 255;
            }
        }
        return picture;
    }
    // Mutable because snapshot is const, and atomic so that a request made on another thread is
    // still counted correctly.
    mutable std::atomic<int> calls = 0;
    // Holds the latest request only. The tests read it after MapWidget::make has returned.
    mutable maps::SnapshotOptions asked;
};

// The frame is the box around the route, at least 150 m on each side, widened or heightened to the
// widget's shape and then enlarged by 1.28, which leaves 14 % of the box free on each side.
TEST(MapWidget, FramesTheRoutesWithRoomAround) {
    // Map points per metre depend on latitude, so the scale is taken at 45 degrees, where the ride
    // runs.
    const double perMetre = maps::mapPointsPerMeter(45);
    struct Case {
        const char* name;
        base::Size size;
        std::pair<double, double> range;
        double expectedWidth, expectedHeight;
        maps::MapPoint expectedCentre;
    };
    const TelemetryState at60 = ride()->state(60);
    const maps::MapPoint single = maps::mapPoint(at60.lat, at60.lon);
    const maps::MapPoint west = maps::mapPoint(45, 7);
    const maps::MapPoint east = maps::mapPoint(45, ride()->state(300).lon);
    const double span = east.x - west.x;  // the ride heads due east: the box is as flat as it gets
    // For the 400 × 200 widget the least square of 150 m is widened to 300 m to match the 2:1
    // shape, then both sides are multiplied by 1.28: 384 m by 192 m. The whole ride is a flat box,
    // so its height is raised to its width for the square widget.
    const Case cases[] = {
        {"a single fixed sample makes a square of 150 m",
         {320, 320},
         {60, 60},
         150 * perMetre * 1.28,
         150 * perMetre * 1.28,
         single},
        {"a wide widget widens the least square",
         {400, 200},
         {60, 60},
         300 * perMetre * 1.28,
         150 * perMetre * 1.28,
         single},
        {"the whole ride, raised to the widget's shape",
         {320, 320},
         {0, 300},
         span * 1.28,
         span * 1.28,
         {(west.x + east.x) / 2, west.y}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = MapWidget::frame(c.size, {rider(ride(), c.range)});
        ASSERT_TRUE(frame);
        // The tolerance is relative, since the widths of the cases are of very different sizes.
        EXPECT_NEAR(frame->width, c.expectedWidth, 1e-6 * c.expectedWidth);
        EXPECT_NEAR(frame->height, c.expectedHeight, 1e-6 * c.expectedHeight);
        EXPECT_NEAR(frame->midX(), c.expectedCentre.x, 1e-3);
        EXPECT_NEAR(frame->midY(), c.expectedCentre.y, 1e-3);
    }
    EXPECT_FALSE(MapWidget::frame({320, 320}, {}));
    // The first rider decides whether there is a frame: without GPS there, a second rider with a
    // good track does not help. In the other order the rider without GPS is simply passed over.
    EXPECT_FALSE(MapWidget::frame({320, 320}, {rider(noGPS(), {0, 300}), rider(ride(), {0, 300})}));
    EXPECT_TRUE(MapWidget::frame({320, 320}, {rider(ride(), {0, 300}), rider(noGPS(), {0, 300})}));
}

// Long routes are thinned so that drawing does not grow with the ride's length. The stride in
// these cases is the sample count divided by 1500 and rounded down, but at least 1.
TEST(MapWidget, SamplesLongRoutesWithAStride) {
    testing::SyntheticRide longRide;
    longRide.duration = 1000;
    const auto series = longRide.series();  // 10,001 samples
    struct Case {
        const char* name;
        std::pair<double, double> range;
        std::size_t start, step, points;
    };
    // 10,001 / 1500 gives a stride of 6, so samples 0, 6, … 9996 make 1667 points. 3001 / 1500
    // gives 2, and samples 1000, 1002, … 4000 make 1501. An end between two samples takes in the
    // later one: 249.75 s is position 2497.5, so samples 1000 to 2498 are used, 1499 in all.
    const Case cases[] = {
        {"the whole ride: every sixth sample", {0, 1000}, 0, 6, 1667},
        {"1,499 samples: every one", {100, 249.75}, 1000, 1, 1499},
        {"1,500 samples: every one still", {100, 249.85}, 1000, 1, 1500},
        {"3,001 samples: every second", {100, 400}, 1000, 2, 1501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MapWidget::Rider r{series, TimeMap::linear(0, 1000), kRed, c.range};
        const auto frame = MapWidget::frame({320, 320}, {r});
        ASSERT_TRUE(frame);
        const MapWidget::Route route = MapWidget::route(r, *frame, {320, 320});
        EXPECT_EQ(route.start, c.start);
        EXPECT_EQ(route.step, c.step);
        ASSERT_EQ(route.points.size(), c.points);
        // Eastward along one parallel: x grows, y stays on the widget's middle line; the first point is the
        // range's first sample.
        EXPECT_LT(route.points.front().x, route.points.back().x);
        EXPECT_NEAR(route.points.back().y, 160, 1e-6);
        // Samples are 0.1 s apart, so an index divided by 10 is its ride time.
        const TelemetryState first = series->state(static_cast<double>(c.start) / 10);
        // A map point becomes a widget point by its share of the frame: distance from the left
        // edge over the frame width, times 320 pixels.
        EXPECT_NEAR(route.points.front().x,
                    (maps::mapPoint(first.lat, first.lon).x - frame->minX()) / frame->width * 320, 1e-6);
    }
    // No frame can be computed for a rider without GPS, so an arbitrary unit frame is passed. The
    // empty route still has a stride of 1, never 0.
    const MapWidget::Route none = MapWidget::route(rider(noGPS(), {0, 300}), {0, 0, 1, 1}, {320, 320});
    EXPECT_TRUE(none.points.empty());
    EXPECT_EQ(none.start, 0u);
    EXPECT_EQ(none.step, 1u);
}

// The travelled line holds the route points already passed plus one interpolated end point, and it
// stays within the route at both ends.
TEST(MapWidget, TravelledLineFollowsTheRidersTime) {
    // Ten route points, samples 100 … 109 (ride time 10.0 … 10.9 s).
    const auto map = MapWidget::make({320, 320}, 1, {rider(ride(), {10, 10.85})}, MapStyle::route, kRed);
    ASSERT_TRUE(map);
    const auto& points = map->routes()[0].points;
    ASSERT_EQ(points.size(), 10u);
    const auto midpoint = [&](std::size_t i) {
        return base::Point{(points[i].x + points[i + 1].x) / 2, (points[i].y + points[i + 1].y) / 2};
    };
    struct Case {
        const char* name;
        double at;
        std::vector<base::Point> expected;
    };
    // At 10.25 s the rider is 0.25 s past the first sample, which is 2.5 samples: points 0, 1 and
    // 2, then the point halfway between 2 and 3.
    const Case cases[] = {
        {"before the route: its first point only", 5, {points[0]}},
        {"at f = 2.5: three points and a midpoint", 10.25, {points[0], points[1], points[2], midpoint(2)}},
        {"after the route: all of it", 100, points},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = map->travelled(0, c.at);
        ASSERT_EQ(line.size(), c.expected.size());
        for (std::size_t i = 0; i < line.size(); ++i) {
            EXPECT_NEAR(line[i].x, c.expected[i].x, 1e-9);
            EXPECT_NEAR(line[i].y, c.expected[i].y, 1e-9);
        }
    }
}

// Both riders share one track, so their lines and dots cover each other exactly and the colour on
// top shows the drawing order.
TEST(MapWidget, FirstRiderIsDrawnOnTop) {
    const auto map = MapWidget::make({320, 320}, 1, {rider(ride(), {0, 300}, kRed), rider(ride(), {0, 300}, kBlue)},
                                     MapStyle::route, kRed);
    ASSERT_TRUE(map);
    const auto image = map->render(150);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 320);
    const auto dot = map->dot(0, 150);
    ASSERT_TRUE(dot);
    // The dot's y counts from the bottom and pixel rows from the top, hence 320 - y.
    const auto centre = pixelAt(image->view(), static_cast<int>(dot->x), static_cast<int>(320 - dot->y));
    EXPECT_GT(centre.red, 240);
    EXPECT_LT(centre.blue, 15);
    // The travelled line under the dot's left: red over blue too, clear of the white disc.
    const auto line = pixelAt(image->view(), static_cast<int>(dot->x) - 40, static_cast<int>(320 - dot->y));
    EXPECT_GT(line.red, 200);
    EXPECT_LT(line.blue, 40);
    // Ahead of the dot the route is still the white line of the static picture.
    const auto ahead = pixelAt(image->view(), static_cast<int>(dot->x) + 40, static_cast<int>(320 - dot->y));
    // Red and blue are both high only on the white line; either rider's colour would leave one of
    // them low.
    EXPECT_GT(ahead.blue, 150);
    EXPECT_GT(ahead.red, 150);
}

// A rider without GPS keeps its place in the list, so indices still match the riders passed in. It
// must come second here, because without GPS in the first rider make returns nothing.
TEST(MapWidget, RiderWithoutGPSHasNoRouteOrDot) {
    const auto map = MapWidget::make({320, 320}, 1, {rider(ride(), {0, 300}, kRed), rider(noGPS(), {0, 300}, kBlue)},
                                     MapStyle::route, kRed);
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->routes()[1].points.empty());
    EXPECT_FALSE(map->dot(1, 100));
    EXPECT_TRUE(map->travelled(1, 100).empty());
    EXPECT_TRUE(map->dot(0, 100));
    EXPECT_TRUE(map->render(100));
    EXPECT_FALSE(MapWidget::make({320, 320}, 1, {rider(noGPS(), {0, 300})}, MapStyle::route, kRed));
    EXPECT_FALSE(MapWidget::make({320, 320}, 1, {}, MapStyle::route, kRed));
}

// The dot uses the interpolated position and does not depend on hasFix, so it glides across a gap
// instead of vanishing.
TEST(MapWidget, DotFollowsThePositionWhereTheFixIsLost) {
    Telemetry telemetry;
    // Points at every second from 0 to 5 and from 60 to 65, with 55 s without points between them.
    for (int second : {0, 1, 2, 3, 4, 5, 60, 61, 62, 63, 64, 65}) {
        GPSPoint point;
        point.time = second;
        point.lat = 45;
        point.lon = 7 + second * 0.0001;
        point.fix = 3;
        telemetry.gps.push_back(point);
    }
    const auto series = std::make_shared<const TelemetrySeries>(telemetry, 65);
    // Confirms that 30 s really is a moment without a fix; otherwise the test would prove nothing.
    ASSERT_FALSE(series->state(30).hasFix);
    const auto map = MapWidget::make({320, 320}, 1, {rider(series, {0, 65})}, MapStyle::route, kRed);
    ASSERT_TRUE(map);
    const auto start = map->dot(0, 5);
    const auto middle = map->dot(0, 30);
    const auto end = map->dot(0, 60);
    ASSERT_TRUE(start && middle && end);
    // 25 s into the 55 s without points, the position has moved 25/55 of the way.
    EXPECT_NEAR(middle->x, start->x + (end->x - start->x) * 25 / 55, 1e-6);
}

TEST(MapWidget, AsksForAMapPictureOnlyOutsideTheRouteStyle) {
    const auto source = std::make_shared<GreenMaps>();
    maps::SnapshotQueue green(source);
    const auto routeOnly = MapWidget::make({320, 320}, 1, {rider(ride(), {0, 300})}, MapStyle::route, kRed, &green);
    ASSERT_TRUE(routeOnly);
    // The route style must not ask for a picture even though a queue is supplied.
    EXPECT_EQ(source->calls, 0);

    const auto standard = MapWidget::make({320, 320}, 1, {rider(ride(), {0, 300})}, MapStyle::standard, kRed, &green);
    ASSERT_TRUE(standard);
    EXPECT_EQ(source->calls, 1);
    // The picture is requested at half the widget's side, 160 for 320.
    EXPECT_EQ(source->asked.size, (base::Size{160, 160}));
    // The picture must cover exactly the region the route points were computed for, or the line
    // would not lie on its roads.
    EXPECT_EQ(source->asked.region, standard->mapRect());
    EXPECT_EQ(source->asked.look, maps::MapLook::standard);
    EXPECT_TRUE(source->asked.mutedEmphasis);
    EXPECT_FALSE(source->asked.pointsOfInterest);
    EXPECT_TRUE(source->asked.dark);

    // The picture shows through the 18 % darkening; the route-only panel stays grey.
    const auto corner = [](const MapWidget& map) { return pixelAt(map.staticImage()->view(), 160, 40); };
    EXPECT_GT(corner(*standard).green, 150);
    EXPECT_LT(corner(*routeOnly).green, 40);

    for (const auto& [style, look] :
         {std::pair{MapStyle::satellite, maps::MapLook::imagery}, std::pair{MapStyle::hybrid, maps::MapLook::hybrid}}) {
        ASSERT_TRUE(MapWidget::make({320, 320}, 1, {rider(ride(), {0, 300})}, style, kRed, &green));
        EXPECT_EQ(source->asked.look, look);
    }
    // Without map pictures every style looks like the route style.
    maps::SnapshotQueue none(std::make_shared<maps::NoPictureSnapshotter>());
    // The cast gives both entries the same type, which the braced list needs. The loop covers a
    // queue whose source has no pictures and no queue at all.
    for (maps::SnapshotQueue* source : {&none, static_cast<maps::SnapshotQueue*>(nullptr)}) {
        const auto withoutMaps =
            MapWidget::make({320, 320}, 1, {rider(ride(), {0, 300})}, MapStyle::hybrid, kRed, source);
        ASSERT_TRUE(withoutMaps);
        EXPECT_EQ(corner(*withoutMaps), corner(*routeOnly));
    }
}

}  // namespace
}  // namespace quarrow
