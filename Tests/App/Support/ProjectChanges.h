#pragma once

// The changes of the project that running work must outlive, for the lifecycle tables: each kind of work is
// started, one change is made, and the table says what becomes of the work (stopped, waited for, refused, or
// landed in the project it started from), with nothing the user had lost.

#include <array>
#include <string_view>

namespace quarrow::app::testing {

enum class ProjectChange { newProject, open, saveAs, rename, copyMedia, undo };

inline constexpr std::array<ProjectChange, 6> kProjectChanges = {ProjectChange::newProject, ProjectChange::open,
                                                                 ProjectChange::saveAs,     ProjectChange::rename,
                                                                 ProjectChange::copyMedia,  ProjectChange::undo};

/// What becomes of the work under a change: stopped with it, waited for by it, refusing it, landing where
/// it goes on, or ending without landing and saying so.
enum class WorkFate { stopped, waitedFor, refused, lands, dropped };

inline std::string_view nameOf(ProjectChange change) {
    switch (change) {
    case ProjectChange::newProject:
        return "New Project";
    case ProjectChange::open:
        return "Open";
    case ProjectChange::saveAs:
        return "Save As";
    case ProjectChange::rename:
        return "Rename";
    case ProjectChange::copyMedia:
        return "Copy Media into Project";
    case ProjectChange::undo:
        return "Undo";
    }
    return "?";
}

}  // namespace quarrow::app::testing
