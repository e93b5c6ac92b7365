#pragma once

// A made-up ride whose every widget value is known by construction, for the overlay renderer's tests and
// bench-overlay: GPS once a second heading east at a constant speed up a steady climb, with a stop in the
// middle; a lined-up activity; an engine reading; and the camera's lean and g-force lanes.

#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"
#include "QuarrowKit/Widgets/RideExtras.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace quarrow::testing {

struct SyntheticRide {
    double duration = 300;      // seconds
    double speed = 12.5;        // metres per second while moving
    double climb = 0.1;         // metres up per metre along
    double stopFrom = 100;      // the rider stands still from here …
    double stopUntil = 160;     // … until here
    double latitude = 45;       // degrees, constant: the ride heads due east
    double startLongitude = 7;  // degrees

    /// The GPS points: one a second with the speed the receiver reports.
    Telemetry telemetry() const {
        constexpr double kMetresPerDegree = 111195.08023353292;
        const double metresPerLongitude = kMetresPerDegree * std::cos(latitude * 3.141592653589793 / 180);
        Telemetry telemetry;
        double along = 0;
        for (int second = 0; second <= static_cast<int>(duration); ++second) {
            const bool stopped = second > stopFrom && second <= stopUntil;
            if (second > 0 && !stopped) along += speed;
            GPSPoint point;
            point.time = second;
            point.lat = latitude;
            point.lon = startLongitude + along / metresPerLongitude;
            point.alt = 500 + climb * along;
            point.speed = stopped ? 0 : speed;
            point.fix = 3;
            telemetry.gps.push_back(point);
        }
        return telemetry;
    }

    std::shared_ptr<const TelemetrySeries> series() const {
        return std::make_shared<const TelemetrySeries>(telemetry(), duration);
    }

    /// An activity on the ride's clock: power 250 W (missing from 240 s on but for one reading of 300 W at
    /// 275 s), heart rate 150 BPM, cadence 85 RPM, −0.5 °C.
    static std::shared_ptr<const Activity> activity(double duration) {
        constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
        Activity activity("synthetic", base::Date());
        auto& power = activity.channels[ActivityMetric::power];
        auto& heartRate = activity.channels[ActivityMetric::heartRate];
        auto& cadence = activity.channels[ActivityMetric::cadence];
        auto& temperature = activity.channels[ActivityMetric::temperature];
        for (int second = 0; second <= static_cast<int>(duration); ++second) {
            activity.times.push_back(second);
            power.push_back(second == 275 ? 300 : second >= 240 ? kNaN : 250);
            heartRate.push_back(150);
            cadence.push_back(85);
            temperature.push_back(-0.5);
        }
        return std::make_shared<const Activity>(std::move(activity));
    }

    /// An engine reading of a bike that revs to 12,000: 6,237 RPM in first gear, heard; 10,800 (the
    /// default redline) from 50 s, 10,850 from 60 s, both in second gear; filled in rather than heard
    /// from 70 s to 80 s.
    static std::shared_ptr<const EngineAnalysis> engine(double duration) {
        EngineAnalysis engine;
        engine.rate = 10;
        engine.duration = duration;
        engine.profile.maxRPM = 12000;
        engine.lines.resize(2);
        engine.lines[0].gear = 1;
        engine.lines[1].gear = 2;
        const auto frames = static_cast<std::size_t>(duration * 10) + 1;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            const double t = static_cast<double>(frame) / 10;
            const bool high = t >= 50 && t < 70;
            engine.rpm.push_back(!high ? 6237 : t < 60 ? 10800 : 10850);
            engine.source.push_back(t >= 70 && t < 80 ? 2 : 1);
            engine.line.push_back(high ? 1 : 0);
            engine.confidence.push_back(80);
        }
        return std::make_shared<const EngineAnalysis>(std::move(engine));
    }

    /// A lean lane swinging ±30° and a g-force lane around 1 g, ten samples a second.
    static std::map<DataLaneKind, DataLane> motion(double duration) {
        DataLane lean;
        lean.kind = DataLaneKind::lean;
        DataLane gForce;
        gForce.kind = DataLaneKind::gForce;
        for (int k = 0; k <= static_cast<int>(duration * 10); ++k) {
            lean.values.push_back(static_cast<float>(30 * std::sin(k * 0.01)));
            gForce.values.push_back(static_cast<float>(1 + 0.3 * std::sin(k * 0.03)));
        }
        return {{DataLaneKind::lean, lean}, {DataLaneKind::gForce, gForce}};
    }

    RideExtras extras() const {
        RideExtras extras;
        extras.activity = activity(duration);
        extras.engine = engine(duration);
        extras.motion = motion(duration);
        return extras;
    }
};

}  // namespace quarrow::testing
