#include "Automation/LaunchEngineSteps.h"

#include "ApplicationModel/AppModel.h"
#include "EngineWorkspace/EngineQueue.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Json.h"
#include "Support/LaunchArguments.h"

#include <exception>
#include <filesystem>
#include <optional>

namespace quarrow::app {

namespace {

// The bike in a profile file; none when the file cannot be read or does not hold one.
std::optional<EngineProfile> bikeIn(const std::filesystem::path& file) {
    try {
        return EngineProfile::fromJson(base::parseJson(base::readFile(std::filesystem::absolute(file))));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void analyzeEngineStep(AppModel& model, const LaunchArguments& arguments) {
    const auto ride = model.selectedRideID();
    if (!ride || !arguments.prefixPresent("--analyze-engine")) return;
    std::optional<EngineProfile> bike;
    if (const auto file = arguments.pathValue("--analyze-engine")) bike = bikeIn(*file);
    if (!bike) {
        const auto choices = bikeChoices(model);
        if (!choices.empty()) bike = choices.front();
    }
    // The reading runs in the queue and may outlive the chain.
    if (bike) EngineQueue::of(model).analyzeEngine({*ride}, *bike);
}

}  // namespace quarrow::app
