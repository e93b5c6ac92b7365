/*
 * Turns scored sound, speeds and the user's tuning into a stored engine analysis. A first tracking
 * pass over the scores gives an RPM per frame; the clearest moving frames yield ratios of RPM to
 * speed, from which the gear lines are found and numbered. Those lines, the user's spans and the
 * RPM pins are then added to a working copy of the scores as priors, and a second pass follows the
 * result. Finally each tracker frame is judged heard, filled or unknown, and the frames are
 * resampled to the stored rate. The steps in run() depend on each other's fields, so their order
 * matters.
 */
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Engine/EngineEvidence.h"
#include "QuarrowKit/Engine/EngineTracker.h"

#include "Platform/Foundation/CheckedCast.h"

#include <algorithm>
#include <cmath>

namespace quarrow {

namespace {

constexpr float kQuietDB = -70;
// Below this speed a ratio of RPM to speed says little about the gear, so such frames neither find
// lines nor get matched to one.
constexpr double kMovingMps = 2;
constexpr int kSalienceWindow = 9;
constexpr float kLowestClear = 0.2f;
// The prior widths are in natural-log units of frequency, so 0.035 is about 3.5 % to either side
// at any RPM.
constexpr double kGearPullWidth = 0.035;
constexpr float kSpanStrength = 1.5f;
constexpr double kSpanWidth = 0.03;
constexpr double kSpanSpeedMps = 1;
constexpr float kPinStrength = 3;
constexpr double kPinWidth = 0.015;
constexpr double kPinReach = 0.25;
constexpr double kLineTolerance = 0.058268908123975824;  // ln 1.06
constexpr int kSteadyRun = 12;
constexpr double kStoredRate = 10;

// One run of the reading: the evidence and settings it works on, and the values of its passes, one entry per
// tracker frame.
class Reading {
public:
    // Keeps references to all three arguments, so they have to outlive the object. The members are
    // initialised in the order they are declared: `allowed_` calls a method that uses `profile_`
    // and `tracker_`, which must stay above it.
    Reading(const EngineEvidence& evidence, const EngineProfile& profile, const EngineTuning& tuning)
        : evidence_(evidence),
          profile_(profile),
          tuning_(tuning),
          tracker_(evidence.tracker()),
          frames_(evidence.scores().frames),
          allowed_(allowedCandidates()),
          working_(evidence.scores()) {}

    EngineAnalysis run() {
        // Comes first: both passes track the zeroed rows, and usable() reads the flags set here.
        leaveOut();
        const float jump = jumpCost();
        const Pass first = pass(jump);
        // Points at a local of this method, so the helpers that read `firstPass_` work only while
        // run() is active.
        firstPass_ = &first;
        // Needs the first pass, and has to precede strongRatios() and the ratioAt callback, which
        // compare against it.
        clear_ = clearThreshold();
        const GearModel::Numbered numbered = GearModel::lines(
            GearModel::findLines(strongRatios()), profile_.expectedGears(), tuning_.gearPins,
            [this](double t) { return ratioAt(t); }, [this](double x) { return tuning_.isHidden(x); },
            profile_.numberOfGears());
        lines_ = numbered.lines;
        for (size_t i = 0; i < lines_.size(); ++i) {
            if (!tuning_.isHidden(lines_[i])) visible_.push_back(static_cast<int>(i));
        }
        // From here on the working scores change. The three steps need the lines found above and
        // must finish before the second pass, or their priors would have no effect.
        pullTowardGears();
        forceSpans();
        pinRPMs();
        const Pass second = pass(jump);
        return stored(second, numbered.checks);
    }

private:
    struct Pass {
        std::vector<float> salience;  // smoothed
        std::vector<double> rpm;
    };

    // A closed range of tracker frames; empty when `first` > `last`.
    struct FrameRange {
        int first = 0;
        int last = -1;
    };

    EngineTracker::Band allowedCandidates() const {
        const EngineEvidence::RPMRange band = EngineEvidence::allowedBand(profile_);
        return tracker_.indices(profile_.pulseHz(band.lower), profile_.pulseHz(band.upper));
    }

