/*
 * Turns ratios of engine RPM to road speed into gear lines and numbers them. findLines takes the
 * peaks of a log histogram, strongest first; lines then drops echoes of stronger peaks and chooses
 * how to number the rest. Without pins it uses matched, unless the expected gears were learned;
 * otherwise PinnedNumbering applies pins, then expected ratios, then spacing, each step filling
 * only what the earlier ones left open. Both ways return the lines by falling ratio. Tolerances
 * are natural-log distances, so they mean the same percentage in a low gear as in a high one.
 */
#include "QuarrowKit/Engine/GearModel.h"

#include "Platform/Foundation/CheckedCast.h"
#include "QuarrowKit/Core/MovingAverage.h"
#include "QuarrowKit/Core/RecordFields.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace quarrow {

namespace {

constexpr auto kLineFields = record::Fields<GearLine>()
                                 .required("rpmPerMps", &GearLine::rpmPerMps)
                                 .optional("gear", &GearLine::gear)
                                 .defaulted("predicted", &GearLine::predicted)
                                 .optional("offset", &GearLine::offset)
                                 .defaulted("share", &GearLine::share)
                                 .defaulted("pinned", &GearLine::pinned)
                                 .defaulted("guessed", &GearLine::guessed);
constexpr auto kCheckFields = record::Fields<GearPinCheck>()
                                  .required("id", &GearPinCheck::id)
                                  .optional("line", &GearPinCheck::line)
                                  .required("used", &GearPinCheck::used)
                                  .optional("reason", &GearPinCheck::reason)
                                  .optional("against", &GearPinCheck::against)
                                  .optional("clash", &GearPinCheck::clash);

}  // namespace

GearLine GearLine::fromJson(const base::Json& object) { return kLineFields.read(object); }

base::Json GearLine::toJson() const { return kLineFields.write(*this); }

GearPinCheck GearPinCheck::fromJson(const base::Json& object) { return kCheckFields.read(object); }

base::Json GearPinCheck::toJson() const { return kCheckFields.write(*this); }

namespace GearModel {
namespace {

using GearNumbering::logDistance;

// The histogram runs from 50 to about 5000 RPM per m/s: 921 bins of 0.005 make 4.605, close to ln
// 100. A bin is about 0.5% wide. Changing one of the three values moves the range unless the
// others follow.
constexpr double kLn50 = 3.912023005428146;
constexpr double kBinWidth = 0.005;
constexpr int kBins = 921;
constexpr double kShareTolerance = 0.02955880224154443;  // ln 1.03
constexpr double kEchoTolerance = 0.058268908123975824;  // ln 1.06

/// A sort key under which not-a-number sorts after every number when sorting by falling value, so that
/// a bad ratio can never break the ordering the sorts rely on.
double fallingKey(double value) { return std::isnan(value) ? -std::numeric_limits<double>::infinity() : value; }

void sortByFallingRatio(std::vector<GearLine>& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const GearLine& a, const GearLine& b) {
        return fallingKey(a.rpmPerMps) > fallingKey(b.rpmPerMps);
    });
}

GearLine unnumbered(const FoundLine& line) {
    return {line.ratio, std::nullopt, false, std::nullopt, line.share, false, false};
}

}  // namespace

