/*
 * Turns what a rider types about a bike's gearing into an engine profile and back, and words the
 * stock and learned-gear notes shown beside it. BikeEditorState holds the profile next to the raw
 * texts: a switch or text change runs through applyTexts, which rebuilds the gearing with
 * gearingFrom, and textsFor goes the other way when a bike is opened or reset. The remaining
 * functions keep no state. They compare a profile with its catalog bike or format its learned
 * gears, and forget is the one among them that changes the profile it is given.
 */
#include "EngineWorkspace/BikeEditing.h"

#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Core/Ordinal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quarrow::app::bikes {

namespace {

// Multiplying RPM per m/s by this gives RPM per mph, since 1 mph is 0.44704 m/s.
constexpr double kMetresPerSecondPerMph = 0.44704;

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const auto& part : parts) {
        // Tests the text so far rather than the position, so empty parts at the front bring no
        // separator with them.
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

/// Half away from zero, like the percentages and ratios shown elsewhere.
std::string roundedText(double value) { return wholeText(std::round(value)); }

/// The tire as metres: a size, else the number left once the "m" of a unit is gone.
struct Tire {
    // Distance around the tire, not its diameter.
    double metres = 0;
    // Set only when the rider typed a size, so that the size can be shown again instead of the
    // metres it came to.
    std::optional<std::string> size;
};
// The size reading is tried first because it must see the text untouched. Otherwise each 'm' is
// dropped and the rest is trimmed again, so "2.14 m" becomes "2.14 " and then 2.14. The range is
// not checked here: a plain 2140 comes back as 2140 metres, and gearingFrom turns it down.
std::optional<Tire> readTire(std::string_view typed) {
    const std::string trimmed(base::trimmingSpaces(typed));
    if (const auto metres = EngineProfile::Gearing::circumference(trimmed)) return Tire{*metres, trimmed};
    std::string bare;
    std::copy_if(trimmed.begin(), trimmed.end(), std::back_inserter(bare), [](char c) { return c != 'm'; });
    const auto metres = base::parseNumber(base::trimmingSpaces(bare));
    if (!metres) return std::nullopt;
    return Tire{*metres, std::nullopt};
}

}  // namespace

std::string wholeText(double value) {
    const double whole = std::trunc(value);
    // Teeth counts and typed RPMs have no upper bound; a value past 64 bits is written out digit by digit
    // instead of being squeezed into a whole-number type it does not fit.
    if (!std::isfinite(whole)) return base::formatted("%.0f", whole);
    // The limit sits just under 2^63 (about 9.223e18), so the cast cannot overflow. Going through
    // an integer also loses the sign of a negative zero: -0.4 is cut to -0 and reads "0", where
    // "%.0f" would print "-0".
    if (std::abs(whole) < 9.2e18) return std::to_string(static_cast<std::int64_t>(whole));
    return base::formatted("%.0f", whole);
}

GearingTexts textsFor(const std::optional<EngineProfile::Gearing>& gearing) {
    if (!gearing) return {};
    std::vector<std::string> gears;
    for (const auto& gear : gearing->gears) gears.push_back(gear.description());
    // A typed size wins over the circumference, which would otherwise replace "140/80-18" with a
    // bare number of metres.
    return {joined(gears, ", "), gearing->primary.description(), gearing->finalDrive.description(),
            gearing->tireSize ? *gearing->tireSize : base::formatted("%.3f", gearing->tireCircumference)};
}

// All or nothing: one field that does not read gives no gearing at all, so a caller never gets a
// half-filled one.
std::optional<EngineProfile::Gearing> gearingFrom(const GearingTexts& texts) {
    EngineProfile::Gearing gearing;
    std::size_t start = 0;
    const std::string_view gears = texts.gears;
    // The test is <= so that an empty text and one ending in a comma still take a last, empty
    // piece. Without a further comma, end is the text's size and start moves one past it, which
    // ends the loop.
    while (start <= gears.size()) {
        const std::size_t end = std::min(gears.find(',', start), gears.size());
        const auto piece = gears.substr(start, end - start);
        start = end + 1;
        // Stray commas are forgiven: "13:33,,16:30," gives two gears. A piece that is there but
        // does not parse fails the whole text instead.
        if (piece.empty()) continue;
        const auto teeth = EngineProfile::Teeth::parse(piece);
        if (!teeth) return std::nullopt;
        gearing.gears.push_back(*teeth);
    }
    if (gearing.gears.empty()) return std::nullopt;
    const auto primary = EngineProfile::Teeth::parse(texts.primary);
    const auto finalDrive = EngineProfile::Teeth::parse(texts.final);
    const auto tire = readTire(texts.tire);
    // The range is written as a negated "inside" test so that a NaN, which fails both comparisons,
    // is refused too. Both ends are excluded.
    if (!primary || !finalDrive || !tire || !(tire->metres > 0.5 && tire->metres < 4)) return std::nullopt;
    gearing.primary = *primary;
    gearing.finalDrive = *finalDrive;
    gearing.tireCircumference = tire->metres;
    gearing.tireSize = tire->size;
    return gearing;
}

