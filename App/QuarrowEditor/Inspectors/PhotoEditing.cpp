/*
 * Works out the values and wording the photo editor shows, and packages its two decoding jobs as
 * functions to run later. The texts are computed from the model or photo on each call, with
 * nothing cached. The jobs share ownership of the photo instead of reading the model, so they can
 * run after the caller has moved on.
 */
#include "Inspectors/PhotoEditing.h"

#include "ApplicationModel/AppModel.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Render/AutoAdjust.h"
#include "QuarrowKit/Render/ExportPreset.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace quarrow::app::photo {

// Doubling, rounding and halving gives the half-second grid: 2.3 becomes 4.6, then 5, then 2.5.
// The clamp comes last, so 0.2 rounds to 0 and is raised to 1.
double snappedDuration(double seconds) {
    // NaN would pass through the clamp unchanged. Infinity also ends here, giving the shortest
    // time and not the longest.
    if (!std::isfinite(seconds)) return kShortest;
    return std::clamp(std::round(seconds * 2) / 2, kShortest, kLongest);
}

std::string presetName(const AppModel& model) {
    const std::optional<ExportPreset> preset = ExportPreset::named(model.presetID());
    return preset ? preset->name : ExportPreset::defaultPreset().name;
}

std::string cropHelp(const std::string& presetName) {
    return "Choose which part of the photo fills the " + presetName + " frame (C)";
}

std::string note(const std::string& presetName) {
    return "Photos play without speed, map or stats widgets. Crop (C) picks which part fills the " + presetName +
           " frame.";
}

std::string addTarget(const AppModel& model) {
    const auto& timelines = model.timelines();
    if (timelines.size() < 2) return "the timeline";
    for (const ProjectTimeline& timeline : timelines) {
        if (timeline.id == model.activeTimelineID()) return timeline.name;
    }
    return "Timeline";
}

std::string addHelp(const AppModel& model) { return "Add this photo to " + addTarget(model) + " (A)"; }

std::string sizeText(base::Size pixels) {
    return std::to_string(static_cast<long long>(std::lround(pixels.width))) + " × " +
           std::to_string(static_cast<long long>(std::lround(pixels.height)));
}

std::vector<InfoRow> infoRows(const Photo& photo, const std::string& dateText) {
    std::vector<InfoRow> rows{{"Size", sizeText(photo.pixelSize())}};
    if (photo.camera()) rows.push_back({"Camera", *photo.camera()});
    if (!dateText.empty()) rows.push_back({"Taken", dateText});
    // This check guards the two dereferences below. Five decimals of latitude are steps of about a
    // metre.
    if (photo.hasLocation())
        rows.push_back({"Location", base::formatted("%.5f, %.5f", *photo.latitude(), *photo.longitude())});
    rows.push_back({"File", photo.url().filename().string()});
    return rows;
}

// Nothing is decoded until the returned function runs. A null photo and a failed decode both end
// as `nullopt`.
std::function<std::optional<Image>(std::stop_token)> posterOperation(std::shared_ptr<const Photo> photo) {
    return [photo = std::move(photo)](std::stop_token) -> std::optional<Image> {
        Image image = photo ? photo->image(400) : nullptr;
        if (!image) return std::nullopt;
        return image;
    };
}

std::function<std::optional<ImageAdjustments>(std::stop_token)> autoOperation(std::shared_ptr<const Photo> photo) {
    return [photo = std::move(photo)](std::stop_token stop) -> std::optional<ImageAdjustments> {
        const Image image = photo ? photo->image(320) : nullptr;
        if (!image) return std::nullopt;
        // The stop is looked at between decoding and measuring, so a cancelled job skips the
        // measuring by throwing.
        base::throwIfStopped(stop);
        const base::ConstPixelView view = image->view();
        return AutoAdjust::adjustments(std::span(&view, 1));
    };
}

}  // namespace quarrow::app::photo
