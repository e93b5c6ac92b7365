/*
 * Runs SignalClassifier over sounds whose content is known in advance: synthetic engines,
 * low-passed noise as wind, espeak-ng speech and mixtures of these. Mono float samples go in and a
 * list of Classification comes back, from which confidenceOf takes one number per label to hold
 * against a Range. The main test judges each whole second of a sound on its own. The others cover
 * the order and limits of the answers, input that gets an empty answer, and one classifier shared
 * by several threads.
 */
#include "Platform/Sound/SignalClassifier.h"

#include "Support/FixtureCache.h"
#include "Support/Fixtures.h"
#include "SyntheticSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace quarrow::sound {
namespace {

using testing::kRate;
using testing::lowPassedNoise;
using testing::mixed;
using testing::syntheticEngine;

// Goes into a shell command between single quotes, so the text must not contain an apostrophe.
constexpr const char* kWords =
    "Okay so the trail goes left after the bridge, then we climb up the rocky section. Watch out for the "
    "roots on the right side, they are really slippery today. I think we should stop at the top and wait "
    "for the others before the descent.";

/// What espeak-ng says in `voice`, made 16 kHz mono by ffmpeg: about 13 s of talking with the pauses of
/// its sentences.
std::vector<float> spoken(const std::string& voice) {
    // Two cached steps: the speech is synthesized to a WAV, which is then the input of the
    // conversion to raw 32-bit floats. The voice is part of both file names, so voices do not
    // overwrite each other.
    const auto wav = quarrow::testing::cachedFile(voice + ".wav",
                                                  "espeak-ng -v '" + voice + "' -s 165 -w \"$out\" '" + kWords + "'");
    const auto raw = quarrow::testing::cachedFile(
        voice + ".f32", "ffmpeg -nostdin -v error -y -i \"$in1\" -ar 16000 -ac 1 -f f32le \"$out\"", {wav});
    std::ifstream file(raw, std::ios::binary | std::ios::ate);
    // The file is opened at its end, so tellg gives its size in bytes. The position has to go back
    // to 0 before reading.
    std::vector<float> samples(static_cast<std::size_t>(file.tellg()) / sizeof(float));
    file.seekg(0);
    // The file has no header and holds little-endian floats, so it can be read straight into the
    // vector on a little-endian machine.
    file.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return samples;
}

// A straight line from `from` at 0 to `to` at `seconds`: ramp(3000, 6000, 8) gives 4500 at 4 s.
// The values are captured by copy because the function outlives this call.
std::function<double(double)> ramp(double from, double to, double seconds) {
    return [=](double t) { return from + (to - from) * t / seconds; };
}

std::vector<float> scaled(std::vector<float> samples, float gain) {
    for (float& v : samples) v *= gain;
    return samples;
}

// A label missing from the result counts as 0, so it falls inside kAbsent and outside kClear.
double confidenceOf(const std::vector<Classification>& result, std::string_view label) {
    for (const auto& c : result) {
        if (c.identifier == label) return c.confidence;
    }
    return 0;
}

// Both ends belong to the range.
struct Range {
    double low = 0;
    double high = 1;
};
constexpr Range kAbsent{0, 0.2};
constexpr Range kClear{0.8, 1};
constexpr Range kAny{0, 1};

struct Case {
    std::string name;
    // A function and not the samples, so a sound is made only when its case runs, inside the trace
    // that names the case.
    std::function<std::vector<float>()> sound;
    Range engine, speech, wind;
};

TEST(SignalClassifier, LabelsEveryWholeSecondOfGeneratedSound) {
    // Talking: speech at 0.6 or more with engine below 0.35, which the engine reading leaves out.
    const Range talkingSpeech{0.6, 1}, talkingEngine{0, 0.35};
    // The engine's second argument acts as pulses per turn: 1500 rpm is 25 turns a second, and 0.5
    // makes the 12.5 pulses named in the idling case. A gain of 0.1 takes 20 dB off the distant
    // engine.
    const std::vector<Case> cases = {
        {"four-stroke single pulling from 3000 to 6000 rpm",
         [] { return syntheticEngine(8, 0.5, ramp(3000, 6000, 8), 1); }, kClear, kAbsent, kAbsent},
        {"four-stroke single idling at 1500 rpm (12.5 pulses a second)",
         [] { return syntheticEngine(6, 0.5, ramp(1500, 1600, 6), 2); },
         {0.6, 1},
         kAbsent,
         kAbsent},
        {"two-stroke single from 6000 to 11000 rpm", [] { return syntheticEngine(6, 1, ramp(6000, 11000, 6), 3); },
         kClear, kAbsent, kAbsent},
        {"four-cylinder four-stroke from 4000 to 12000 rpm",
         [] { return syntheticEngine(6, 2, ramp(4000, 12000, 6), 4); }, kClear, kAbsent, kAbsent},
        {"four-stroke single gaining 2500 rpm a second, then shifting",
         [] {
             // The speed climbs from 4000 to 9000 rpm in 2 s and then drops back at once, as fmod
             // starts over.
             return syntheticEngine(
                 6, 0.5, [](double t) { return 4000 + 2500 * std::fmod(t, 2.0); }, 5);
         },
         kClear, kAbsent, kAbsent},
        {"twin rolling the throttle on and off, 4500 to 7500 rpm and back every 2.5 s",
         [] {
             // The sine takes 2 / 0.8 = 2.5 s for a full swing.
             return syntheticEngine(
                 6, 1, [](double t) { return 6000 + 1500 * std::sin(0.8 * std::numbers::pi * t); }, 19);
         },
         kClear, kAbsent, kAbsent},
        {"a distant engine at -40 dB", [] { return scaled(syntheticEngine(4, 0.5, ramp(5000, 5500, 4), 6), 0.1f); },
         kClear, kAbsent, kAbsent},
        {"espeak-ng, American voice", [] { return spoken("en-us"); }, talkingEngine, talkingSpeech, kAbsent},
        {"espeak-ng, female voice", [] { return spoken("en-us+f3"); }, talkingEngine, talkingSpeech, kAbsent},
        {"espeak-ng, British voice", [] { return spoken("en-gb"); }, talkingEngine, talkingSpeech, kAbsent},
        {"noise low-passed at 150 Hz, in gusts", [] { return lowPassedNoise(8, 150, 7); }, kAbsent, kAbsent, kClear},
        {"an engine under louder wind",
         [] { return mixed(syntheticEngine(6, 0.5, ramp(4000, 7000, 6), 8), lowPassedNoise(6, 150, 9), 1.5f); }, kClear,
         kAbsent, kClear},
        // The rider talking over the engine: the engine stays heard, so the reading keeps these seconds.
        {"talking over an engine at the same loudness",
         [] { return mixed(syntheticEngine(13, 0.5, ramp(3000, 3500, 13), 10), spoken("en-us"), 1); },
         {0.5, 1},
         kAny,
         kAbsent},
        {"white noise (hiss)",
         [] {
             // The fixed seed repeats the same noise on each run. Four seconds is the shortest
             // sound the length check below accepts.
             std::mt19937 random(11);
             std::normal_distribution<float> normal(0, 0.05f);
             std::vector<float> hiss(4 * kRate);
             for (float& v : hiss) v = normal(random);
             return hiss;
         },
         kAbsent, kAbsent, kAbsent},
    };
    const SignalClassifier classifier;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> sound = c.sound();
        // Guards against a sound that came out empty or short, for which the loop would pass after
        // few checks or none.
        ASSERT_GE(sound.size(), static_cast<std::size_t>(4 * kRate));
        // Steps by whole seconds without overlap, and a remainder shorter than a second is left
        // out.
        for (std::size_t start = 0; start + kRate <= sound.size(); start += kRate) {
            SCOPED_TRACE(::testing::Message() << "second " << start / kRate);
            const auto result = classifier.classify(std::span<const float>(sound).subspan(start, kRate));
            const double engine = confidenceOf(result, labels::engine);
            const double speech = confidenceOf(result, labels::speech);
            const double wind = confidenceOf(result, labels::wind);
            EXPECT_TRUE(engine >= c.engine.low && engine <= c.engine.high) << "engine " << engine;
            EXPECT_TRUE(speech >= c.speech.low && speech <= c.speech.high) << "speech " << speech;
            EXPECT_TRUE(wind >= c.wind.low && wind <= c.wind.high) << "wind " << wind;
        }
    }
}

