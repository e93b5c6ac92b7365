#include "Export/ExportJob.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/MediaGate.h"
#include "ApplicationModel/ModelDocument.h"
#include "ApplicationModel/RunningWork.h"
#include "Export/ExportNames.h"
#include "Export/UnsavedExports.h"
#include "Platform/Foundation/Cancellation.h"
#include "QuarrowKit/Render/Exporter.h"
#include "Support/MemoryGiveBack.h"
#include "Support/ProgressRelay.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <utility>

namespace quarrow::app {

namespace {

std::multiset<std::filesystem::path>& heldTargets() {
    static std::multiset<std::filesystem::path> held;
    return held;
}

std::set<std::filesystem::path>& targetSet() {
    static std::set<std::filesystem::path> targets;
    return targets;
}

}  // namespace

const std::set<std::filesystem::path>& runningExportTargets() { return targetSet(); }

ExportWriter exporterWriter() {
    return [](const BuiltComposition& built, const ExportPreset& preset, const std::filesystem::path& to,
              const base::NumberedName& numbered, const std::function<void(double)>& progress, std::stop_token stop) {
        return Exporter::exportComposition({built.composition, built.videoComposition, built.audioMix, built.duration},
                                           preset, to, progress, std::move(stop), numbered);
    };
}

ExportRun startExport(AppModel& model, const ExportPreset& preset, const std::filesystem::path& to, ExportBuilder make,
                      const QObject* listener, std::function<void(double)> progress,
                      std::function<void(const ExportEnd&)> ended, ExportWriter writer, base::NumberedName numbered) {
    if (!writer) writer = exporterWriter();
    keepLargeBlocksApart();
    if (!numbered) numbered = [to](int number) { return numberedPath(to, number); };
    const base::Uuid id = base::Uuid::random();
    auto relay = std::make_shared<ProgressRelay>(listener, std::move(progress));
    QPointer<const QObject> weakListener(listener);

    auto work = [make = std::move(make), writer = std::move(writer), preset, to, numbered = std::move(numbered),
                 report = relay->callback()](std::stop_token stop) {
        // What the export took goes back once its composition and frames have gone, however it ends.
        const GiveBackFreedMemory giveBack;
        std::filesystem::path file;
        {
            const BuiltComposition built = make(preset, stop);
            base::throwIfStopped(stop);
            // Another editor's untitled project may have written the same name meanwhile: the file is told by
            // what it is, taken before anything else can move it.
            file = writer(built, preset, to, numbered, report, stop);
        }
        return WrittenExport::at(file).value_or(WrittenExport{file});
    };
    // The model guards the end, not the listener: the table entry must go even when the sheet has gone.
    heldTargets().insert(to);
    targetSet().insert(to);
    // Registered until it ends: a rename must not move the media it reads or the folder it writes.
    RunningTask registered;
    registered.kind = WorkKind::videoExport;
    registered.key = id;
    registered.reads = projectFiles(model);
    registered.writes = {to};
    auto ticket = std::make_shared<RunningWork::Ticket>(RunningWork::of(model).add(std::move(registered)));
    // A project never saved writes into the exports folder all such projects share: the file is that project's
    // wherever it has gone by the end, saved, moved or left.
    auto origin = UnsavedExports::of(model).exportBegun();
    auto done = [&model, to, relay, weakListener, ticket, origin,
                 ended = std::move(ended)](TaskResult<WrittenExport> result) {
        relay->close();
        heldTargets().erase(heldTargets().find(to));
        if (!heldTargets().contains(to)) targetSet().erase(to);
        ticket->reset();
        ExportEnd end;
        const auto written = result.ok() ? std::optional(result.value()) : std::nullopt;
        const auto place = UnsavedExports::of(model).exportEnded(origin, written);
        if (result.ok()) {
            end.file = place.value_or(written->file);
            model.setExportsRevision(model.exportsRevision() + 1);
        } else if (result.cancelled()) {
            end.kind = ExportEnd::Kind::cancelled;
        } else {
            end.kind = ExportEnd::Kind::failed;
            end.error = MediaGate::refusal(result.error(), "the video was not exported")
                            .value_or(Exporter::describe(result.error()).value_or("Export failed"));
        }
        if (weakListener && ended) ended(end);
    };
    TaskHandle task = startTask(WorkPool::longWork, &model, std::move(work), std::move(done));
    (*ticket)->stop = [task] { task.cancel(); };
    return {id, std::move(task)};
}

}  // namespace quarrow::app