std::string gearingPreview(const std::optional<EngineProfile::Gearing>& gearing, UnitSystem units) {
    if (!gearing) {
        return "Fill in every field: gears as teeth like 13:33 (or ratios like 2.357), the tire as a size "
               "(140/80-18, 4.60-18) or meters around (2.14).";
    }
    const bool imperial = units == UnitSystem::imperial;
    std::vector<std::string> items;
    int gear = 1;
    for (const double perMps : gearing->rpmPerMps()) {
        // One m/s is 3.6 km/h, so the ratio is divided for km/h. A gear at 360 RPM per m/s shows
        // 100 per km/h, or 161 per mph (360 × 0.44704 = 160.9).
        const double shown = imperial ? perMps * kMetresPerSecondPerMph : perMps / 3.6;
        items.push_back(ordinal(gear++) + " " + roundedText(shown));
    }
    return std::string("RPM per ") + (imperial ? "mph" : "km/h") + ": " + joined(items, " \u00B7 ");
}

BikeEditorState BikeEditorState::opening(EngineProfile bike) {
    BikeEditorState state;
    state.knowsGearing = bike.gearing.has_value();
    // The texts have to be taken before the bike is moved from on the next line.
    state.texts = textsFor(bike.gearing);
    state.bike = std::move(bike);
    return state;
}

void BikeEditorState::setKnowsGearing(bool on) {
    knowsGearing = on;
    applyTexts();
}

void BikeEditorState::setTexts(GearingTexts typed) {
    texts = std::move(typed);
    applyTexts();
}

void BikeEditorState::resetTo(const BikeCatalog::Bike& stock) {
    // The id and name are passed in from the bike being replaced, so the reset profile still
    // stands for the same saved bike.
    bike = stock.profile(bike.id, bike.name);
    texts = textsFor(bike.gearing);
    knowsGearing = bike.gearing.has_value();
    // The refilled texts are read back as any typed change is, so ratios come back at three decimals.
    applyTexts();
}

// Replaces the gearing whole on each change. A text that does not read clears the bike's gearing
// while the text itself stays, so finishing the entry brings a gearing back.
void BikeEditorState::applyTexts() { bike.gearing = knowsGearing ? gearingFrom(texts) : std::nullopt; }

const BikeCatalog::Bike* catalogBike(const EngineProfile& bike) {
    if (!bike.catalogID || bike.catalogID->empty()) return nullptr;
    return BikeCatalog::bike(*bike.catalogID);
}

std::string partWord(BikeCatalog::Part part) { return std::string(base::title(part)); }

std::optional<std::string> stockNote(const EngineProfile& bike, BikeCatalog::Part part) {
    const auto* stock = catalogBike(bike);
    if (!stock) return std::nullopt;
    for (const auto& change : stock->changes(bike)) {
        if (change.part != part) continue;
        // Gearing gets advice instead of a stock value, as its note points to the switch that
        // turns the gear fields on.
        if (part == BikeCatalog::Part::gearing) return "The listed bike has gearing: turn this on to name the gears.";
        return "Stock: " + change.stock;
    }
    return std::nullopt;
}

std::string stockFooter(const EngineProfile& bike, const BikeCatalog::Bike& stock) {
    std::vector<std::string> sentences;
    const auto changes = stock.changes(bike);
    if (changes.empty()) {
        sentences.emplace_back("As it comes from the factory. Change the sprockets or tire below if yours differ.");
    } else {
        std::vector<std::string> words;
        for (const auto& change : changes) words.push_back(partWord(change.part));
        sentences.push_back("Changed from stock: " + joined(words, ", ") + ".");
    }
    sentences.push_back("Numbers from " + stock.source + ".");
    if (stock.notes && !stock.notes->empty()) sentences.push_back(*stock.notes);
    if (auto note = stock.typicalNote(); note && !note->empty()) sentences.push_back(*note);
    return joined(sentences, " ");
}

