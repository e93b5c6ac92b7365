#pragma once

#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Engine/EngineProfile.h"
#include "QuarrowKit/Render/ImageLook.h"
#include "Support/Observable.h"

#include <QObject>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

class SettingsStore;

/// When imported media is copied into the project folder: never, only from removable volumes, or always.
enum class ImportCopy { never, removable, always };

constexpr std::array<base::EnumCase<ImportCopy>, 3> enumCases(ImportCopy) {
    return {{{ImportCopy::never, "never"}, {ImportCopy::removable, "removable"}, {ImportCopy::always, "always"}}};
}

/// The stored preferences: where projects and exports go, whether imports are copied, the saved looks and
/// bikes, and the recent projects. Read once when made; every assignment writes its key at once (equal
/// values too), each write one read-modify-write of the shared settings file, so that another process's
/// keys, bikes, looks and recent projects made meanwhile are kept.
///
/// Linux has no bookmarks: folders and recent projects are kept by path alone ("…Bookmark" keys are never
/// written, "recentProjectBookmarks" holds one empty entry per path, stored bookmark data is ignored). A
/// stored value of the wrong type reads as the field's default. A saved look or bike that cannot be read is
/// left out of the list and kept in the file as it stands, so that a hand edit or a newer program's entry
/// never costs the others. GUI thread only.
class AppSettings final : public QObject, public Observable<AppSettings> {
    Q_OBJECT
public:
    enum class Field {
        projectsFolder,
        exportsPerProject,
        exportsFolder,
        importCopy,
        savedLooks,
        bikes,
        recentProjects,
        editorPanelHeight,
        removedBike
    };

    /// How many recent projects `noteRecent` keeps.
    static constexpr std::size_t kRecentLimit = 10;

    /// Reads every preference from `store`, which must outlive the object, and writes the recent list back as
    /// the file holds it by then (a first start stores the scan of the projects folder). A rename of a listed
    /// project that a crash cut short is settled first (`RenameRecord`), and the entry names where the
    /// project's file is now.
    explicit AppSettings(SettingsStore& store, QObject* parent = nullptr);

    const std::filesystem::path& projectsFolder() const { return projectsFolder_; }
    void setProjectsFolder(std::filesystem::path folder);
    bool exportsPerProject() const { return exportsPerProject_; }
    void setExportsPerProject(bool value);
    const std::filesystem::path& exportsFolder() const { return exportsFolder_; }
    void setExportsFolder(std::filesystem::path folder);
    ImportCopy importCopy() const { return importCopy_; }
    void setImportCopy(ImportCopy value);
    const std::vector<ImageLook>& savedLooks() const { return savedLooks_; }
    /// Replaces the saved looks that read; the entries that do not stay in their places.
    void setSavedLooks(std::vector<ImageLook> looks);
    /// Appends the look to the stored list as it is now, so that looks another process saved meanwhile are
    /// kept (and taken in).
    void addSavedLook(const ImageLook& look);
    /// Removes every saved look with that id (from the freshly read list, as `addSavedLook`).
    void removeSavedLooks(const std::string& id);
    const std::vector<EngineProfile>& bikes() const { return bikes_; }
    /// Replaces the bikes that read; the entries that do not stay in their places.
    void setBikes(std::vector<EngineProfile> bikes);
    /// Project files, most recent first.
    const std::vector<std::filesystem::path>& recentProjects() const { return recentProjects_; }
    /// Replaces the whole stored list, another editor's entries too ("Clear Menu").
    void setRecentProjects(std::vector<std::filesystem::path> projects);
    /// Takes up, when the store has read its file again, the projects another editor noted since.
    void rereadRecents();

    /// The ride editor's bottom panel height as the user last dragged it, shared by every editor; 0 or less:
    /// the height follows the content.
    double editorPanelHeight() const { return editorPanelHeight_; }
    void setEditorPanelHeight(double height);

