#pragma once

#include <filesystem>
#include <optional>

namespace quarrow::app {

class AppModel;
class RideItem;

/// The ride's engine reading file in "analysis": the first chapter's base name with a short digest of
/// the chapter names and the first chapter's size, so that rides whose cards repeat names keep files
/// apart. None for a project never saved.
std::optional<std::filesystem::path> engineFile(const AppModel& model, const RideItem& ride);
/// The name older projects used, `<base>.engine.json`: opening reads it when the new one is missing
/// and the reading matches the ride.
std::optional<std::filesystem::path> legacyEngineFile(const AppModel& model, const RideItem& ride);
/// Writes the ride's reading to its file; nothing without a project file or a reading.
void saveEngine(AppModel& model, const RideItem& ride);

}  // namespace quarrow::app