std::string trimmedName(std::string_view name) { return std::string(base::trimmingSpaces(name)); }

bool canSave(const EngineProfile& bike) {
    // The top must be strictly above twice the idle: with an idle of 1500, 3000 is refused and
    // 3001 passes. A name of spaces alone counts as no name.
    return !trimmedName(bike.name).empty() && bike.idleRPM >= 200 && bike.maxRPM > 2 * bike.idleRPM;
}

std::vector<std::optional<int>> gearCountChoices() { return {std::nullopt, 3, 4, 5, 6, 7}; }

std::vector<LearnedGearRow> learnedGearRows(const EngineProfile& bike) {
    std::vector<LearnedGearRow> rows;
    const std::vector<double> stock = bike.gearing ? bike.gearing->rpmPerMps() : std::vector<double>{};
    for (const auto& gear : bike.learnedGears()) {
        LearnedGearRow row;
        row.label = ordinal(gear.gear);
        // Turns RPM per m/s into mph at 1000 RPM, so a larger ratio gives a smaller speed. At 700
        // RPM per m/s it is 1000 / (700 × 0.44704), shown as 3.2; against a stock ratio of 680,
        // the note reads "vs 3.3 stock, -3%".
        const double learned = 1000 / (gear.rpmPerMps * kMetresPerSecondPerMph);
        row.speed = base::formatted("%.1f mph per 1000 rpm", learned);
        // Gears count from 1 and the stock list from 0. The size check also covers a bike without
        // gearing, whose list is empty, and a learned gear beyond the last listed one.
        if (gear.gear >= 1 && static_cast<std::size_t>(gear.gear) <= stock.size()) {
            const double stockSpeed = 1000 / (stock[static_cast<std::size_t>(gear.gear) - 1] * kMetresPerSecondPerMph);
            row.versus = base::formatted("vs %.1f stock, %+.0f%%", stockSpeed, (learned / stockSpeed - 1) * 100);
        }
        // A gear with no ride behind it is an estimate, which learnedFooter explains by the same
        // test.
        row.guessed = gear.rides == 0;
        row.count = row.guessed ? "guessed" : countText(gear.rides, "ride");
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<LearnedRideRow> learnedRideRows(const EngineProfile& bike) {
    std::vector<LearnedRideRow> rows;
    if (!bike.learned || bike.learnedGears().empty()) return rows;
    for (const auto& ride : bike.learned->rides) {
        std::vector<std::string> gears;
        for (const int gear : ride.gears()) gears.push_back(ordinal(gear));
        rows.push_back({ride.id, ride.name, joined(gears, ", ")});
    }
    return rows;
}

std::string learnedFooter(const EngineProfile& bike, const std::vector<LearnedGears::Gear>& gears) {
    if (bike.gearing) {
        return gears.empty() ? "A check on the gearing: how the gears your rides show compare with it. The gearing "
                               "still names the gears."
                             : "How your rides compare with the gearing (wheelspin on dirt reads a few % slow). The "
                               "gearing still names the gears.";
    }
    std::string text = "Names later rides' gears. Each gear is the middle of the rides that showed it.";
    // The two hints exclude each other: once a guessed gear is listed its origin is explained, and
    // the advice to set the number of gears appears only with none guessed, at least two learned
    // and no count set.
    if (std::any_of(gears.begin(), gears.end(), [](const auto& gear) { return gear.rides == 0; })) {
        text += " Gears no ride has shown are guessed from the spacing of the others, until one does.";
    } else if (gears.size() >= 2 && !bike.gearCount) {
        text += " Set the number of gears to guess the ones above.";
    }
    return text;
}

void forget(EngineProfile& bike, std::string_view rideID) {
    if (!bike.learned) return;
    bike.learned->remove(rideID);
    // An emptied record is dropped, so that testing bike.learned is enough to see that nothing is
    // learned.
    if (bike.learned->rides.empty()) bike.learned.reset();
}

}  // namespace quarrow::app::bikes
