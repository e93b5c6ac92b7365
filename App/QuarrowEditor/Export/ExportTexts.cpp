/*
 * Derives the words and figures shown for an export from presets, durations and fractions. Apart
 * from a constant list of platforms the functions keep no state, so they can be called in any
 * order. sizeLine rests on estimatedMegabytes and progressText on wholePercent, and the
 * calculations themselves catch lengths below zero, empty frames and NaN fractions.
 */
#include "Export/ExportTexts.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quarrow::app::ExportTexts {

const std::vector<std::string>& platforms() {
    static const std::vector<std::string> names = {"YouTube", "Facebook", "Instagram"};
    return names;
}

std::vector<ExportPreset> presetsOf(std::string_view platform) {
    std::vector<ExportPreset> presets;
    for (const ExportPreset& preset : ExportPreset::all())
        if (preset.platform == platform) presets.push_back(preset);
    return presets;
}

std::string_view platformSymbol(std::string_view platform) {
    if (platform == "YouTube") return "play.rectangle.fill";
    if (platform == "Facebook") return "person.2.fill";
    // Instagram and any unknown platform alike end here.
    return "camera.fill";
}

ExportPreset effectivePreset(std::string_view presetID) {
    return ExportPreset::named(presetID).value_or(ExportPreset::defaultPreset());
}

std::string formatLine(const ExportPreset& preset) {
    std::string codec(base::storedText(preset.codec));
    // The lambda takes unsigned char because toupper is undefined for most negative values, which
    // a plain char can hold.
    std::transform(codec.begin(), codec.end(), codec.begin(), [](unsigned char c) { return std::toupper(c); });
    // The bit rates are divided as whole numbers and lose their remainder: 16,500,000 bits per
    // second reads "16 Mbps".
    return std::to_string(preset.width) + "\u00d7" + std::to_string(preset.height) + " \u00b7 up to " +
           std::to_string(base::clampedCast<int>(preset.maxFPS)) + " fps \u00b7 " + codec + " " +
           std::to_string(preset.videoBitrate / 1'000'000) + " Mbps \u00b7 AAC " +
           std::to_string(preset.audioBitrate / 1'000) + " kbps";
}

double estimatedMegabytes(double duration, const ExportPreset& preset) {
    // An Out stored before its In must not promise a negative file ("-0 MB" included).
    if (!(duration > 0)) return 0;
    const auto bitsPerSecond = static_cast<double>(preset.videoBitrate + preset.audioBitrate);
    // 0.125 turns bits into bytes. 83.4 s at 16,000,000 + 320,000 bits per second gives about
    // 170.1 MB.
    return duration * bitsPerSecond * 0.125 / 1'000'000;
}

std::string sizeLine(double duration, const ExportPreset& preset) {
    return base::formatted("Length %s \u00b7 about %.0f MB", TimeFormat::clock(duration, true).c_str(),
                           estimatedMegabytes(duration, preset));
}

std::optional<std::string> lengthWarning(double duration, const ExportPreset& preset) {
    // Comparing with a negated ">" means that a NaN duration gives no warning either.
    if (!preset.maxDuration || !(duration > *preset.maxDuration)) return std::nullopt;
    return preset.platform + " " + preset.name + " allows up to " + TimeFormat::clock(*preset.maxDuration) +
           ". Shorten the clip or pick another format.";
}

std::string resolutionLabel(const ExportPreset& preset) {
    // Only the width is tested, so a portrait 2160×3840 preset reads "2160p".
    if (preset.width >= 3840) return "4K";
    return std::to_string(std::min(preset.width, preset.height)) + "p";
}

base::Size aspectGlyph(const ExportPreset& preset) {
    const double longer = std::max(preset.width, preset.height);
    // Avoids dividing by zero for a preset without a size. For 1920×1080 the scale is 34 / 1920,
    // which gives a glyph of 34 by 19.125.
    if (longer <= 0) return {};
    const double scale = 34 / longer;
    return {preset.width * scale, preset.height * scale};
}

int wholePercent(double fraction) {
    // NaN is tested first because std::clamp would hand it back unchanged, and it must not reach
    // the cast.
    const double clamped = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    // A hair over the product, so that a fraction like 0.29, whose product lands just under 29, is 29 %.
    return base::clampedCast<int>(clamped * 100 + 1e-9);
}

std::string progressText(double fraction, std::optional<double> elapsedSeconds) {
    const std::string percent = std::to_string(wholePercent(fraction)) + "%";
    // Written as a negated ">" so that a NaN fraction also stops here and never becomes a divisor
    // below.
    if (!elapsedSeconds || !(fraction > 0.02)) return percent;
    const double elapsed = std::max(*elapsedSeconds, 0.0);
    // Elapsed time over the fraction is the expected total: 55 s at 0.45 gives 122.2 s, so 67.2 s
    // are left. Capping the fraction at 1 keeps the result from going negative.
    const double left = elapsed / std::min(fraction, 1.0) - elapsed;
    return percent + " \u00b7 about " + TimeFormat::clock(left) + " left";
}

}  // namespace quarrow::app::ExportTexts
