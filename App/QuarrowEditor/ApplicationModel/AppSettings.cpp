#include "ApplicationModel/AppSettings.h"

#include "ApplicationModel/RenameRecord.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Platform/Foundation/Utf8.h"
#include "Support/SettingsStore.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace quarrow::app {

namespace {

using base::Json;

constexpr const char* kLooks = "savedLooks";
constexpr const char* kBikes = "bikes";
constexpr const char* kRecentPaths = "recentProjectPaths";
constexpr const char* kRecentBookmarks = "recentProjectBookmarks";
constexpr const char* kPanelHeight = "editorPanelHeight";

const Json* memberOf(const Json& object, std::string_view key) {
    return object.is_object() ? base::json::member(object, key) : nullptr;
}

template <class T>
std::optional<T> decoded(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    try {
        return T::fromJson(element);
    } catch (const base::DataError&) {
        return std::nullopt;
    }
}

/// The entries that read; the others stay in the file (`storeList`).
template <class T>
std::vector<T> decodedList(const Json* list) {
    std::vector<T> values;
    if (!list || !list->is_array()) return values;
    for (const auto& element : *list) {
        if (auto value = decoded<T>(element)) values.push_back(std::move(*value));
    }
    return values;
}

bool encodable(const Json& value) {
    try {
        base::writeJson(value, base::Layout::compact, base::Slashes::plain);
        return true;
    } catch (const base::DataError& error) {
        std::fprintf(stderr, "Olvara: a preference was not stored: %s\n", error.what());
        return false;
    }
}

/// Writes `values` under `key` in place of the stored entries that read as a `T`, one for one in order; the
/// stored entries that do not read stay where they are, as stored, and values beyond the readable entries
/// follow the last of them.
template <class T>
void storeList(SettingsStore& store, const char* key, const std::vector<T>& values) {
    Json encoded = Json::array();
    for (const auto& value : values) {
        auto element = value.toJson();
        if (encodable(element)) encoded.push_back(std::move(element));
    }
    store.change([encoded = std::move(encoded), key](Json& object) {
        Json list = Json::array();
        auto next = encoded.begin();
        if (const Json* old = memberOf(object, key); old && old->is_array()) {
            for (const auto& element : *old) {
                if (!decoded<T>(element)) {
                    list.push_back(element);
                } else if (next != encoded.end()) {
                    list.push_back(*next++);
                }
            }
        }
        for (; next != encoded.end(); ++next) list.push_back(*next);
        object[key] = std::move(list);
    });
}

/// The stored list under `key` as it stands, entries that do not read included; empty when there is none.
Json storedList(const Json& object, const char* key) {
    const Json* stored = memberOf(object, key);
    return stored && stored->is_array() ? *stored : Json::array();
}

/// Whether a stored entry (of a learned ride, of a bike) has this id.
bool hasID(const Json& entry, std::string_view id) {
    const Json* stored = memberOf(entry, "id");
    return stored && stored->is_string() && stored->get_ref<const std::string&>() == id;
}

/// The learned rides of the stored bike `entry` with what was done to them between `from` and `to`: rides
/// forgotten go, rides learned (again) take their place or are added, and the others, those another editor
/// learned included, stay as stored. The bike keeps no learned gears once no ride is left.
void changeLearnedRides(Json& entry, const std::optional<LearnedGears>& from, const std::optional<LearnedGears>& to) {
    const std::vector<LearnedGears::Ride> none;
    const auto& before = from ? from->rides : none;
    const auto& after = to ? to->rides : none;
    const auto find = [](const std::vector<LearnedGears::Ride>& rides, const std::string& id) {
        const auto found = std::find_if(rides.begin(), rides.end(), [&](const auto& ride) { return ride.id == id; });
        return found == rides.end() ? nullptr : &*found;
    };
    Json learned = Json::object();
    if (const Json* stored = memberOf(entry, "learned"); stored && stored->is_object()) learned = *stored;
    Json rides = Json::array();
    if (const Json* stored = memberOf(learned, "rides"); stored && stored->is_array()) rides = *stored;
    for (const auto& ride : before) {
        if (find(after, ride.id)) continue;
        rides.erase(std::remove_if(rides.begin(), rides.end(), [&](const Json& e) { return hasID(e, ride.id); }),
                    rides.end());
    }
    for (const auto& ride : after) {
        if (const auto* was = find(before, ride.id); was && *was == ride) continue;
        const auto same = std::find_if(rides.begin(), rides.end(), [&](const Json& e) { return hasID(e, ride.id); });
        if (same != rides.end()) {
            *same = ride.toJson();
        } else {
            rides.push_back(ride.toJson());
        }
    }
    if (rides.empty()) {
        entry.erase("learned");
        return;
    }
    learned["rides"] = std::move(rides);
    entry["learned"] = std::move(learned);
}

/// The stored bike `entry` with the changes made between `from` and `to`: a key whose value changed takes
/// the new one (or goes, for a field emptied); every other key keeps what is stored, another editor's edit
/// or a newer version's key.
void changeBike(Json& entry, const EngineProfile& from, const EngineProfile& to) {
    const Json before = from.toJson();
    const Json after = to.toJson();
    for (const auto& [key, value] : after.items()) {
        const Json* was = memberOf(before, key);
        if (key != "learned" && (!was || *was != value)) entry[key] = value;
    }
    for (const auto& [key, value] : before.items())
        if (key != "learned" && !after.contains(key)) entry.erase(key);
    if (from.learned != to.learned) changeLearnedRides(entry, from.learned, to.learned);
}

std::optional<std::filesystem::path> loadFolder(const Json& stored, std::string_view stem) {
    const Json* path = memberOf(stored, std::string(stem) + "Path");
    if (!path || !path->is_string() || path->get_ref<const std::string&>().empty()) return std::nullopt;
    return std::filesystem::path(path->get<std::string>());
}

/// The stored recent list; nothing when none is stored as a list of texts (which starts the scan).
std::optional<std::vector<std::filesystem::path>> loadRecents(const Json& stored) {
    const Json* paths = memberOf(stored, kRecentPaths);
    if (!paths || !paths->is_array()) return std::nullopt;
    std::vector<std::filesystem::path> recents;
    for (const auto& path : *paths) {
        if (!path.is_string()) return std::nullopt;
        recents.emplace_back(path.get<std::string>());
    }
    return recents;
}

bool fileExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

/// The recent list as stored: the paths that are UTF-8 text (others cannot go into the file), each with an
/// empty bookmark.
void storeRecentList(Json& object, const std::vector<std::filesystem::path>& recents) {
    Json paths = Json::array();
    Json bookmarks = Json::array();
    for (const auto& project : recents) {
        if (!base::isValidUtf8(project.string())) continue;
        paths.push_back(project.string());
        bookmarks.push_back("");  // empty data: no bookmark can be made
    }
    object[kRecentPaths] = std::move(paths);
    object[kRecentBookmarks] = std::move(bookmarks);
}

/// `projectFile` first, then the entries of `recents` of another standardized path whose files exist, ten at
/// most.
std::vector<std::filesystem::path> noted(const std::filesystem::path& projectFile,
                                         const std::vector<std::filesystem::path>& recents) {
    const auto key = standardized(projectFile);
    std::vector<std::filesystem::path> result{projectFile};
    for (const auto& entry : recents) {
        if (standardized(entry) != key && fileExists(entry)) result.push_back(entry);
    }
    if (result.size() > AppSettings::kRecentLimit) result.resize(AppSettings::kRecentLimit);
    return result;
}

/// `recents` with each entry found in `settled` replaced by where its project is now, each standardized path
/// once.
std::vector<std::filesystem::path> settledRecents(
    const std::vector<std::filesystem::path>& recents,
    const std::map<std::filesystem::path, std::filesystem::path>& settled) {
    if (settled.empty()) return recents;
    std::vector<std::filesystem::path> result;
    std::set<std::filesystem::path> seen;
    for (const auto& entry : recents) {
        const auto found = settled.find(entry);
        const auto& now = found == settled.end() ? entry : found->second;
        if (seen.insert(standardized(now)).second) result.push_back(now);
    }
    return result;
}

}  // namespace

