#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Render/ExportPreset.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What the export sheet shows of its presets and of a running export, without pixels.
namespace quarrow::app::ExportTexts {

/// The platforms the sheet offers, in its order; presets of any other platform are not offered.
const std::vector<std::string>& platforms();
/// The built-in presets of one platform, in table order.
std::vector<ExportPreset> presetsOf(std::string_view platform);
/// The symbol beside a platform's name.
std::string_view platformSymbol(std::string_view platform);
/// The built-in preset with this id, else the default one.
ExportPreset effectivePreset(std::string_view presetID);

/// "1920×1080 · up to 60 fps · H264 16 Mbps · AAC 320 kbps".
std::string formatLine(const ExportPreset& preset);
/// The file's size in megabytes: the two bit rates over `duration` seconds.
double estimatedMegabytes(double duration, const ExportPreset& preset);
/// "Length 1:23.4 · about 170 MB".
std::string sizeLine(double duration, const ExportPreset& preset);
/// "YouTube Shorts 9:16 allows up to 3:00. Shorten the clip or pick another format." when `duration` is
/// longer than the preset's limit; nothing at the limit or without one.
std::optional<std::string> lengthWarning(double duration, const ExportPreset& preset);

/// A card's resolution: "4K" from 3840 pixels wide, else the shorter side and "p" ("1080p").
std::string resolutionLabel(const ExportPreset& preset);
/// A card's aspect glyph: the preset's shape with its longer side 34 points.
base::Size aspectGlyph(const ExportPreset& preset);

/// The whole percent done of `fraction` (0 … 1; anything else is taken to the nearer end, NaN as 0).
int wholePercent(double fraction);
/// The text under the progress bar: "45%", and once more than 2 % is done and the export's running time is
/// known, the time left at the average pace so far: "45% · about 1:07 left".
std::string progressText(double fraction, std::optional<double> elapsedSeconds);

/// The question Escape asks while an export runs; Return keeps it running.
inline constexpr std::string_view kStopTitle = "Stop the export?";
inline constexpr std::string_view kStopMessage = "What is written of the video so far is removed.";
inline constexpr std::string_view kKeepExporting = "Keep Exporting";
inline constexpr std::string_view kStopExport = "Stop Export";

}  // namespace quarrow::app::ExportTexts
