#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

class QLockFile;

namespace quarrow::app {

/// An editor's hold on a project file, so that a second editor (another window, another process) does not open
/// the project too and split it: a hidden lock file beside the project file, ".<file name>.lock", made and
/// judged by QLockFile. The lock of an editor that died (its process gone from this computer) holds nothing:
/// the next editor takes it over. No age makes a lock stale, since an editor keeps its project open for hours.
///
/// The lock file is reached through its folder's descriptor, so that it follows the folder when the project
/// is renamed or its folder moved, and goes from wherever it then lies when the hold ends (destruction).
/// GUI thread; one object is one hold.
class ProjectLock {
public:
    using Path = std::filesystem::path;

    /// Another editor holds the project; the message names its file: "“Ride1” is open in another window."
    class HeldElsewhere : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    /// Takes the lock of `projectFile`, making its lock file in `folder`: by default the file's own folder,
    /// during a rename the one about to become it. Throws `HeldElsewhere` when another editor holds it. Where no
    /// lock file can be made (a folder that is missing or read-only) the project is this editor's without
    /// one: `held()` is then false.
    explicit ProjectLock(Path projectFile, const std::optional<Path>& folder = std::nullopt);
    ~ProjectLock();
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    /// The project file it was taken for.
    const Path& projectFile() const { return projectFile_; }
    /// Whether a lock file holds the project.
    bool held() const;

    /// ".<name>.lock" beside `projectFile`.
    static Path lockFile(const Path& projectFile);

    /// Whether another editor holds `projectFile` now, so that saving over it would be refused: its lock file
    /// is there and cannot be taken. A lock left by an editor that is gone is taken and let go at once, as
    /// opening or saving would. This editor's own hold counts as another's: callers leave out their project.
    static bool heldElsewhere(const Path& projectFile);
    /// What `HeldElsewhere` says of `projectFile`: "“Ride1” is open in another window."
    static std::string heldMessage(const Path& projectFile);

private:
    Path projectFile_;
    int folder_ = -1;  // the lock file's folder, for as long as `lock_` lives
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace quarrow::app
