/*
 * Judges how far the gear lines found in a reading sit from the gears expected of the bike, and
 * words the verdict as an English sentence. The factory groups the found lines by how they got
 * their gear, then picks the kind from the size and spread of their offsets. The sentence is built
 * from these stored results alone, so it relies on sorted lists and on at least one offset for
 * each kind but noFit.
 */
#include "QuarrowKit/Engine/GearFit.h"

#include "Platform/Foundation/CheckedCast.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Core/Ordinal.h"

#include <algorithm>
#include <cmath>

namespace quarrow {

std::optional<GearFit> GearFit::make(const std::vector<GearLine>& lines, std::optional<ExpectedGears::Basis> basis) {
    std::vector<const GearLine*> found;
    for (const auto& line : lines) {
        if (!line.predicted) found.push_back(&line);
    }
    if (!basis || found.empty()) return std::nullopt;

    GearFit fit;
    fit.basis = *basis;
    fit.seen = static_cast<int>(found.size());
    // A numbered line lands in one of two groups: with an offset (gears and offsets) or without
    // (spaced). Pinned overlaps both, which is why the text subtracts only gears and spaced from
    // seen.
    std::vector<const GearLine*> withOffset;
    for (const GearLine* line : found) {
        if (line->gear && line->offset) withOffset.push_back(line);
        if (line->gear && line->pinned) fit.pinned.push_back(*line->gear);
        if (line->gear && !line->offset) fit.spaced.push_back(*line->gear);
    }
    // Sorted as whole lines, so that each offset stays beside its gear.
    std::stable_sort(withOffset.begin(), withOffset.end(),
                     [](const GearLine* a, const GearLine* b) { return *a->gear < *b->gear; });
    for (const GearLine* line : withOffset) {
        fit.gears.push_back(*line->gear);
        fit.offsets.push_back(*line->offset);
    }
    std::sort(fit.pinned.begin(), fit.pinned.end());
    std::sort(fit.spaced.begin(), fit.spaced.end());

    if (fit.offsets.empty()) {
        fit.kind = Kind::noFit;
    } else {
        const auto [low, high] = std::minmax_element(fit.offsets.begin(), fit.offsets.end());
        const double lo = *low;
        const double hi = *high;
        // Offsets of 0.01 and −0.02 are close. 0.06 and 0.08 are shifted: 0.02 apart and both at
        // least 0.05 out. 0.04 and 0.045 are loose: near each other, but too large for close and
        // too small for shifted.
        if (std::max(std::abs(lo), std::abs(hi)) <= 0.03) {
            fit.kind = Kind::close;
        } else if (hi - lo <= 0.03 && std::min(std::abs(lo), std::abs(hi)) >= 0.05 && (lo > 0) == (hi > 0)) {
            fit.kind = Kind::shifted;
        } else {
            fit.kind = Kind::loose;
        }
    }
    return fit;
}

std::optional<GearFit> GearFit::make(const std::vector<GearLine>& lines, bool hasGearing) {
    return make(lines, hasGearing ? std::optional(ExpectedGears::Basis::gearing) : std::nullopt);
}

namespace {

std::string listOf(const std::vector<int>& gears) {
    std::string text;
    for (size_t i = 0; i < gears.size(); ++i) {
        if (i > 0) text += i + 1 == gears.size() ? " and " : ", ";
        text += ordinal(gears[i]);
    }
    return text;
}

}  // namespace

std::string GearFit::text() const {
    const std::string basisName = basis == ExpectedGears::Basis::learned ? "the learned gears" : "this gearing";
    // With 5 lines seen, 3 with offsets and 1 numbered by spacing, 1 is left for the tail.
    const long long unnumbered =
        static_cast<long long>(seen) - static_cast<long long>(gears.size()) - static_cast<long long>(spaced.size());
    std::string unnumberedTail;
    if (unnumbered >= 1) {
        unnumberedTail = " " + countText(unnumbered, "more line") + (unnumbered == 1 ? " fits" : " fit") + " no gear.";
    }

    if (kind == Kind::noFit) {
        if (!spaced.empty())
            return "Found " + listOf(spaced) + " from the pins and the lines' spacing." + unnumberedTail;
        return "Found " + countText(seen, "gear line") + ", but none fit " + basisName +
               ": check the bike, sprockets and tire.";
    }

    std::vector<long long> percents;
    for (const double offset : offsets) percents.push_back(base::clampedRound<long long>(offset * 100));
    std::sort(percents.begin(), percents.end());
    const long long plo = percents.front();
    const long long phi = percents.back();

    std::string phrase;
    switch (kind) {
    case Kind::close:
        phrase = "within 3% of " + basisName;
        break;
    case Kind::shifted: {
        // The upper middle for an even count: 6 and 8 give 8. It is not 0, as a shifted reading
        // has each offset at least 5% out, so the sign picks the right word.
        const long long middle = percents[percents.size() / 2];
        phrase =
            "all about " + std::to_string(std::abs(middle)) + "% " + (middle > 0 ? "above" : "below") + " " + basisName;
        break;
    }
    default:
        if (plo < 0 && phi > 0) {
            phrase = std::to_string(-plo) + "% below to " + std::to_string(phi) + "% above " + basisName;
        } else {
            // The rounded offsets lie on one side or touch 0 here: 4 and 9 read as 4–9% above, −5
            // and 0 as 0–5% below. The kind came from the exact offsets; rounding affects only the
            // wording.
            const long long a = std::min(std::abs(plo), std::abs(phi));
            const long long b = std::max(std::abs(plo), std::abs(phi));
            phrase = (a == b ? "about " + std::to_string(a) : std::to_string(a) + "\u2013" + std::to_string(b)) + "%" +
                     (phi > 0 ? " above " : " below ") + basisName;
        }
        break;
    }
    const std::string pinnedNote = pinned.empty() ? "" : " (" + listOf(pinned) + " pinned)";
    const std::string shiftNote =
        kind == Kind::shifted ? " The same in every gear usually means other sprockets or another tire size." : "";
    const std::string spacedTail = spaced.empty() ? ""
                                                  : " " + listOf(spaced) + " numbered from " +
                                                        (spaced.size() == 1 ? "its" : "their") + " spacing.";
    return "Found " + listOf(gears) + pinnedNote + ", " + phrase + "." + shiftNote + spacedTail + unnumberedTail;
}

}  // namespace quarrow