std::vector<FoundLine> findLines(const std::vector<double>& ratios) {
    std::vector<double> logs;
    logs.reserve(ratios.size());
    for (const double ratio : ratios) {
        if (std::isfinite(ratio) && ratio > 0) logs.push_back(std::log(ratio));
    }
    // Zero, negative and non-finite ratios were skipped above, so this counts usable ones. With
    // fewer than 100 there are no lines at all.
    if (logs.size() < 100) return {};

    std::vector<double> counts(kBins, 0);
    for (const double value : logs) {
        // A ratio of 100 gives ln 2 / 0.005 ≈ 138.6 and counts in bin 138. Ratios off the grid
        // miss the histogram but stay in logs, so they still lower each share.
        const double position = (value - kLn50) / kBinWidth;
        // Truncation toward zero puts ratios just below 50 into bin 0.
        if (position > -1 && position < kBins) counts[static_cast<size_t>(base::clampedCast<int>(position))] += 1;
    }
    const auto smooth = movingAverage(counts, 7);
    const double peak = *std::max_element(smooth.begin(), smooth.end());
    if (!(peak > 0)) return {};

    struct Peak {
        FoundLine line;
        double height;
    };
    std::vector<Peak> peaks;
    for (int i = 1; i < kBins - 1; ++i) {
        const double top = smooth[i];
        // An equal neighbour is allowed on the left but not on the right, so a flat top counts
        // once, at its last bin. The loop leaves out the first and last bin because both
        // neighbours are read.
        if (!(top > 0) || smooth[i - 1] > top || !(smooth[i + 1] < top)) continue;
        // How far the peak stands out: walk each way until a higher bin or the edge, note the
        // lowest value passed, and measure from the higher of the two floors. With a highest peak
        // of 100, a top of 30 between floors of 10 and 24 rises by 6 and is dropped; floors of 10
        // and 20 give 10, which passes the limit of 8.
        double leftFloor = top;
        for (int j = i - 1; j >= 0 && smooth[j] <= top; --j) leftFloor = std::min(leftFloor, smooth[j]);
        double rightFloor = top;
        for (int j = i + 1; j < kBins && smooth[j] <= top; ++j) rightFloor = std::min(rightFloor, smooth[j]);
        if (top - std::max(leftFloor, rightFloor) < 0.08 * peak) continue;
        // The middle of the bin; its left edge would put each line about 0.25% low.
        const double logCentre = kLn50 + (i + 0.5) * kBinWidth;
        const auto near = std::count_if(logs.begin(), logs.end(),
                                        [&](double value) { return std::abs(value - logCentre) < kShareTolerance; });
        const double share = static_cast<double>(near) / static_cast<double>(logs.size());
        if (share >= 0.02) peaks.push_back({{std::exp(logCentre), share}, top});
    }
    // The order matters later: lines tests each peak against the stronger ones already kept, and
    // matched lets earlier lines choose their gear first.
    std::stable_sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.height > b.height; });
    std::vector<FoundLine> lines;
    for (const auto& found : peaks) lines.push_back(found.line);
    return lines;
}

// Runs are measured on the values as they came, and clearing one does not join its neighbours.
// With minRun 3, 2 2 3 3 3 becomes none none 3 3 3, while 3 3 2 3 3 is cleared throughout. A
// negative minRun clears nothing.
std::vector<std::optional<int>> steady(std::vector<std::optional<int>> values, int minRun) {
    for (size_t start = 0; start < values.size();) {
        size_t end = start + 1;
        while (end < values.size() && values[end] == values[start]) ++end;
        if (values[start] && end - start < static_cast<size_t>(std::max(minRun, 0))) {
            std::fill(values.begin() + static_cast<std::ptrdiff_t>(start),
                      values.begin() + static_cast<std::ptrdiff_t>(end), std::nullopt);
        }
        start = end;
    }
    return values;
}

std::vector<double> movingAverage(const std::vector<double>& values, int window) {
    return centredMovingAverage(values, window);
}

