#pragma once

#include "ApplicationModel/ModelPart.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

namespace quarrow {
class EngineAnalysis;
}  // namespace quarrow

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
/// `saveEngine` unless this run wrote, or read, that very reading at that very file and the file is still
/// there: a save writes the readings of a first save or a new place, and leaves the others alone.
void saveEngineWhereMissing(AppModel& model, const RideItem& ride);

/// Which reading this run last wrote or read at which file, per ride, so that saving again writes none of
/// them anew. Forgotten when the project is replaced or moves. GUI thread only.
class ReadingFiles final : public ModelPart {
public:
    explicit ReadingFiles(AppModel& model);
    ~ReadingFiles() override;
    static ReadingFiles& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    /// The ride's file holds `reading` now.
    void note(const base::Uuid& ride, const std::filesystem::path& file,
              const std::shared_ptr<const EngineAnalysis>& reading);
    /// Whether the ride's file is known to hold `reading`, and is still there.
    bool holds(const base::Uuid& ride, const std::filesystem::path& file,
               const std::shared_ptr<const EngineAnalysis>& reading) const;

private:
    struct Written {
        std::filesystem::path file;
        std::weak_ptr<const EngineAnalysis> reading;
    };
    std::map<base::Uuid, Written> written_;
};

}  // namespace quarrow::app
