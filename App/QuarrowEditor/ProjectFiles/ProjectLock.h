#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quarrow::app {

/// An editor's hold on a project file, so that a second editor (another window, another process) does not open
/// the project too and split it: a hidden lock file beside the project file, ".<file name>.lock", that the
/// holder keeps open with an exclusive `flock` (which the system lets go of when its process dies, whatever
/// the process namespace it runs in). The file names the holder as earlier versions wrote it (its process,
/// program, computer name, machine and boot ids, one a line) and then when it took the project and its
/// process namespace, so that earlier versions judge it as before.
///
/// Every editor that held a project kept the `flock` of its lock file while it lived (earlier versions through
/// QLockFile), so a lock file nobody holds is a dead editor's, whatever process now has the number it names.
/// Written during this boot of this computer, or by this computer before it restarted, it is taken over
/// silently. Written on another computer (a drive carried over, a shared folder), its holder cannot be told:
/// the open is refused with `HolderUnseen` unless asked to take it anyway. No age makes a lock stale, since an
/// editor keeps its project open for hours.
///
/// The hold follows the file, not the name it is reached by: a project file behind a symbolic link is held by
/// the lock file beside the file the link names. The lock file is reached through its folder's descriptor, so
/// that it follows the folder when the project is renamed or its folder moved, and goes from wherever it then
/// lies when the hold ends (destruction).
/// GUI thread; one object is one hold.
class ProjectLock {
public:
    using Path = std::filesystem::path;
    using Clock = std::chrono::system_clock;

    /// Another editor holds the project; the message names its file: "“Ride1” is open in another window."
    class HeldElsewhere : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    /// The lock file names a holder this editor cannot see, on the computer `host` since `since`.
    class HolderUnseen : public HeldElsewhere {
    public:
        HolderUnseen(const std::string& message, std::string host, Clock::time_point since)
            : HeldElsewhere(message), host_(std::move(host)), since_(since) {}
        const std::string& host() const { return host_; }
        Clock::time_point since() const { return since_; }

    private:
        std::string host_;
        Clock::time_point since_;
    };

    /// Takes the lock of `projectFile`, making its lock file in `folder`: by default the folder of the file it
    /// names (`base::linkedFile`), during a rename the one about to become the new name's. Throws `HeldElsewhere` when
    /// another editor holds it, and `HolderUnseen` when its holder cannot be told, unless `takeUnseen`. Where no lock
    /// file can be made (a folder that is missing or read-only) the project is this editor's without one: `held()` is
    /// then false.
    explicit ProjectLock(Path projectFile, const std::optional<Path>& folder = std::nullopt, bool takeUnseen = false);
    ~ProjectLock();
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    /// The project file it was taken for: where its symbolic links lead, unless taken in a given folder.
    const Path& projectFile() const { return projectFile_; }
    /// Whether a lock file holds the project.
    bool held() const { return fd_ >= 0; }
    /// Whether the lock file of `projectFile`, in `folder` as the constructor takes it, is this hold's: the
    /// same file, whatever name reaches it (a symbolic link to the project file; another letter case of its
    /// name on a drive that ignores case, where both names are one lock file).
    bool keeps(const Path& projectFile, const std::optional<Path>& folder = std::nullopt) const;
    /// The project, renamed to `projectFile` whose lock file this hold `keeps`, stays held under that name.
    void renamed(Path projectFile) { projectFile_ = std::move(projectFile); }

    /// ".<name>.lock" beside `projectFile`.
    static Path lockFile(const Path& projectFile);
    /// Whether another editor holds `projectFile` now, so that saving over it would be refused: its lock file
    /// is held, or names a holder this editor cannot see. A dead editor's lock counts as none, as opening or
    /// saving would take it over. This editor's own hold counts as another's: callers leave out their project.
    static bool heldElsewhere(const Path& projectFile);
    /// What `HeldElsewhere` says of `projectFile`: "“Ride1” is open in another window."
    static std::string heldMessage(const Path& projectFile);
    /// Removes from `folder` the project lock files of editors of this computer that are gone (the lock of a
    /// name a rename cut short left behind); those held, and those whose holder cannot be told, stay. Returns
    /// the files removed. Reads the disk: never on the GUI thread.
    static std::vector<Path> removeDeadLocks(const Path& folder);

private:
    Path projectFile_;
    int folder_ = -1;  // the lock file's folder, for as long as the hold lasts
    int fd_ = -1;      // the lock file, its `flock` taken
};

}  // namespace quarrow::app
