#include "QuarrowKit/Rides/Analysis/EngineSound.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Sound/SyntheticSound.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Analysis/WindyRide.h"
#include "Support/FixtureCache.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace quarrow {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// GPS points every `step` seconds from `from`, moving north, the speed rising by 1 m/s a point from `speed`.
std::vector<GPSPoint> risingSpeeds(int count, double from, double step, double speed) {
    std::vector<GPSPoint> points;
    for (int i = 0; i < count; ++i) {
        GPSPoint p;
        p.time = from + i * step;
        p.lat = 46 + p.time * speed / 111'000;
        p.lon = 14;
        p.speed = speed + i;
        p.fix = 3;
        p.dop = 1.5;
        points.push_back(p);
    }
    return points;
}

TEST(EngineSpeeds, NeedTwentyUsablePointsAndShortGaps) {
    EXPECT_FALSE(EngineSound::speedTrack(risingSpeeds(19, 10, 0.5, 5)));
    auto points = risingSpeeds(30, 10, 0.5, 5);
    points[3].fix = 2;  // a 2D fix is dropped
    points[4].dop = 5;  // so is a precision of 5
    points[5].speed.reset();
    EXPECT_EQ(EngineSound::speedPoints(points).size(), 27u);
    const auto speed = EngineSound::speedTrack(points);
    ASSERT_TRUE(speed);
    struct Case {
        double t;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {10, std::nullopt},                   // exactly at the first point
        {9, std::nullopt},                    // before it
        {10.25, 5.5},                         // halfway between 5 and 6 m/s
        {11.25, std::nullopt},                // between 11.0 and 13.0: a gap of 2 s
        {13.5, 12.0},          {24.5, 34.0},  // the last point
        {24.6, std::nullopt},                 // after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ((*speed)(c.t), c.expected);
    }
}

TEST(EngineSpeeds, GoodShareCountsCoveredTimeUpToTheWhole) {
    auto points = risingSpeeds(21, 0, 1, 5);  // 20 s of points a second apart
    EXPECT_DOUBLE_EQ(EngineSound::goodShare(points, 40), 0.5);
    EXPECT_DOUBLE_EQ(EngineSound::goodShare(points, 10), 1);
    EXPECT_DOUBLE_EQ(EngineSound::goodShare(points, 0), 0);
    points.erase(points.begin() + 5, points.begin() + 8);  // a 4 s gap does not count
    EXPECT_DOUBLE_EQ(EngineSound::goodShare(points, 40), 0.4);
}

// A four-stroke twin (one pulse a revolution) whose drive train gives 180 RPM per m/s times the gear ratio.
EngineProfile twin() {
    EngineProfile profile;
    profile.name = "test twin";
    profile.cycle = EngineProfile::Cycle::fourStroke;
    profile.cylinders = 2;
    profile.idleRPM = 1500;
    profile.maxRPM = 10000;
    EngineProfile::Gearing gearing;
    for (const double ratio : {2.5, 1.8, 1.4, 1.15, 0.95})
        gearing.gears.push_back(EngineProfile::Teeth::withRatio(ratio));
    gearing.primary = EngineProfile::Teeth::withRatio(2);
    gearing.finalDrive = EngineProfile::Teeth::withRatio(3);
    gearing.tireCircumference = 2;
    profile.gearing = gearing;
    return profile;
}

// What the engine and the wheels do at one moment of the generated ride.
struct Moment {
    double rpm = 1800;
    double speed = 0;
    std::optional<int> gear;
};

// 35 s through the gears up (or down): 3 s idling at a standstill, six seconds in each gear between 3500 (or
// the shift) and 7500 RPM, 2 s idling at the end.
Moment throughTheGears(double t, bool up) {
    const std::vector<double> ratios = twin().gearing->rpmPerMps();
    if (!up) t = 35 - t;
    if (t < 3 || t >= 33) return {};
    const auto index = static_cast<size_t>((t - 3) / 6);
    const double share = (t - 3) / 6 - static_cast<double>(index);
    const double from = index == 0 ? 3500 / ratios[0] : 7500 / ratios[index - 1];
    const double speed = from + share * (7500 / ratios[index] - from);
    return {speed * ratios[index], speed, static_cast<int>(index) + 1};
}

