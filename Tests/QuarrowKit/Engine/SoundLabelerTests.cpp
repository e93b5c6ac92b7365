/*
 * Checks how SoundLabeler cuts fed samples into whole seconds, places them on a shared clock and
 * turns classifier scores into percentages. A fake classifier stands in for the model and scores
 * by how many samples are not zero, so the expected percentages follow from sample counts. Samples
 * go in through one or more stretches, each stretch is ended, and finish() then returns the
 * seconds. The last test calls label() directly with hand-written scores.
 */
#include "QuarrowKit/Engine/SoundLabeler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace quarrow {
namespace {

using Second = EngineAnalysis::SoundSecond;

// Answers "engine" with the share of the stretch's 16000 samples that are not silent, and notes what it was
// handed: (length, first sample) per call.
class CountingClassifier final : public sound::SoundClassifier {
public:
    std::vector<sound::Classification> classify(std::span<const float> samples) const override {
        {
            const std::scoped_lock lock(mutex_);
            calls_.emplace_back(samples.size(), samples.empty() ? 0.0f : samples.front());
        }
        const auto sounding = std::count_if(samples.begin(), samples.end(), [](float v) { return v != 0; });
        // The divisor is a full second, not samples.size(), so a final piece of 8000 sounding
        // samples scores 0.5 and is labelled 50.
        return {{"engine", static_cast<double>(sounding) / SoundLabeler::kSampleRate}};
    }

    std::vector<std::pair<size_t, float>> calls() const {
        const std::scoped_lock lock(mutex_);
        auto sorted = calls_;
        // Sorting by first sample makes the result independent of the order in which the calls
        // arrived.
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        return sorted;
    }

private:
    mutable std::mutex mutex_;
    mutable std::vector<std::pair<size_t, float>> calls_;  // guarded by mutex_
};

// Samples numbered from `first`, so that each one tells its position (exact in a float below 2^24).
std::vector<float> numbered(size_t count, float first) {
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = first + static_cast<float>(i);
    return samples;
}

void feedInBlocks(SoundLabeler::Stretch& stretch, const std::vector<float>& samples, size_t block) {
    for (size_t at = 0; at < samples.size(); at += block) {
        // The last block is shortened to what is left: 40000 samples in blocks of 4096 end with
        // one of 3136.
        stretch.feed(std::span(samples).subspan(at, std::min(block, samples.size() - at)));
    }
}

TEST(SoundLabeler, WholeSecondsGoToTheClassifierAndTheRestAtTheEnd) {
    for (const size_t block : {1000u, 4096u, 16000u, 40000u}) {
        SCOPED_TRACE(block);
        const auto classifier = std::make_shared<CountingClassifier>();
        SoundLabeler labeler(classifier);
        auto stretch = labeler.stretch(0);
        // Numbering starts at 1 because a sample of 0 would count as silent. The cuts then fall at
        // samples 1, 16001 and 32001, with 8000 left for the last call.
        feedInBlocks(stretch, numbered(40000, 1), block);
        stretch.end();
        const auto seconds = labeler.finish();
        const std::vector<std::pair<size_t, float>> expected{{16000, 1}, {16000, 16001}, {8000, 32001}};
        EXPECT_EQ(classifier->calls(), expected);
        EXPECT_EQ(seconds, (std::vector<Second>{{100, 0, 0, "engine"}, {100, 0, 0, "engine"}, {50, 0, 0, "engine"}}));
    }
}

TEST(SoundLabeler, NothingFedGivesNoSeconds) {
    SoundLabeler labeler(std::make_shared<CountingClassifier>());
    EXPECT_TRUE(labeler.finish().empty());
    SoundLabeler ended(std::make_shared<CountingClassifier>());
    // A start two seconds into the clock adds no empty seconds by itself.
    ended.stretch(32000).end();
    EXPECT_TRUE(ended.finish().empty());
}

// Chapters start anywhere on the ride's clock; a chapter without sound leaves its seconds empty.
TEST(SoundLabeler, StretchesKeepTheirPlaceOnTheRideClock) {
    const auto classifier = std::make_shared<CountingClassifier>();
    SoundLabeler labeler(classifier);
    auto first = labeler.stretch(0, 28000);  // 1.75 s of sound stopped at 1.75 s by the next chapter
    auto second = labeler.stretch(52000);    // from 3.25 s to 5.0 s
    // Of these 30000 samples the last 2000 lie past the stretch's end at 28000 and must not count:
    // second 1 holds 12000 of 16000, hence 75.
    feedInBlocks(first, std::vector<float>(30000, 0.5f), 3000);
    feedInBlocks(second, std::vector<float>(28000, 0.5f), 7000);
    first.end();
    second.end();
    const auto seconds = labeler.finish();
    // Second 2 lies between the stretches and stays empty. The later stretch starts a quarter into
    // second 3, which gives 75 again, and fills second 4 up to sample 80000.
    const std::vector<Second> expected{
        {100, 0, 0, "engine"}, {75, 0, 0, "engine"}, {}, {75, 0, 0, "engine"}, {100, 0, 0, "engine"}};
    EXPECT_EQ(seconds, expected);
}

TEST(SoundLabeler, ASecondSharedByTwoStretchesIsJoined) {
    const auto classifier = std::make_shared<CountingClassifier>();
    SoundLabeler labeler(classifier);
    // The border at 20000 falls inside second 1, which gets 4000 samples from the first stretch
    // and 12000 from the second. Only the two together make it 100.
    auto first = labeler.stretch(0, 20000);
    auto second = labeler.stretch(20000);
    // The second stretch is fed from another thread while the first is fed here, so the parts of
    // the shared second can arrive in either order.
    std::jthread other([&] {
        feedInBlocks(second, std::vector<float>(60000, 0.5f), 999);
        second.end();
    });
    feedInBlocks(first, std::vector<float>(40000, 0.5f), 1234);
    first.end();
    // Both stretches must have ended before finish() is called, so the join cannot wait for the
    // jthread's destructor.
    other.join();
    const auto seconds = labeler.finish();
    ASSERT_EQ(seconds.size(), 5u);
    for (const Second& s : seconds) EXPECT_EQ(s.engine, 100);
}

TEST(SoundLabeler, LabelsTakeTheBestOfEachSet) {
    struct Case {
        std::vector<sound::Classification> classifications;
        Second expected;
    };
    // Scores become rounded percentages: 0.874 gives 87 and 0.875 gives 88. A score of 0.004
    // rounds to 0, yet its label is still reported as the top one.
    const Case cases[] = {
        {{}, {}},
        {{{"speech", 0.9}, {"music", 0.5}}, {0, 90, 0, "speech"}},
        {{{"motorcycle", 0.874}, {"engine", 0.5}}, {87, 0, 0, "motorcycle"}},  // the largest, not the sum
        {{{"vehicle", 0.875}}, {88, 0, 0, "vehicle"}},
        {{{"wind_noise_microphone", 0.3}, {"yell", 0.2}, {"truck", 0.1}}, {10, 20, 30, "wind_noise_microphone"}},
        {{{"engine", 0.004}}, {0, 0, 0, "engine"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.top);
        EXPECT_EQ(SoundLabeler::label(c.classifications), c.expected);
    }
    EXPECT_EQ(SoundLabeler::engineLabels().size(), 13u);
    EXPECT_EQ(SoundLabeler::speechLabels().size(), 10u);
    EXPECT_EQ(SoundLabeler::windLabels().size(), 3u);
}

}  // namespace
}  // namespace quarrow
