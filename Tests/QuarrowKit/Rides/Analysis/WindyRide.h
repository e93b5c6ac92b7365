#pragma once

#include "Platform/Media/Asset.h"
#include "Platform/Media/AssetTrack.h"
#include "Platform/Sound/SyntheticSound.h"
#include "QuarrowKit/Engine/EngineProfile.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Analysis/EngineSound.h"
#include "Support/FixtureCache.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace quarrow::testing::windy {

// A ride on the road in every gear of a six-speed twin, its engine heard through wind and road noise that
// grow with speed: one chapter of 148 s whose GPS (10 points a second) follows the wheels. Header-only, so
// that bench-engine makes the same ride.
//
// The sound at 16 kHz is the engine (`syntheticEngine`, swelling and fading with the throttle but as loud at
// every speed) with three noises laid over it:
// the rumble of wind on the microphone, generated and (when given) the real wind of a camera recording looped
// under it, both growing as the cube of the speed (60 dB a decade), and the roar of the tyres growing as
// the speed to the power 1.5. At 35 m/s (6th gear goes 31) the wind is as loud as the engine.

/// A four-stroke twin (one pulse a revolution), 180 RPM per m/s times the ratio of its gear.
inline EngineProfile sixSpeedTwin() {
    EngineProfile profile;
    profile.id = *base::Uuid::parse("3B7A1D52-8C41-4E0F-9A26-51D0C7E2B8F4");
    profile.name = "six-speed twin";
    profile.cycle = EngineProfile::Cycle::fourStroke;
    profile.cylinders = 2;
    profile.idleRPM = 1500;
    profile.maxRPM = 9500;
    EngineProfile::Gearing gearing;
    for (const double ratio : {2.6, 1.85, 1.45, 1.2, 1.03, 0.9})
        gearing.gears.push_back(EngineProfile::Teeth::withRatio(ratio));
    gearing.primary = EngineProfile::Teeth::withRatio(2);
    gearing.finalDrive = EngineProfile::Teeth::withRatio(3);
    gearing.tireCircumference = 2;
    profile.gearing = gearing;
    return profile;
}

/// One gear held on the road: how long (s) and around which speed (m/s), about 5000 RPM in each.
struct Hold {
    int gear;
    double seconds;
    double speed;
};
inline constexpr Hold kHolds[] = {{2, 23, 15}, {3, 41, 19}, {4, 32, 23}, {5, 32, 27}, {6, 12, 31}};

inline constexpr double kIdle = 3;        // standing, idling
inline constexpr double kPullAway = 5;    // first gear, 0 to 9 m/s
inline constexpr double kRamp = 3;        // the first seconds of a hold, gaining the hold's speed
inline constexpr double kWindSpeed = 35;  // m/s at which the wind is as loud as the engine

inline double duration() {
    double seconds = kIdle + kPullAway;
    for (const Hold& hold : kHolds) seconds += hold.seconds;
    return seconds;
}

/// What the engine and the wheels do at one moment.
struct Moment {
    double rpm = 1600;
    double speed = 0;
    std::optional<int> gear;
};

inline Moment at(double t) {
    static const std::vector<double> ratios = sixSpeedTwin().gearing->rpmPerMps();
    const auto inGear = [&](int gear, double speed) {
        return Moment{speed * ratios[static_cast<size_t>(gear - 1)], speed, gear};
    };
    if (t < kIdle) return {};
    if (t < kIdle + kPullAway) {
        const double speed = 9 * (t - kIdle) / kPullAway;
        Moment moment = inGear(1, speed);
        moment.rpm = std::max(moment.rpm, 2500.0);  // the clutch slips until the wheels catch up
        return moment;
    }
    double start = kIdle + kPullAway, previous = 9;
    for (const Hold& hold : kHolds) {
        // The last gear lasts to the end.
        if (t < start + hold.seconds || &hold == &kHolds[std::size(kHolds) - 1]) {
            const double into = t - start;
            // Gaining the hold's speed, then wandering 5 % about it.
            const double speed = into < kRamp
                                     ? previous + (hold.speed - previous) * into / kRamp
                                     : hold.speed * (1 + 0.05 * std::sin(2 * std::numbers::pi * (into - kRamp) / 10));
            return inGear(hold.gear, speed);
        }
        start += hold.seconds;
        previous = hold.speed;
    }
    return {};
}

/// White noise through a second-order band-pass (`lowHz` … `highHz`): the roar of tyres on tarmac. RMS 0.1.
inline std::vector<float> roadRoar(double seconds, double lowHz, double highHz, unsigned seed) {
    constexpr double rate = sound::testing::kRate;
    const double centre = std::sqrt(lowHz * highHz);
    const double w = 2 * std::numbers::pi * centre / rate;
    const double alpha = std::sin(w) * std::sinh(std::log(2.0) / 2 * std::log2(highHz / lowHz) * w / std::sin(w));
    const double a0 = 1 + alpha, b0 = alpha / a0, a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0, 1);
    std::vector<double> signal(static_cast<size_t>(seconds * rate));
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : signal) {
        const double x = normal(random);
        v = b0 * x - b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = v;
    }
    return sound::testing::atTenthRms(signal);
}

