/*
 * Cuts incoming sound into whole seconds of the ride's clock and stores one set of labels for
 * each. A `Stretch` buffers its samples without a lock, sends complete seconds to `classify` and
 * leaves partial ones with `keepPiece`. Both store under the owner's mutex, which is all that the
 * feeding threads share. `finish` then joins the partial seconds, classifies them and lays the
 * results out as a list, so each stretch must have ended before it runs.
 */
#include "QuarrowKit/Engine/SoundLabeler.h"

#include "Platform/Foundation/CheckedCast.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quarrow {

namespace {

int percent(double confidence) { return base::clampedRound<int>(confidence * 100); }

// The strongest single class counts, not the sum: 0.6 for "engine" and 0.5 for "vehicle" give 60.
// With no matching class the result is 0.
int bestOf(const std::vector<sound::Classification>& classifications,
           const std::unordered_set<std::string_view>& labels) {
    double best = 0;
    for (const sound::Classification& c : classifications) {
        if (labels.contains(c.identifier)) best = std::max(best, c.confidence);
    }
    return percent(best);
}

}  // namespace

const std::unordered_set<std::string_view>& SoundLabeler::engineLabels() {
    // A local static is initialised once even when several threads get here first together. The
    // views point at string literals, which last as long as the program.
    static const std::unordered_set<std::string_view> labels{"motorcycle",
                                                             "engine",
                                                             "engine_accelerating_revving",
                                                             "engine_idling",
                                                             "engine_starting",
                                                             "engine_knocking",
                                                             "race_car",
                                                             "car_passing_by",
                                                             "chainsaw",
                                                             "lawn_mower",
                                                             "motorboat_speedboat",
                                                             "vehicle",
                                                             "truck"};
    return labels;
}

const std::unordered_set<std::string_view>& SoundLabeler::speechLabels() {
    static const std::unordered_set<std::string_view> labels{
        "speech",   "shout",      "yell",       "laughter",          "chuckle_chortle",
        "giggling", "whispering", "battle_cry", "children_shouting", "conversation"};
    return labels;
}

const std::unordered_set<std::string_view>& SoundLabeler::windLabels() {
    static const std::unordered_set<std::string_view> labels{"wind", "wind_noise_microphone", "wind_rustling_leaves"};
    return labels;
}

SoundLabeler::SoundLabeler(std::shared_ptr<const sound::SoundClassifier> classifier)
    : classifier_(std::move(classifier)) {
    if (!classifier_) throw std::invalid_argument("a sound labeller needs a classifier");
}

EngineAnalysis::SoundSecond SoundLabeler::label(const std::vector<sound::Classification>& classifications) {
    // `front()` is undefined on an empty list, hence the check before it.
    return {bestOf(classifications, engineLabels()), bestOf(classifications, speechLabels()),
            bestOf(classifications, windLabels()), classifications.empty() ? "" : classifications.front().identifier};
}

void SoundLabeler::classify(std::int64_t second, std::span<const float> samples) {
    // Classifying happens before the lock is taken, so a slow answer for one stretch does not hold
    // up the others.
    EngineAnalysis::SoundSecond labels = label(classifier_->classify(samples));
    const std::scoped_lock lock(mutex_);
    results_[second] = std::move(labels);
}

void SoundLabeler::keepPiece(std::int64_t second, Piece piece) {
    if (piece.samples.empty()) return;
    const std::scoped_lock lock(mutex_);
    pieces_[second].push_back(std::move(piece));
}

void SoundLabeler::Stretch::feed(std::span<const float> samples) {
    // The ride position just past the buffered samples. With 47000 reached and a limit of 48000, a
    // block of 4096 is cut to its first 1000; a stretch already past its limit has room for none.
    const std::int64_t reached = start_ + static_cast<std::int64_t>(pending_.size());
    const std::int64_t room = std::max<std::int64_t>(limit_ - reached, 0);
    samples = samples.first(static_cast<size_t>(std::min<std::int64_t>(room, std::ssize(samples))));
    pending_.insert(pending_.end(), samples.begin(), samples.end());

    // Counts consumed samples, so that the buffer is shifted once at the end and not after each
    // second.
    size_t used = 0;
    const auto available = [&] { return static_cast<std::int64_t>(pending_.size() - used); };
    // A stretch that starts inside a second hands that second's part over as a piece.
    if (const std::int64_t into = start_ % kSampleRate; into != 0 && available() >= kSampleRate - into) {
        // A stretch starting at sample 40000 is 8000 into second 2: its first 8000 samples become
        // a piece at offset 8000, and `start_` moves to 48000, the start of second 3. Until that
        // many have arrived, the loop below does not run either.
        const auto count = static_cast<size_t>(kSampleRate - into);
        owner_->keepPiece(start_ / kSampleRate,
                          {static_cast<int>(into), std::vector<float>(pending_.begin(), pending_.begin() + count)});
        used += count;
        start_ += kSampleRate - into;
    }
    while (start_ % kSampleRate == 0 && available() >= kSampleRate) {
        owner_->classify(start_ / kSampleRate, std::span(pending_).subspan(used, kSampleRate));
        used += kSampleRate;
        start_ += kSampleRate;
    }
    // What stays is less than the rest of the current second, and `start_` is again the position
    // of `pending_[0]`. `end` relies on this to hand over one piece that lies within a single
    // second.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
}

void SoundLabeler::Stretch::end() {
    // When the stretch ended exactly on a second, the buffer is empty and `keepPiece` ignores it.
    owner_->keepPiece(start_ / kSampleRate, {static_cast<int>(start_ % kSampleRate), std::move(pending_)});
    pending_.clear();
}

std::vector<EngineAnalysis::SoundSecond> SoundLabeler::finish() {
    std::map<std::int64_t, std::vector<Piece>> pieces;
    {
        const std::scoped_lock lock(mutex_);
        // Taken out under a short lock, because `classify` below locks the same mutex, which is
        // not recursive.
        pieces.swap(pieces_);
    }
    for (const auto& [second, parts] : pieces) {
        int length = 0;
        for (const Piece& piece : parts)
            length = std::max(length, piece.offset + static_cast<int>(piece.samples.size()));
        // Zeros fill the gaps before and between pieces, but nothing is added after the last one,
        // so a ride's final second may be shorter than the rest.
        std::vector<float> joined(static_cast<size_t>(std::min(length, kSampleRate)), 0.0f);
        for (const Piece& piece : parts) {
            // The count is capped at the buffer's end. Where pieces overlap, the one handed over
            // later overwrites the earlier.
            const auto count = std::min(piece.samples.size(), joined.size() - static_cast<size_t>(piece.offset));
            std::copy_n(piece.samples.begin(), count, joined.begin() + piece.offset);
        }
        classify(second, joined);
    }
    const std::scoped_lock lock(mutex_);
    if (results_.empty()) return {};
    // The map is ordered, so its last key sets the length. Keys are not negative, as a stretch
    // starts at 0 or later. Results for seconds 0 and 3 give four entries, with 1 and 2 left at
    // their defaults.
    std::vector<EngineAnalysis::SoundSecond> seconds(static_cast<size_t>(results_.rbegin()->first + 1));
    for (const auto& [second, labels] : results_) seconds[static_cast<size_t>(second)] = labels;
    return seconds;
}

}  // namespace quarrow
