#include "QuarrowKit/Engine/GearNumbering.h"

#include "Platform/Foundation/CheckedCast.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quarrow {

std::optional<double> ExpectedGears::value(int gear) const {
    if (gear < 1 || static_cast<size_t>(gear) > rpmPerMps.size()) return std::nullopt;
    const auto& element = rpmPerMps[static_cast<size_t>(gear) - 1];
    if (!element || !(*element > 0)) return std::nullopt;
    return element;
}

namespace GearNumbering {

double typicalStep(int k, std::optional<int> gearCount) {
    const bool five = gearCount == 5;
    const double* table = five ? fiveSpeedSteps.data() : sixSpeedSteps.data();
    const int n = five ? static_cast<int>(fiveSpeedSteps.size()) : static_cast<int>(sixSpeedSteps.size());
    if (k < 1) return table[0];
    if (k - 1 < n) return table[k - 1];
    return table[n - 1] * std::pow(0.85, k - n);
}

namespace {

constexpr double kNoRatio = std::numeric_limits<double>::quiet_NaN();

/// The depth-first search of `bySpacing`. It recurses only for a line that takes a gear and loops over
/// the lines left unnamed, so its depth is the number of named lines. Besides the bound on the best
/// solution found, it cuts branches that cannot give a strictly better one (too many lines left for the
/// gears above, or a later anchor out of reach), which never changes the result, and it stops after
/// `spacingSearchBudget` calls, keeping the best numbering found by then.
class SpacingSearch {
public:
    SpacingSearch(const std::vector<double>& ratios, const std::map<int, int>& anchors, std::optional<int> gearCount)
        : n_(ratios.size()), gearCount_(gearCount), logs_(n_), anchor_(n_, 0), current_(n_, 0) {
        for (size_t i = 0; i < n_; ++i) logs_[i] = std::log(ratios[i]);
        int highestAnchor = 0;
        for (const auto& [line, gear] : anchors) {
            if (line < 0 || static_cast<size_t>(line) >= n_) continue;
            if (gear < 1) impossible_ = true;  // no line can take a gear below 1
            anchor_[static_cast<size_t>(line)] = gear;
            highestAnchor = std::max(highestAnchor, gear);
        }
        highest_ = gearCount ? std::max(*gearCount, 1) : std::max(6, highestAnchor);
        // Per line: the nearest later anchor, the lowest gear of any later anchor, and how many lines
        // from here on are free to stay unnamed.
        nextAnchor_.assign(n_ + 1, -1);
        lowestLaterGear_.assign(n_ + 1, std::numeric_limits<int>::max());
        freeFrom_.assign(n_ + 1, 0);
        for (size_t i = n_; i-- > 0;) {
            const bool isAnchor = anchor_[i] != 0;
            nextAnchor_[i] = isAnchor ? static_cast<int>(i) : nextAnchor_[i + 1];
            lowestLaterGear_[i] = isAnchor ? std::min(anchor_[i], lowestLaterGear_[i + 1]) : lowestLaterGear_[i + 1];
            freeFrom_[i] = freeFrom_[i + 1] + (isAnchor ? 0 : 1);
        }
        for (int k = 1; k <= 64; ++k) steps_.push_back(typicalStep(k, gearCount_));
    }

    std::vector<std::optional<int>> run() {
        std::vector<std::optional<int>> result(n_);
        if (impossible_) return result;
        search(0, -1, 0, std::nullopt, 0, 0);
        if (!best_) return result;
        for (size_t i = 0; i < n_; ++i) {
            if (best_->gears[i] != 0) result[i] = best_->gears[i];
        }
        return result;
    }

private:
    struct Best {
        int unnamed;
        double cost;
        std::vector<int> gears;
    };

    double step(int k) const {
        return static_cast<size_t>(k - 1) < steps_.size() ? steps_[static_cast<size_t>(k - 1)]
                                                          : typicalStep(k, gearCount_);
    }

    bool boundedOut(int unnamed, double cost) const {
        return best_ && (best_->unnamed < unnamed || (best_->unnamed == unnamed && best_->cost <= cost));
    }

    /// Whether line i with gear g can still reach the next anchor: every step per gear lies in the
    /// range, so the whole drop to the anchor, spread over its gears, must too.
    bool reachesNextAnchor(size_t i, int g) const {
        const int next = nextAnchor_[i + 1];
        if (next < 0) return true;
        const double perGear = (logs_[i] - logs_[static_cast<size_t>(next)]) / (anchor_[static_cast<size_t>(next)] - g);
        constexpr double kSlack = 1e-9;  // the chain's own sums may round the other way
        return perGear >= stepRange.lower * (1 - kSlack) && perGear <= stepRange.upper * (1 + kSlack);
    }