/// `recording` (16 kHz) without its first and last half second, looped to `count` samples with a
/// crossfade of a quarter second at every seam, RMS 0.1.
inline std::vector<float> looped(std::span<const float> recording, size_t count) {
    constexpr auto half = static_cast<size_t>(sound::testing::kRate / 2);
    constexpr auto fade = static_cast<size_t>(sound::testing::kRate / 4);
    if (recording.size() < 2 * half + 2 * fade) return {};
    const std::span<const float> loop = recording.subspan(half, recording.size() - 2 * half);
    const size_t step = loop.size() - fade;
    std::vector<double> signal(count, 0.0);
    for (size_t from = 0; from < count; from += step) {
        for (size_t i = 0; i < loop.size() && from + i < count; ++i) {
            double gain = 1;
            if (from > 0 && i < fade) gain = static_cast<double>(i) / fade;
            if (i >= step) gain = static_cast<double>(loop.size() - i) / fade;
            signal[from + i] += gain * loop[i];
        }
    }
    return sound::testing::atTenthRms(signal);
}

/// The ride's sound at 16 kHz; `recordedWind` (16 kHz) is looped under it when given and at least 1.5 s
/// long.
inline std::vector<float> rideSound(std::span<const float> recordedWind = {}) {
    const double seconds = duration();
    std::vector<float> engine = sound::testing::syntheticEngine(
        seconds, 1, [](double t) { return at(t).rpm; }, 57);
    const std::vector<float> wind = sound::testing::lowPassedNoise(seconds, 150, 58);
    const std::vector<float> road = roadRoar(seconds, 150, 1500, 59);
    const std::vector<float> recorded = looped(recordedWind, engine.size());
    for (size_t i = 0; i < engine.size(); ++i) {
        const double t = static_cast<double>(i) / sound::testing::kRate;
        const double v = at(t).speed / kWindSpeed;
        // The throttle opening and closing: the engine swells and fades by a few decibels.
        engine[i] *= static_cast<float>(1 + 0.45 * std::sin(2 * std::numbers::pi * t / 7.3));
        const double gust = v * v * v;
        // Two winds of 0.7 add up to about one.
        double noise = (recorded.empty() ? 1.0 : 0.7) * gust * wind[i] + 0.25 * std::pow(v, 1.5) * road[i];
        if (!recorded.empty()) noise += 0.7 * gust * recorded[i];
        engine[i] += static_cast<float>(noise);
    }
    return engine;
}

/// The camera recording's sound, mono at 16 kHz, to loop under the ride as real wind.
inline std::vector<float> recordedWind(const std::filesystem::path& cameraFile) {
    const auto asset = media::Asset::open(cameraFile);
    std::vector<float> samples;
    EngineSound::decode(
        *media::AssetTrack::first(asset, media::TrackKind::audio), sound::testing::kRate, {},
        [&](std::span<const float> block) { samples.insert(samples.end(), block.begin(), block.end()); });
    return samples;
}

/// The ride's one chapter, written into `folder` as `name` through the fixture cache, and the ride of it
/// with the wheels' GPS.
inline std::shared_ptr<const Ride> ride(const std::filesystem::path& folder, std::span<const float> recordedWind,
                                        const std::string& name = "GX010057.MP4") {
    const std::vector<float> samples = rideSound(recordedWind);
    const auto raw = folder / (name + ".f32");
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
    const auto url = copyCachedFile(
        folder / name,
        "ffmpeg -nostdin -v error -y -f lavfi -i color=c=gray:s=64x36:r=10:d=" + std::to_string(duration()) +
            " -f f32le -ar 16000 -ac 1 -i \"$in1\" -c:v libx264 -preset ultrafast "
            "-c:a aac -ar 48000 -shortest \"$out\"",
        {raw});
    const auto asset = media::Asset::open(url);
    Ride::Chapter chapter;
    chapter.url = url;
    chapter.asset = asset;
    chapter.videoTrack = *media::AssetTrack::first(asset, media::TrackKind::video);
    chapter.duration = chapter.videoTrack.track().duration.seconds();
    chapter.audioTrack = media::AssetTrack::first(asset, media::TrackKind::audio);
    Telemetry telemetry;
    double distance = 0;
    for (int i = 0; i <= static_cast<int>(chapter.duration * 10); ++i) {
        GPSPoint p;
        p.time = i / 10.0;
        p.speed = at(p.time).speed;
        distance += *p.speed / 10;
        p.lat = 46 + distance / 111'000;
        p.lon = 14;
        p.fix = 3;
        p.dop = 1;
        telemetry.gps.push_back(p);
    }
    return std::make_shared<const Ride>("windy", std::vector<Ride::Chapter>{std::move(chapter)}, base::Size{64, 36},
                                        media::Transform{}, 10, std::nullopt, std::move(telemetry), std::nullopt, 0,
                                        RideExtras{});
}

}  // namespace quarrow::testing::windy
