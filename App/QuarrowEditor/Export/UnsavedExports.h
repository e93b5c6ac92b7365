#pragma once

#include "ApplicationModel/ModelPart.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// An exported video as its export left it: where, and the file itself (device, inode and modification time),
/// which another file given that name since, or made where it was removed, does not have.
struct WrittenExport {
    std::filesystem::path file;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch

    /// The regular file at `file` now; none when there is none. Reads the disk: any thread.
    static std::optional<WrittenExport> at(const std::filesystem::path& file);
    /// Whether `other` is this file, under whatever name each was seen.
    bool sameFile(const WrittenExport& other) const;

    friend bool operator==(const WrittenExport&, const WrittenExport&) = default;
};

/// Those of `files` that are among `own` as files, whatever their names, in the order given. Reads the disk:
/// any thread.
std::vector<std::filesystem::path> ownExports(std::vector<std::filesystem::path> files,
                                              const std::vector<WrittenExport>& own);

/// The videos a project exports while it has never been saved. With exports per project they go into the
/// folder every such project shares ("Untitled/exports" in the projects folder), where another editor's
/// untitled project may write the very same name: each is known by its file, not its name. The project lists
/// only what it wrote there; its first save takes them into its own exports folder; left unsaved (New Project,
/// Open, quitting without saving) it puts them aside into "Discarded exports" beside the shared folder, which
/// no list reads, so that they neither show in later projects nor hold names there. An export still running
/// when its project is saved or left belongs to it all the same: it lands, when it ends, in the exports folder
/// of the project's first save (which a rename moves), or aside. Files are moved by renames that never replace
/// another file. GUI thread only; the model's part.
class UnsavedExports final : public ModelPart {
public:
    /// The untitled project an export began in, which the export holds until it ends.
    struct Origin;

    explicit UnsavedExports(AppModel& model);
    ~UnsavedExports() override;
    static UnsavedExports& of(const AppModel& model);

    /// The project is left (`discard`).
    void projectReplaced() override;
    /// A rename takes the exports folder of a saved project along for the exports still running.
    void projectMoved(const ProjectMove& move) override;

    /// An export begins: the project it belongs to while that project has no file, none once it has one.
    std::shared_ptr<Origin> exportBegun();
    /// The export begun in `origin` has ended, having written `written` (none: it failed or was stopped). The
    /// file is kept for the first save while its project is open and untitled, else moved now where the project
    /// went. Gives where the video is then.
    std::optional<Path> exportEnded(const std::shared_ptr<Origin>& origin, const std::optional<WrittenExport>& written);

    /// The project has just been saved for the first time: each file it wrote that is still there (found by
    /// its identity in the folder it was written to) moves into the project's exports folder, under its own name
    /// or, where that is taken, with " 2", " 3" … before its extension, never over another file; its exports still
    /// running follow when they end. Renames only, on the GUI thread: a file that cannot be moved (another
    /// drive, no permission) stays where it is, and the rider is told which and why, as of one no longer there.
    void projectSaved();
    /// The open project is left (New Project, Open, quitting): when it was never saved, what it exported into
    /// the shared folder moves into `discardFolder()` as the first save would move it, and what it still exports
    /// lands there too. A saved project's exports still running land in its folder all the same.
    void discard();

    /// Which files of the exports folder its list shows: all of them (none) for a project with a file, or
    /// where exports do not go per project; else only those this project wrote.
    std::optional<std::vector<WrittenExport>> listed() const;
    /// What a question before discarding the open project adds to say where its exports go ("What it exported
    /// is kept in …/Untitled/Discarded exports."); none when it left nothing in the shared folder. `running`
    /// counts the exports still running, which a discard lets end (a quit stops them).
    std::optional<std::string> discardNote(bool running) const;
    /// "Discarded exports" in the "Untitled" folder of the projects folder.
    Path discardFolder() const;

private:
    /// Moves `files` into `folder` as the first save does; gives where each is then (none: gone), and with
    /// `tellLost` says which are gone.
    std::vector<std::optional<Path>> move(const std::vector<WrittenExport>& files, const Path& folder,
                                          bool tellLost = false);
    /// The shared folder's files of the open untitled project, and its exports running, when it has any.
    bool leavesExports(bool running) const;
    /// Whether `file` lies in the exports folder untitled projects share.
    bool inSharedFolder(const Path& file) const;
    void forgetEnded();

    AppModel& model_;
    std::shared_ptr<Origin> current_;               // the open project's, from its first export until it is left
    std::vector<std::shared_ptr<Origin>> origins_;  // the current one and those whose exports still run
};

}  // namespace quarrow::app