    // A frame's time is the middle of its window, hence the half window taken off before dividing
    // by the hop. With a window of 1600 samples, t = 1 s gives (8000 - 800) / 400 = frame 18. The
    // result can lie outside the recording.
    double unclampedFrame(double t) const { return std::round((8000 * t - tracker_.window / 2.0) / 400); }
    int lastFrame() const { return std::max(frames_ - 1, 0); }
    // With no frames this still returns 0, which is not a valid index then, so callers check
    // `frames_` first.
    int frameAt(double t) const { return std::clamp(base::clampedCast<int>(unclampedFrame(t)), 0, lastFrame()); }

    // Ends given the wrong way round (only an edited file has them) are read in order.
    FrameRange framesOf(double a, double b) const {
        if (frames_ == 0) return {};
        if (b < a) std::swap(a, b);
        const int first = frameAt(a);
        // Both ends are held inside the recording, so a range is never empty while there are
        // frames: of 100 frames, a span wholly past the end gives just frame 99.
        const int last = std::min(std::max(first, base::clampedCast<int>(unclampedFrame(b))), lastFrame());
        return {first, last};
    }

    std::optional<double> speed(int k) const { return evidence_.speeds()[static_cast<size_t>(k)]; }
    bool moving(int k) const {
        const auto v = speed(k);
        return v && *v >= kMovingMps;
    }
    bool usable(int k) const { return !leftOut_[static_cast<size_t>(k)] && moving(k); }

    // Marks the frames the reading must ignore: those that are too quiet, those inside a span
    // without a gear, and, if asked for, those in seconds of talking.
    void leaveOut() {
        leftOut_.assign(static_cast<size_t>(frames_), false);
        const auto& sounds = evidence_.sounds();
        const auto count = static_cast<size_t>(working_.count);
        for (int k = 0; k < frames_; ++k) {
            const double t = evidence_.times()[static_cast<size_t>(k)];
            bool out = evidence_.scores().level[static_cast<size_t>(k)] < kQuietDB;
            for (const EngineTuning::Span& span : tuning_.spans) {
                if (!span.gear && std::min(span.start, span.end) <= t && t <= std::max(span.start, span.end))
                    out = true;
            }
            if (tuning_.leaveOutTalking) {
                // There is one sound entry per second, so the whole seconds of the frame's time
                // are its index: t = 7.9 s looks at entry 7.
                const auto second = static_cast<size_t>(std::max(std::trunc(t), 0.0));
                if (second < sounds.size() && sounds[second].speech >= 60 && sounds[second].engine < 35) out = true;
            }
            if (!out) continue;
            leftOut_[static_cast<size_t>(k)] = true;
            // A row of equal scores favours no candidate, so across the gap the path is decided by
            // the frames around it and the cost of jumping.
            std::fill_n(working_.values.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(k) * count), count,
                        0.0f);
        }
    }

    float jumpCost() const {
        // Grows evenly in ratio with the setting: 0 gives 0.1, a half about 0.35 and 1 gives 1.2.
        // Settings outside 0 to 1 act as the nearer end.
        const double s = tuning_.smoothing > 0 ? std::min(tuning_.smoothing, 1.0) : 0;
        return static_cast<float>(0.1 * std::pow(12.0, s));
    }

    Pass pass(float jump) const {
        const std::vector<int> path = tracker_.track(working_, jump, allowed_);
        // The path comes from the working scores but the salience from the evidence's own. Priors
        // can thus steer the path without making a frame look better heard than it was.
        Pass result{
            EngineAnalysis::smooth(EngineTracker::salience(evidence_.scores(), path, allowed_), kSalienceWindow),
            std::vector<double>(path.size())};
        for (size_t k = 0; k < path.size(); ++k) {
            result.rpm[k] = profile_.rpm(tracker_.candidates[static_cast<size_t>(path[k])]);
        }
        return result;
    }

