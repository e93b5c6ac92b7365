/*
 * Turns the model's active timeline into the workspace's texts, schedule, widgets and export
 * subject. Most functions are plain reads of their arguments, and the export ones build on the
 * label, name and timing functions above them. The exception is the subject's `make`, which runs
 * later on the export's worker: it posts a request to the GUI thread and blocks until a montage or
 * a failure is delivered. `timelineRemake` runs `timelineExport` again, so a remade subject
 * carries the title, length and sources of that moment.
 */
#include "TimelineWorkspace/TimelineViewRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/Cancellation.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "Support/BackgroundTask.h"
#include "TimelineWorkspace/TimelineStripRules.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>

namespace quarrow::app {

MontageTiming timelineTiming(const AppModel& model) {
    const TimelineSet& set = TimelineSet::of(model);
    return MontageTiming(set.timelineDurations(), set.workingTransitions());
}

std::string timelineLabel(const AppModel& model) {
    if (model.timelines().size() < 2) return "Timeline";
    for (const auto& timeline : model.timelines())
        if (timeline.id == model.activeTimelineID()) return timeline.name;
    return "Timeline";
}

std::string emptyStateTitle(const AppModel& model) {
    if (model.timelines().size() < 2) return "No clips yet";
    return "No clips on " + timelineLabel(model) + " yet";
}

std::string emptyStateDescription(const AppModel& model) {
    return "In Edit, set In / Out on a ride, or pick a photo, and choose " +
           TimelineSet::of(model).addToTimelineTitle() +
           " (A). Add as many clips as you like, from any rides, then arrange them here.";
}

std::string lengthText(double length, std::size_t clips) {
    return TimeFormat::clock(length, true) + " · " + countText(clips, "clip");
}

std::optional<std::string> lengthWarning(const ExportPreset& preset, double length) {
    // The comparison is strict, so a 60 s montage under a 60 s limit gets no warning, and neither
    // does a NaN length.
    if (!preset.maxDuration || !(*preset.maxDuration < length)) return std::nullopt;
    return preset.title() + " allows up to " + TimeFormat::clock(*preset.maxDuration) + ".";
}

std::optional<std::string> ownTransitionsText(int own, std::size_t clips) {
    if (own < 1) return std::nullopt;
    // Five clips have four cuts. Zero clips are handled apart because the unsigned subtraction
    // would wrap to a huge count.
    const std::size_t cuts = clips > 0 ? clips - 1 : 0;
    return std::to_string(own) + " of " + countText(cuts, "cut") + (own == 1 ? " has its own." : " have their own.");
}

std::string exportName(const AppModel& model) {
    // Named as the window names the project: a name of the program's own would be one the rider never gave.
    const std::string base = model.projectURL() ? model.projectURL()->stem().string()
                                                : ProjectSession::of(model).projectName().value_or("Untitled Project");
    // An untitled project's exports share one folder with every other's: its timeline tells them apart.
    if (model.timelines().size() < 2 && model.projectURL()) return base;
    std::string name = "Timeline";
    for (const auto& timeline : model.timelines())
        if (timeline.id == model.activeTimelineID()) {
            name = timeline.name;
            break;
        }
    return base + " – " + name;
}

std::string exportTitle(const AppModel& model) {
    return timelineLabel(model) + " · " + countText(model.timeline().size(), "clip");
}

namespace {

// One montage asked of the model for an export worker that waits for it.
struct MontageWait {
    // Guards `result`, which the GUI thread writes and the worker reads; `ready` is signalled
    // after the write.
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<TaskResult<BuiltComposition>> result;
};

}  // namespace

ExportSubject timelineExport(AppModel& model) {
    ExportSubject subject;
    subject.title = exportTitle(model);
    subject.duration = timelineTiming(model).duration;
    subject.baseName = exportName(model);
    // The closure outlives this call, so it holds a guarded pointer, which turns null when the
    // model is destroyed, and the timeline's id by value. It must not run on the GUI thread: it
    // would block the very thread that has to run the posted request.
    subject.make = [guard = QPointer<AppModel>(&model), timelineID = model.activeTimelineID()](
                       const ExportPreset& preset, std::stop_token stop) -> BuiltComposition {
        // The model builds the montage from its own state (the horizon reads included), which only the GUI
        // thread may read; this worker is the export's and may wait.
        auto wait = std::make_shared<MontageWait>();
        // `wait` is shared because the worker may be stopped and leave first; a late delivery then
        // still writes to live memory. The preset is copied for the same reason, since the
        // reference belongs to the worker's caller.
        detail::post([guard, timelineID, preset, wait] {
            // The result is stored under the lock that the worker holds while testing for it, so a
            // delivery between the test and the wait cannot be missed.
            const auto deliver = [wait](TaskResult<BuiltComposition> result) {
                const std::lock_guard lock(wait->mutex);
                wait->result = std::move(result);
                wait->ready.notify_all();
            };
            if (!guard)
                return deliver(
                    TaskResult<BuiltComposition>::failure(std::make_exception_ptr(base::CancellationError())));
            // The guard is tested on the GUI thread, just before this use. `deliver` owns its
            // share of the wait, so it stays usable if the montage finishes long after this
            // closure has returned.
            TimelineSet::of(*guard).montage(timelineID, preset, deliver);
        });
        std::unique_lock lock(wait->mutex);
        // A stop request does not signal `ready`, so the wait wakes at least about every 100 ms to
        // look for one. A result that has already arrived wins over a stop, because the stop is
        // tested only while there is none.
        while (!wait->result) {
            wait->ready.wait_for(lock, std::chrono::milliseconds(100));
            if (!wait->result) base::throwIfStopped(stop);
        }
        // The lock is still held here, so taking the montage out cannot overlap with a delivery.
        return std::move(wait->result->value());
    };
    // Each source is listed once, in order of first appearance: clips of A, B, A give A, B.
    for (const auto& clip : model.timeline())
        if (std::find(subject.sources.begin(), subject.sources.end(), clip.sourceID) == subject.sources.end())
            subject.sources.push_back(clip.sourceID);
    // What the project keeps without its file cannot be shown: the export goes on without it, and says so.
    if (const auto kept = clipstrip::keptCards(model).size(); kept > 0)
        subject.title += " \u00b7 " + countText(static_cast<long long>(kept), "kept clip") + " left out";
    return subject;
}

ExportRemake timelineRemake(AppModel& model) {
    // The sheet may call this much later, so both the model's life and the timeline's clips are
    // tested at the call.
    return [guard = QPointer<AppModel>(&model)]() -> std::optional<ExportSubject> {
        if (!guard || guard->timeline().empty()) return std::nullopt;
        return timelineExport(*guard);
    };
}

TimelineLaunchOptions timelineLaunchOptions(const LaunchArguments& arguments) {
    TimelineLaunchOptions options;
    options.moveWidgets = arguments.present("--move-widgets");
    if (const auto text = arguments.joinedValue("--select-clip"))
        options.selectClip = LaunchArguments::readInteger(*text);
    if (const auto text = arguments.joinedValue("--select-effect"))
        options.selectEffect = LaunchArguments::readInteger(*text);
    if (const auto text = arguments.joinedValue("--playhead")) {
        const auto seconds = LaunchArguments::readDecimal(*text);
        if (seconds && std::isfinite(*seconds)) options.playhead = seconds;
    }
    return options;
}

std::optional<std::size_t> numberedIndex(std::optional<std::int64_t> number, std::size_t clips) {
    // Zero and negative numbers are refused before the cast to unsigned. Of 3 clips, number 3
    // gives index 2, and number 4 gives none.
    if (!number || *number < 1 || static_cast<std::uint64_t>(*number) > clips) return std::nullopt;
    return static_cast<std::size_t>(*number - 1);
}

// From a start of 10 s, a 2 s clip is shown at 11 s and an 8 s clip at 11.5 s; the cap takes over
// once a clip plays longer than 3 s.
double selectedClipShowTime(double start, double playLength) { return start + std::min(playLength * 0.5, 1.5); }

std::vector<PlacedWidget> layoutWidgets(const BuiltComposition& built, double playhead) {
    auto widgets = built.widgetsAt(playhead);
    // The test for groups comes first because `front` on an empty list is undefined; a montage
    // without widget groups gives an empty list.
    if (widgets.empty() && !built.widgets.empty()) widgets = built.widgets.front().items;
    return widgets;
}

std::vector<TextOverlay> timelineTexts(const AppModel& model) {
    std::vector<TextOverlay> texts;
    std::set<base::Uuid> seen;
    for (const TimelineClip& clip : model.timeline()) {
        // The insertion fails for a source already seen, so two clips cut from one ride add its
        // titles once. The set only answers that question; the order comes from the walk over the
        // clips.
        if (!seen.insert(clip.sourceID).second) continue;
        const auto own = model.texts(clip.sourceID);
        texts.insert(texts.end(), own.begin(), own.end());
    }
    return texts;
}

std::vector<std::shared_ptr<RideItem>> timelineRides(const AppModel& model) {
    std::vector<std::shared_ptr<RideItem>> rides;
    for (const TimelineClip& clip : model.timeline()) {
        auto ride = model.item(clip.sourceID);
        // The null test drops clips without a ride item. Items are compared by pointer, and `ride`
        // is moved only after the search has used it.
        if (ride && std::ranges::find(rides, ride) == rides.end()) rides.push_back(std::move(ride));
    }
    return rides;
}

}  // namespace quarrow::app
