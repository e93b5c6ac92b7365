#pragma once

#include "Export/ExportJob.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Render/MontageTiming.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "QuarrowKit/Widgets/TextOverlay.h"
#include "Support/LaunchArguments.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;
class RideItem;

// The timeline workspace's texts, numbers and inputs, worked out from the model afresh at every call so
// that the view only shows them.

/// The schedule of the active timeline: each clip's play length and its own transition, else the default.
MontageTiming timelineTiming(const AppModel& model);

/// The active timeline's name when the project has two or more timelines and one has the active id; else
/// "Timeline".
std::string timelineLabel(const AppModel& model);

/// "No clips yet" with one timeline; "No clips on <label> yet" with more.
std::string emptyStateTitle(const AppModel& model);
/// The empty state's hint, naming the Edit workspace's add command as it reads now.
std::string emptyStateDescription(const AppModel& model);

/// The Length row: the montage length as a clock with tenths, " · " and the clip count ("1:23.4 · 5 clips").
std::string lengthText(double length, std::size_t clips);
/// The warning under it when the preset limits the length and the montage is strictly longer:
/// "<preset title> allows up to <limit>.".
std::optional<std::string> lengthWarning(const ExportPreset& preset, double length);
/// The row beside "Use for All": "2 of 4 cuts have their own.", "1 of 4 cuts has its own."; none while no cut
/// has its own.
std::optional<std::string> ownTransitionsText(int own, std::size_t clips);

/// The base name of the timeline's exports: the project file's name without extension, or unsaved the name the
/// window gives the project ("Untitled Project"), with " – " and the active timeline's name ("Timeline" when the
/// id names none) once the project has two or more timelines, and always while it is unsaved.
std::string exportName(const AppModel& model);
/// The export sheet's caption: the timeline label, " · " and the clip count ("Timeline · 1 clip").
std::string exportTitle(const AppModel& model);
/// What the Export button hands the sheet. The builder builds the timeline active now, by its id, whatever
/// is active when it runs: it asks the model for that montage on the GUI thread and waits for it on the
/// export's worker, giving up when asked to stop.
ExportSubject timelineExport(AppModel& model);
/// The active timeline's export as it is now, for an export sheet that lost one of its rides or photos; none once the
/// timeline is empty.
ExportRemake timelineRemake(AppModel& model);

/// The developer options the workspace reads each time it comes on screen. Only the joined form counts
/// ("--select-clip=2"), the first of each; a value that is no number is left out.
struct TimelineLaunchOptions {
    bool moveWidgets = false;
    std::optional<std::int64_t> selectClip;    // 1-based
    std::optional<std::int64_t> selectEffect;  // 1-based, read only beside a clip that selects
    std::optional<double> playhead;            // seconds of the montage, finite
};
TimelineLaunchOptions timelineLaunchOptions(const LaunchArguments& arguments);
/// The index of the clip a 1-based number names on a timeline of `clips`; none outside 1 … clips.
std::optional<std::size_t> numberedIndex(std::optional<std::int64_t> number, std::size_t clips);

/// Where "--select-clip=" seeks once its wait is over: the clip's start plus half its play length, at most
/// 1.5 s in.
double selectedClipShowTime(double start, double playLength);

/// The widgets the layout overlay shows over the montage: those placed at the playhead; in a gap or a
/// transition, where none are, those of the first group, so that the layout can still be edited.
std::vector<PlacedWidget> layoutWidgets(const BuiltComposition& built, double playhead);

/// The titles of each distinct source of the timeline, in order of first appearance, one list after another.
std::vector<TextOverlay> timelineTexts(const AppModel& model);
/// The ride items of the timeline's clips in clip order, each once; photos and gone sources are skipped.
std::vector<std::shared_ptr<RideItem>> timelineRides(const AppModel& model);

}  // namespace quarrow::app