// Lets each found line, in the order given, take the nearest free gear within matchTolerance.
// predicted[k] belongs to gear k + 1, and 0 marks a gear without a known ratio. Once any line has
// a gear, found lines without one are left out of the result; if no line gets one, all come back
// unnumbered.
std::vector<GearLine> matched(const std::vector<FoundLine>& found, const std::vector<double>& predicted) {
    const auto allUnnumbered = [&] {
        std::vector<GearLine> lines;
        for (const auto& line : found) lines.push_back(unnumbered(line));
        sortByFallingRatio(lines);
        return lines;
    };
    if (predicted.empty()) return allUnnumbered();

    std::vector<size_t> known;
    for (size_t k = 0; k < predicted.size(); ++k) {
        if (predicted[k] > 0) known.push_back(k);
    }
    std::vector<bool> used(predicted.size(), false);
    std::vector<GearLine> lines;
    for (const auto& line : found) {
        std::vector<std::pair<double, size_t>> byDistance;
        for (const size_t k : known) {
            const double distance = logDistance(line.ratio, predicted[k]);
            // Not-a-number would break the sort; infinity goes last and fails the tolerance test.
            byDistance.emplace_back(std::isnan(distance) ? std::numeric_limits<double>::infinity() : distance, k);
        }
        std::stable_sort(byDistance.begin(), byDistance.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const auto free =
            std::find_if(byDistance.begin(), byDistance.end(), [&](const auto& e) { return !used[e.second]; });
        if (free == byDistance.end() || !(free->first < GearNumbering::matchTolerance)) continue;
        const size_t k = free->second;
        used[k] = true;
        lines.push_back(
            {line.ratio, static_cast<int>(k) + 1, false, line.ratio / predicted[k] - 1, line.share, false, false});
    }
    if (lines.empty()) return allUnnumbered();

    std::vector<double> factors;
    for (const auto& line : lines) factors.push_back(*line.offset + 1);
    std::sort(factors.begin(), factors.end());
    // Gears without a line are placed by the typical offset of the found ones. Lines at 103 and
    // 61.2 against predictions of 100 and 60 give factors 1.02 and 1.03; the upper middle, 1.03,
    // puts a gear predicted at 80 at 82.4.
    const double median = factors[factors.size() / 2];
    for (const size_t k : known) {
        if (!used[k])
            lines.push_back({median * predicted[k], static_cast<int>(k) + 1, true, std::nullopt, 0, false, false});
    }
    sortByFallingRatio(lines);
    return lines;
}

namespace {

/// The numbering of step C, where gear pins or learned gears are at work.
class PinnedNumbering {
public:
    // Keeps references to expected, pins and ratioAt, so these must outlive the object; isHidden
    // is asked only here. Lines are sorted by falling ratio, so the steps below expect gears to
    // rise with the index. Hidden lines stay in kept_ but get no position, and as the later steps
    // number visible lines only, they end up without a gear.
    PinnedNumbering(std::vector<FoundLine> kept, const std::optional<ExpectedGears>& expected,
                    const std::vector<EngineTuning::GearPin>& pins,
                    const std::function<std::optional<double>(double)>& ratioAt,
                    const std::function<bool(double)>& isHidden, std::optional<int> gearCount)
        : kept_(std::move(kept)), expected_(expected), pins_(pins), ratioAt_(ratioAt), gearCount_(gearCount) {
        std::stable_sort(kept_.begin(), kept_.end(), [](const FoundLine& a, const FoundLine& b) {
            return fallingKey(a.ratio) > fallingKey(b.ratio);
        });
        const size_t n = kept_.size();
        hidden_.resize(n);
        position_.assign(n, -1);
        for (size_t i = 0; i < n; ++i) {
            hidden_[i] = isHidden && isHidden(kept_[i].ratio);
            if (!hidden_[i]) {
                position_[i] = static_cast<int>(visible_.size());
                visible_.push_back(i);
            }
        }
        gears_.resize(n);
        pinned_.assign(n, false);
    }

    // The order sets precedence: pinned gears are fixed points for the expected ratios, and both
    // are anchors for the spacing. With the bike's gearing as basis, spacing is skipped, so a line
    // that fits no expected gear stays unnumbered.
    Numbered run() {
        checkPins();
        if (expected_) numberByExpected();
        if (!expected_ || expected_->basis == ExpectedGears::Basis::learned) numberBySpacing();
        return result();
    }

private:
    struct Candidate {
        size_t pin;
        size_t line;
        int gear;
    };

    double ratio(size_t line) const { return kept_[line].ratio; }

    // Searches hidden lines too, so that a pin on one is reported as lineOff and not as noLine.
    std::optional<size_t> nearestLine(double value) const {
        std::optional<size_t> best;
        double bestDistance = 0;
        for (size_t h = 0; h < kept_.size(); ++h) {
            const double distance = logDistance(value, ratio(h));
            if (!best || distance < bestDistance) {
                best = h;
                bestDistance = distance;
            }
        }
        if (best && bestDistance < GearNumbering::pinTolerance) return best;
        return std::nullopt;
    }

    // The ratio stored with the pin is tried first. Only when it is absent, not positive or near
    // no line does the ratio around the pin's time decide.
    std::optional<size_t> lineOfPin(const EngineTuning::GearPin& pin) const {
        if (kept_.empty()) return std::nullopt;
        std::optional<size_t> line;
        if (pin.rpmPerMps && *pin.rpmPerMps > 0) line = nearestLine(*pin.rpmPerMps);
        if (!line && ratioAt_) {
            const auto around = ratioAt_(pin.time);
            if (around && *around > 0) line = nearestLine(*around);
        }
        return line;
    }

    // Adds one check per pin, in pin order, so checks_[p] belongs to pins_[p] and a candidate can
    // lead back to it. Pins that pass the simple tests become candidates, and only candidates kept
    // by GearNumbering::agreeing number a line.
    void checkPins() {
        // A given gear count wins over the length of the gearing. Learned gears set no upper
        // limit.
        std::optional<int> limit = gearCount_;
        if (!limit && expected_ && expected_->basis == ExpectedGears::Basis::gearing) {
            limit = static_cast<int>(std::min<size_t>(expected_->rpmPerMps.size(), std::numeric_limits<int>::max()));
        }
        for (size_t p = 0; p < pins_.size(); ++p) {
            const auto& pin = pins_[p];
            GearPinCheck check;
            check.id = pin.id;
            if (pin.gear < 1 || (limit && pin.gear > *limit)) {
                check.reason = GearPinCheck::Reason::noSuchGear;
            } else if (const auto line = lineOfPin(pin); !line) {
                check.reason = GearPinCheck::Reason::noLine;
            } else {
                check.line = static_cast<int>(*line);
                if (hidden_[*line]) {
                    check.reason = GearPinCheck::Reason::lineOff;
                } else {
                    candidates_.push_back({p, *line, pin.gear});
                }
            }
            checks_.push_back(check);
        }

        std::vector<GearNumbering::Pin> numberingPins;
        for (const auto& candidate : candidates_) numberingPins.push_back({position_[candidate.line], candidate.gear});
        std::vector<double> visibleRatios;
        for (const size_t i : visible_) visibleRatios.push_back(ratio(i));
        const auto kept = GearNumbering::agreeing(numberingPins, visibleRatios, expected_);
        std::vector<const Candidate*> keptCandidates;
        for (size_t c = 0; c < candidates_.size(); ++c) {
            if (!kept[c]) continue;
            const auto& candidate = candidates_[c];
            gears_[candidate.line] = candidate.gear;
            pinned_[candidate.line] = true;
            checks_[candidate.pin].used = true;
            keptCandidates.push_back(&candidate);
        }
        // The first kept pin that clashes is named as the cause. If no single pair clashes, the
        // reason is still disagrees, with against and clash left empty.
        for (size_t c = 0; c < candidates_.size(); ++c) {
            if (kept[c]) continue;
            auto& check = checks_[candidates_[c].pin];
            check.reason = GearPinCheck::Reason::disagrees;
            for (const Candidate* other : keptCandidates) {
                if (const auto clash = clashBetween(candidates_[c], *other)) {
                    check.against = pins_[other->pin].id;
                    check.clash = clash;
                    break;
                }
            }
        }
    }

    // The first test that fires is the answer, so their order decides which clash is reported.
    // Positions count by falling ratio, so the line with the smaller position needs the lower
    // gear.
    std::optional<GearPinCheck::Clash> clashBetween(const Candidate& a, const Candidate& b) const {
        using Clash = GearPinCheck::Clash;
        const long long pa = position_[a.line];
        const long long pb = position_[b.line];
        const long long ga = a.gear;
        const long long gb = b.gear;
        if (pa == pb) return ga != gb ? std::optional(Clash::sameLine) : std::nullopt;
        if (ga == gb) return Clash::sameGear;
        if ((pa < pb) != (ga < gb)) return Clash::order;
        if (expected_) {
            const auto ea = expected_->value(a.gear);
            const auto eb = expected_->value(b.gear);
            if (ea && eb) {
                // An offset common to both lines cancels out: 105 against 100 and 63 against 60
                // are 0 apart, while 110 against 100 and 60 against 60 are ln 1.1 ≈ 0.095 apart.
                // When both expected ratios are known, the spacing tests below are not reached.
                const double apart = std::abs(std::log(ratio(a.line) / *ea) - std::log(ratio(b.line) / *eb));
                return apart > GearNumbering::matchTolerance ? std::optional(Clash::gearing) : std::nullopt;
            }
        }
        // Positions 0 and 3 with gears 1 and 3 would leave one gear for the two lines in between.
        if (std::abs(ga - gb) < std::abs(pa - pb)) return Clash::crowded;
        // The average log step per gear: ratios 120 and 80 on gears 1 and 3 give 0.405 / 2 ≈
        // 0.203. The gears differ here, so the divisor is not 0.
        const double perGear = logDistance(ratio(a.line), ratio(b.line)) / static_cast<double>(std::abs(ga - gb));
        if (perGear < GearNumbering::stepRange.lower) return Clash::tooClose;
        if (perGear > GearNumbering::stepRange.upper) return Clash::tooFar;
        return std::nullopt;
    }

    int expectedCount() const {
        return static_cast<int>(std::min<size_t>(std::max<size_t>(expected_->rpmPerMps.size(), 1), 1'000'000));
    }

    void numberByExpected() {
        std::vector<double> shifts;
        for (size_t h = 0; h < kept_.size(); ++h) {
            if (!pinned_[h] || !gears_[h]) continue;
            if (const auto value = expected_->value(*gears_[h])) shifts.push_back(ratio(h) / *value);
        }
        std::sort(shifts.begin(), shifts.end(), [](double a, double b) { return fallingKey(b) > fallingKey(a); });
        // The upper middle of the pinned lines' factors, or 1 without any. A pinned line at 105
        // whose gear is expected at 100 gives 1.05, so a gear expected at 60 is looked for at 63.
        const double shift = shifts.empty() ? 1 : shifts[shifts.size() / 2];

        std::vector<size_t> byShare = visible_;
        std::stable_sort(byShare.begin(), byShare.end(),
                         [&](size_t a, size_t b) { return fallingKey(kept_[a].share) > fallingKey(kept_[b].share); });
        // Lines with the larger share choose first, since each gear given narrows the range left
        // to the others.
        for (const size_t i : byShare) {
            if (gears_[i]) continue;
            // Keeps gears rising as ratios fall: a line between gears 1 and 3 can only become 2.
            // If the neighbours leave no number free, the line stays open.
            int below = 0;  // highest gear of a line before this one
            int above = std::numeric_limits<int>::max();
            for (size_t j = 0; j < kept_.size(); ++j) {
                if (!gears_[j]) continue;
                if (j < i) below = std::max(below, *gears_[j]);
                if (j > i) above = std::min(above, *gears_[j]);
            }
            std::optional<int> best;
            double bestDistance = 0;
            for (int k = below + 1; k < above && k <= expectedCount(); ++k) {
                const auto value = expected_->value(k);
                if (!value || carries(k)) continue;
                const double distance = logDistance(ratio(i), shift * *value);
                if (!best || distance < bestDistance) {
                    best = k;
                    bestDistance = distance;
                }
            }
            if (best && bestDistance < GearNumbering::matchTolerance) gears_[i] = best;
        }
    }

    bool carries(int gear) const {
        return std::any_of(gears_.begin(), gears_.end(), [&](const std::optional<int>& g) { return g == gear; });
    }

    void numberBySpacing() {
        bool anyNumbered = false;
        bool anyOpen = false;
        std::map<int, int> anchors;
        std::vector<double> visibleRatios;
        for (const size_t i : visible_) {
            visibleRatios.push_back(ratio(i));
            if (gears_[i]) {
                anyNumbered = true;
                anchors[position_[i]] = *gears_[i];
            } else {
                anyOpen = true;
            }
        }
        // Spacing needs a numbered line to count from; without one no gear can be named.
        if (!anyNumbered || !anyOpen) return;
        const auto spaced = GearNumbering::bySpacing(visibleRatios, anchors, gearCount_);
        for (const size_t i : visible_) {
            if (!gears_[i]) gears_[i] = spaced[static_cast<size_t>(position_[i])];
        }
    }

    Numbered result() {
        std::vector<GearLine> lines;
        for (size_t i = 0; i < kept_.size(); ++i) {
            GearLine line{ratio(i), gears_[i], false, std::nullopt, kept_[i].share, pinned_[i], false};
            if (expected_ && gears_[i]) {
                if (const auto value = expected_->value(*gears_[i])) line.offset = ratio(i) / *value - 1;
            }
            lines.push_back(line);
        }
        // Predicted lines go after the found ones, so an index into kept_ still points at the same
        // line and the checks can be remapped below.
        if (expected_) addPredicted(lines);

        std::vector<size_t> order(lines.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return fallingKey(lines[a].rpmPerMps) > fallingKey(lines[b].rpmPerMps);
        });
        std::vector<int> newPosition(lines.size());
        Numbered numbered;
        for (size_t position = 0; position < order.size(); ++position) {
            newPosition[order[position]] = static_cast<int>(position);
            numbered.lines.push_back(lines[order[position]]);
        }
        numbered.checks = checks_;
        for (auto& check : numbered.checks) {
            if (check.line) check.line = newPosition[static_cast<size_t>(*check.line)];
        }
        return numbered;
    }

    // Adds nothing when no line has an offset to scale by. With a median factor of 1.05, a gear
    // expected at 80 that no line carries is added at 84.
    void addPredicted(std::vector<GearLine>& lines) const {
        std::vector<double> factors;
        for (const auto& line : lines) {
            if (line.offset) factors.push_back(*line.offset + 1);
        }
        if (factors.empty()) return;
        std::sort(factors.begin(), factors.end(), [](double a, double b) { return fallingKey(b) > fallingKey(a); });
        const double median = factors[factors.size() / 2];
        for (int k = 1; k <= expectedCount(); ++k) {
            const auto value = expected_->value(k);
            if (!value || carries(k)) continue;
            lines.push_back({median * *value, k, true, std::nullopt, 0, false, expected_->guessed.contains(k)});
        }
    }

    // By falling ratio; hidden_, position_, gears_ and pinned_ hold one entry for each line here.
    std::vector<FoundLine> kept_;
    const std::optional<ExpectedGears>& expected_;
    const std::vector<EngineTuning::GearPin>& pins_;
    const std::function<std::optional<double>(double)>& ratioAt_;
    std::optional<int> gearCount_;
    std::vector<bool> hidden_;
    std::vector<int> position_;  // visible position of each line; -1 when hidden
    std::vector<size_t> visible_;
    std::vector<std::optional<int>> gears_;
    std::vector<bool> pinned_;
    // Their line is an index into kept_ until result() turns it into one of the final list.
    std::vector<GearPinCheck> checks_;
    std::vector<Candidate> candidates_;
};

}  // namespace

