#pragma once

#include "Platform/Foundation/JsonChanges.h"
#include "Platform/Foundation/JsonFwd.h"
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
struct StoringOutcome;

/// When imported media is copied into the project folder: never, only from removable volumes, or always.
enum class ImportCopy { never, removable, always };

constexpr std::array<base::EnumCase<ImportCopy>, 3> enumCases(ImportCopy) {
    return {{{ImportCopy::never, "never"}, {ImportCopy::removable, "removable"}, {ImportCopy::always, "always"}}};
}

/// Which of the listed bikes sharing its id a bike is: its place among them, and how many there are.
struct BikeCopy {
    std::size_t index = 0;
    std::size_t of = 1;
    bool operator==(const BikeCopy&) const = default;
};

/// The stored preferences: where projects and exports go, whether imports are copied, the saved looks and
/// bikes, and the recent projects. Read once when made; every assignment writes its key at once (equal
/// values too, though a list set as it stands changes nothing), each write one read-modify-write of the
/// shared settings file, so that another process's keys, bikes, looks and recent projects made meanwhile
/// are kept.
///
/// Linux has no bookmarks: folders and recent projects are kept by path alone ("…Bookmark" keys are never
/// written, "recentProjectBookmarks" holds one empty entry per path, stored bookmark data is ignored). A
/// stored value of the wrong type reads as the field's default. A saved look that cannot be read, or a bike
/// whose id cannot, is left out of the list and kept in the file as it stands, so that a hand edit or a newer
/// program's entry never costs the others. The bikes follow the file: what another process stores shows
/// here without a restart. A change the file cannot take (a newer version keeps the value in another form, or
/// another window changed a list in a way the two changes cannot share) is not written over it: `unsaved`
/// says so once, and a value of another form keeps this window's change for the run. GUI thread only.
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
    /// Replaces the saved looks that read; the entries that do not stay in their places. Each change of the
    /// looks writes only what it changed in the list as the file holds it then: looks another process saved
    /// meanwhile are kept (and taken in), and so are keys of a newer version inside a look.
    void setSavedLooks(std::vector<ImageLook> looks);
    void addSavedLook(const ImageLook& look);
    /// Removes every saved look with that id.
    void removeSavedLooks(const std::string& id);

    /// The bikes the stored list holds, in its order: every entry whose id reads, read as far as this version
    /// can (`unreadBikeKeys`). Two entries may share an id (a block copied by hand in the file): each is
    /// listed, and told apart from the others of its id by what it holds and by its order among them
    /// (`copyOf`).
    const std::vector<EngineProfile>& bikes() const { return bikes_; }
    /// The keys of the listed bike at `index` that this version cannot read (an engine cycle of a newer
    /// version), or that it lacks: they start as a new bike's, and stay in the file as stored through every
    /// change of the bike. Empty for a bike read whole.
    const std::vector<std::string>& unreadBikeKeys(std::size_t index) const;
    /// The listed bikes read whole: those a reading can be made with.
    std::vector<EngineProfile> bikesReadWhole() const;
    /// Which of the listed bikes sharing its id the one at `index` is.
    BikeCopy copyOf(std::size_t index) const;
    /// Replaces the listed bikes; the entries that are not listed stay in their places.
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
    /// Takes `projectFile` (by standardized path) out of the recent list as the settings file holds it now: a file
    /// that is no longer the project's, which an open and a save would take for it.
    void forgetRecent(const std::filesystem::path& projectFile);
    /// Runs `stored` on this object's thread once every preference changed so far is on disk (never when
    /// they cannot be stored, or the object is gone first).
    void whenStored(std::function<void()> stored);
    /// Whether preferences changed so far are not on disk yet (another editor holds the file's lock, or a write
    /// failed and they wait for the next), and a try to write those a failed write kept, now.
    bool storing() const;
    void retryStoring();
    /// Why the last write of the preferences failed, while none has succeeded since.
    std::optional<std::string> storingFailure() const;
    /// The preferences not on disk yet get their last try (`SettingsStore::lastChance`); `done` hears, on this
    /// object's thread, what became of them.
    void lastStoringChance(double seconds, std::function<void(const StoringOutcome&)> done);
    /// Saves what this editor changed in a bike, `from` as it started and `to` as it is now (one id; `copy`
    /// says which of the listed bikes of that id it was), in the bike as the file holds it when written: only
    /// what changed from `from` to `to` is written, at every depth (learned rides one by one, a gearing's
    /// sprockets apart from its tire, gear by gear), so that what another editor changed in the same bike
    /// meanwhile and keys of a newer version stay. Of bikes sharing its id, the change goes into the one that
    /// holds what `from` held, and only where none does and none of them came or went, into the one at its
    /// place among them. Without `from`, a listed bike's change is counted from the bike as listed. A bike the
    /// list does not hold is added at the end only when this editor does not list it (a new one, or one kept
    /// by a project or a reading): one it listed was removed by another editor and is not brought back
    /// unasked: once written, `removedBike` holds it. Taken by value, as a listed bike may be passed.
    void saveBikeChanges(std::optional<EngineProfile> from, EngineProfile to, BikeCopy copy = {});
    /// `saveBikeChanges` from the first listed bike of the profile's id: replaces it in its place, else adds
    /// it at the end.
    void saveBike(const EngineProfile& profile);
    /// Removes the listed bike that holds what `asked` held when the rider was asked (`copy` says which of the
    /// bikes sharing its id it was then), and no other, from the list as the file holds it (as `saveBike`). Where
    /// none holds it any more, only a bike whose id no other shares is still that one; else it is gone (another
    /// window removed it) and nothing goes, whatever bike of its id stands at its place now. Taken by value:
    /// callers pass a listed bike, which the new list replaces.
    void removeBike(EngineProfile asked, BikeCopy copy = {});
    /// A bike this editor saved after another editor had removed it: as this editor had it before the change
    /// (none when it had none), as it was to be saved, and how many bikes of its id were still listed then.
    struct RemovedBike {
        std::optional<EngineProfile> from;
        EngineProfile to;
        std::size_t others = 0;
        bool operator==(const RemovedBike&) const = default;
    };
    /// The question whether to add it back (`addBikeBack`) stands while it is set.
    const std::optional<RemovedBike>& removedBike() const { return removedBike_; }
    void setRemovedBike(std::optional<RemovedBike> bike);
    /// The rider's answer: saves the bike as any save does where another editor stored it again meanwhile (a
    /// bike of its id listed beyond those listed when it was found gone), else adds it back whole, at the end.
    void addBikeBack(const RemovedBike& bike);
    /// Says, through `unsaved`, that a change of the settings (of the bike named `what`; empty: of another
    /// preference) was not made where `refused` says; nothing for none. `change` tells the change (what it wanted
    /// written): the same change refused again is not said again, each other one is, in whatever words.
    void tellUnsaved(const std::string& what, const std::vector<base::Refusal>& refused, const std::string& change);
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
    /// A change the settings file did not take, as the alert's text; each text once.
    void unsaved(const std::string& message);