// A ride of three chapters: 35 s up through the gears, 5 s of picture without sound standing still, 35 s down
// through the gears; the camera's GPS follows the wheels at 10 points a second.
class GeneratedRide : public ::testing::Test {
protected:
    static constexpr double kChapter = 35, kSilent = 5;

    static void SetUpTestSuite() {
        folder_ = std::make_unique<testing::ScratchDirectory>();
        writeChapter(
            "GX010001.MP4", kChapter, [](double t) { return throughTheGears(t, true); }, 1);
        writeChapter("GX020001.MP4", kSilent, nullptr, 0);
        writeChapter(
            "GX030001.MP4", kChapter, [](double t) { return throughTheGears(t, false); }, 2);
    }
    static void TearDownTestSuite() { folder_.reset(); }

    static Moment truth(double t) {
        if (t < kChapter) return throughTheGears(t, true);
        if (t < kChapter + kSilent) return {0, 0, std::nullopt};
        return throughTheGears(t - kChapter - kSilent, false);
    }

    static void writeChapter(const std::string& name, double seconds, const std::function<Moment(double)>& moment,
                             unsigned seed) {
        const std::string video = "-f lavfi -i color=c=gray:s=64x36:r=10:d=" + std::to_string(seconds);
        if (!moment) {
            testing::copyCachedFile(
                *folder_ / name, "ffmpeg -nostdin -v error -y " + video + " -c:v libx264 -preset ultrafast \"$out\"");
            return;
        }
        const auto engine = sound::testing::syntheticEngine(
            seconds, 1, [&](double t) { return moment(t).rpm; }, seed);
        const auto raw = *folder_ / (name + ".f32");
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(engine.data()), static_cast<std::streamsize>(engine.size() * 4));
        testing::copyCachedFile(*folder_ / name,
                                "ffmpeg -nostdin -v error -y " + video +
                                    " -f f32le -ar 16000 -ac 1 -i \"$in1\" -c:v libx264 -preset ultrafast -c:a aac "
                                    "-ar 48000 -shortest \"$out\"",
                                {raw});
    }

    // The three chapters on one clock with the wheels' GPS; `withSound` false leaves every chapter silent.
    static std::shared_ptr<const Ride> ride(bool withSound = true) {
        std::vector<Ride::Chapter> chapters;
        double start = 0;
        for (const char* name : {"GX010001.MP4", "GX020001.MP4", "GX030001.MP4"}) {
            const auto asset = media::Asset::open(*folder_ / name);
            Ride::Chapter chapter;
            chapter.url = *folder_ / name;
            chapter.asset = asset;
            chapter.start = start;
            chapter.videoTrack = *media::AssetTrack::first(asset, media::TrackKind::video);
            chapter.duration = chapter.videoTrack.track().duration.seconds();
            if (withSound) chapter.audioTrack = media::AssetTrack::first(asset, media::TrackKind::audio);
            start += chapter.duration;
            chapters.push_back(std::move(chapter));
        }
        Telemetry telemetry;
        double distance = 0;
        for (int i = 0; i <= static_cast<int>(start * 10); ++i) {
            GPSPoint p;
            p.time = i / 10.0;
            p.speed = truth(p.time).speed;
            distance += *p.speed / 10;
            p.lat = 46 + distance / 111'000;
            p.lon = 14;
            p.fix = 3;
            p.dop = 1;
            telemetry.gps.push_back(p);
        }
        return std::make_shared<const Ride>("generated", std::move(chapters), base::Size{64, 36}, media::Transform{},
                                            10, std::nullopt, std::move(telemetry), std::nullopt, 0, RideExtras{});
    }

    static std::unique_ptr<testing::ScratchDirectory> folder_;
};

std::unique_ptr<testing::ScratchDirectory> GeneratedRide::folder_;

