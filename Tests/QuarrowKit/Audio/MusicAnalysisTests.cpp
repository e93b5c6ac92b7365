/*
 * Checks what an analysis derives from its beats, and how it is stored as JSON. Bars are picked
 * out of the beat list by the phase, and a tempo and enough beats together decide whether there is
 * a beat at all. Reading is strict, so incomplete or mistyped data raises an error instead of
 * falling back to defaults, and the written text is fixed to the byte.
 */
#include "QuarrowKit/Audio/MusicAnalysis.h"

#include "Platform/Foundation/Json.h"
#include "Support/StoredBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// The beats stand half a second apart whatever the tempo, so a tempo of 0 can be combined with
// plenty of beats.
MusicAnalysis withBeats(int count, int barPhase, double bpm = 120) {
    MusicAnalysis analysis;
    analysis.bpm = bpm;
    analysis.barPhase = barPhase;
    for (int i = 0; i < count; ++i) analysis.beats.push_back(i * 0.5);
    return analysis;
}

TEST(MusicAnalysis, BarsStartEveryFourthBeatFromThePhase) {
    struct Case {
        int beats;
        int barPhase;
        std::vector<double> bars;
    };
    const Case cases[] = {
        {0, 0, {}},
        {5, 3, {1.5}},             // the single bar at beats[3]
        {2, 2, {0.5}},             // the start is capped at the last beat
        {10, 1, {0.5, 2.5, 4.5}},  // beats 1, 5, 9
        {9, 0, {0, 2, 4}},
    };
    for (const auto& [beats, barPhase, bars] : cases) {
        SCOPED_TRACE(::testing::Message() << beats << " beats, phase " << barPhase);
        EXPECT_EQ(withBeats(beats, barPhase).bars(), bars);
    }
}

TEST(MusicAnalysis, HasABeatWithATempoAndEightBeats) {
    EXPECT_FALSE(withBeats(7, 0).hasBeat());
    EXPECT_TRUE(withBeats(8, 0).hasBeat());
    EXPECT_FALSE(withBeats(20, 0, 0).hasBeat());
}

TEST(MusicAnalysis, JsonHasEverySixKeysAndNeedsThem) {
    MusicAnalysis analysis = withBeats(3, 2);
    analysis.duration = 61.5;
    analysis.envelope = {0.25f, 1.0f, 0.0f};
    const base::Json stored = analysis.toJson();
    // A key added to the output fails here until the list of required keys below is extended too.
    EXPECT_EQ(stored.size(), 6u);
    EXPECT_EQ(MusicAnalysis::fromJson(base::parseJson(stored.dump())), analysis);

    for (const char* key : {"duration", "bpm", "beats", "barPhase", "envelope", "envelopeRate"}) {
        SCOPED_TRACE(key);
        // Each round starts from a complete copy, so exactly one key is missing.
        base::Json missing = stored;
        missing.erase(key);
        // The quotes are part of the match: without them, an error about envelopeRate would also
        // satisfy the search for envelope.
        EXPECT_THAT([&] { MusicAnalysis::fromJson(missing); },
                    ThrowsMessage<base::DataError>(HasSubstr(std::string("\"") + key + "\"")));
    }
    base::Json wrong = stored;
    // A fraction must be refused, not cut to 1.
    wrong["barPhase"] = 1.5;
    EXPECT_THROW(MusicAnalysis::fromJson(wrong), base::DataError);
}

TEST(MusicAnalysis, WritesTheseExactBytes) {
    MusicAnalysis analysis = withBeats(3, 2);
    analysis.duration = 61.5;
    // 0.1f has no exact binary form; widened to double it is written as 0.10000000149011612 below.
    analysis.envelope = {0.25f, 1.0f, 0.1f};
    analysis.envelopeRate = 20;
    EXPECT_EQ(
        testing::expectStoredBytes(
            analysis,
            R"({"barPhase":2,"beats":[0.0,0.5,1.0],"bpm":120.0,"duration":61.5,"envelope":[0.25,1.0,0.10000000149011612],"envelopeRate":20.0})"),
        analysis);
}

}  // namespace
}  // namespace quarrow
