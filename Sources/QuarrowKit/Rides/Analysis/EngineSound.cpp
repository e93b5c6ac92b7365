/*
 * Turns a ride's recorded sound into engine evidence and, through analyze, into a tracked
 * analysis. readEvidence decodes the chapters in parallel at 16 kHz, feeds each block to the
 * labeler and then, resampled to 8 kHz, into one ride-long buffer, which is scored once the
 * workers are done. The workers share that buffer and the progress object: the buffer is split by
 * chapter boundaries, the progress guarded by a mutex. GPS speeds are attached last, through
 * speedTrack, which uses the same point filter and longest gap as goodShare.
 */
#include "QuarrowKit/Rides/Analysis/EngineSound.h"

#include "Platform/DSP/Resampler.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Media/AudioReader.h"
#include "Platform/Sound/SignalClassifier.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Engine/ParallelTasks.h"
#include "QuarrowKit/Engine/SoundLabeler.h"
#include "QuarrowKit/Project/MediaIdentity.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace quarrow::EngineSound {

namespace {

// Decoding fills progress from 0 to 0.5, and scoring the rest.
constexpr double kDecodeShare = 0.5;

std::int64_t samplePosition(double seconds, double rate) { return base::clampedRound<std::int64_t>(seconds * rate); }

// Progress of several chapters decoded at once: each chapter's share read, weighed by its duration. Reports go
// out one at a time and only when they rise.
class DecodeProgress {
public:
    // Negative durations count as 0 here and in update, so the weights and their total agree.
    DecodeProgress(const std::function<void(double)>& report, std::vector<double> durations)
        : report_(report), durations_(std::move(durations)), shares_(durations_.size(), 0.0) {
        for (const double d : durations_) total_ += std::max(d, 0.0);
    }

