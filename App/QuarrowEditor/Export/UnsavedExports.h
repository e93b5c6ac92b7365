#pragma once

#include "ApplicationModel/ModelPart.h"

#include <vector>

namespace quarrow::app {

class AppModel;

/// The videos this project's exports wrote while it had never been saved, into the exports folder every such
/// project shares ("Untitled/exports" in the projects folder). The first save takes them into the project's
/// own exports folder, so that the saved project lists them and later untitled projects no longer do. What
/// other untitled projects exported (before a New Project, or in another editor) is not this project's and
/// stays. GUI thread only; the model's part.
class UnsavedExports final : public ModelPart {
public:
    explicit UnsavedExports(AppModel& model);
    ~UnsavedExports() override;
    static UnsavedExports& of(const AppModel& model);

    /// A project replaced leaves its exports where they are, unsaved as it was.
    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    /// An export begun while the project had no file wrote `file`: kept for the first save, or moved at once
    /// when that save came while the export ran.
    void written(const Path& file);
    /// The project has just been saved for the first time: each file kept that is still where it was written
    /// moves into the project's exports folder, under its own name or, where that is taken, with " 2", " 3" …
    /// before its extension, never over another file. Renames only, on the GUI thread: a file that cannot be
    /// moved (another drive, no permission) stays where it is, and the rider is told which and why.
    void projectSaved();

private:
    void move(std::vector<Path> files);

    AppModel& model_;
    std::vector<Path> files_;
};

}  // namespace quarrow::app
