// Times the gear numbering of noisy readings and the summary queries of a long reading.
//
//   numbering lines=<n> pins=<n> median_ms=<ms> worst_ms=<ms>   GearModel::lines, with its numbering, on 100
//                                                                generated readings per line
//   spectrum_ms=<ms> summary_ms=<ms>                             gearSpectrum and summary of a one-hour
//                                                                reading at 10 frames per second
//   reading_write encoded_ms=<ms> over_ms=<ms> renewed_ms=<ms>  a retuned one-hour reading written afresh, and
//                                                                written over the file of the reading before it
//                                                                (read, merged with its newer keys, written); and
//                                                                one whose seconds all changed (read again)
//                                                                written over it, second by second
//   spacing_budget lines=<n> ms=<ms>  (standard error)          bySpacing on lines it cannot finish
//                                                                exhaustively: the cost of its bound

#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Engine/GearModel.h"
#include "QuarrowKit/Engine/GearNumbering.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quarrow;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// `count` found lines between 60 and 2000 RPM per m/s, tallest first, packed as tightly as the echo
/// filter lets through (6 % to 16 % apart, never near twice or half another), the way wind and a slipping
/// clutch smear a noisy ride's ratios.
std::vector<GearModel::FoundLine> noisyLines(std::mt19937& random, int count) {
    std::uniform_real_distribution<double> gap(0.06, 0.16);
    std::uniform_real_distribution<double> share(0.02, 0.3);
    std::vector<double> logs;
    double position = std::log(2000.0);
    while (static_cast<int>(logs.size()) < count) {
        position -= gap(random);
        const bool harmonic = std::any_of(logs.begin(), logs.end(), [&](double other) {
            return std::abs(std::abs(other - position) - std::log(2.0)) < 0.06;
        });
        if (!harmonic) logs.push_back(position);
    }
    std::vector<GearModel::FoundLine> lines;
    for (const double value : logs) lines.push_back({std::exp(value), share(random)});
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.share > b.share; });
    return lines;
}

/// Pins on random lines with random gears 1 to 8, so that many of them disagree.
std::vector<EngineTuning::GearPin> randomPins(std::mt19937& random, const std::vector<GearModel::FoundLine>& lines,
                                              int count) {
    std::uniform_int_distribution<size_t> line(0, lines.size() - 1);
    std::uniform_int_distribution<int> gear(1, 8);
    std::uniform_real_distribution<double> wobble(0.99, 1.01);
    std::vector<EngineTuning::GearPin> pins;
    for (int i = 0; i < count; ++i) {
        pins.push_back(EngineTuning::GearPin::make(i * 10.0, gear(random), lines[line(random)].ratio * wobble(random)));
    }
    return pins;
}

/// No expected gears, six learned ones (two of them guessed) or a six-speed gearing, in turn: the first two
/// number the lines by their spacing, the heavy part.
std::optional<ExpectedGears> expectedFor(int reading) {
    const std::vector<std::optional<double>> six{620.0, 450.0, 350.0, 290.0, 245.0, 212.0};
    switch (reading % 3) {
    case 0:
        return std::nullopt;
    case 1:
        return ExpectedGears{ExpectedGears::Basis::learned, six, {5, 6}};
    default:
        return ExpectedGears{ExpectedGears::Basis::gearing, six, {}};
    }
}

void benchmarkNumbering() {
    constexpr int kReadings = 100;
    for (const int lineCount : {5, 10, 15, 20}) {
        for (const int pinCount : {0, 4, 8, 12}) {
            std::mt19937 random(static_cast<unsigned>(lineCount * 100 + pinCount));
            std::vector<double> times;
            for (int reading = 0; reading < kReadings; ++reading) {
                const auto found = noisyLines(random, lineCount);
                const auto pins = randomPins(random, found, pinCount);
                const auto expected = expectedFor(reading);
                const auto ratioAt = [](double) { return std::optional<double>(); };
                const auto isHidden = [](double) { return false; };
                const auto start = Clock::now();
                const auto numbered = GearModel::lines(found, expected, pins, ratioAt, isHidden, std::nullopt);
                times.push_back(millisecondsSince(start));
                if (numbered.checks.size() != pins.size()) std::abort();
            }
            std::printf("numbering lines=%d pins=%d median_ms=%.3f worst_ms=%.3f\n", lineCount, pinCount, median(times),
                        *std::max_element(times.begin(), times.end()));
        }
    }
}