Numbered lines(const std::vector<FoundLine>& found, const std::optional<ExpectedGears>& expected,
               const std::vector<EngineTuning::GearPin>& pins,
               const std::function<std::optional<double>(double)>& ratioAt, const std::function<bool(double)>& isHidden,
               std::optional<int> gearCount) {
    const auto nearExpected = [&](double ratio) {
        if (!expected) return false;
        return std::any_of(expected->rpmPerMps.begin(), expected->rpmPerMps.end(), [&](const auto& value) {
            return value && *value > 0 && logDistance(ratio, *value) < GearNumbering::matchTolerance;
        });
    };
    std::vector<FoundLine> kept;
    for (const auto& line : found) {
        // Relies on found being strongest first. A line within 6% of a kept one is an echo, and so
        // is one near its double or half unless an expected gear lies there. With 60 kept, 118 is
        // near 120 and is dropped unless a gear is expected close to 118.
        const bool echo = std::any_of(kept.begin(), kept.end(), [&](const FoundLine& stronger) {
            if (logDistance(line.ratio, stronger.ratio) < kEchoTolerance) return true;
            const bool harmonic = logDistance(line.ratio, stronger.ratio * 2) < kEchoTolerance ||
                                  logDistance(line.ratio, stronger.ratio / 2) < kEchoTolerance;
            return harmonic && !nearExpected(line.ratio);
        });
        if (!echo) kept.push_back(line);
    }

    // On the two returns here the checks are empty, and hidden lines and the gear count play no
    // part. Learned gears fall through to PinnedNumbering, which also keeps the lines that fit no
    // gear.
    if (pins.empty()) {
        if (!expected) return {matched(kept, {}), {}};
        if (expected->basis == ExpectedGears::Basis::gearing) {
            std::vector<double> predicted;
            for (const auto& value : expected->rpmPerMps) predicted.push_back(value.value_or(0));
            return {matched(kept, predicted), {}};
        }
    }
    return PinnedNumbering(std::move(kept), expected, pins, ratioAt, isHidden, gearCount).run();
}

}  // namespace GearModel
}  // namespace quarrow
