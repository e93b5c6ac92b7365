// Where a ride's engine reading is kept beside the project file, and writing it there.

#include "ApplicationModel/EngineFiles.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/AtomicFile.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/MediaCopier.h"

#include <cstdio>

namespace quarrow::app {

namespace {

/// FNV-1a: a stable name part, not a safeguard; the reading's own `matches` decides what belongs to a ride.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ULL) {
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::optional<std::filesystem::path> analysisFolder(const AppSettings& settings,
                                                    const std::optional<std::filesystem::path>& projectURL) {
    if (!projectURL) return std::nullopt;
    return settings.projectFolder(projectURL) / "analysis";
}

}  // namespace

std::optional<std::filesystem::path> legacyEngineFile(const AppModel& model, const RideItem& ride) {
    const auto folder = analysisFolder(model.settings(), model.projectURL());
    if (!folder) return std::nullopt;
    const auto urls = ride.cameraRide()->urls();
    const std::string base = urls.empty() ? ride.ride()->name() : urls.front().stem().string();
    return *folder / (base + ".engine.json");
}

std::optional<std::filesystem::path> engineFile(const AppModel& model, const RideItem& ride) {
    const auto folder = analysisFolder(model.settings(), model.projectURL());
    if (!folder) return std::nullopt;
    const auto urls = ride.cameraRide()->urls();
    if (urls.empty()) return *folder / (ride.ride()->name() + ".engine.json");
    // Cards number their files alike, so two rides of a project may both begin with GX010045.MP4; the
    // chapter names and the first chapter's size tell them apart and stay the same wherever the files move.
    std::uint64_t hash = fnv1a("");
    for (const auto& url : urls) {
        hash = fnv1a(url.filename().string(), hash);
        hash = fnv1a(std::string_view("\0", 1), hash);
    }
    hash = fnv1a(std::to_string(MediaCopier::size(urls.front())), hash);
    char digest[9];
    std::snprintf(digest, sizeof digest, "%08x",
                  static_cast<unsigned>(static_cast<std::uint32_t>(hash ^ (hash >> 32))));
    return *folder / (urls.front().stem().string() + "-" + digest + ".engine.json");
}

void saveEngine(AppModel& model, const RideItem& ride) {
    const auto url = engineFile(model, ride);
    if (!url || !ride.engine()) return;
    AppSettings::prepare(url->parent_path());
    try {
        base::writeFileAtomically(*url, ride.engine()->encoded());
        ReadingFiles::of(model).note(ride.id(), *url, ride.engine());
    } catch (const std::exception& error) {
        model.setError("Couldn't save", std::string("Couldn't save the engine reading: ") + error.what());
    }
}

void saveEngineWhereMissing(AppModel& model, const RideItem& ride) {
    const auto url = engineFile(model, ride);
    if (!url || !ride.engine()) return;
    // An hour's reading takes a third of a second to encode and write, on the GUI thread: once is enough.
    if (ReadingFiles::of(model).holds(ride.id(), *url, ride.engine())) return;
    saveEngine(model, ride);
}

ReadingFiles::ReadingFiles(AppModel&) {}

ReadingFiles::~ReadingFiles() = default;

ReadingFiles& ReadingFiles::of(const AppModel& model) { return model.part<ReadingFiles>(); }

void ReadingFiles::projectReplaced() { written_.clear(); }

void ReadingFiles::projectMoved(const ProjectMove&) {
    // The files that moved are read again by the reopen that follows, and a new place needs them written.
    written_.clear();
}

void ReadingFiles::note(const base::Uuid& ride, const std::filesystem::path& file,
                        const std::shared_ptr<const EngineAnalysis>& reading) {
    written_.insert_or_assign(ride, Written{file, reading});
}

bool ReadingFiles::holds(const base::Uuid& ride, const std::filesystem::path& file,
                         const std::shared_ptr<const EngineAnalysis>& reading) const {
    const auto found = written_.find(ride);
    if (found == written_.end() || found->second.file != file || found->second.reading.lock() != reading) return false;
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

}  // namespace quarrow::app