    // Called from several workers. The report runs with the mutex held, so the callback must not
    // lead back into update.
    void update(size_t chapter, double share) {
        if (!report_) return;
        const std::scoped_lock lock(mutex_);
        shares_[chapter] = share;
        double done = 0;
        for (size_t i = 0; i < shares_.size(); ++i) done += shares_[i] * std::max(durations_[i], 0.0);
        // With chapters of 60 s and 30 s, finishing only the first gives 60 * 0.5 / 90 = 0.33. The
        // small divisor floor avoids 0 / 0 when no chapter has a length.
        const double value = done * kDecodeShare / std::max(total_, 1e-9);
        if (value <= last_) return;
        last_ = value;
        report_(value);
    }

private:
    // Held by reference, so the caller's function must outlive this object.
    const std::function<void(double)>& report_;
    // Must stay declared before shares_, whose initializer takes its size from this member.
    std::vector<double> durations_;
    double total_ = 0;
    std::mutex mutex_;
    std::vector<double> shares_;  // guarded by mutex_
    double last_ = 0;             // guarded by mutex_
};

// The signal classifier, or none when it cannot start: the ride is then read without sound labels.
std::shared_ptr<const sound::SoundClassifier> makeClassifier() {
    try {
        return std::make_shared<const sound::SignalClassifier>();
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

}  // namespace

void decode(const media::AssetTrack& track, double sampleRate, const std::function<void(double)>& progress,
            const std::function<void(std::span<const float>)>& chunk, std::stop_token stop) {
    media::AudioReader reader(track.asset, {track.trackID, 1, 0});
    dsp::Resampler resampler(reader.sampleRate(), sampleRate);
    reader.read([&](std::span<const float> samples) { chunk(resampler.push(samples)); }, stop, progress);
    // The resampler still holds the end of the signal after the last block; without the flush the
    // track would come out short.
    chunk(resampler.flush());
}

std::shared_ptr<const EngineEvidence> readEvidence(const Ride& ride, const EngineProfile& profile, bool useGPS,
                                                   const std::optional<EngineAnalysis::SpeedSource>& speedFrom,
                                                   const std::function<void(double)>& progress, std::stop_token stop) {
    // Only chapters with sound are kept, so "next chapter" below means the next one with sound.
    std::vector<const Ride::Chapter*> chapters;
    for (const Ride::Chapter& chapter : ride.chapters()) {
        if (chapter.audioTrack) chapters.push_back(&chapter);
    }
    if (chapters.empty()) {
        const auto urls = ride.urls();
        throw QuarrowError::invalidFile(urls.empty() ? std::nullopt : std::optional(urls.front()), "has no audio");
    }
    const std::shared_ptr<const sound::SoundClassifier> classifier = makeClassifier();
    std::optional<SoundLabeler> labeler;
    if (classifier) labeler.emplace(classifier);

    // Only as far as the chapters really hold the ride: a damaged file that states hours for a few frames
    // must not size the sound, nor the scores and the reading made from it. Chapters that begin beyond are
    // not read.
    const double covered = ride.heldDuration();
    // One sample more than the covered length, so 10 s gives 80001 and a ride holding nothing
    // still gives one. Parts no chapter writes stay silent.
    std::vector<float> sound(
        static_cast<size_t>(std::max(base::clampedCast<std::int64_t>(covered * kAnalysisRate), std::int64_t{0})) + 1,
        0.0f);
    const auto isRead = [&](const Ride::Chapter& chapter) { return chapter.start <= covered; };
    std::vector<double> durations;
    for (const Ride::Chapter* chapter : chapters) {
        // Only the part inside the covered time weighs in progress: a chapter at 50 s stating 100
        // s, with 120 s covered, counts 70. An unread chapter counts 0, so it cannot hold progress
        // back.
        durations.push_back(isRead(*chapter) ? std::min(chapter->duration, covered - chapter->start) : 0.0);
    }
    DecodeProgress decodeProgress(progress, std::move(durations));

    // Each chapter writes only up to where the next chapter with sound begins, as if it were overwritten
    // there, so that chapters decoded at once never share a sample.
    detail::runParallelTasks(static_cast<int>(chapters.size()), [&](int index, int) {
        const auto c = static_cast<size_t>(index);
        const Ride::Chapter& chapter = *chapters[c];
        if (!isRead(chapter)) return;
        const bool last = c + 1 == chapters.size();
        const std::int64_t end8 = last ? std::ssize(sound)
                                       : std::clamp(samplePosition(chapters[c + 1]->start, kAnalysisRate),
                                                    std::int64_t{0}, std::ssize(sound));
        // Ride position of the next decoded sample; it may be negative or past the buffer, and
        // keep clips both.
        std::int64_t offset = samplePosition(chapter.start, kAnalysisRate);
        const auto keep = [&](std::span<const float> block) {
            const std::int64_t from = std::max<std::int64_t>(offset, 0);
            // Clips the block to this chapter's stretch: with offset 15500, end8 16000 and a block
            // of 1000, only 500 samples are copied. A result of 0 or less means nothing lands
            // inside.
            const std::int64_t n = std::min<std::int64_t>(end8 - from, offset + std::ssize(block) - from);
            if (n > 0) {
                std::copy_n(block.begin() + (from - offset), n, sound.begin() + from);
            }
            // Advances by the whole block even when part was dropped, so later blocks keep their
            // place.
            offset += std::ssize(block);
        };
        std::optional<SoundLabeler::Stretch> stretch;
        if (labeler) {
            stretch =
                labeler->stretch(samplePosition(chapter.start, kLabelRate),
                                 last ? SoundLabeler::kNoLimit : samplePosition(chapters[c + 1]->start, kLabelRate));
        }
        // Each chapter needs its own resampler, since the filter carries samples from one block to
        // the next.
        dsp::Resampler toAnalysis(kLabelRate, kAnalysisRate);
        decode(
            *chapter.audioTrack, kLabelRate, [&](double share) { decodeProgress.update(c, share); },
            [&](std::span<const float> block) {
                if (stretch) stretch->feed(block);
                keep(toAnalysis.push(block));
            },
            stop);
        keep(toAnalysis.flush());
        if (stretch) stretch->end();
        base::throwIfStopped(stop);
    });
    // Taken only after the parallel work, when each stretch that was read has been ended.
    std::vector<EngineAnalysis::SoundSecond> sounds =
        labeler ? labeler->finish() : std::vector<EngineAnalysis::SoundSecond>{};
    base::throwIfStopped(stop);
    // A file that changed while its sound was decoded is judged before anything is made of that sound.
    ride.admit(stop);

    const auto evidence = EngineEvidence::scored(
        sound, covered, std::move(sounds), profile,
        [&](double share) {
            if (progress) progress(kDecodeShare + (1 - kDecodeShare) * share);
        },
        stop);
    if (!useGPS) return evidence->withSpeed(std::nullopt, std::nullopt);
    return withSpeed(*evidence, ride.telemetry().gps, speedFrom);
}

EngineAnalysis::Clip clipOf(const Ride& ride) {
    auto clip = EngineAnalysis::Clip::of(ride.urls(), ride.duration());
    clip.recording = recordingKey(ride);
    clip.media = rideMedia(ride);
    return clip;
}

EngineAnalysis analyze(const Ride& ride, const EngineProfile& profile, const EngineTuning& tuning, bool useGPS,
                       const std::optional<EngineAnalysis::SpeedSource>& speedFrom,
                       const std::function<void(double)>& progress, std::stop_token stop) {
    const auto evidence = readEvidence(
        ride, profile, useGPS, speedFrom,
        [&](double share) {
            // Decoding ends at 0.46 and scoring at 0.92; the remainder is left for tracking, which
            // reports nothing until it is done.
            if (progress) progress(0.92 * share);
        },
        std::move(stop));
    EngineAnalysis analysis = EngineAnalysis::track(*evidence, profile, tuning);
    analysis.clip = clipOf(ride);
    if (progress) progress(1);
    return analysis;
}

double goodGPSShare(const Ride& ride) { return goodShare(ride.telemetry().gps, ride.duration()); }

std::vector<GPSPoint> speedPoints(const std::vector<GPSPoint>& gps) {
    std::vector<GPSPoint> points = TelemetrySeries::clean(gps);
    // A missing fix or precision passes, but a NaN precision fails the negated test, as does
    // exactly 5. Callers dereference speed unchecked because of this filter.
    std::erase_if(points,
                  [](const GPSPoint& p) { return !p.speed || (p.fix && *p.fix < 3) || (p.dop && !(*p.dop < 5)); });
    return points;
}

std::optional<EngineEvidence::SpeedTrack> speedTrack(const std::vector<GPSPoint>& gps) {
    auto points = std::make_shared<const std::vector<GPSPoint>>(speedPoints(gps));
    if (std::ssize(*points) < kSmallestUsableGPS) return std::nullopt;
    // The closure shares ownership of the points, so it stays valid after this function returns.
    return [points](double t) -> std::optional<double> {
        const auto at = std::lower_bound(points->begin(), points->end(), t,
                                         [](const GPSPoint& p, double time) { return p.time < time; });
        // The binary search relies on points in time order. Times up to and including the first
        // point, or after the last, get no speed.
        if (at == points->begin() || at == points->end()) return std::nullopt;
        const GPSPoint& before = *(at - 1);
        const double dt = at->time - before.time;
        if (!(dt > 0 && dt <= kLongestSpeedGap)) return std::nullopt;
        // Between 8 at 10.0 s and 10 at 11.0 s, a time of 10.25 s gives 8.5.
        return *before.speed + (t - before.time) / dt * (*at->speed - *before.speed);
    };
}

// Sums the short gaps between usable points: times 0, 1, 2, 5 and 6 in a 10 s ride cover 1 + 1 + 1
// = 3 s, a share of 0.3. The minimum point count of speedTrack is not applied here.
double goodShare(const std::vector<GPSPoint>& gps, double duration) {
    // Written negated so that a NaN duration also gives 0.
    if (!(duration > 0)) return 0;
    const std::vector<GPSPoint> points = speedPoints(gps);
    double covered = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const double gap = points[i].time - points[i - 1].time;
        if (gap <= kLongestSpeedGap) covered += gap;
    }
    return std::min(covered / duration, 1.0);
}

std::shared_ptr<const EngineEvidence> withSpeed(const EngineEvidence& evidence, const std::vector<GPSPoint>& gps,
                                                std::optional<EngineAnalysis::SpeedSource> from) {
    return evidence.withSpeed(speedTrack(gps), std::move(from));
}

}  // namespace quarrow::EngineSound
