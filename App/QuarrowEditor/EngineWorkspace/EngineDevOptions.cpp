/*
 * Turns developer option values into typed pins, and builds one-line reports from a reading or a
 * bike profile. A value with several pins is first cut into items, then each item into its two
 * halves; malformed text gives nullopt, so the caller decides how to report it. The report
 * functions return their text without printing it. Ratios are held in RPM per m/s and converted to
 * miles per hour only while the text is built, and a missing gear, fit or note gets a placeholder
 * so the fields keep their places.
 */
#include "EngineWorkspace/EngineDevOptions.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/Ordinal.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "Support/LaunchArguments.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarrow::app {

namespace {

// The loop also runs with start equal to the size, so a trailing separator just yields one more
// empty piece, which is dropped: "a,,b," gives "a" and "b". When no separator is left, min turns
// npos into the text's size, and start then moves past the end and stops the loop.
std::vector<std::string> splitDropping(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// A whole number through the checked reader, then within int: "99999999999" is no gear.
std::optional<int> wholeNumber(std::string_view text) {
    const auto value = LaunchArguments::readInteger(text);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const auto& part : parts) {
        // Tests the text so far and not the position, so empty parts at the front leave no
        // separator behind.
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

// One mph is 0.44704 m/s, so 60 RPM per m/s becomes 26.8 and prints as "27".
std::string perMph(double rpmPerMps) { return std::to_string(base::clampedRound<long long>(rpmPerMps * 0.44704)); }

}  // namespace

std::vector<std::string> pinGearItems(std::string_view value) { return splitDropping(value, ','); }

std::optional<GearPinItem> parsePinGearItem(std::string_view item) {
    const auto pieces = splitDropping(item, '=');
    // Empty pieces are already gone, so "=3" and "5=" leave one piece and fail, while "5==2" reads
    // like "5=2".
    if (pieces.size() != 2) return std::nullopt;
    const auto time = TimeFormat::parse(pieces[0]);
    const auto gear = wholeNumber(pieces[1]);
    if (!time || !std::isfinite(*time) || !gear) return std::nullopt;
    return GearPinItem{*time, *gear};
}

std::optional<SpectrumPinValue> parseSpectrumPin(std::string_view value) {
    const auto pieces = splitDropping(value, '=');
    if (pieces.size() != 2) return std::nullopt;
    const auto ratio = base::parseNumber(pieces[0]);
    const auto gear = wholeNumber(pieces[1]);
    if (!ratio || !std::isfinite(*ratio) || !gear) return std::nullopt;
    return SpectrumPinValue{*ratio, *gear};
}

std::string devLineText(const GearLine& line, bool markPredicted) {
    std::string text = (line.gear ? ordinal(*line.gear) : "-") + " " + perMph(line.rpmPerMps);
    if (line.pinned) text += " pinned";
    if (markPredicted && line.predicted) text += " predicted";
    return text;
}

std::string gearSummaryLine(const EngineAnalysis& engine, const std::vector<EngineTuning::GearPin>& pins) {
    std::vector<std::string> lines;
    for (const auto& line : engine.lines) lines.push_back(devLineText(line, true));
    std::vector<std::string> atPins;
    for (const auto& pin : pins) {
        // Looks up the gear the reading gives at the time of the pin, which need not be the gear
        // the pin asks for; "-" means it gives none there.
        const auto gear = engine.gearAt(pin.time);
        atPins.push_back(base::shortestDecimal(pin.time) + "=" + (gear ? std::to_string(*gear) : "-"));
    }
    return "ENGINE " + joined(lines, ", ") + " | note: " + engine.gearPinNote().value_or("none") +
           " | lane at pins: " + joined(atPins, " ");
}

std::string bikeLine(const EngineProfile& bike) {
    std::vector<std::string> gears;
    for (const auto& gear : bike.learnedGears()) {
        // Inverts the ratio to speed at 1000 RPM: 500 RPM per m/s is 223.5 RPM per mph, which
        // prints as 4.5.
        gears.push_back(base::formatted("%s %.1f%s", ordinal(gear.gear), 1000 / (gear.rpmPerMps * 0.44704),
                                        gear.rides == 0 ? " guessed" : ""));
    }
    return "BIKE " + bike.name + ": " + joined(gears, ", ");
}

std::string printEngineLine(std::string_view rideName, const EngineAnalysis& engine,
                            const std::optional<std::string>& speedNote) {
    std::vector<std::string> found;
    for (const auto& line : engine.lines) {
        // Lines that are merely predicted are left out here, whereas the summary line keeps them
        // and marks them.
        if (!line.predicted) found.push_back(devLineText(line, false));
    }
    std::vector<std::string> pins;
    for (const auto& pin : engine.tuning.gearPins) {
        pins.push_back(TimeFormat::clock(pin.time, true) + "=" + std::to_string(pin.gear));
    }
    auto bins = engine.gearSpectrum(0.03, 50);
    // Longest time first; the stable sort keeps bins with equal seconds in the order the spectrum
    // gave them, so the four kept below do not vary between runs.
    std::stable_sort(bins.begin(), bins.end(), [](const auto& a, const auto& b) { return a.seconds > b.seconds; });
    if (bins.size() > 4) bins.resize(4);
    std::vector<std::string> peaks;
    for (const auto& bin : bins)
        peaks.push_back(base::formatted("%.0f (%.0f s)", bin.rpmPerMps * 0.44704, bin.seconds));
    const auto fit = engine.gearFit();
    return "ENGINE " + std::string(rideName) + " speed=" + (engine.speedFrom ? engine.speedFrom->activity : "camera") +
           " lines: " + joined(found, ", ") + " | fit: " + (fit ? fit->text() : "none") +
           " | pins: " + joined(pins, " ") + " | peaks: " + joined(peaks, ", ") +
           " | note: " + speedNote.value_or("none");
}

}  // namespace quarrow::app
