#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Align/SyncMark.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

// The mark editor's rules and its edits of the current pair's sync marks. The marks are only ever written
// through `AppModel::setCompareMarks` (which sorts them by their time in ride A) and read back from it, so
// the editor holds no copy of them and the history records each edit. GUI thread only.

/// Two marks closer than this in ride A mark one spot.
inline constexpr double kMarkSpacing = 0.05;

/// Stores a mark at `timeA` in ride A and `timeB` in ride B for the current pair and tells it in a toast:
/// "Start mark set" when it is the first in ride A (also when it comes before the old start), else
/// "Mark N added". Refused with "There's already a mark at this point in <rider A>" when a stored mark lies
/// less than 0.05 s from `timeA` in ride A (ride B plays no part). The new mark's number from 1, or none
/// when refused.
std::optional<int> addMark(AppModel& model, double timeA, double timeB);

/// Removes the current pair's mark with that id; the others keep their order, so numbers and the start
/// role follow at once.
void deleteMark(AppModel& model, const base::Uuid& id);

/// Where ride A's player opens: the latest mark's time in A, else ride A's in-point.
double markEditorStartA(const std::vector<SyncMark>& marks, double clipStart);
/// Where ride B's player opens: the latest mark's time in B (the mark latest in ride A), else 0.
double markEditorStartB(const std::vector<SyncMark>& marks);

/// "Back 1 s": one second earlier, not before 0.
double backOneSecond(double seconds);
/// A player's time as the editor keeps it: a time that is not finite counts as 0.
double reportedSeconds(double seconds);

/// The add button: "Add Start Mark" without marks, else "Add Checkpoint".
std::string addMarkTitle(std::size_t markCount);
/// The hint beside it: how to set the start line, then how to go on.
std::string markHint(std::size_t markCount);
/// A chip's title: "Start" for the first mark, else "Mark N" (the second reads "Mark 2").
std::string markChipTitle(std::size_t index);
/// A chip's times: "A 0:12.4 ↔ B 0:15.0".
std::string markChipTimes(const SyncMark& mark);

}  // namespace quarrow::app