private:
    void storeFolder(const std::filesystem::path& folder, std::string_view stem);
    void storeRecents();
    /// Lists the bikes the stored object holds; those listed before and not now were removed by another
    /// editor (`removedElsewhere_`). Whether the list changed.
    bool takeBikes(const base::Json& stored);
    /// The listed bike of `id` that holds what `held` held, else the one at its place among those of its id
    /// where as many are listed as `copy` says.
    std::optional<std::size_t> listedAt(const base::Uuid& id, const std::optional<EngineProfile>& held,
                                        BikeCopy copy) const;
    /// A change of the keys `before` and `after` hold, `what` named in its refusal.
    base::Json changeKeys(base::Json before, base::Json after, std::string what);

    SettingsStore& store_;
    std::filesystem::path projectsFolder_;
    bool exportsPerProject_ = true;
    std::filesystem::path exportsFolder_;
    ImportCopy importCopy_ = ImportCopy::never;
    std::vector<ImageLook> savedLooks_;
    std::vector<EngineProfile> bikes_;
    std::vector<std::vector<std::string>> unreadBikeKeys_;  // one for each listed bike
    std::vector<std::filesystem::path> recentProjects_;
    double editorPanelHeight_ = 0;
    std::optional<RemovedBike> removedBike_;
    // Bikes this editor listed that another editor removed since: saved again, they are not added unasked.
    std::set<base::Uuid> removedElsewhere_;
    std::set<std::string> told_;  // the `unsaved` texts said, each with the change it was said of
};

/// A path as compared for identity: "." and ".." steps resolved in the text and no trailing separator.
std::filesystem::path standardized(const std::filesystem::path& path);
/// Whether the standardized `file` lies below the standardized `folder` (a sibling "<folder> 2" does not).
bool liesInside(const std::filesystem::path& file, const std::filesystem::path& folder);
/// The path with the home folder written "~".
std::string homeAbbreviated(const std::filesystem::path& path);

}  // namespace quarrow::app