    /// The lowest gear worth trying on line i when no line before it is numbered: below it the next
    /// anchor is out of reach.
    int lowestReachable(size_t i) const {
        const int next = nextAnchor_[i + 1];
        if (next < 0) return 1;
        const double drop = logs_[i] - logs_[static_cast<size_t>(next)];
        if (!(drop > 0) || !std::isfinite(drop)) return std::numeric_limits<int>::max();
        const double fewest = static_cast<double>(anchor_[static_cast<size_t>(next)]) - drop / stepRange.lower - 2;
        return fewest <= 1 ? 1 : base::clampedCast<int>(fewest);
    }

    void search(size_t i, int lastLine, int lastGear, std::optional<double> lastStep, int unnamed, double cost) {
        for (;; ++i, ++unnamed) {
            if (++calls_ > spacingSearchBudget) {
                exhausted_ = true;
                return;
            }
            if (boundedOut(unnamed, cost)) return;
            // Lines that are not anchors can take at most the gears left above the last one.
            const int gearsLeft = std::max(0, highest_ - lastGear);
            if (best_ && best_->unnamed < unnamed + std::max(0, freeFrom_[i] - gearsLeft)) return;
            if (i == n_) {
                best_ = Best{unnamed, cost, current_};
                return;
            }
            tryGears(i, lastLine, lastGear, lastStep, unnamed, cost);
            if (exhausted_ || anchor_[i] != 0) return;
        }
    }

    void tryGears(size_t i, int lastLine, int lastGear, std::optional<double> lastStep, int unnamed, double cost) {
        const bool isAnchor = anchor_[i] != 0;
        const int first = isAnchor ? anchor_[i] : (lastLine < 0 ? lowestReachable(i) : lastGear + 1);
        const int last = isAnchor ? anchor_[i] : highest_;
        for (long long candidate = first; candidate <= last && !exhausted_; ++candidate) {
            const int g = static_cast<int>(candidate);
            if (lastLine >= 0 && g <= lastGear) continue;
            if (lowestLaterGear_[i + 1] <= g) break;
            if (lastLine < 0) {
                if (!reachesNextAnchor(i, g)) continue;
                current_[i] = g;
                search(i + 1, static_cast<int>(i), g, std::nullopt, unnamed, cost);
                current_[i] = 0;
                continue;
            }
            const int gap = g - lastGear;
            const double perGear = (logs_[static_cast<size_t>(lastLine)] - logs_[i]) / gap;
            // The step per gear only shrinks as the gap grows.
            if (!(perGear >= stepRange.lower)) break;
            if (!stepRange.contains(perGear) || !reachesNextAnchor(i, g)) continue;
            double next = cost;
            for (int k = lastGear; k < g; ++k) {
                const double deviation = std::log(perGear / step(k)) / 0.25;
                next += deviation * deviation;
            }
            next += 0.390625 * (gap - 1);
            if (lastStep) {
                const double change = (std::log(perGear / *lastStep) + 0.25) / 0.4;
                next += change * change;
            }
            current_[i] = g;
            search(i + 1, static_cast<int>(i), g, perGear, unnamed, next);
            current_[i] = 0;
        }
    }