TEST(SignalClassifier, AnswersMostConfidentFirstWithItsOwnIdentifiersOnly) {
    const SignalClassifier classifier;
    const auto sound = mixed(syntheticEngine(3, 0.5, ramp(4000, 5000, 3), 12), lowPassedNoise(3, 150, 13), 0.7f);
    for (std::size_t start = 0; start + kRate <= sound.size(); start += kRate) {
        const auto result = classifier.classify(std::span<const float>(sound).subspan(start, kRate));
        // An empty answer would satisfy the checks on order and range without testing anything.
        ASSERT_FALSE(result.empty());
        // Equal confidences may stand in either order, as the comparison is strict.
        EXPECT_TRUE(std::is_sorted(result.begin(), result.end(),
                                   [](const auto& a, const auto& b) { return a.confidence > b.confidence; }));
        for (const auto& c : result) {
            EXPECT_NE(
                std::find(SignalClassifier::identifiers.begin(), SignalClassifier::identifiers.end(), c.identifier),
                SignalClassifier::identifiers.end())
                << c.identifier;
            EXPECT_GE(c.confidence, 0.01);
            EXPECT_LE(c.confidence, 1.0);
        }
    }
}

TEST(SignalClassifier, GivesNothingForSilenceOrTooLittleSound) {
    const SignalClassifier classifier;
    EXPECT_TRUE(classifier.classify(std::vector<float>(kRate, 0.0f)).empty());
    // A microphone's offset with a hiss 80 dB down is still silence.
    std::mt19937 random(14);
    std::normal_distribution<float> normal(0, 1e-4f);
    std::vector<float> nearSilence(kRate);
    // An offset of 0.25 would count as a loud signal if level were measured without removing the
    // mean; the noise around it is at 0.0001.
    for (float& v : nearSilence) v = 0.25f + normal(random);
    EXPECT_TRUE(classifier.classify(nearSilence).empty());
    EXPECT_TRUE(classifier.classify({}).empty());
    auto damaged = syntheticEngine(1, 0.5, ramp(5000, 5000, 1), 20);
    // One bad sample in an otherwise ordinary engine sound has to empty the whole answer. Infinity
    // then replaces the NaN, so each is tested alone.
    damaged[1234] = std::nanf("");
    EXPECT_TRUE(classifier.classify(damaged).empty());
    damaged[1234] = INFINITY;
    EXPECT_TRUE(classifier.classify(damaged).empty());

    // The last stretch of a stream may be short: a quarter second is enough to hear an engine.
    const auto engine = syntheticEngine(1, 0.5, ramp(5000, 5000, 1), 15);
    const std::span<const float> all(engine);
    // One sample below kShortest gives nothing, and exactly kShortest gives a clear engine, which
    // pins the limit from both sides.
    EXPECT_TRUE(classifier.classify(all.first(SoundMeter::kShortest - 1)).empty());
    EXPECT_GE(confidenceOf(classifier.classify(all.first(SoundMeter::kShortest)), labels::engine), 0.8);
    EXPECT_GE(confidenceOf(classifier.classify(all.first(kRate / 2)), labels::engine), 0.8);
}

