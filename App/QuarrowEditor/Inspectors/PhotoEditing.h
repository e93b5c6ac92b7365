#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Render/ImageAdjustments.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// The photo editor's rules and texts, apart from its widgets.
namespace photo {

inline constexpr double kShortest = 1;  // seconds a photo shows at least
inline constexpr double kLongest = 30;  // … and at most
inline constexpr double kStep = 0.5;    // the stepper's step, and the slider's grid

inline constexpr const char* kPlayHelp = "Play the photo as it will show on the timeline (Space)";
inline constexpr const char* kSlowZoomHelp = "Zoom in gently while the photo shows";

/// A show time as the slider writes it: on the half-second grid (halves away from zero), within 1 … 30.
double snappedDuration(double seconds);

/// The name of the working format: the model's preset, or the default one when no preset has its id.
std::string presetName(const AppModel& model);
/// "Choose which part of the photo fills the <format> frame (C)".
std::string cropHelp(const std::string& presetName);
/// The Photo tab's closing note, naming the working format.
std::string note(const std::string& presetName);
/// Where Add puts the photo: "the timeline" with fewer than two timelines, else the active timeline's
/// name, else "Timeline".
std::string addTarget(const AppModel& model);
/// "Add this photo to <target> (A)".
std::string addHelp(const AppModel& model);

/// "4032 × 3024" (the Photo tab's way; the summary under the name joins without spaces).
std::string sizeText(base::Size pixels);

/// One row of the Photo tab: a label and its value.
struct InfoRow {
    std::string label;
    std::string value;
    bool operator==(const InfoRow&) const = default;
};
/// Size, then Camera, Taken and Location where known, then File (the file's name).
std::vector<InfoRow> infoRows(const Photo& photo, const std::string& dateText);

/// The Adjust panel's poster: the photo at most 400 pixels on its long side; none when it cannot be
/// decoded. Any thread; meant for `WorkPool::interactiveWork`.
std::function<std::optional<Image>(std::stop_token)> posterOperation(std::shared_ptr<const Photo> photo);
/// The Adjust panel's Auto: settings measured on the photo at most 320 pixels on its long side; none when
/// it cannot be decoded. Any thread; meant for `WorkPool::interactiveWork`.
std::function<std::optional<ImageAdjustments>(std::stop_token)> autoOperation(std::shared_ptr<const Photo> photo);

}  // namespace photo

}  // namespace quarrow::app