    float clearThreshold() const {
        std::vector<float> values;
        for (int k = 0; k < frames_; ++k) {
            if (usable(k)) values.push_back(firstPass_->salience[static_cast<size_t>(k)]);
        }
        // The 70th percentile lets roughly the clearest 30 % of usable frames count as strong, and
        // the floor keeps a poor recording from passing off its least bad frames as clear. With no
        // usable frame the percentile is 0 and the floor applies.
        const float p = EngineAnalysis::percentile(std::move(values), 0.7);
        return std::isnan(p) ? kLowestClear : std::max(kLowestClear, p);
    }

    bool strong(int k) const { return usable(k) && firstPass_->salience[static_cast<size_t>(k)] >= clear_; }
    // Call only for usable frames: those have a speed of at least 2 m/s, so the optional is set
    // and the division is sound.
    double firstRatio(int k) const { return firstPass_->rpm[static_cast<size_t>(k)] / *speed(k); }

    std::vector<double> strongRatios() const {
        std::vector<double> ratios;
        for (int k = 0; k < frames_; ++k) {
            if (strong(k)) ratios.push_back(firstRatio(k));
        }
        return ratios;
    }

    // The median ratio of the strong frames within a second of t, used to place gear pins. The
    // median ignores a few stray frames; with an even number it takes the upper middle, the fourth
    // of six.
    std::optional<double> ratioAt(double t) const {
        std::vector<double> ratios;
        const FrameRange range = framesOf(t - 1, t + 1);
        for (int k = range.first; k <= range.last; ++k) {
            if (strong(k)) ratios.push_back(firstRatio(k));
        }
        // Too few strong frames to rely on, so there is no ratio here rather than a shaky one.
        if (ratios.size() < 5) return std::nullopt;
        std::sort(ratios.begin(), ratios.end());
        return ratios[ratios.size() / 2];
    }

    void pullTowardGears() {
        const float strength = tuning_.gearTrust > 0 ? static_cast<float>(std::min(tuning_.gearTrust, 1.0) * 0.75) : 0;
        std::vector<int> found;
        for (const int i : visible_) {
            // Only lines found in the sound pull; a predicted line would draw the path toward a
            // gear nobody heard.
            if (!lines_[static_cast<size_t>(i)].predicted) found.push_back(i);
        }
        if (!(strength > 0) || found.empty()) return;
        std::vector<double> hz(found.size());
        for (int k = 0; k < frames_; ++k) {
            if (!usable(k)) continue;
            for (size_t j = 0; j < found.size(); ++j) {
                // The frequency each line expects at this frame's speed: 100 RPM per m/s at 20 m/s
                // is 2000 RPM, turned into the profile's pulse rate. All lines go into one call,
                // so neighbouring lines don't add up.
                hz[j] = profile_.pulseHz(*speed(k) * lines_[static_cast<size_t>(found[j])].rpmPerMps);
            }
            tracker_.addPrior(working_, k, hz, strength, kGearPullWidth);
        }
    }

    void forceSpans() {
        forced_.assign(static_cast<size_t>(frames_), std::nullopt);
        for (const EngineTuning::Span& span : tuning_.spans) {
            const std::optional<int> index = EngineAnalysis::lineIndexFor(span, lines_, tuning_);
            // Spans without a gear, and those whose line is hidden or not found, force nothing.
            if (!index) continue;
            const double ratio = lines_[static_cast<size_t>(*index)].rpmPerMps;
            const FrameRange range = framesOf(span.start, span.end);
            for (int k = range.first; k <= range.last; ++k) {
                if (leftOut_[static_cast<size_t>(k)]) continue;
                // The line is forced even where the speed is missing or too low for a prior. Where
                // spans overlap the later one sets the line, though the priors of both are added.
                forced_[static_cast<size_t>(k)] = index;
                if (const auto v = speed(k); v && *v >= kSpanSpeedMps) {
                    tracker_.addPrior(working_, k, {profile_.pulseHz(*v * ratio)}, kSpanStrength, kSpanWidth);
                }
            }
        }
    }