    /// The recent projects whose files exist now.
    std::vector<std::filesystem::path> existingRecents() const;
    /// Both folders are the default folder, exports go to each project and imports are never copied.
    bool isDefault() const;
    /// Puts `projectFile` first in the recent list as the settings file holds it now, so that projects another
    /// editor noted meanwhile stay (and are taken in), dropping other entries of the same standardized path
    /// and entries whose files are gone, and keeps the first ten.
    void noteRecent(const std::filesystem::path& projectFile);
    /// Runs `stored` on this object's thread once every preference changed so far is on disk (never when
    /// they cannot be stored, or the object is gone first).
    void whenStored(std::function<void()> stored);
    /// Saves what this editor changed in a bike, `from` as it started and `to` as it is now (one id), in the
    /// bike as the stored list holds it when written: each changed key takes its new value, and learned
    /// rides are added, replaced and forgotten one by one, so that what another editor changed in the same
    /// bike meanwhile (its name, its learned gears) and keys of a newer version stay. Without `from` the
    /// bike is stored as `to` is. A bike the list does not hold is added at the end only when this editor
    /// does not list it (a new one, or one kept by a project or a reading): one it lists was removed by
    /// another editor, and is not brought back unasked: once written, `removedBike` holds `to`. Bikes another
    /// process added are kept (and taken in). Taken by value, as a listed bike may be passed.
    void saveBikeChanges(std::optional<EngineProfile> from, EngineProfile to);
    /// `saveBikeChanges` from the bike of the profile's id as this editor lists it: replaces it in its place,
    /// else adds it at the end.
    void saveBike(const EngineProfile& profile);
    /// Removes every bike with that id (from the freshly read list, as `saveBike`). Taken by value: callers pass
    /// the id of a listed bike, which the new list replaces.
    void removeBike(base::Uuid id);
    /// A bike this editor saved after another editor had removed it, as it was to be saved: the question
    /// whether to add it back (`addBikeBack`) stands while it is set.
    const std::optional<EngineProfile>& removedBike() const { return removedBike_; }
    void setRemovedBike(std::optional<EngineProfile> bike);
    /// Adds a bike another editor removed back to the stored list, whole, at the end: the rider's answer.
    void addBikeBack(const EngineProfile& bike);
    /// Both folders back to the default folder, exports per project, imports never copied. Looks, bikes and
    /// recent projects stay.
    void resetLocations();

    /// The folder that holds (or will hold) a project: "Untitled" in the projects folder for a project never
    /// saved; the file's folder when it is named like the file; else a folder named like the file beside it.
    std::filesystem::path projectFolder(const std::optional<std::filesystem::path>& projectFile) const;
    /// Whether `folder` is the one projects never saved share (their exports and "Discarded exports"), letter
    /// case aside or through a link: no project may take it as its own. Looks at the disk.
    bool isUnsavedFolder(const std::filesystem::path& folder) const;
    /// Where a project's exports go: its folder's "exports" when exports go per project, else the exports
    /// folder.
    std::filesystem::path projectExportsFolder(const std::optional<std::filesystem::path>& projectFile) const;

    /// The user's videos folder (XDG Videos).
    static std::filesystem::path moviesFolder();
    /// Videos/"Olvara", or the older Videos/"Quarrow Editor" when only that one exists. Creates nothing.
    static std::filesystem::path defaultFolder();
    /// Creates the folder with its missing parents (a failure is left to the write that follows) and
    /// returns it.
    static std::filesystem::path prepare(const std::filesystem::path& folder);
    /// A typed project name as a file name: "/" and ":" become "-", white space is trimmed, and an empty
    /// name or one beginning with "." gives "Untitled Project".
    static std::string safeName(std::string_view name);
    /// Up to ten project files of a folder, newest first: its ".json" files (any letter case) and, for each
    /// other entry, "<entry>/<entry name>.json" where that exists. Hidden entries are skipped; a folder that
    /// cannot be listed gives none.
    static std::vector<std::filesystem::path> projectFiles(const std::filesystem::path& folder);

Q_SIGNALS:
    void changed(AppSettings::Field field);

private:
    void storeFolder(const std::filesystem::path& folder, std::string_view stem);
    void storeRecents();
    /// The bikes as the stored list holds them now; those listed before and not now were removed by another
    /// editor (`removedElsewhere_`).
    void takeBikes(std::vector<EngineProfile> stored);

    SettingsStore& store_;
    std::filesystem::path projectsFolder_;
    bool exportsPerProject_ = true;
    std::filesystem::path exportsFolder_;
    ImportCopy importCopy_ = ImportCopy::never;
    std::vector<ImageLook> savedLooks_;
    std::vector<EngineProfile> bikes_;
    std::vector<std::filesystem::path> recentProjects_;
    double editorPanelHeight_ = 0;
    std::optional<EngineProfile> removedBike_;
    // Bikes this editor listed that another editor removed since: saved again, they are not added unasked.
    std::set<base::Uuid> removedElsewhere_;
};

/// A path as compared for identity: "." and ".." steps resolved in the text and no trailing separator.
std::filesystem::path standardized(const std::filesystem::path& path);
/// Whether the standardized `file` lies below the standardized `folder` (a sibling "<folder> 2" does not).
bool liesInside(const std::filesystem::path& file, const std::filesystem::path& folder);
/// The path with the home folder written "~".
std::string homeAbbreviated(const std::filesystem::path& path);

}  // namespace quarrow::app