TEST(SignalClassifier, ClassifiesOnManyThreadsAtOnce) {
    const SignalClassifier classifier;
    const std::vector<std::vector<float>> sounds = {syntheticEngine(2, 0.5, ramp(3000, 4000, 2), 16),
                                                    lowPassedNoise(2, 150, 17),
                                                    syntheticEngine(2, 1, ramp(8000, 9000, 2), 18)};
    std::vector<std::vector<Classification>> alone;
    // The answers of a single thread serve as the reference for the threads below.
    for (const auto& sound : sounds) alone.push_back(classifier.classify(sound));

    constexpr int kThreads = 6;
    // Sized before the threads start, so each thread appends to its own element and needs no lock.
    // Growing the outer vector while they run would move the elements under them.
    std::vector<std::vector<std::vector<Classification>>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < sounds.size(); ++i) {
                // Each thread starts at a different place in the list: thread 1 takes sounds 1, 2,
                // 0. Different sounds are thus likely to be in work at the same moment. The
                // counter t is captured by copy, since the loop goes on changing it.
                results[t].push_back(classifier.classify(sounds[(i + t) % sounds.size()]));
            }
        });
    }
    // The results are read only after the joins, which also make the threads' writes visible here.
    // The same shift by t finds the matching reference.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (std::size_t i = 0; i < sounds.size(); ++i) EXPECT_EQ(results[t][i], alone[(i + t) % sounds.size()]);
    }
}

}  // namespace
}  // namespace quarrow::sound