    void pinRPMs() {
        pinned_.assign(static_cast<size_t>(frames_), false);
        for (const EngineTuning::Pin& pin : tuning_.pins) {
            const double hz = profile_.pulseHz(pin.rpm);
            const FrameRange range = framesOf(pin.time - kPinReach, pin.time + kPinReach);
            for (int k = range.first; k <= range.last; ++k) {
                // Pins also mark left-out frames, and the prior goes into their zeroed rows.
                // stored() then lets a pin overrule leaving out.
                pinned_[static_cast<size_t>(k)] = true;
                // Each pin is its own call, so that the priors of overlapping pins add up.
                if (hz > 0) tracker_.addPrior(working_, k, {hz}, kPinStrength, kPinWidth);
            }
        }
    }

    float heardThreshold() const {
        // The setting runs against the threshold: 0 asks for a salience of 0.345, a half for 0.15
        // and 1 for about 0.065, so a higher setting accepts more frames as heard.
        const double e = tuning_.readings > 0 ? (0.5 - std::min(tuning_.readings, 1.0)) * 2 : 1;
        return static_cast<float>(0.15 * std::pow(2.3, e));
    }

    // The visible line nearest to the frame's ratio, when it lies within 6 %.
    std::optional<int> candidateLine(int k, double rpm) const {
        if (leftOut_[static_cast<size_t>(k)] || !moving(k) || !(rpm > 0) || visible_.empty()) return std::nullopt;
        const double ratio = rpm / *speed(k);
        std::optional<int> best;
        double bestDistance = 0;
        for (const int i : visible_) {
            const double distance = GearNumbering::logDistance(ratio, lines_[static_cast<size_t>(i)].rpmPerMps);
            if (!best || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        return bestDistance <= kLineTolerance ? best : std::nullopt;
    }

    // Judges each tracker frame first, then samples the judged frames at the stored rate. All
    // per-frame lists of the result get the same length.
    EngineAnalysis stored(const Pass& second, std::vector<GearPinCheck> checks) const {
        const float heard = heardThreshold();
        std::vector<EngineAnalysis::Source> sources(static_cast<size_t>(frames_), EngineAnalysis::Source::none);
        std::vector<std::optional<int>> frameLines(static_cast<size_t>(frames_));
        for (int k = 0; k < frames_; ++k) {
            const auto at = static_cast<size_t>(k);
            // A pinned frame inside a left-out part is still stored as heard, but without a line,
            // since neither a span nor candidateLine gives it one.
            if (leftOut_[at] && !pinned_[at]) continue;
            const std::optional<int> line = forced_[at] ? forced_[at] : candidateLine(k, second.rpm[at]);
            EngineAnalysis::Source source = EngineAnalysis::Source::none;
            // A pin counts as heard whatever the salience, because the user vouches for the RPM.
            if (second.salience[at] >= heard || pinned_[at]) {
                source = EngineAnalysis::Source::heard;
            } else if (tuning_.fillFromGears && line &&
                       (forced_[at] || !lines_[static_cast<size_t>(*line)].predicted) && speed(k)) {
                source = EngineAnalysis::Source::filled;
            }
            sources[at] = source;
            if (source != EngineAnalysis::Source::none) frameLines[at] = line;
        }
        const std::vector<std::optional<int>> steady = GearModel::steady(std::move(frameLines), kSteadyRun);

        EngineAnalysis analysis;
        analysis.analyzedAt = base::Date::now();
        analysis.profile = profile_;
        analysis.tuning = tuning_;
        analysis.duration = evidence_.duration();
        analysis.rate = kStoredRate;
        // No further than the scored sound reaches, whatever duration the evidence states: a damaged file's
        // claim of hours must not size the lists.
        const double reach =
            (tracker_.window + static_cast<double>(EngineTracker::kHop) * frames_) / EngineTracker::kSampleRate;
        const double seconds = std::min(evidence_.duration(), reach);
        // One extra entry so that the instant 0 is stored too: 12.34 s gives 123 + 1 entries, for
        // 0 to 12.3 s.
        const auto count = static_cast<size_t>(std::max(base::clampedCast<int>(seconds * kStoredRate), 0)) + 1;
        analysis.rpm.assign(count, 0);
        analysis.confidence.assign(count, 0);
        analysis.source.assign(count, 0);
        analysis.line.assign(count, -1);
        analysis.speed.assign(count, -1);
        // Without frames the lists keep their "unknown" values, as there is no frame to read.
        for (size_t i = 0; i < count && frames_ > 0; ++i) {
            const auto k = static_cast<size_t>(frameAt(static_cast<double>(i) / kStoredRate));
            const bool known = sources[k] != EngineAnalysis::Source::none;
            analysis.rpm[i] = known ? base::clampedRound<int>(second.rpm[k]) : 0;
            // A salience right at the threshold is 50 and twice the threshold or more is 100. With
            // a threshold of 0.15, a salience of 0.24 gives 80. Negative or NaN values become 0.
            const float q = second.salience[k] / (2 * heard);
            analysis.confidence[i] = q >= 0 ? base::clampedRound<int>(std::min(q, 1.0f) * 100) : 0;
            // The enum's numbers are stored as they are, and sourceAt() and summary() read 1 as
            // heard and 2 as filled, so the enumerators can't be renumbered alone.
            analysis.source[i] = static_cast<int>(sources[k]);
            analysis.line[i] = steady[k].value_or(-1);
            if (const auto v = speed(static_cast<int>(k))) analysis.speed[i] = base::clampedRound<int>(10 * *v);
        }
        // Hidden lines are stored as well: the per-frame indices count positions in this full
        // list, and dropping one would shift them.
        analysis.lines = lines_;
        analysis.gearPins = std::move(checks);
        analysis.speedFrom = evidence_.speedFrom();
        analysis.sounds = evidence_.sounds();
        return analysis;
    }

    const EngineEvidence& evidence_;
    const EngineProfile& profile_;
    const EngineTuning& tuning_;
    const EngineTracker& tracker_;
    const int frames_;
    const EngineTracker::Band allowed_;
    EngineTracker::Scores working_;  // the evidence's scores with left-out rows zeroed and the priors added
    std::vector<bool> leftOut_;
    const Pass* firstPass_ = nullptr;
    float clear_ = kLowestClear;
    std::vector<GearLine> lines_;
    std::vector<int> visible_;  // indices of the lines the user did not hide, predicted ones included
    std::vector<std::optional<int>> forced_;
    std::vector<bool> pinned_;
};

}  // namespace

EngineAnalysis EngineAnalysis::track(const EngineEvidence& evidence, const EngineProfile& profile,
                                     const EngineTuning& tuning) {
    return Reading(evidence, profile, tuning).run();
}

// A centred moving average by running sums, so its cost doesn't grow with the window. A window of
// 9 takes 4 values on each side; at the ends it averages what is there, so the first value is the
// mean of five.
std::vector<float> EngineAnalysis::smooth(const std::vector<float>& values, int window) {
    if (values.size() < 2) return values;
    const auto half = static_cast<size_t>(std::max(window, 0) / 2);
    // Sums in double: over an hour of frames single precision would drift by more than a frame's salience.
    std::vector<double> sums(values.size() + 1, 0.0);
    for (size_t j = 0; j < values.size(); ++j) sums[j + 1] = sums[j] + values[j];
    std::vector<float> out(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const size_t lo = i > half ? i - half : 0;
        const size_t hi = std::min(i + half + 1, values.size());
        out[i] = static_cast<float>((sums[hi] - sums[lo]) / static_cast<double>(hi - lo));
    }
    return out;
}

// Takes its own copy to sort. The index is cut down, not interpolated: for 0.7 of 10 values it is
// 6, the seventh smallest. An empty list gives 0.
float EngineAnalysis::percentile(std::vector<float> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double index = std::trunc(p * static_cast<double>(values.size() - 1));
    return values[std::min(values.size() - 1, base::clampedCast<size_t>(index))];
}

}  // namespace quarrow