TEST_F(GeneratedRide, ReadsRPMAndGearFromTheSound) {
    const auto ride = GeneratedRide::ride();
    ASSERT_NEAR(ride->duration(), 75, 0.2);
    std::vector<double> reports;
    const EngineAnalysis reading =
        EngineSound::analyze(*ride, twin(), {}, true, std::nullopt, [&](double share) { reports.push_back(share); });
    EXPECT_TRUE(reading.clip);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), 1);

    int heard = 0, close = 0, geared = 0, rightGear = 0, engineTime = 0;
    for (size_t i = 0; i < reading.rpm.size(); ++i) {
        const double t = static_cast<double>(i) / reading.rate;
        const Moment moment = truth(t);
        if (reading.source[i] == static_cast<int>(EngineAnalysis::Source::heard)) {
            ++heard;
            if (std::abs(reading.rpm[i] / moment.rpm - 1) <= 0.03) ++close;
        }
        if (moment.rpm > 0) ++engineTime;
        if (const auto gear = reading.gearAt(t)) {
            ++geared;
            if (gear == moment.gear) ++rightGear;
        }
    }
    RecordProperty("heard", heard);
    RecordProperty("close", close);
    RecordProperty("geared", geared);
    RecordProperty("rightGear", rightGear);
    RecordProperty("frames", static_cast<int>(reading.rpm.size()));
    EXPECT_GT(heard, engineTime * 8 / 10);
    EXPECT_GE(close, heard * 0.9) << close << " of " << heard << " heard frames within 3 %";
    EXPECT_GT(geared, engineTime / 2);
    EXPECT_GE(rightGear, geared * 0.95) << rightGear << " of " << geared << " frames in the right gear";
    EXPECT_EQ(reading.lines.size(), 5u);
}

TEST_F(GeneratedRide, SoundlessChapterStaysSilentAndUnlabelledOnTheRideClock) {
    const auto ride = GeneratedRide::ride();
    const auto evidence = EngineSound::readEvidence(*ride, twin(), false, EngineAnalysis::SpeedSource{"ride", 3});
    EXPECT_FALSE(evidence->speedFrom());  // no GPS asked for: no source either
    EXPECT_TRUE(std::none_of(evidence->speeds().begin(), evidence->speeds().end(),
                             [](const auto& v) { return v.has_value(); }));
    const auto& sounds = evidence->sounds();
    ASSERT_GE(sounds.size(), 74u);
    for (const int second : {36, 37, 38})
        EXPECT_EQ(sounds[static_cast<size_t>(second)], EngineAnalysis::SoundSecond{}) << second;
    for (const int second : {10, 20, 50, 60}) EXPECT_GT(sounds[static_cast<size_t>(second)].engine, 50) << second;
    for (size_t k = 0; k < evidence->times().size(); ++k) {
        const double t = evidence->times()[k];
        if (t > 35.3 && t < 39.7) {
            EXPECT_EQ(evidence->scores().level[k], -120) << t;
        } else if (t > 5 && t < 30) {
            EXPECT_GT(evidence->scores().level[k], -30) << t;
        }
    }

    const auto withGPS = EngineSound::readEvidence(*ride, twin(), true, EngineAnalysis::SpeedSource{"ride", 3});
    EXPECT_EQ(withGPS->speedFrom(), (EngineAnalysis::SpeedSource{"ride", 3}));
    EXPECT_NEAR(*withGPS->speeds()[400], truth(withGPS->times()[400]).speed, 0.1);
}

TEST_F(GeneratedRide, RideWithoutSoundFailsAndCancellingStops) {
    const auto silent = GeneratedRide::ride(false);
    EXPECT_THAT([&] { EngineSound::readEvidence(*silent, twin(), true, std::nullopt); },
                ThrowsMessage<QuarrowError>(HasSubstr("GX010001.MP4: has no audio")));

    const Ride empty("empty", {}, base::Size{64, 36}, media::Transform{}, 10, std::nullopt, Telemetry{}, std::nullopt,
                     0, RideExtras{});
    EXPECT_THAT([&] { EngineSound::readEvidence(empty, twin(), true, std::nullopt); },
                ThrowsMessage<QuarrowError>(HasSubstr("file: has no audio")));

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(EngineSound::readEvidence(*GeneratedRide::ride(), twin(), true, std::nullopt, {}, stop.get_token()),
                 base::CancellationError);
}