std::filesystem::path standardized(const std::filesystem::path& path) {
    auto normal = path.lexically_normal();
    if (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();
    return normal;
}

bool liesInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const std::string path = standardized(file).string();
    std::string prefix = standardized(folder).string();
    if (prefix.empty()) return false;
    if (prefix.back() != '/') prefix += '/';
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

std::string homeAbbreviated(const std::filesystem::path& path) {
    const std::string home = QDir::homePath().toStdString();
    const std::string text = path.string();
    if (!home.empty() && (text == home || text.starts_with(home + "/"))) return "~" + text.substr(home.size());
    return text;
}

AppSettings::AppSettings(SettingsStore& store, QObject* parent) : QObject(parent), store_(store) {
    const Json stored = store_.read();
    projectsFolder_ = loadFolder(stored, "projectsFolder").value_or(defaultFolder());
    exportsFolder_ = loadFolder(stored, "exportsFolder").value_or(defaultFolder());
    if (const Json* value = memberOf(stored, "exportsPerProject"); value && value->is_boolean()) {
        exportsPerProject_ = value->get<bool>();
    }
    if (const Json* value = memberOf(stored, "importCopy"); value && value->is_string()) {
        importCopy_ =
            base::fromStoredText<ImportCopy>(value->get_ref<const std::string&>()).value_or(ImportCopy::never);
    }
    if (const Json* value = memberOf(stored, kPanelHeight); value && value->is_number()) {
        editorPanelHeight_ = value->get<double>();
    }
    savedLooks_ = decodedList<ImageLook>(memberOf(stored, kLooks));
    bikes_ = decodedList<EngineProfile>(memberOf(stored, kBikes));
    // Written back as the file holds it then: another editor may have noted a project since it was read.
    auto scan = loadRecents(stored) ? std::vector<std::filesystem::path>() : projectFiles(projectsFolder_);
    // A rename a crash cut short is settled before the list is shown, so that its entry names the project's
    // file as it is now. A record another editor still works through is not found; those settled stay held
    // until the list naming where their projects are now is on disk, and go then.
    std::map<std::filesystem::path, std::filesystem::path> settled;
    std::vector<RenameRecord> records;
    for (const auto& entry : loadRecents(stored).value_or(scan)) {
        if (auto record = RenameRecord::find(projectFolder(entry))) {
            settled.emplace(entry, record->settle(entry));
            records.push_back(std::move(*record));
        }
    }
    const Json merged = store_.change([scan = std::move(scan), settled = std::move(settled)](Json& object) {
        storeRecentList(object, settledRecents(loadRecents(object).value_or(scan), settled));
    });
    recentProjects_ = loadRecents(merged).value_or(std::vector<std::filesystem::path>());
    if (!records.empty())
        whenStored([records = std::move(records)] {
            for (const auto& record : records) record.remove();
        });
}

void AppSettings::whenStored(std::function<void()> stored) { store_.whenWritten(this, std::move(stored)); }

void AppSettings::setProjectsFolder(std::filesystem::path folder) {
    set(Field::projectsFolder, projectsFolder_, std::move(folder));
    storeFolder(projectsFolder_, "projectsFolder");
}

void AppSettings::setExportsPerProject(bool value) {
    set(Field::exportsPerProject, exportsPerProject_, value);
    store_.change([value](Json& object) { object["exportsPerProject"] = value; });
}

void AppSettings::setExportsFolder(std::filesystem::path folder) {
    set(Field::exportsFolder, exportsFolder_, std::move(folder));
    storeFolder(exportsFolder_, "exportsFolder");
}

void AppSettings::setImportCopy(ImportCopy value) {
    set(Field::importCopy, importCopy_, value);
    store_.change([value](Json& object) { object["importCopy"] = std::string(base::storedText(value)); });
}

void AppSettings::setEditorPanelHeight(double height) {
    // JSON holds no NaN or infinity; such a height means none chosen.
    const double stored = std::isfinite(height) ? height : 0.0;
    set(Field::editorPanelHeight, editorPanelHeight_, stored);
    store_.change([stored](Json& object) { object[kPanelHeight] = stored; });
}

void AppSettings::setSavedLooks(std::vector<ImageLook> looks) {
    set(Field::savedLooks, savedLooks_, std::move(looks));
    storeList(store_, kLooks, savedLooks_);
}

void AppSettings::addSavedLook(const ImageLook& look) {
    const Json element = look.toJson();
    const bool storable = encodable(element);
    const Json merged = store_.change([element, storable](Json& object) {
        if (!storable) return;
        Json list = storedList(object, kLooks);
        list.push_back(element);
        object[kLooks] = std::move(list);
    });
    savedLooks_ = decodedList<ImageLook>(memberOf(merged, kLooks));
    notify(Field::savedLooks);
}

void AppSettings::removeSavedLooks(const std::string& id) {
    const Json merged = store_.change([id](Json& object) {
        Json list = Json::array();
        for (const auto& entry : storedList(object, kLooks)) {
            const auto look = decoded<ImageLook>(entry);
            if (!look || look->id != id) list.push_back(entry);
        }
        object[kLooks] = std::move(list);
    });
    savedLooks_ = decodedList<ImageLook>(memberOf(merged, kLooks));
    notify(Field::savedLooks);
}

void AppSettings::setBikes(std::vector<EngineProfile> bikes) {
    set(Field::bikes, bikes_, std::move(bikes));
    storeList(store_, kBikes, bikes_);
}

void AppSettings::setRecentProjects(std::vector<std::filesystem::path> projects) {
    set(Field::recentProjects, recentProjects_, std::move(projects));
    storeRecents();
}

void AppSettings::storeFolder(const std::filesystem::path& folder, std::string_view stem) {
    const bool isDefaultFolder = standardized(folder) == standardized(defaultFolder());
    const bool storable = base::isValidUtf8(folder.string());
    store_.change([isDefaultFolder, storable, stem = std::string(stem), path = folder.string()](Json& object) {
        // No bookmark is made on Linux; one left by another program would name another folder.
        object.erase(stem + "Bookmark");
        if (isDefaultFolder) {
            object.erase(stem + "Path");
        } else if (storable) {
            object[stem + "Path"] = path;
        }
    });
}

void AppSettings::storeRecents() {
    // A name that is no UTF-8 text cannot go into the file; the project stays listed for this run.
    store_.change([recents = recentProjects_](Json& object) { storeRecentList(object, recents); });
}

std::vector<std::filesystem::path> AppSettings::existingRecents() const {
    std::vector<std::filesystem::path> found;
    std::copy_if(recentProjects_.begin(), recentProjects_.end(), std::back_inserter(found), fileExists);
    return found;
}

bool AppSettings::isDefault() const {
    const auto folder = standardized(defaultFolder());
    return standardized(projectsFolder_) == folder && standardized(exportsFolder_) == folder && exportsPerProject_ &&
           importCopy_ == ImportCopy::never;
}

void AppSettings::rereadRecents() {
    store_.reread(this, [this](const Json& stored) {
        auto listed = loadRecents(stored).value_or(std::vector<std::filesystem::path>());
        // This run's projects whose names the file cannot hold stay listed after those it does.
        for (const auto& entry : recentProjects_)
            if (!base::isValidUtf8(entry.string())) listed.push_back(entry);
        set(Field::recentProjects, recentProjects_, std::move(listed));
    });
}

void AppSettings::noteRecent(const std::filesystem::path& projectFile) {
    // Noted in the list the file holds, under its lock: another editor's projects noted since stay.
    const Json merged = store_.change([projectFile](Json& object) {
        storeRecentList(object, noted(projectFile, loadRecents(object).value_or(std::vector<std::filesystem::path>())));
    });
    auto others = loadRecents(merged).value_or(std::vector<std::filesystem::path>());
    // This run's projects whose names the file cannot hold stay listed after those it does.
    for (const auto& entry : recentProjects_)
        if (!base::isValidUtf8(entry.string())) others.push_back(entry);
    set(Field::recentProjects, recentProjects_, noted(projectFile, others));
}

void AppSettings::saveBikeChanges(std::optional<EngineProfile> from, EngineProfile to) {
    const Json element = to.toJson();
    const bool storable = encodable(element);
    const bool listed =
        removedElsewhere_.contains(to.id) ||
        std::any_of(bikes_.begin(), bikes_.end(), [&](const EngineProfile& b) { return b.id == to.id; });
    // Applied to the list as the file holds it when written, which another editor may have changed since.
    const Json merged = store_.change([element, storable, from, to, listed](Json& object) {
        if (!storable) return;
        Json list = storedList(object, kBikes);
        const auto same = std::find_if(list.begin(), list.end(), [&](const Json& entry) {
            const auto bike = decoded<EngineProfile>(entry);
            return bike && bike->id == to.id;
        });
        if (same == list.end()) {
            if (listed) return;  // removed by another editor: asked about once written
            list.push_back(element);
        } else if (from) {
            changeBike(*same, *from, to);
        } else {
            *same = element;
        }
        object[kBikes] = std::move(list);
    });
    takeBikes(decodedList<EngineProfile>(memberOf(merged, kBikes)));
    notify(Field::bikes);
    if (!listed || !storable) return;
    whenStored([this, to] {
        // The list as written, with whatever another editor did to it.
        const auto before = bikes_;
        takeBikes(decodedList<EngineProfile>(memberOf(store_.read(), kBikes)));
        if (bikes_ != before) notify(Field::bikes);
        if (removedElsewhere_.contains(to.id)) setRemovedBike(to);
    });
}

void AppSettings::takeBikes(std::vector<EngineProfile> stored) {
    for (const auto& bike : bikes_) removedElsewhere_.insert(bike.id);
    for (const auto& bike : stored) removedElsewhere_.erase(bike.id);
    bikes_ = std::move(stored);
}

void AppSettings::saveBike(const EngineProfile& profile) {
    const auto listed =
        std::find_if(bikes_.begin(), bikes_.end(), [&](const EngineProfile& bike) { return bike.id == profile.id; });
    saveBikeChanges(listed != bikes_.end() ? std::optional<EngineProfile>(*listed) : std::nullopt, profile);
}

void AppSettings::setRemovedBike(std::optional<EngineProfile> bike) {
    set(Field::removedBike, removedBike_, std::move(bike));
}

void AppSettings::addBikeBack(const EngineProfile& bike) {
    removedElsewhere_.erase(bike.id);
    saveBikeChanges(std::nullopt, bike);
}

void AppSettings::removeBike(base::Uuid id) {
    const Json merged = store_.change([id](Json& object) {
        Json list = Json::array();
        if (const Json* stored = memberOf(object, kBikes); stored && stored->is_array()) {
            for (const auto& entry : *stored) {
                const auto bike = decoded<EngineProfile>(entry);
                if (!bike || bike->id != id) list.push_back(entry);
            }
        }
        object[kBikes] = std::move(list);
    });
    takeBikes(decodedList<EngineProfile>(memberOf(merged, kBikes)));
    removedElsewhere_.erase(id);  // removed here: saving it again adds it back
    notify(Field::bikes);
}

void AppSettings::resetLocations() {
    setProjectsFolder(defaultFolder());
    setExportsFolder(defaultFolder());
    setExportsPerProject(true);
    setImportCopy(ImportCopy::never);
}

std::filesystem::path AppSettings::projectFolder(const std::optional<std::filesystem::path>& projectFile) const {
    if (!projectFile) return projectsFolder_ / "Untitled";
    const auto parent = projectFile->parent_path();
    const auto base = projectFile->stem();
    if (parent.filename().string() == base.string()) return parent;
    return parent / base;
}

bool AppSettings::isUnsavedFolder(const std::filesystem::path& folder) const {
    const auto shared = projectFolder(std::nullopt);
    // A drive that ignores letter case takes "untitled" for the same folder.
    return base::asciiLowercased(standardized(folder).string()) ==
               base::asciiLowercased(standardized(shared).string()) ||
           base::sameFile(folder, shared);
}

std::filesystem::path AppSettings::projectExportsFolder(const std::optional<std::filesystem::path>& projectFile) const {
    return exportsPerProject_ ? projectFolder(projectFile) / "exports" : exportsFolder_;
}

std::filesystem::path AppSettings::moviesFolder() {
    const auto movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!movies.isEmpty()) return movies.toStdString();
    return (QDir::homePath() + "/Videos").toStdString();
}