EngineAnalysis hourLongReading() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> rpm(1500, 11000);
    std::uniform_int_distribution<int> percent(0, 100);
    std::uniform_int_distribution<int> speed(-1, 300);
    std::uniform_int_distribution<int> line(-1, 5);
    EngineAnalysis analysis;
    analysis.duration = 3600;
    analysis.rate = 10;
    const size_t frames = 36001;
    for (size_t i = 0; i < frames; ++i) {
        const int chance = percent(random);
        analysis.rpm.push_back(chance < 10 ? 0 : rpm(random));
        analysis.source.push_back(chance < 10 ? 0 : chance < 80 ? 1 : 2);
        analysis.confidence.push_back(percent(random));
        analysis.speed.push_back(speed(random));
        analysis.line.push_back(line(random));
    }
    for (const double ratio : {620.0, 450.0, 350.0, 290.0, 245.0, 212.0}) {
        analysis.lines.push_back({ratio, static_cast<int>(analysis.lines.size()) + 1, false, 0.01, 0.1, false, false});
    }
    for (int second = 0; second < 3600; ++second) {
        analysis.sounds.push_back({percent(random), percent(random), percent(random), "motorcycle"});
    }
    return analysis;
}

void benchmarkQueries() {
    const auto analysis = hourLongReading();
    std::vector<double> spectrum;
    std::vector<double> summary;
    size_t sink = 0;
    for (int run = 0; run < 21; ++run) {
        auto start = Clock::now();
        sink += analysis.gearSpectrum(0.03, 50).size();
        spectrum.push_back(millisecondsSince(start));
        start = Clock::now();
        sink += static_cast<size_t>(analysis.summary().median);
        summary.push_back(millisecondsSince(start));
    }
    if (sink == 0) std::abort();
    std::printf("spectrum_ms=%.3f summary_ms=%.3f\n", median(spectrum), median(summary));
}

void benchmarkWriteOver() {
    // The file holds the reading before the retune, with a key of a newer version in every second's sounds.
    const auto before = hourLongReading();
    base::Json stored = before.toJson();
    for (auto& second : stored["sounds"]) second["music"] = 3;
    const std::string file = base::writeJson(stored, base::Layout::compact, base::Slashes::escaped);
    auto retuned = before;
    for (auto& value : retuned.rpm) value += value > 0 ? 50 : 0;
    auto readAgain = retuned;
    for (auto& second : readAgain.sounds) second.engine = (second.engine + 1) % 101;
    std::vector<double> encoded;
    std::vector<double> over;
    std::vector<double> renewed;
    size_t sink = 0;
    for (int run = 0; run < 7; ++run) {
        auto start = Clock::now();
        sink += retuned.encoded().size();
        encoded.push_back(millisecondsSince(start));
        start = Clock::now();
        sink += retuned.encodedOver(base::parseJson(file)).value_or("").size();
        over.push_back(millisecondsSince(start));
        start = Clock::now();
        sink += readAgain.encodedOver(base::parseJson(file)).value_or("").size();
        renewed.push_back(millisecondsSince(start));
    }
    if (sink == 0) std::abort();
    std::printf("reading_write encoded_ms=%.3f over_ms=%.3f renewed_ms=%.3f\n", median(encoded), median(over),
                median(renewed));
}

void benchmarkSpacingBound() {
    // Sixty lines 4 % apart, one anchor and a gear count no gearbox has: countless numberings tie, so only
    // the search's budget stops it.
    std::vector<double> ratios;
    for (int i = 0; i < 60; ++i) ratios.push_back(std::exp(8.0 - 0.04 * i));
    const auto start = Clock::now();
    const auto gears = GearNumbering::bySpacing(ratios, {{0, 1}}, 1000000);
    const double elapsed = millisecondsSince(start);
    if (gears.size() != ratios.size()) std::abort();
    // Beside the figures the format fixes, on standard error.
    std::fprintf(stderr, "spacing_budget lines=60 ms=%.3f\n", elapsed);
}

}  // namespace

int main() {
    benchmarkNumbering();
    benchmarkQueries();
    benchmarkWriteOver();
    benchmarkSpacingBound();
    return 0;
}
