#pragma once

// One made-up outing recorded twice: by a bike computer (an activity, one sample a second) and by a camera
// (a ride clip cut out of it, with GPS at 10 Hz and accelerometer and gyroscope at 50 Hz), for the aligner's
// tests and bench-align. Speed and turning follow sums of slow sines with seeded periods and phases, so
// that no stretch of the outing looks like another; the camera's vibration grows with the speed.
// Header-only, so that the benchmark can use it without the test libraries.

#include "Platform/Foundation/Date.h"
#include "QuarrowKit/Activity/Activity.h"
#include "QuarrowKit/Core/Geo.h"
#include "QuarrowKit/Project/Ride.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

namespace quarrow::testing {

/// Which camera streams a clip carries and which clock it has: `ClipRecording::at(700).cameraClockOff(137)`.
struct ClipRecording {
    double start = 0;       // activity time of the clip's first frame
    double duration = 600;  // seconds
    bool gps = true;
    bool motion = true;
    /// The camera's GPS time, this many seconds off the truth; absent: no GPS clock.
    std::optional<double> gpsClockError;
    /// The file's creation date, this many seconds off the truth; absent: no creation date.
    std::optional<double> cameraClockError;

    static ClipRecording at(double start, double duration = 600) {
        ClipRecording clip;
        clip.start = start;
        clip.duration = duration;
        return clip;
    }
    ClipRecording gpsClockOff(double seconds) const {
        ClipRecording clip = *this;
        clip.gpsClockError = seconds;
        return clip;
    }
    ClipRecording cameraClockOff(double seconds) const {
        ClipRecording clip = *this;
        clip.cameraClockError = seconds;
        return clip;
    }
    ClipRecording withoutGPS() const {
        ClipRecording clip = *this;
        clip.gps = false;
        return clip;
    }
};

class SyntheticOuting {
public:
    static constexpr double kTableStep = 0.1;  // seconds between tabulated positions

    /// An outing of `seconds` that begins at `start`.
    SyntheticOuting(double seconds, std::uint32_t seed, base::Date start = base::Date{1714550400})
        : seconds_(seconds), start_(start) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> period(14, 400);
        std::uniform_real_distribution<double> phase(0, 2 * std::numbers::pi);
        std::uniform_real_distribution<double> share(0.4, 1);
        for (auto& wave : speedWaves_) wave = {period(random), phase(random), share(random)};
        for (auto& wave : turnWaves_) wave = {period(random), phase(random), share(random)};
        // Positions step by step: heading from the integrated turn rate, then east and north.
        const auto steps = static_cast<std::size_t>(std::ceil(seconds / kTableStep)) + 1;
        x_.resize(steps);
        y_.resize(steps);
        double heading = 0;
        for (std::size_t i = 1; i < steps; ++i) {
            const double t = static_cast<double>(i - 1) * kTableStep;
            heading += turnRate(t) * kTableStep;
            x_[i] = x_[i - 1] + speed(t) * std::sin(heading) * kTableStep;
            y_[i] = y_[i - 1] + speed(t) * std::cos(heading) * kTableStep;
        }
    }

    base::Date start() const { return start_; }
    double seconds() const { return seconds_; }

    /// m/s, between 3 and 15.
    double speed(double t) const { return 9 + sum(speedWaves_, t); }
    /// rad/s, clockwise seen from above.
    double turnRate(double t) const { return 0.05 * sum(turnWaves_, t); }
    Activity::Position position(double t) const {
        const auto i =
            static_cast<std::size_t>(std::clamp(std::round(t / kTableStep), 0.0, static_cast<double>(x_.size() - 1)));
        const LocalProjection projection(kLatitude, kLongitude);
        return {kLatitude + y_[i] / projection.ky, kLongitude + x_[i] / projection.kx};
    }

    /// The bike computer's recording: position and speed once a second.
    Activity activity() const {
        Activity activity("outing", start_);
        std::vector<double> speeds;
        for (double t = 0; t <= seconds_; t += 1) {
            const auto p = position(t);
            activity.times.push_back(t);
            activity.lat.push_back(p.lat);
            activity.lon.push_back(p.lon);
            speeds.push_back(speed(t));
        }
        activity.channels[ActivityMetric::speed] = std::move(speeds);
        return activity;
    }

    /// The camera's clip of it.
    std::shared_ptr<const Ride> ride(const ClipRecording& clip) const {
        Telemetry telemetry;
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0, 1);
        const auto samples = [&](double rate) { return static_cast<std::size_t>(clip.duration * rate); };
        if (clip.gps) {
            telemetry.source = Telemetry::Source::gopro;
            for (std::size_t i = 0; i <= samples(10); ++i) {
                const double t = static_cast<double>(i) / 10;
                const auto p = position(clip.start + t);
                telemetry.gps.push_back({t, p.lat, p.lon, 300, speed(clip.start + t), 3, 1.5});
            }
        }
        if (clip.motion) {
            for (std::size_t i = 0; i < samples(50); ++i) {
                const double t = static_cast<double>(i) / 50;
                const double truth = clip.start + t;
                telemetry.accel.push_back(
                    {t, 0.1 * noise(random), 0.1 * noise(random), 9.81 + 0.08 * speed(truth) * noise(random)});
                telemetry.gyro.push_back({t, 0.01 * noise(random), 0.01 * noise(random), turnRate(truth)});
            }
        }
        const base::Date truth = start_ + clip.start;
        if (clip.gpsClockError) telemetry.utcAtZero = truth + *clip.gpsClockError;
        std::optional<base::Date> creation;
        if (clip.cameraClockError) creation = truth + *clip.cameraClockError;
        Ride::Chapter chapter{"GX010001.MP4", nullptr, 0, clip.duration, {}, std::nullopt};
        return std::make_shared<const Ride>("clip", std::vector<Ride::Chapter>{chapter}, base::Size{1920, 1080},
                                            media::Transform{}, 30, creation, std::move(telemetry), std::nullopt, 0,
                                            RideExtras{});
    }

private:
    static constexpr double kLatitude = 46.05;
    static constexpr double kLongitude = 14.5;

    static constexpr std::size_t kWaves = 6;

    struct Wave {
        double period = 1;
        double phase = 0;
        double amplitude = 1;
    };

    static double sum(const Wave (&waves)[kWaves], double t) {
        double total = 0;
        for (const auto& wave : waves)
            total += wave.amplitude * std::sin(2 * std::numbers::pi * t / wave.period + wave.phase);
        return total;
    }

    double seconds_;
    base::Date start_;
    Wave speedWaves_[kWaves];
    Wave turnWaves_[kWaves];
    std::vector<double> x_, y_;  // metres east and north of the start, every `kTableStep`
};

}  // namespace quarrow::testing