std::filesystem::path AppSettings::defaultFolder() {
    const auto movies = moviesFolder();
    const auto current = movies / "Olvara";
    if (fileExists(current)) return current;
    const auto older = movies / "Quarrow Editor";
    if (fileExists(older)) return older;
    return current;
}

std::filesystem::path AppSettings::prepare(const std::filesystem::path& folder) {
    std::error_code ignored;  // the write that follows reports what went wrong
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::string AppSettings::safeName(std::string_view name) {
    std::string text(name);
    std::replace(text.begin(), text.end(), '/', '-');
    std::replace(text.begin(), text.end(), ':', '-');
    const std::string trimmed(base::trimmed(text, base::Blanks::unicodeWhiteSpace));
    // Not "Untitled": that folder is the one projects never saved share.
    if (trimmed.empty() || trimmed.front() == '.') return "Untitled Project";
    return trimmed;
}

std::vector<std::filesystem::path> AppSettings::projectFiles(const std::filesystem::path& folder) {
    struct Candidate {
        std::filesystem::path path;
        std::filesystem::file_time_type modified;
    };
    std::vector<Candidate> candidates;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return {};
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        std::filesystem::path candidate = entry.path();
        if (base::asciiLowercased(entry.path().extension().string()) != ".json") {
            candidate = entry.path() / (name + ".json");
            if (!fileExists(candidate)) continue;
        }
        std::error_code unreadable;
        auto modified = std::filesystem::last_write_time(candidate, unreadable);
        if (unreadable) modified = std::filesystem::file_time_type::min();
        candidates.push_back({std::move(candidate), modified});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.modified > b.modified; });
    if (candidates.size() > kRecentLimit) candidates.resize(kRecentLimit);
    std::vector<std::filesystem::path> files;
    for (auto& candidate : candidates) files.push_back(std::move(candidate.path));
    return files;
}

}  // namespace quarrow::app