// A six-speed twin held 10 to 41 s in each of 2nd to 6th gear on the road, heard through wind (generated, and
// the real wind of the shared camera file) and tyre roar that grow with speed, read once for both tests.
class WindyRide : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<testing::ScratchDirectory>();
        const auto ride = testing::windy::ride(
            folder_->path(), testing::windy::recordedWind(testing::sharedFixture("camera/max-heromode.mp4")));
        reading_ = std::make_unique<EngineAnalysis>(
            EngineSound::analyze(*ride, testing::windy::sixSpeedTwin(), {}, true, std::nullopt));
    }
    static void TearDownTestSuite() {
        reading_.reset();
        folder_.reset();
    }

    // The stored frames of one gear held.
    template <typename Frame>
    static void forEachFrameIn(int gear, Frame frame) {
        for (size_t i = 0; i < reading_->rpm.size(); ++i) {
            const double t = static_cast<double>(i) / reading_->rate;
            const testing::windy::Moment moment = testing::windy::at(t);
            if (moment.gear == gear) frame(i, t, moment);
        }
    }

    static std::unique_ptr<testing::ScratchDirectory> folder_;
    static std::unique_ptr<EngineAnalysis> reading_;
};

std::unique_ptr<testing::ScratchDirectory> WindyRide::folder_;
std::unique_ptr<EngineAnalysis> WindyRide::reading_;

// The wind costs the top gears their place among the ride's clearest frames, not their hearing: the engine
// is heard at its RPM in every gear.
TEST_F(WindyRide, EveryGearHeldIsHeardAtItsRPM) {
    for (const testing::windy::Hold& hold : testing::windy::kHolds) {
        SCOPED_TRACE(hold.gear);
        int frames = 0, heardRight = 0;
        forEachFrameIn(hold.gear, [&](size_t i, double, const testing::windy::Moment& moment) {
            ++frames;
            if (reading_->source[i] == static_cast<int>(EngineAnalysis::Source::heard) &&
                std::abs(reading_->rpm[i] / moment.rpm - 1) <= 0.03)
                ++heardRight;
        });
        EXPECT_GE(heardRight, frames * 3 / 4) << heardRight << " of " << frames << " frames heard within 3 %";
    }
}

TEST_F(WindyRide, EveryGearHeldHasItsLineWhereTheGearingPutsIt) {
    const std::vector<double> ratios = testing::windy::sixSpeedTwin().gearing->rpmPerMps();
    int frames = 0, rightGear = 0;
    for (const testing::windy::Hold& hold : testing::windy::kHolds) {
        SCOPED_TRACE(hold.gear);
        const auto line = std::find_if(reading_->lines.begin(), reading_->lines.end(),
                                       [&](const GearLine& l) { return l.gear == hold.gear; });
        ASSERT_NE(line, reading_->lines.end());
        EXPECT_NEAR(line->rpmPerMps / ratios[static_cast<size_t>(hold.gear - 1)], 1, 0.02);
        forEachFrameIn(hold.gear, [&](size_t, double t, const testing::windy::Moment&) {
            ++frames;
            if (reading_->gearAt(t) == hold.gear) ++rightGear;
        });
    }
    for (const int gear : {2, 3}) {
        EXPECT_TRUE(std::any_of(reading_->lines.begin(), reading_->lines.end(), [&](const GearLine& l) {
            return l.gear == gear && !l.predicted;
        })) << gear;
    }
    EXPECT_GE(rightGear, frames * 95 / 100) << rightGear << " of " << frames << " frames in the right gear";
}

