#pragma once

#include <cstdint>

namespace quarrow::app {

class AppModel;

/// The project and the undo state a piece of work started from: its result lands only while both still hold,
/// since another project, or an undo or redo that put a snapshot back, is not the state it was computed from.
struct WorkOrigin {
    std::uint64_t projectGeneration = 0;
    std::uint64_t restoreGeneration = 0;

    static WorkOrigin of(const AppModel& model);
    bool holds(const AppModel& model) const;
};

}  // namespace quarrow::app
