#pragma once

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "Support/BackgroundTask.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

class QObject;

namespace quarrow::app {

class AppModel;

/// Builds the composition an export writes, at the chosen preset, on the export's worker. It works from
/// values captured when the export sheet opened, never from the model or an item, and throws what its
/// builder throws; `stop` asks it to give up.
using ExportBuilder = std::function<BuiltComposition(const ExportPreset& preset, std::stop_token stop)>;

/// What a workspace hands the export sheet: the caption, the length of the video, the first part of the
/// file name and the builder.
struct ExportSubject {
    std::string title;
    double duration = 0;  // seconds
    std::string baseName;
    ExportBuilder make;
    /// The rides and photos whose pictures it shows: their files are judged again before it starts, so that another
    /// recording is never exported under their edits.
    std::vector<base::Uuid> sources;
};

/// What an export makes now, once one of its sources has left the project (set aside as kept): none where nothing is
/// left to export.
using ExportRemake = std::function<std::optional<ExportSubject>()>;

/// Writes a built composition to `to`, reporting fractions done from its own threads, and gives where the file
/// went: the exporter, or a stand-in in tests. Without `numbered` the file replaces what is at `to`; with it,
/// it never replaces another file, and goes under the first free `numbered(2)`, `numbered(3)`, … where `to` is
/// taken once it is whole (another editor's export may have taken the name meanwhile).
using ExportWriter = std::function<std::filesystem::path(
    const BuiltComposition& built, const ExportPreset& preset, const std::filesystem::path& to,
    const base::NumberedName& numbered, const std::function<void(double)>& progress, std::stop_token stop)>;

/// `Exporter::exportComposition` as an `ExportWriter`.
ExportWriter exporterWriter();

/// How an export ended.
struct ExportEnd {
    enum class Kind { written, failed, cancelled };
    Kind kind = Kind::written;
    std::string error;           // the failure for the user; empty unless failed
    std::filesystem::path file;  // where the video is; empty unless written
};

/// One export on its way.
struct ExportRun {
    base::Uuid id;  // its key in `RunningWork`
    TaskHandle task;
};

/// The files the exports of this process are writing now, held from the start until each ends, so that a
/// second export never picks a name before the first has made its file. GUI thread only.
const std::set<std::filesystem::path>& runningExportTargets();

/// Starts exporting: on `longWork`, builds the composition with `make` and writes it to `to` with `writer`
/// (the exporter when empty), never over another file: where `to` is taken once the video is whole, it goes
/// under the first free `numbered(2)`, `numbered(3)`, … (by default `to` with " 2", " 3", … before its
/// extension). The task is registered in `RunningWork` under a fresh id until it ends, whatever the outcome, so
/// quitting and the changes of project see it; a written file adds 1 to `exportsRevision`. An export begun in a
/// project never saved belongs to that project in `UnsavedExports`, which takes the file where the project has
/// gone by the time it ends. Nothing is removed at `to` on a cancellation or failure: the exporter leaves no
/// partial file, and whatever stands there may be a video another export has just finished.
///
/// `progress` gets the latest fraction done on the GUI thread, coalesced, and never after the export has
/// ended (a report still queued then is dropped); `ended` is called once, after the tables are updated.
/// Both go quiet once `listener` is destroyed; the export itself runs on until it ends or is stopped.
/// GUI thread only.
ExportRun startExport(AppModel& model, const ExportPreset& preset, const std::filesystem::path& to, ExportBuilder make,
                      const QObject* listener, std::function<void(double)> progress,
                      std::function<void(const ExportEnd&)> ended, ExportWriter writer = {},
                      base::NumberedName numbered = {});

}  // namespace quarrow::app