// A 2 s chapter of an engine at 4000 RPM with 10 frames a second, and the same file with its video samples
// each stating 20 minutes: hours of ride stated for 20 frames and 2 s of sound.
class StatedLength : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<testing::ScratchDirectory>();
        const auto engine = sound::testing::syntheticEngine(
            2, 1, [](double) { return 4000.0; }, 3);
        const auto raw = *folder_ / "engine.f32";
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(engine.data()), static_cast<std::streamsize>(engine.size() * 4));
        testing::copyCachedFile(plain(),
                                "ffmpeg -nostdin -v error -y -f lavfi -i color=c=gray:s=64x36:r=10:d=2 -f f32le -ar "
                                "16000 -ac 1 -i \"$in1\" -c:v libx264 -preset ultrafast -c:a aac -ar 48000 -shortest "
                                "\"$out\"",
                                {raw});
        // The video track comes first: its media header gives the timescale and the track's duration, its
        // first time-to-sample run the samples' duration; the edit list that would hide the claim goes.
        auto bytes = base::readFile(plain());
        const auto word = [&bytes](size_t at) {
            std::uint32_t value = 0;
            for (int k = 0; k < 4; ++k) value = value << 8 | static_cast<std::uint8_t>(bytes[at + k]);
            return value;
        };
        const size_t mdhd = bytes.find("mdhd");
        const size_t stts = bytes.find("stts");
        ASSERT_NE(mdhd, std::string::npos);
        ASSERT_NE(stts, std::string::npos);
        ASSERT_EQ(word(stts + 8), 1u);  // one run of 20 samples
        ASSERT_EQ(word(stts + 12), 20u);
        const auto patch = [&bytes](size_t at, std::uint32_t value) {
            for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(value >> (24 - 8 * k));
        };
        const std::uint32_t twentyMinutes = 1200 * word(mdhd + 16);
        patch(stts + 16, twentyMinutes);
        patch(mdhd + 20, 20 * twentyMinutes);
        bytes.replace(bytes.find("elst"), 4, "free");
        base::writeFileAtomically(damaged(), bytes);
    }
    static void TearDownTestSuite() { folder_.reset(); }

    static std::filesystem::path plain() { return *folder_ / "plain.mp4"; }
    static std::filesystem::path damaged() { return *folder_ / "damaged.mp4"; }

    static std::unique_ptr<testing::ScratchDirectory> folder_;
};

std::unique_ptr<testing::ScratchDirectory> StatedLength::folder_;

TEST_F(StatedLength, ADamagedLengthSizesNothingBeyondWhatTheFramesHold) {
    const auto plainRide = Ride::load({plain()});
    const auto damagedRide = Ride::load({damaged()});
    ASSERT_NEAR(plainRide->duration(), 2, 0.01);
    ASSERT_GT(damagedRide->duration(), 20 * 1200 - 1);  // the claim took hold
    ASSERT_EQ(damagedRide->heldDuration(), 20);         // a second a frame at most

    const auto plainEvidence = EngineSound::readEvidence(*plainRide, twin(), false, std::nullopt);
    const auto evidence = EngineSound::readEvidence(*damagedRide, twin(), false, std::nullopt);
    EXPECT_EQ(plainEvidence->duration(), plainRide->duration());
    EXPECT_EQ(evidence->duration(), 20);
    const EngineTracker& tracker = evidence->tracker();
    EXPECT_EQ(evidence->scores().frames, tracker.frameCount(20 * 8000 + 1));
    EXPECT_EQ(evidence->scores().values.size(),
              static_cast<size_t>(evidence->scores().frames) * tracker.candidates.size());
    EXPECT_LE(evidence->sounds().size(), 3u);

    // The sound that is there reads as it does in the intact file.
    const EngineTracker::Scores& intact = plainEvidence->scores();
    ASSERT_GT(intact.frames, 30);
    const auto values = static_cast<std::ptrdiff_t>(intact.values.size());
    EXPECT_TRUE(std::equal(intact.values.begin(), intact.values.end(), evidence->scores().values.begin(),
                           evidence->scores().values.begin() + values));
    EXPECT_TRUE(std::equal(intact.level.begin(), intact.level.end(), evidence->scores().level.begin()));
    EXPECT_EQ(plainEvidence->sounds(), evidence->sounds());

    const EngineAnalysis reading = EngineSound::analyze(*damagedRide, twin(), {}, false, std::nullopt);
    EXPECT_EQ(reading.rpm.size(), 201u);
    EXPECT_EQ(reading.speed.size(), 201u);
    EXPECT_EQ(reading.duration, 20);
    EXPECT_EQ(reading.clip->duration, damagedRide->duration());  // the files' identity keeps what they state
    EXPECT_NEAR(reading.rpm[10], 4000, 4000 * 0.03);
}

}  // namespace
}  // namespace quarrow
