#include "QuarrowKit/Render/ClipWarp.h"

#include "QuarrowKit/Render/Easing.h"

#include <algorithm>
#include <cmath>

namespace quarrow {
namespace {

/// A stretch of source [a, b] played at one speed.
struct Run {
    double a;
    double b;
    double speed;
};

constexpr double kLevelSlope = 0.08;  // seconds over which the clip's sound fades at a change of level

double nonNegative(double value) { return std::isnan(value) ? 0 : std::max(value, 0.0); }

constexpr int kSimpsonIntervals = 16;

// Simpson's rule with 16 equal intervals.
template <class F>
double simpson(F f, double from, double to) {
    const double h = (to - from) / kSimpsonIntervals;
    double sum = f(from) + f(to);
    for (int i = 1; i < kSimpsonIntervals; ++i) sum += (i % 2 == 1 ? 4 : 2) * f(from + i * h);
    return sum * h / 3;
}

// How a ramp between speeds 1 and k spends its output time: the ramp's whole output per source second, and
// that of each of `steps` equal steps. Each step's time is Simpson's rule over 16 intervals of one set of
// points that neighbouring steps share.
struct RampShape {
    double k = 1;
    double rampOutput = 1;
    int steps = 0;  // 0: only `rampOutput` is known
    std::vector<double> stepOutput;
};

double outputPerSource(double logK, double u) { return std::exp(-Easing::smoothstep(Easing::clamp01(u)) * logK); }

// The shape of a ramp, from a small memo of this thread: a ramp depends only on its speed and step count,
// and a timeline's clips use a handful of speeds, whose lengths are worked out on every redraw.
const RampShape& rampShape(double k, int steps) {
    thread_local std::vector<RampShape> memo;
    for (const auto& shape : memo) {
        if (shape.k == k && shape.steps == steps) return shape;
    }
    constexpr std::size_t kRemembered = 32;
    if (memo.size() == kRemembered) memo.erase(memo.begin());
    const double logK = std::log(k);
    RampShape shape;
    shape.k = k;
    shape.steps = steps;
    shape.rampOutput = simpson([logK](double u) { return outputPerSource(logK, u); }, 0, 1);
    if (steps > 0) {
        const int points = steps * kSimpsonIntervals;
        std::vector<double> values(static_cast<std::size_t>(points) + 1);
        for (int m = 0; m <= points; ++m) {
            values[static_cast<std::size_t>(m)] = outputPerSource(logK, static_cast<double>(m) / points);
        }
        for (int i = 0; i < steps; ++i) {
            const double* f = values.data() + static_cast<std::ptrdiff_t>(i) * kSimpsonIntervals;
            double sum = f[0] + f[kSimpsonIntervals];
            for (int j = 1; j < kSimpsonIntervals; ++j) sum += (j % 2 == 1 ? 4 : 2) * f[j];
            shape.stepOutput.push_back(sum / points / 3);
        }
    }
    memo.push_back(std::move(shape));
    return memo.back();
}

// The runs of one speed change: within a ramp the speed is k^S(u), S the smoothstep of the ramp's
// fraction, cut into steps each of whose speed gives that slice its exact output time. The ramp out is the
// ramp in mirrored, so it takes the same steps in reverse.
void appendEasedRuns(const SpeedChange& change, std::vector<Run>& runs) {
    const double k = change.speed();
    const double rampOutput = rampShape(k, 0).rampOutput;
    const double span = std::min(change.ease() / std::max(rampOutput, 1e-6), change.length() / 2);
    if (span <= 0.005) {
        runs.push_back({change.start(), change.end(), k});
        return;
    }
    const int steps = std::clamp(static_cast<int>(std::ceil(60 * span)), 4, 90);
    const std::vector<double> stepOutput = rampShape(k, steps).stepOutput;
    for (int i = 0; i < steps; ++i) {
        const double u0 = static_cast<double>(i) / steps;
        const double u1 = static_cast<double>(i + 1) / steps;
        runs.push_back({change.start() + span * u0, change.start() + span * u1,
                        (u1 - u0) / stepOutput[static_cast<std::size_t>(i)]});
    }
    if (change.length() - 2 * span > 1e-6) runs.push_back({change.start() + span, change.end() - span, k});
    const double rampStart = change.end() - span;
    for (int j = 0; j < steps; ++j) {
        const double u0 = static_cast<double>(j) / steps;
        const double u1 = static_cast<double>(j + 1) / steps;
        runs.push_back({rampStart + span * u0, rampStart + span * u1,
                        (u1 - u0) / stepOutput[static_cast<std::size_t>(steps - 1 - j)]});
    }
}

// The speed profile over [start, limit]; a clip that starts inside a speed change begins part-way
// through its ramp.
std::vector<Run> speedRuns(const ClipEffects& effects, double start, double limit) {
    std::vector<Run> runs;
    double cursor = start;
    std::vector<Run> eased;
    for (const auto& change : effects.orderedSpeeds(limit)) {
        if (change.end() <= cursor) continue;
        if (change.start() > cursor) runs.push_back({cursor, change.start(), 1});
        eased.clear();
        appendEasedRuns(change, eased);
        for (const auto& run : eased) {
            if (cursor < run.b) runs.push_back({std::max(cursor, run.a), run.b, run.speed});
        }
        cursor = std::max(cursor, change.end());
    }
    if (limit > cursor) runs.push_back({cursor, limit, 1});
    return runs;
}

// Walks the runs from `start`, inserting the freeze frames, up to the source end `sourceEnd` and, when
// given, until `playing` output seconds are used up.
std::vector<ClipWarp::Piece> buildPieces(const ClipEffects& effects, double start, double limit, double sourceEnd,
                                         std::optional<double> playing) {
    std::vector<ClipWarp::Piece> pieces;
    if (playing && *playing <= 1e-9) return pieces;
    std::vector<FreezeFrame> freezes;
    for (const auto& freeze : effects.freezes) {
        if (start - 1e-9 <= freeze.at() && freeze.at() < std::min(limit, sourceEnd)) freezes.push_back(freeze);
    }
    std::stable_sort(freezes.begin(), freezes.end(),
                     [](const FreezeFrame& a, const FreezeFrame& b) { return a.at() < b.at(); });
    std::size_t nextFreeze = 0;
    double sum = 0;     // output time so far
    bool full = false;  // the playing length is used up
    // Whether a piece of `length` output seconds still fits; once it does not, what is left of it does.
    const auto fitted = [&](double length) {
        if (!playing || sum + length <= *playing - 1e-9) return length;
        full = true;
        return std::max(*playing - sum, 0.0);
    };
    for (const auto& run : speedRuns(effects, start, limit)) {
        if (!(run.a < run.b - 1e-12)) continue;
        double pos = run.a;
        while (true) {
            if (full) return pieces;
            double segmentEnd = std::min(sourceEnd, run.b);
            if (nextFreeze < freezes.size()) segmentEnd = std::min(segmentEnd, std::max(pos, freezes[nextFreeze].at()));
            const double sourceLength = segmentEnd - pos;
            if (sourceLength > 1e-9) {
                const double length = fitted(sourceLength / run.speed);
                if (length > 1e-9) {
                    pieces.push_back({pos, full ? run.speed * length : sourceLength, sum, length, false});
                    sum += length;
                }
            }
            if (segmentEnd >= sourceEnd - 1e-9) return pieces;
            for (; nextFreeze < freezes.size() && freezes[nextFreeze].at() <= segmentEnd + 1e-9 && !full;
                 ++nextFreeze) {
                const auto& freeze = freezes[nextFreeze];
                const double hold = fitted(freeze.hold());
                if (hold > 1e-9) {
                    pieces.push_back({freeze.at(), 0, sum, hold, freeze.flash()});
                    sum += hold;
                }
            }
            if (!(segmentEnd < run.b - 1e-12)) break;
            pos = segmentEnd;
        }
    }
    return pieces;
}

TimeMap mapOf(const std::vector<ClipWarp::Piece>& pieces, double start) {
    std::vector<double> comp = {0};
    std::vector<double> src = {start};
    for (const auto& piece : pieces) {
        comp.push_back(piece.end());
        src.push_back(piece.sourceEnd());
    }
    return {std::move(comp), std::move(src)};
}

double soundLevelOf(const ClipWarp::Piece& piece) {
    if (piece.isFreeze()) return 0;
    if (piece.length <= 0) return 1;
    return std::min(std::max(3 - piece.speed(), 0.0), 1.0);
}

}  // namespace

ClipWarp::ClipWarp(std::vector<Piece> pieces, double start)
    : pieces_(std::move(pieces)),
      start_(start),
      end_(pieces_.empty() ? start : pieces_.back().sourceEnd()),
      map_(mapOf(pieces_, start)) {}

ClipWarp ClipWarp::forRange(double start, double end, const ClipEffects& effects, double limit) {
    const double l = nonNegative(limit);
    const double s = std::min(nonNegative(start), l);
    const double sourceEnd = std::isnan(end) ? s : std::max(s, std::min(end, l));
    return {buildPieces(effects, s, l, sourceEnd, std::nullopt), s};
}

ClipWarp ClipWarp::forPlaying(double start, double playing, const ClipEffects& effects, double limit) {
    const double l = nonNegative(limit);
    const double s = std::min(nonNegative(start), l);
    return {buildPieces(effects, s, l, l, nonNegative(playing)), s};
}

double ClipWarp::duration() const { return pieces_.empty() ? 0 : pieces_.back().end(); }

std::optional<double> ClipWarp::clipTime(double source) const {
    if (!(source >= start_ - 1e-9 && source <= end_ + 1e-9)) return std::nullopt;
    return map_.composition(source);
}

std::vector<double> ClipWarp::flashes() const {
    std::vector<double> times;
    for (const auto& piece : pieces_) {
        if (piece.isFreeze() && piece.flash) times.push_back(piece.at);
    }
    return times;
}

std::optional<std::vector<ClipWarp::LevelPoint>> ClipWarp::soundLevel() const {
    if (std::all_of(pieces_.begin(), pieces_.end(), [](const Piece& piece) { return soundLevelOf(piece) >= 0.999; })) {
        return std::nullopt;
    }
    std::vector<LevelPoint> points = {{0, soundLevelOf(pieces_.front())}};
    for (std::size_t i = 1; i < pieces_.size(); ++i) {
        const Piece& before = pieces_[i - 1];
        const Piece& after = pieces_[i];
        const double from = soundLevelOf(before);
        const double to = soundLevelOf(after);
        if (!(std::abs(from - to) > 0.001)) continue;
        const double boundary = after.at;
        const double last = points.back().t;
        if (to < from) {
            const double u = std::max({before.at, boundary - kLevelSlope, last});
            points.push_back({u, from});
            points.push_back({std::max(boundary, u), to});
        } else {
            const double m = std::max(last, boundary);
            points.push_back({m, from});
            points.push_back({std::max(m, std::min(boundary + kLevelSlope, boundary + after.length)), to});
        }
    }
    points.push_back({std::max(points.back().t, pieces_.back().end()), soundLevelOf(pieces_.back())});
    return points;
}

bool ClipWarp::isRealTime() const {
    return std::all_of(pieces_.begin(), pieces_.end(), [](const Piece& piece) {
        return piece.sourceLength > 0 && (piece.length <= 0 || std::abs(piece.sourceLength / piece.length - 1) < 1e-9);
    });
}

bool ClipWarp::hasSlowMotion() const {
    return std::any_of(pieces_.begin(), pieces_.end(), [](const Piece& piece) {
        return piece.length > 0 && piece.sourceLength > 0 && piece.sourceLength / piece.length < 0.999;
    });
}

}  // namespace quarrow