    size_t n_;
    std::optional<int> gearCount_;
    std::vector<double> logs_;
    std::vector<int> anchor_;  // the anchor's gear per line; 0 for a line that is no anchor
    std::vector<int> nextAnchor_;
    std::vector<int> lowestLaterGear_;
    std::vector<int> freeFrom_;
    std::vector<double> steps_;
    int highest_ = 6;
    bool impossible_ = false;
    std::vector<int> current_;
    std::optional<Best> best_;
    long long calls_ = 0;
    bool exhausted_ = false;
};

}  // namespace

std::vector<std::optional<int>> bySpacing(const std::vector<double>& ratios, const std::map<int, int>& anchors,
                                          std::optional<int> gearCount) {
    if (ratios.empty()) return {};
    bool anyAnchor = false;
    for (const auto& entry : anchors)
        anyAnchor = anyAnchor || (entry.first >= 0 && static_cast<size_t>(entry.first) < ratios.size());
    if (!anyAnchor) return std::vector<std::optional<int>>(ratios.size());
    return SpacingSearch(ratios, anchors, gearCount).run();
}

double logDistance(double a, double b) { return std::abs(std::log(a / b)); }

std::vector<bool> agreeing(const std::vector<Pin>& pins, const std::vector<double>& ratios,
                           const std::optional<ExpectedGears>& expected) {
    const size_t n = pins.size();
    if (n == 0) return {};
    if (n == 1) return {true};
    const auto ratioOf = [&](int line) {
        return line >= 0 && static_cast<size_t>(line) < ratios.size() ? ratios[static_cast<size_t>(line)] : kNoRatio;
    };
    const auto compatible = [&](const Pin& a, const Pin& b) {
        if (a.line == b.line) return a.gear == b.gear;
        if (a.gear == b.gear) return false;
        if ((a.line < b.line) != (a.gear < b.gear)) return false;
        if (expected) {
            const auto ea = expected->value(a.gear);
            const auto eb = expected->value(b.gear);
            if (ea && eb) {
                return std::abs(std::log(ratioOf(a.line) / *ea) - std::log(ratioOf(b.line) / *eb)) <= matchTolerance;
            }
        }
        const long long gears = std::abs(static_cast<long long>(a.gear) - b.gear);
        if (gears < std::abs(static_cast<long long>(a.line) - b.line)) return false;
        return stepRange.contains(logDistance(ratioOf(a.line), ratioOf(b.line)) / static_cast<double>(gears));
    };

    std::vector<bool> kept(n, false);
    if (n > 12) {
        std::vector<size_t> chosen;
        for (size_t j = n; j-- > 0;) {
            const bool fits = std::all_of(chosen.begin(), chosen.end(),
                                          [&](size_t other) { return compatible(pins[j], pins[other]); });
            if (fits) {
                chosen.push_back(j);
                kept[j] = true;
            }
        }
        return kept;
    }
    std::vector<std::uint32_t> fitsWith(n, 0);
    for (size_t a = 0; a < n; ++a) {
        for (size_t b = 0; b < n; ++b) {
            if (a == b || compatible(pins[a], pins[b])) fitsWith[a] |= 1u << b;
        }
    }
    std::uint32_t bestMask = 0;
    int bestSize = 0;
    for (std::uint32_t mask = 1; mask < (1u << n); ++mask) {
        const int size = std::popcount(mask);
        if (size < bestSize) continue;
        bool qualifies = true;
        for (size_t j = 0; j < n && qualifies; ++j) {
            if ((mask >> j & 1u) && (mask & ~fitsWith[j]) != 0) qualifies = false;
        }
        if (qualifies) {
            bestMask = mask;
            bestSize = size;
        }
    }
    for (size_t j = 0; j < n; ++j) kept[j] = (bestMask >> j & 1u) != 0;
    return kept;
}

std::map<int, double> guess(const std::map<int, double>& known, std::optional<int> top) {
    std::map<int, double> kept;
    for (const auto& [gear, value] : known) {
        if (gear > 0 && value > 0) kept.emplace(gear, value);
    }
    if (kept.size() < 2) return kept;
    const int first = kept.begin()->first;
    const int last = kept.rbegin()->first;
    const int highest = top && *top >= last ? std::min(*top, std::max(last, mostGears)) : last;
    const auto T = [&](int k) { return typicalStep(k, top); };

    std::map<int, double> logs;
    for (const auto& [gear, value] : kept) logs[gear] = std::log(value);
    std::map<int, double> steps;  // step[j]: from gear j to gear j + 1
    for (auto lo = kept.begin(), hi = std::next(lo); hi != kept.end(); ++lo, ++hi) {
        double typical = 0;
        for (int j = lo->first; j < hi->first; ++j) typical += T(j);
        const double drop = logs[lo->first] - logs[hi->first];
        for (int j = lo->first; j < hi->first; ++j) steps[j] = drop * T(j) / typical;
        for (int g = lo->first + 1; g < hi->first; ++g) logs[g] = logs[g - 1] - steps[g - 1];
    }
    for (int g = first - 1; g >= 1; --g) logs[g] = logs[g + 1] + steps[first] * T(g) / T(first);
    for (int g = last + 1; g <= highest; ++g) logs[g] = logs[g - 1] - steps[last - 1] * T(g - 1) / T(last - 1);

    std::map<int, double> result;
    for (const auto& [gear, value] : logs) {
        const auto measured = kept.find(gear);
        result[gear] = measured != kept.end() ? measured->second : std::exp(value);
    }
    return result;
}

}  // namespace GearNumbering
}  // namespace quarrow
