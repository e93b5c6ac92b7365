/*
 * Checks how tracking turns scored evidence into a reading. The fixture makes evidence in which at
 * most one candidate stands out per frame, so a test controls how clear, loud and fast a frame is
 * and knows which RPM should come out. Tuning then decides which frames are heard, left out or
 * filled from a gear line. Tracker frames come 20 a second and stored ones 10, so most results are
 * looked up by their time in seconds. The last test covers the smoothing and percentile helpers.
 */
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Engine/EngineEvidence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace quarrow {
namespace {

using Source = EngineAnalysis::Source;

// What one tracker frame of made-up evidence holds: a single peak of this salience (none at 0), a level and a
// speed.
struct FrameShape {
    FrameShape(float salience = 0, float level = -20, std::optional<double> speed = std::nullopt)
        : salience(salience), level(level), speed(speed) {}

    float salience;
    float level;
    std::optional<double> speed;
};

// Evidence for a four-stroke twin at 20 frames a second whose every frame peaks on one candidate (about
// 5000 RPM), so that a frame's salience is exactly what its shape says.
class Reading : public ::testing::Test {
protected:
    // The peak's index follows from the logarithmic grid: 5000 RPM is 83.3 pulses a second for
    // this twin, and the log of its ratio to the first candidate, divided by the step, is rounded
    // to the nearest index. The allowed band is kept because evidence needs its width to scale the
    // peak.
    Reading() {
        profile_.name = "twin";
        profile_.cycle = EngineProfile::Cycle::fourStroke;
        profile_.cylinders = 2;
        profile_.idleRPM = 1500;
        profile_.maxRPM = 10000;
        const EngineTracker tracker = EngineEvidence::trackerFor(profile_);
        const EngineEvidence::RPMRange band = EngineEvidence::allowedBand(profile_);
        allowed_ = tracker.indices(profile_.pulseHz(band.lower), profile_.pulseHz(band.upper));
        peak_ =
            static_cast<int>(std::lround(std::log(profile_.pulseHz(5000) / tracker.candidates[0]) / tracker.logStep));
    }

    // `duration` is the one the sound of the frames spans unless given.
    std::shared_ptr<const EngineEvidence> evidence(int frames, const std::function<FrameShape(int)>& shapeOf,
                                                   std::vector<EngineAnalysis::SoundSecond> sounds = {},
                                                   std::optional<double> duration = std::nullopt) const {
        const EngineTracker tracker = EngineEvidence::trackerFor(profile_);
        auto scores = std::make_shared<EngineTracker::Scores>();
        scores->frames = frames;
        scores->count = static_cast<int>(tracker.candidates.size());
        scores->values.assign(static_cast<size_t>(frames * scores->count), 0);
        scores->level.resize(static_cast<size_t>(frames));
        std::vector<std::optional<double>> speeds;
        const float width = static_cast<float>(allowed_.upper - allowed_.lower + 1);
        for (int k = 0; k < frames; ++k) {
            const FrameShape s = shapeOf(k);
            // A lone peak p among width values stands p × (width − 1) / width above their mean.
            // Scaling by the inverse makes that difference the asked salience: with a width of
            // 100, 0.3 is written as 0.30303, and the mean is 0.00303.
            scores->values[static_cast<size_t>(k * scores->count + peak_)] = s.salience * width / (width - 1);
            scores->level[static_cast<size_t>(k)] = s.level;
            speeds.push_back(s.speed);
        }
        // The default duration is half a window plus 400 samples per frame: 1200 frames give (512
        // + 480000) / 8000 = 60.064 s.
        return std::make_shared<const EngineEvidence>(duration.value_or((tracker.window / 2.0 + 400.0 * frames) / 8000),
                                                      std::move(sounds), profile_.pulsesPerRev(),
                                                      EngineEvidence::searchBand(profile_), std::nullopt, tracker,
                                                      std::move(scores), std::move(speeds));
    }

    EngineAnalysis read(const EngineEvidence& evidence, const EngineTuning& tuning = {}) const {
        return EngineAnalysis::track(evidence, profile_, tuning);
    }

    // The peak sits on the candidate nearest to 5000 RPM, not on 5000 itself, so tests compare
    // with that candidate's RPM.
    int peakRPM() const {
        return static_cast<int>(std::lround(profile_.rpm(EngineEvidence::trackerFor(profile_).candidates[peak_])));
    }

    // Stored frame i stands for tracker frame 2i − 1.
    static size_t stored(double seconds) { return static_cast<size_t>(std::lround(seconds * 10)); }

    EngineProfile profile_;
    EngineTracker::Band allowed_;
    int peak_ = 0;
};

TEST_F(Reading, StoredFramesCoverTheDurationTenASecond) {
    const auto heard = read(*evidence(1200, [](int) { return FrameShape{0.3f}; }));
    ASSERT_EQ(heard.rpm.size(), 601u);  // 60.064 s
    EXPECT_EQ(heard.rate, 10);
    EXPECT_EQ(heard.version, 1);
    EXPECT_FALSE(heard.clip);
    EXPECT_EQ(heard.rpm[300], peakRPM());
    EXPECT_EQ(heard.source[300], 1);
    EXPECT_EQ(heard.speed[300], -1);

    // Without frames the default duration is still half a window, 0.064 s, which stores the one
    // frame at 0 s. It holds the marks of an empty frame: 0 for RPM, confidence and source, −1 for
    // line and speed.
    const auto empty = read(*evidence(0, [](int) { return FrameShape{}; }));
    ASSERT_EQ(empty.rpm.size(), 1u);
    EXPECT_EQ(empty.rpm[0], 0);
    EXPECT_EQ(empty.confidence[0], 0);
    EXPECT_EQ(empty.source[0], 0);
    EXPECT_EQ(empty.line[0], -1);
    EXPECT_EQ(empty.speed[0], -1);
}

TEST_F(Reading, AStatedDurationBeyondTheScoredSoundStoresOnlyWhatTheFramesReach) {
    const auto heard = [](int) { return FrameShape{0.3f}; };
    // 40 frames of 1024-sample windows reach 2.128 s of sound, whatever length the damaged file claimed.
    for (const double claimed : {72'000.0, 720'000.0, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(claimed);
        const auto reading = read(*evidence(40, heard, {}, claimed));
        // The 2.128 s are (1024 + 40 × 400) / 8000, and trunc(21.28) + 1 gives 22. The arrays have
        // to keep one length, as the same frame index reads them all.
        EXPECT_EQ(reading.rpm.size(), 22u);
        EXPECT_EQ(reading.confidence.size(), 22u);
        EXPECT_EQ(reading.source.size(), 22u);
        EXPECT_EQ(reading.line.size(), 22u);
        EXPECT_EQ(reading.speed.size(), 22u);
        EXPECT_EQ(reading.rpm.back(), peakRPM());
    }
    // A duration shorter than the frames reach still decides.
    EXPECT_EQ(read(*evidence(40, heard, {}, 1.04)).rpm.size(), 11u);
}

TEST_F(Reading, SalienceAgainstTheHeardThresholdGivesSourceAndConfidence) {
    struct Case {
        double readings;
        float salience;
        Source source;
        int confidence;
    };
    // Confidence is the salience as a share of twice the threshold, capped at 100. At readings 0.5
    // the threshold is 0.15, so 0.16 gives 53 and is heard, while 0.14 gives 47 and isn't. More
    // readings lower the threshold, to about 0.065 at 1, and settings outside 0 to 1 act like the
    // nearest end.
    const Case cases[] = {
        {0.5, 0.3f, Source::heard, 100}, {0.5, 0.6f, Source::heard, 100}, {0.5, 0.16f, Source::heard, 53},
        {0.5, 0.14f, Source::none, 47},  {0.5, 0.075f, Source::none, 25}, {1, 0.1f, Source::heard, 77},
        {7, 0.1f, Source::heard, 77},    {0, 0.3f, Source::none, 43},     {-3, 0.3f, Source::none, 43},
        {0.25, 0.3f, Source::heard, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.readings << " " << c.salience);
        EngineTuning tuning;
        tuning.readings = c.readings;
        const auto reading = read(*evidence(200, [&](int) { return FrameShape{c.salience}; }), tuning);
        EXPECT_EQ(reading.source[50], static_cast<int>(c.source));
        EXPECT_EQ(reading.confidence[50], c.confidence);
        // A frame that isn't heard keeps its confidence but stores no RPM.
        EXPECT_EQ(reading.rpm[50], c.source == Source::heard ? peakRPM() : 0);
    }
}

TEST_F(Reading, QuietAndTalkingFramesAreLeftOut) {
    struct Case {
        float level;
        int engine, speech;
        bool leaveOutTalking;
        Source source;
    };
    // A level of exactly −70 is still heard. A second is left out as talking when the engine is
    // below 35 and speech is at least 60, provided leaveOutTalking is on.
    const Case cases[] = {
        {-70.5f, 90, 0, true, Source::none}, {-70, 90, 0, true, Source::heard},  {-20, 34, 60, true, Source::none},
        {-20, 35, 60, true, Source::heard},  {-20, 34, 59, true, Source::heard}, {-20, 34, 60, false, Source::heard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.engine << " " << c.speech);
        // Sounds come one per second, so entry 12 covers 12 s to 13 s. The frames run on to about
        // 20 s, and those past the last entry are still heard.
        std::vector<EngineAnalysis::SoundSecond> sounds(13, {90, 0, 0, "engine"});
        sounds[12] = {c.engine, c.speech, 0, "speech"};
        EngineTuning tuning;
        tuning.leaveOutTalking = c.leaveOutTalking;
        const auto reading = read(*evidence(
                                      400,
                                      [&](int k) {
                                          // The middle of tracker frame k: half a window of 512
                                          // samples, then 400 samples per frame.
                                          const double t = 0.064 + 0.05 * k;
                                          return FrameShape{0.3f, t >= 12 && t < 13 ? c.level : -20};
                                      },
                                      sounds),
                                  tuning);
        EXPECT_EQ(reading.source[stored(12.7)], static_cast<int>(c.source));
        EXPECT_EQ(reading.source[stored(11.5)], 1);
        EXPECT_EQ(reading.source[stored(13.5)], 1);
    }
}

TEST_F(Reading, SpansWithoutAGearLeaveOutTheirFramesWhicheverWayTheirEndsLie) {
    const auto heard = evidence(600, [](int) { return FrameShape{0.3f}; });
    for (const auto& [start, end] : {std::pair{10.0, 20.0}, std::pair{20.0, 10.0}}) {
        SCOPED_TRACE(start);
        EngineTuning tuning;
        // A span with neither gear nor ratio silences its frames, but the pin inside it wins for a
        // quarter second on each side.
        tuning.spans.push_back({base::Uuid::random(), start, end, std::nullopt, std::nullopt});
        tuning.pins.push_back(EngineTuning::Pin::make(15, 3000));
        const auto reading = read(*heard, tuning);
        for (const double t : {10.1, 14.0, 16.0, 19.9}) {
            SCOPED_TRACE(t);
            EXPECT_EQ(reading.source[stored(t)], 0);
            EXPECT_EQ(reading.rpm[stored(t)], 0);
            EXPECT_EQ(reading.line[stored(t)], -1);
        }
        // The pin's half second is heard; outside the span nothing changed.
        for (const double t : {14.8, 15.0, 15.2}) EXPECT_EQ(reading.source[stored(t)], 1) << t;
        EXPECT_EQ(reading.source[stored(14.7)], 0);
        EXPECT_EQ(reading.source[stored(9.8)], 1);
        EXPECT_EQ(reading.source[stored(20.2)], 1);
    }
}

// 100 s at 10 m/s on one clear line, with a stretch of frames that are not heard.
class FilledReading : public Reading {
protected:
    std::shared_ptr<const EngineEvidence> ride(const std::optional<double>& quietSpeed) const {
        return evidence(2000, [&](int k) {
            // These frames have their middles from 50.06 s to 55.01 s, so the span of 50.5 s to
            // 54.5 s lies wholly within the unheard stretch.
            if (k >= 1000 && k < 1100) return FrameShape{0, -20, quietSpeed};
            return FrameShape{0.3f, -20, 10.0};
        });
    }
    static EngineTuning spanInGear(int gear) {
        EngineTuning tuning;
        tuning.spans.push_back(EngineTuning::Span::make(50.5, 54.5, gear, std::nullopt));
        return tuning;
    }
};

TEST_F(FilledReading, ClearMovingFramesFindTheirLine) {
    const auto reading = read(*ride(10.0));
    ASSERT_EQ(reading.lines.size(), 1u);
    // About 5000 RPM at 10 m/s puts the line near 500 RPM per m/s.
    EXPECT_NEAR(reading.lines[0].rpmPerMps, peakRPM() / 10.0, peakRPM() / 10.0 * 0.03);
    EXPECT_EQ(reading.line[stored(20)], 0);
    // Speeds are stored in tenths, so 10 m/s is 100.
    EXPECT_EQ(reading.speed[stored(20)], 100);
    // Moving frames that are not heard are filled from the line their speed and the pulled path put them on.
    EXPECT_EQ(reading.source[stored(52)], static_cast<int>(Source::filled));
    EXPECT_EQ(reading.line[stored(52)], 0);
    EngineTuning noFill;
    noFill.fillFromGears = false;
    EXPECT_EQ(read(*ride(10.0), noFill).source[stored(52)], 0);
}

TEST_F(FilledReading, SpansFillUnheardFramesFromTheirGear) {
    struct Case {
        std::optional<double> speed;
        bool fill;
        Source source;
    };
    // Forcing a line lifts the need to be moving, but not the need for a known speed: without one
    // the frame stays empty.
    const Case cases[] = {
        {1.5, true, Source::filled},  // slower than moving, but forced onto the line
        {0.0, true, Source::filled},  // stopped: no prior, still filled
        {std::nullopt, true, Source::none},
        {1.5, false, Source::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed.value_or(-1) << " " << c.fill);
        EngineTuning tuning = spanInGear(1);
        tuning.fillFromGears = c.fill;
        const auto reading = read(*ride(c.speed), tuning);
        ASSERT_EQ(reading.lines.size(), 1u);
        EXPECT_EQ(reading.source[stored(52)], static_cast<int>(c.source));
        EXPECT_EQ(reading.line[stored(52)], c.source == Source::filled ? 0 : -1);
        // This holds for the stopped case too: the line's ratio times the speed would be 0 there,
        // yet the frame gets an RPM.
        EXPECT_EQ(reading.rpm[stored(52)] > 0, c.source == Source::filled);
    }
    // A gear no line stands for forces nothing.
    EXPECT_EQ(read(*ride(1.5), spanInGear(3)).source[stored(52)], 0);
    // A span whose ends an edited file swapped still forces its frames.
    EngineTuning swapped = spanInGear(1);
    std::swap(swapped.spans[0].start, swapped.spans[0].end);
    EXPECT_EQ(read(*ride(1.5), swapped).source[stored(52)], static_cast<int>(Source::filled));
}

TEST_F(FilledReading, ShortRunsOnALineAreDropped) {
    // Heard everywhere; moving (and so on the line) for 150 frames that find the line, then only for runs of 11
    // and of 12 frames.
    const auto runs = evidence(400, [](int k) {
        // The first stretch of 7.5 s is long enough for a line to be found. The short runs, 201 to
        // 211 and 251 to 262, sit on either side of the minimum of 12 frames, or 0.6 s.
        const bool moving = k < 150 || (k >= 201 && k < 212) || (k >= 251 && k < 263);
        return FrameShape{0.3f, -20, moving ? std::optional(10.0) : std::nullopt};
    });
    const auto reading = read(*runs);
    ASSERT_EQ(reading.lines.size(), 1u);
    EXPECT_EQ(reading.line[stored(5)], 0);
    EXPECT_EQ(reading.line[stored(10.3)], -1);  // tracker frame 205, in the run of 11
    EXPECT_EQ(reading.line[stored(12.8)], 0);   // tracker frame 255, in the run of 12
    EXPECT_EQ(reading.line[stored(15)], -1);
}

TEST(EngineReading, SmoothingAndPercentiles) {
    // Near the ends the average takes the values that exist instead of padding: four places to
    // each side cover all three values, so each result is their mean, 2.
    EXPECT_EQ(EngineAnalysis::smooth({1, 2, 3}, 9), (std::vector<float>{2, 2, 2}));
    EXPECT_EQ(EngineAnalysis::smooth({4}, 9), (std::vector<float>{4}));
    EXPECT_EQ(EngineAnalysis::smooth({0, 0, 9, 0, 0}, 3), (std::vector<float>{0, 3, 3, 3, 0}));
    // Sorted, the values are 1, 3, 5, and the index is trunc(0.7 × 2) = 1, without interpolation.
    // An empty list gives 0.
    EXPECT_EQ(EngineAnalysis::percentile({5, 1, 3}, 0.7), 3);
    EXPECT_EQ(EngineAnalysis::percentile({5, 1, 3}, 1), 5);
    EXPECT_EQ(EngineAnalysis::percentile({}, 0.7), 0);
}

}  // namespace
}  // namespace quarrow
