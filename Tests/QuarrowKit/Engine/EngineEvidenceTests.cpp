/*
 * Checks how evidence is set up for a bike and scored from sound. A profile's idle and maximum RPM
 * give a wide band to search and a narrower one to allow, and the search band shapes the tracker's
 * window and candidate grid. Scoring turns 8000 samples a second into timed frames; speeds are
 * attached afterwards in a new object that shares the scores. The last test assembles evidence by
 * hand, since the constructor has to refuse parts whose sizes don't agree.
 */
#include "QuarrowKit/Engine/EngineEvidence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quarrow {
namespace {

EngineProfile bike(EngineProfile::Cycle cycle, int cylinders, double idle, double max) {
    EngineProfile profile;
    profile.name = "test bike";
    profile.cycle = cycle;
    profile.cylinders = cylinders;
    profile.idleRPM = idle;
    profile.maxRPM = max;
    return profile;
}

constexpr auto kFour = EngineProfile::Cycle::fourStroke;
constexpr auto kTwo = EngineProfile::Cycle::twoStroke;

TEST(EngineEvidence, ProfilesSetTheBandsWindowAndGrid) {
    struct Case {
        EngineProfile profile;
        EngineEvidence::RPMRange search, allowed;
        int window;
        size_t candidates;
        double pulsesPerRev;
    };
    // In the plain rows the search band is 0.6 × idle to 1.25 × maximum and the allowed band 0.7 ×
    // idle to 1.05 × maximum: 1500 and 13000 give 900–16250 and 1050–13650. An idle of 300 would
    // give 180 and 210, so the floors of 250 and 300 take over.
    const Case cases[] = {
        {bike(kFour, 1, 1500, 13000), {900, 16250}, {1050, 13650}, 2048, 398, 0.5},
        {bike(kTwo, 1, 1500, 12000), {900, 15000}, {1050, 12600}, 1024, 387, 1},
        {bike(kFour, 0, 1500, 12000), {900, 15000}, {1050, 12600}, 2048, 387, 0.5},         // no cylinders count as one
        {bike(kFour, 2, 300, 400), {250, 550}, {300, 500}, 2048, 110, 1},                   // the floors of both bands
        {bike(kFour, 1, std::nan(""), 10000), {250, 12500}, {300, 10500}, 2048, 537, 0.5},  // NaN ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.idleRPM);
        EXPECT_EQ(EngineEvidence::searchBand(c.profile), c.search);
        EXPECT_EQ(EngineEvidence::allowedBand(c.profile), c.allowed);
        const EngineTracker tracker = EngineEvidence::trackerFor(c.profile);
        // Pulses per revolution alone don't decide the window: the two-stroke single and the
        // four-stroke twin both give 1, but their searches start at 15 Hz and about 4.2 Hz, and
        // the lower start gets the longer window.
        EXPECT_EQ(tracker.window, c.window);
        // The grid is logarithmic, so its size follows the ratio of the band's ends: with steps of
        // 0.0073, ln(15000 / 900) is 385.4 steps, rounded up to 386, which makes 387 candidates.
        EXPECT_EQ(tracker.candidates.size(), c.candidates);
        EXPECT_NEAR(tracker.candidates.front(), c.profile.pulseHz(c.search.lower), 1e-9);
        EXPECT_DOUBLE_EQ(c.profile.pulsesPerRev(), c.pulsesPerRev);
    }
}

TEST(EngineEvidence, ScoringGivesFramesTimesAndEmptySpeeds) {
    const auto profile = bike(kTwo, 1, 1500, 12000);
    struct Case {
        size_t samples;
        int frames;
    };
    // A frame needs a full window of 1024 samples and the next one starts 400 later: 24000 samples
    // give trunc(22976 / 400) + 1 = 58.
    for (const Case& c : {Case{1000, 0}, Case{1024, 1}, Case{8000 * 3, 58}}) {
        SCOPED_TRACE(c.samples);
        const auto evidence =
            EngineEvidence::scored(std::vector<float>(c.samples, 0.01f), 3, {{1, 2, 3, "x"}}, profile);
        EXPECT_EQ(evidence->scores().frames, c.frames);
        ASSERT_EQ(evidence->times().size(), static_cast<size_t>(c.frames));
        EXPECT_EQ(evidence->speeds(), std::vector<std::optional<double>>(static_cast<size_t>(c.frames)));
        if (c.frames > 1) {
            // A frame's time is the middle of its window, here 912 / 8000 = 0.114 s.
            EXPECT_DOUBLE_EQ(evidence->times()[1], (512 + 400) / 8000.0);
        }
        EXPECT_EQ(evidence->sounds().size(), 1u);
        EXPECT_DOUBLE_EQ(evidence->duration(), 3);
        EXPECT_DOUBLE_EQ(evidence->pulsesPerRev(), 1);
        EXPECT_EQ(evidence->rpmRange(), (EngineEvidence::RPMRange{900, 15000}));
        EXPECT_FALSE(evidence->speedFrom());
    }
}

TEST(EngineEvidence, CoversProfilesWithTheSamePulsesInsideTheBand) {
    // No samples are needed: coverage compares the pulses per revolution, and the profile's
    // allowed band with the scored 900–15000 RPM.
    const auto evidence = EngineEvidence::scored({}, 1, {}, bike(kTwo, 1, 1500, 12000));
    struct Case {
        EngineProfile profile;
        bool covered;
    };
    const Case cases[] = {
        {bike(kTwo, 1, 1500, 12000), true},
        {bike(kFour, 2, 1500, 12000), true},   // a four-stroke twin fires as often as a two-stroke single
        {bike(kFour, 1, 1500, 12000), false},  // half the pulses
        {bike(kTwo, 1, 1500, 14300), false},   // allowed up to 15015 RPM, past the scored 15000
        {bike(kTwo, 1, 1200, 14000), false},   // allowed from 840 RPM, below the scored 900
        {bike(kTwo, 1, 2000, 9000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.maxRPM);
        EXPECT_EQ(evidence->covers(c.profile), c.covered);
    }
}

TEST(EngineEvidence, SpeedsAttachToFramesWithTheirSource) {
    const auto evidence =
        EngineEvidence::scored(std::vector<float>(8000 * 4, 0.01f), 4, {}, bike(kTwo, 1, 1500, 12000));
    const EngineAnalysis::SpeedSource source{"Morning ride", 12};
    // Knows speeds up to 2 s, while the 78 frames run to about 3.9 s, so both known and unknown
    // speeds have to arrive.
    const EngineEvidence::SpeedTrack speeds = [](double t) -> std::optional<double> {
        if (t > 2) return std::nullopt;
        return 5 + t;
    };
    const auto moving = evidence->withSpeed(speeds, source);
    EXPECT_EQ(moving->speedFrom(), source);
    EXPECT_EQ(&moving->scores(), &evidence->scores());  // shared, not copied
    ASSERT_EQ(moving->speeds().size(), moving->times().size());
    for (size_t k = 0; k < moving->times().size(); ++k) {
        EXPECT_EQ(moving->speeds()[k], speeds(moving->times()[k])) << k;
    }
    const auto without = moving->withSpeed(std::nullopt, std::nullopt);
    EXPECT_FALSE(without->speedFrom());
    EXPECT_TRUE(
        std::none_of(without->speeds().begin(), without->speeds().end(), [](const auto& v) { return v.has_value(); }));
}

TEST(EngineEvidence, PartsThatDoNotFitAreRefused) {
    const EngineTracker tracker(15, 250, 0.0073, 1024);
    // Two frames of values laid out as frames × candidates, with one level per frame. This set
    // fits; the refused cases start from it.
    auto scores = std::make_shared<EngineTracker::Scores>();
    scores->frames = 2;
    scores->count = static_cast<int>(tracker.candidates.size());
    scores->values.assign(2 * tracker.candidates.size(), 0);
    scores->level.assign(2, -20);
    EXPECT_NO_THROW(EngineEvidence(1, {}, 1, {900, 15000}, std::nullopt, tracker, scores, {5.0, std::nullopt}));
    EXPECT_THROW(EngineEvidence(1, {}, 1, {900, 15000}, std::nullopt, tracker, scores, {5.0}), std::invalid_argument);
    EXPECT_THROW(EngineEvidence(1, {}, 1, {900, 15000}, std::nullopt, tracker, nullptr, {}), std::invalid_argument);
    // The two speeds fit the two frames again, so what gets refused is a count that differs from
    // the tracker's candidates.
    scores->count = 10;
    EXPECT_THROW(EngineEvidence(1, {}, 1, {900, 15000}, std::nullopt, tracker, scores, {5.0, 6.0}),
                 std::invalid_argument);
}

}  // namespace
}  // namespace quarrow
