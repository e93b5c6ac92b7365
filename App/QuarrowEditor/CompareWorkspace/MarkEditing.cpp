/*
 * Edits the sync marks of the current ride pair and supplies the times and texts the mark editor
 * shows. An edit takes a copy of the model's marks, changes it and hands the whole list back
 * through `setCompareMarks`, so no marks are kept here. The remaining functions work from their
 * arguments alone.
 */
#include "CompareWorkspace/MarkEditing.h"

#include "ApplicationModel/AppModel.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app {

std::optional<int> addMark(AppModel& model, double timeA, double timeB) {
    const SyncMark mark(timeA, timeB);
    std::vector<SyncMark> marks = model.compareMarks();
    // The test is strict and looks at ride A only: with a mark stored at 10.00 s, 10.03 is refused
    // and 10.06 is taken.
    const bool taken = std::any_of(marks.begin(), marks.end(),
                                   [&](const SyncMark& m) { return std::abs(m.a - timeA) < kMarkSpacing; });
    if (taken) {
        model.showToast("There's already a mark at this point in " + model.nameA());
        return std::nullopt;
    }
    marks.push_back(mark);
    model.setCompareMarks(std::move(marks));

    // The model sorts what it stores, so the new mark is looked up by id: added at 12 s to marks
    // at 5 and 20 s, it goes in last but becomes number 2.
    const std::vector<SyncMark> stored = model.compareMarks();
    const auto found = std::find_if(stored.begin(), stored.end(), [&](const SyncMark& m) { return m.id == mark.id; });
    const int number = static_cast<int>(found != stored.end() ? found - stored.begin() + 1 : std::ssize(stored));
    model.showToast(number == 1 ? "Start mark set" : "Mark " + std::to_string(number) + " added");
    return number;
}

void deleteMark(AppModel& model, const base::Uuid& id) {
    std::vector<SyncMark> marks = model.compareMarks();
    std::erase_if(marks, [&](const SyncMark& m) { return m.id == id; });
    model.setCompareMarks(std::move(marks));
}

double markEditorStartA(const std::vector<SyncMark>& marks, double clipStart) {
    // `back()` is the latest mark only because the list comes sorted by time in ride A.
    return marks.empty() ? clipStart : marks.back().a;
}

double markEditorStartB(const std::vector<SyncMark>& marks) { return marks.empty() ? 0 : marks.back().b; }

double backOneSecond(double seconds) { return std::max(0.0, seconds - 1); }

double reportedSeconds(double seconds) { return std::isfinite(seconds) ? seconds : 0; }

std::string addMarkTitle(std::size_t markCount) { return markCount == 0 ? "Add Start Mark" : "Add Checkpoint"; }

std::string markHint(std::size_t markCount) {
    if (markCount == 0) {
        return "Scrub both videos to the same spot — a rock, a turn, a gate — then add a mark. Mark 1 is the start "
               "line.";
    }
    return "Add checkpoints further along the trail to measure the gap and keep both videos in step. Then switch to "
           "Preview.";
}

std::string markChipTitle(std::size_t index) { return index == 0 ? "Start" : "Mark " + std::to_string(index + 1); }

std::string markChipTimes(const SyncMark& mark) {
    return "A " + TimeFormat::clock(mark.a, true) + " ↔ B " + TimeFormat::clock(mark.b, true);
}

}  // namespace quarrow::app
