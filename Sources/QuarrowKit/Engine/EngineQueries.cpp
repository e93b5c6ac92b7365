/*
 * Answers questions about a finished engine analysis without changing it. Lookups at a time turn
 * it into an index through frameAt, then read the stored parallel lists, where 0 stands for no RPM
 * and -1 for no line or no speed. A gear line is known by its position in `lines`, so the order of
 * that list ties the per-frame indices to their gears. The remaining queries condense the lists
 * into what is learned from a ride, a note about unused gear pins, and the totals of a summary.
 */
#include "QuarrowKit/Engine/EngineAnalysis.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Core/Ordinal.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Engine/GearNumbering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>

namespace quarrow {

// MARK: Queries at a time

std::optional<size_t> EngineAnalysis::frameAt(double t) const {
    // The comparisons are negated so that a NaN rate or time fails them too and gives no frame.
    if (!(rate > 0) || !(t >= 0) || rpm.empty()) return std::nullopt;
    // Rounds to the nearest stored frame: at a rate of 10, t = 1.26 s is 12.6 and reads frame 13.
    // A time just past the end can therefore round to an index equal to the size, which the next
    // check turns away.
    const auto frame = base::clampedRound<std::int64_t>(t * rate);
    if (frame < 0 || static_cast<std::uint64_t>(frame) >= rpm.size()) return std::nullopt;
    return static_cast<size_t>(frame);
}

std::optional<double> EngineAnalysis::rpmAt(double t) const {
    const auto frame = frameAt(t);
    // An RPM of 0 is how the reading stores "not known", so it must not come out as an engine
    // speed.
    if (!frame || rpm[*frame] <= 0) return std::nullopt;
    return rpm[*frame];
}

EngineAnalysis::Source EngineAnalysis::sourceAt(double t) const {
    const auto frame = frameAt(t);
    // frameAt checks the index against `rpm` alone, so each lookup in another list checks that
    // list's own size as well.
    if (!frame || *frame >= source.size()) return Source::none;
    switch (source[*frame]) {
    case 1:
        return Source::heard;
    case 2:
        return Source::filled;
    default:
        return Source::none;
    }
}

std::optional<int> EngineAnalysis::gearAt(double t) const {
    const auto frame = frameAt(t);
    if (!frame || *frame >= line.size()) return std::nullopt;
    return gearOfLine(line[*frame]);
}

std::optional<double> EngineAnalysis::speedAt(double t) const {
    const auto frame = frameAt(t);
    // Speeds are stored as whole tenths of a metre per second, with -1 for none: 12.34 m/s is
    // stored as 123 and comes back as 12.3.
    if (!frame || *frame >= speed.size() || speed[*frame] < 0) return std::nullopt;
    return speed[*frame] / 10.0;
}

// Falls back on the neighbourhood when the frame itself has no valid line: the line seen most
// often within 0.3 s on either side wins. At a rate of 10 that is 3 frames each way, so frame 20
// looks at frames 17 to 23.
std::optional<int> EngineAnalysis::lineIndexAt(double t) const {
    const auto frame = frameAt(t);
    if (!frame || *frame >= line.size()) return std::nullopt;
    const auto valid = [&](int index) { return index >= 0 && static_cast<size_t>(index) < lines.size(); };
    if (valid(line[*frame])) return line[*frame];
    const auto reach = static_cast<size_t>(std::max<std::int64_t>(base::clampedRound<std::int64_t>(rate * 0.3), 0));
    const size_t from = *frame >= reach ? *frame - reach : 0;
    // `to` is inclusive, so it stops at the last index. Capping the reach at the list's size keeps
    // the sum small however large the rate is.
    const size_t to = std::min(line.size() - 1, *frame + std::min(reach, line.size()));
    std::map<int, int> counts;
    for (size_t i = from; i <= to; ++i) {
        if (valid(line[i])) ++counts[line[i]];
    }
    std::optional<int> best;
    int bestCount = 0;
    // The map runs in rising index order and the comparison is strict, so a tie goes to the lowest
    // line index. With no valid neighbour the result stays empty.
    for (const auto& [index, count] : counts) {
        if (count > bestCount) {
            best = index;
            bestCount = count;
        }
    }
    return best;
}

// MARK: Gear lines

int EngineAnalysis::gearNumber(int index) const {
    // A line without a gear of its own, or an index outside the list, falls through to counting by
    // position: index 2 becomes gear 3.
    if (index >= 0 && static_cast<size_t>(index) < lines.size()) {
        if (const auto gear = lines[static_cast<size_t>(index)].gear) return *gear;
    }
    return index + 1;
}

std::optional<ExpectedGears::Basis> EngineAnalysis::gearBasis() const {
    const auto expected = profile.expectedGears();
    if (!expected) return std::nullopt;
    return expected->basis;
}

std::optional<GearFit> EngineAnalysis::gearFit() const {
    std::vector<GearLine> kept;
    for (const auto& gearLine : lines) {
        // Predicted lines are kept even if the tuning hides them; a recorded line has to be
        // visible to take part in the fit.
        if (gearLine.predicted || !tuning.isHidden(gearLine)) kept.push_back(gearLine);
    }
    return GearFit::make(kept, gearBasis());
}

std::optional<int> EngineAnalysis::lineIndexFor(const EngineTuning::Span& span) const {
    return lineIndexFor(span, lines, tuning);
}

// Finds the line a span means, as an index into the full `lines`, not into the visible ones. A
// span that carries a ratio is matched by that ratio alone, and one without by its gear number.
// Spans without a gear have no line.
std::optional<int> EngineAnalysis::lineIndexFor(const EngineTuning::Span& span, const std::vector<GearLine>& lines,
                                                const EngineTuning& tuning) {
    if (!span.gear) return std::nullopt;
    std::vector<int> visible;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!tuning.isHidden(lines[i])) visible.push_back(static_cast<int>(i));
    }
    if (span.rpmPerMps) {
        std::optional<int> best;
        double bestDistance = 0;
        for (const int i : visible) {
            const double distance =
                GearNumbering::logDistance(*span.rpmPerMps, lines[static_cast<size_t>(i)].rpmPerMps);
            if (!best || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        // The nearest line still has to lie within the tolerance. If it doesn't, the gear number
        // is not tried instead, so a span is never moved to a line with a different ratio.
        if (best && bestDistance < GearNumbering::pinTolerance) return best;
        return std::nullopt;
    }
    // Worked out once from the whole list, hidden lines included, and passed to each lookup in the
    // loop.
    const bool named = gearsNamed(lines);
    for (const int i : visible) {
        if (gearOfLine(lines, i, named) == span.gear) return i;
    }
    return std::nullopt;
}

// MARK: Learning, notes and summary

std::optional<LearnedGears::Ride> EngineAnalysis::learnedRide() const {
    std::map<int, double> recorded;
    for (const auto& gearLine : lines) {
        // The upper limit on the gear also bounds the list sized from it below. Predicted lines
        // are left out because they were not found in this ride's sound.
        if (gearLine.predicted || tuning.isHidden(gearLine) || !gearLine.gear || *gearLine.gear < 1 ||
            *gearLine.gear > GearNumbering::mostGears) {
            continue;
        }
        // If two lines carry the same gear, the later one in the list replaces the earlier.
        recorded[*gearLine.gear] = gearLine.rpmPerMps;
    }
    if (recorded.empty()) return std::nullopt;

    LearnedGears::Ride ride;
    // Sized by the highest gear, as the map is sorted. With lines for gears 2 and 4 the list has
    // four entries; indices 1 and 3 are filled and the other two keep their default value.
    ride.rpmPerMps.resize(static_cast<size_t>(recorded.rbegin()->first));
    for (const auto& [gear, value] : recorded) ride.rpmPerMps[static_cast<size_t>(gear) - 1] = value;

    const bool named = clip && !clip->names.empty();
    std::string names = "ride";
    if (named) {
        names.clear();
        for (const auto& name : clip->names) names += (names.empty() ? "" : "+") + name;
    }
    // The id is built from the clip names and the rounded duration, so the same clip gives the
    // same id again: "a.mp4" and "b.mp4" at 61.6 s give "a.mp4+b.mp4 62 s".
    ride.id = names + base::formatted(" %.0f s", clip ? clip->duration : duration);
    ride.name = named ? std::filesystem::path(clip->names.front()).stem().string() : "Ride";
    return ride;
}

// Writes one sentence for each gear pin whose check says it was not used, in the order of the
// checks, and joins them with spaces. Nothing is returned when there is nothing to explain.
std::optional<std::string> EngineAnalysis::gearPinNote() const {
    // The pointer refers into the tuning's own list, so it is good only while that list stays
    // unchanged, as it does during this const method.
    const auto pinNamed = [&](const base::Uuid& id) -> const EngineTuning::GearPin* {
        const auto found = std::find_if(tuning.gearPins.begin(), tuning.gearPins.end(),
                                        [&](const EngineTuning::GearPin& pin) { return pin.id == id; });
        return found != tuning.gearPins.end() ? &*found : nullptr;
    };
    const auto at = [](const EngineTuning::GearPin& pin) {
        return ordinal(pin.gear) + " at " + TimeFormat::clock(pin.time, false);
    };
    const auto clashText = [](const std::optional<GearPinCheck::Clash>& clash, const EngineTuning::GearPin& p,
                              const EngineTuning::GearPin& q) -> std::string {
        if (!clash) return "they don't fit together";
        switch (*clash) {
        case GearPinCheck::Clash::sameLine:
            return "they're on the same line";
        case GearPinCheck::Clash::sameGear:
            return "they're on different lines";
        case GearPinCheck::Clash::order:
            // A lower gear turns the engine faster at the same speed. If p is 2nd and q is 3rd,
            // the clash is that 2nd's line has less RPM for the speed, not more.
            return ordinal(p.gear) + "'s line has " + (p.gear < q.gear ? "less" : "more") + " RPM for the speed";
        case GearPinCheck::Clash::crowded:
            return "there are more gear lines between them than gears";
        case GearPinCheck::Clash::tooClose:
            return "the lines are too close for that";
        case GearPinCheck::Clash::tooFar:
            return "the lines are too far apart for that";
        case GearPinCheck::Clash::gearing:
            return "they don't fit the bike's gearing together";
        }
        return "they don't fit together";
    };

    std::vector<std::string> sentences;
    for (const auto& check : gearPins) {
        if (check.used) continue;
        const EngineTuning::GearPin* p = pinNamed(check.id);
        // A check can name a pin the tuning does not hold; without its gear and time there is
        // nothing to say about it.
        if (!p) continue;
        using Reason = GearPinCheck::Reason;
        if (check.reason == Reason::lineOff) {
            sentences.push_back("The " + at(*p) + " pin is on a line that's turned off.");
        } else if (check.reason == Reason::noSuchGear) {
            std::string count = "fewer gears";
            if (const auto gears = profile.numberOfGears()) count = countText(*gears, "gear");
            sentences.push_back(at(*p) + ": the bike has " + count + ".");
        } else if (check.reason == Reason::disagrees) {
            const EngineTuning::GearPin* q = check.against ? pinNamed(*check.against) : nullptr;
            if (q) {
                sentences.push_back("Gear pins disagree: " + at(*p) + " doesn't fit " + at(*q) + " (" +
                                    clashText(check.clash, *p, *q) + "), so it's left out.");
            } else {
                sentences.push_back("Gear pins disagree: " + at(*p) + " doesn't fit the others, so it's left out.");
            }
        } else {
            sentences.push_back("No gear line at " + TimeFormat::clock(p->time, false) + " for the " +
                                ordinal(p->gear) + "-gear pin: pin where the Gear lane shows a gear.");
        }
    }
    if (sentences.empty()) return std::nullopt;
    std::string note = sentences.front();
    for (size_t i = 1; i < sentences.size(); ++i) note += " " + sentences[i];
    return note;
}

bool EngineAnalysis::hadSpeed() const {
    return std::any_of(speed.begin(), speed.end(), [](int value) { return value >= 0; });
}

std::optional<std::string> EngineAnalysis::speedNote() const {
    if (!speedFrom) return std::nullopt;
    return "Speed from " + speedFrom->activity + "'s GPS: the clip uses it instead of the camera's.";
}

EngineAnalysis::Summary EngineAnalysis::summary() const {
    Summary summary;
    // At least 1, so that an empty analysis gives shares of 0 rather than a division by zero.
    const double frames = source.size() >= 2 ? static_cast<double>(source.size()) : 1;
    summary.heard = static_cast<double>(std::count(source.begin(), source.end(), 1)) / frames;
    summary.filled = static_cast<double>(std::count(source.begin(), source.end(), 2)) / frames;

    std::vector<int> positive;
    std::copy_if(rpm.begin(), rpm.end(), std::back_inserter(positive), [](int value) { return value > 0; });
    std::sort(positive.begin(), positive.end());
    // Truncates to an existing reading instead of interpolating. With 10 readings the median is
    // index 4 (4.5 cut down), and both 0.95 and 0.995 land on index 8, so `high` and `top` can be
    // equal in a short clip.
    const auto percentile = [&](double p) {
        if (positive.empty()) return 0;
        const auto index = base::clampedCast<size_t>(p * static_cast<double>(positive.size() - 1));
        return positive[std::min(positive.size() - 1, index)];
    };
    summary.median = percentile(0.5);
    summary.high = percentile(0.95);
    summary.top = percentile(0.995);

    std::map<int, double> seconds;
    const bool named = gearsNamed();
    for (const int index : line) {
        // Each frame adds its own length, 0.1 s at a rate of 10. Lines that share a gear add to
        // the same total, and the map puts the totals in rising gear order.
        if (const auto gear = gearOfLine(lines, index, named)) seconds[*gear] += 1 / rate;
    }
    for (const auto& [gear, time] : seconds) summary.gearSeconds.push_back({gear, time});

    for (const auto& sound : sounds) {
        // The same limits decide which seconds Reading::leaveOut drops as talking, so they need to
        // change together. The three counts are independent: one second can count as both wind and
        // engine.
        if (sound.speech >= 60 && sound.engine < 35) ++summary.speechSeconds;
        if (sound.wind >= 50) ++summary.windSeconds;
        if (sound.engine >= 50) ++summary.engineSeconds;
    }
    return summary;
}

}  // namespace quarrow
