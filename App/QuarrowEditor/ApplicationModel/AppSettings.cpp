#include "ApplicationModel/AppSettings.h"

#include "ApplicationModel/RenameRecord.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonChanges.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Platform/Foundation/Utf8.h"
#include "Support/MessageText.h"
#include "Support/RefusalText.h"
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

/// The entries that read; the others stay in the file as they are.
template <class T>
std::vector<T> decodedList(const Json* list) {
    std::vector<T> values;
    if (!list || !list->is_array()) return values;
    for (const auto& element : *list) {
        if (auto value = decoded<T>(element)) values.push_back(std::move(*value));
    }
    return values;
}

/// The listed values as a change compares them.
template <class T>
Json listed(const std::vector<T>& values) {
    Json list = Json::array();
    for (const auto& value : values) list.push_back(value.toJson());
    return list;
}

/// The bike as a change compares it: one without learned gears holds an empty list of learned rides, so
/// that forgetting the last ride this editor knew forgets that ride, not those another editor learned since.
Json comparedBike(const EngineProfile& bike) {
    Json entry = bike.toJson();
    if (!entry.contains("learned")) entry["learned"] = {{"rides", Json::array()}};
    return entry;
}

Json comparedBikes(const std::vector<EngineProfile>& bikes) {
    Json list = Json::array();
    for (const auto& bike : bikes) list.push_back(comparedBike(bike));
    return list;
}

/// A bike keeps no learned gears once no ride is left.
void dropEmptyLearning(Json& object) {
    const auto list = object.find(kBikes);
    if (list == object.end() || !list->is_array()) return;
    const Json none = {{"rides", Json::array()}};
    for (auto& entry : *list) {
        if (!entry.is_object()) continue;
        if (const auto learned = entry.find("learned"); learned != entry.end() && *learned == none)
            entry.erase(learned);
    }
}

/// Applies to the stored bikes what changed from `before` to `after`, each the list as compared; `dropped` are
/// the places where working out `after` left the change out already (another window's change to the bike as this
/// one lists it), told with those the write refuses.
SettingsStore::Change bikeChange(Json before, Json after, std::vector<base::Refusal> dropped = {}) {
    return [before = Json{{kBikes, std::move(before)}}, after = Json{{kBikes, std::move(after)}},
            dropped = std::move(dropped)](Json& object, base::OtherForms forms) {
        auto refused = applySettingsChange(object, before, after, forms);
        dropEmptyLearning(object);
        refused.insert(refused.end(), dropped.begin(), dropped.end());
        return refused;
    };
}

/// `listed`, one bike as this editor lists it now, with what changed from `from` to `to`, and where that change
/// was left out (places within the list of bikes).
base::Merged bikeChangedFrom(const Json& listed, const Json& from, const Json& to) {
    auto merged =
        base::applyChanges(listed, from, to, settingsEntryIdentity(), base::OtherForms::replace, settingsWholeValues());
    for (auto& refusal : merged.refused)
        refusal.place = std::string(kBikes) + "/*" + (refusal.place.empty() ? "" : "/" + refusal.place);
    return merged;
}

/// Whether the stored list holds a bike of that id, whether this version reads it or not.
bool holdsBike(const Json& object, const base::Uuid& id) {
    const Json* list = memberOf(object, kBikes);
    if (!list || !list->is_array()) return false;
    const auto identity = settingsEntryIdentity();
    return std::any_of(list->begin(), list->end(),
                       [&](const Json& entry) { return identity(kBikes, entry) == id.text(); });
}

bool isBikeGone(const base::Refusal& refusal) {
    return refusal.reason == base::Refusal::Reason::removedElsewhere && refusal.place == std::string(kBikes) + "/*";
}

/// Where the listed bikes of that id stand.
std::vector<std::size_t> namesakes(const std::vector<EngineProfile>& bikes, const base::Uuid& id) {
    std::vector<std::size_t> places;
    for (std::size_t index = 0; index < bikes.size(); ++index)
        if (bikes[index].id == id) places.push_back(index);
    return places;
}

/// How a refusal names the preference at `place`, the bike's own keys as "its …".
std::string settingName(std::string_view place) {
    const auto head = placeHead(place);
    if (head == kBikes) {
        const auto key = placeInEntry(place);
        if (key.empty()) return place == kBikes ? "the bikes" : "it";
        if (key == "learned") return "its learned gears";
        if (key == "gearing") return place.find("/gears") != std::string_view::npos ? "its gears" : "its gearing";
        return "its " + std::string(key);
    }
    if (head == kLooks) return "the saved looks";
    if (head == "visibleLanes") return "the data lanes shown";
    if (head == kPanelHeight) return "the height of the editor's bottom panel";
    if (head == "exportsPerProject") return "where exports go";
    if (head == "importCopy") return "when imported files are copied";
    if (head == "logo") return "the logo";
    if (head == "projectsFolderPath") return "the projects folder";
    if (head == "exportsFolderPath") return "the exports folder";
    if (head == kRecentPaths || head == kRecentBookmarks) return "the recent projects";
    return std::string(head);
}

/// A stored bike as this version lists it, with the keys it could not read.
struct ReadBike {
    EngineProfile bike;
    std::vector<std::string> unread;
};

/// A stored bike read whole, or else, when its id reads, as far as it reads: each key that does not read
/// (an engine cycle of a newer version) and each required key it lacks keeps the value a new bike starts
/// with, and is named in `unread`. An entry without an id that reads is not listed.
std::optional<ReadBike> readBike(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    try {
        return ReadBike{EngineProfile::fromJson(entry), {}};
    } catch (const base::DataError&) {
    }
    const Json* id = memberOf(entry, "id");
    const auto uuid = id && id->is_string() ? base::Uuid::parse(id->get_ref<const std::string&>()) : std::nullopt;
    if (!uuid) return std::nullopt;
    EngineProfile start;
    start.id = *uuid;
    Json readable = start.toJson();
    std::vector<std::string> unread;
    for (const auto& [key, value] : readable.items())
        if (!entry.contains(key)) unread.push_back(key);
    for (const auto& [key, value] : entry.items()) {
        Json trial = readable;
        trial[key] = value;
        try {
            EngineProfile::fromJson(trial);
            readable = std::move(trial);
        } catch (const base::DataError&) {
            unread.push_back(key);
        }
    }
    std::sort(unread.begin(), unread.end());
    return ReadBike{EngineProfile::fromJson(readable), std::move(unread)};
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

bool isTextList(const Json* value) {
    return value && value->is_array() &&
           std::all_of(value->begin(), value->end(), [](const Json& entry) { return entry.is_string(); });
}

/// The recent list stored through the change helper: the paths that are UTF-8 text (others cannot go into the
/// file), each with an empty bookmark. Lists of texts, as this version keeps them, take it; a list a newer version
/// keeps in another form stays as it is, refused.
SettingsStore::Refusals storeRecentList(Json& object, const std::vector<std::filesystem::path>& recents,
                                        base::OtherForms forms) {
    Json after = {{kRecentPaths, Json::array()}, {kRecentBookmarks, Json::array()}};
    for (const auto& project : recents) {
        if (!base::isValidUtf8(project.string())) continue;
        after[kRecentPaths].push_back(project.string());
        after[kRecentBookmarks].push_back("");  // empty data: no bookmark can be made
    }
    // The lists go together: this version replaces them only where it reads both.
    bool readable = true;
    for (const char* key : {kRecentPaths, kRecentBookmarks})
        if (const Json* list = memberOf(object, key); list && !isTextList(list)) readable = false;
    Json known = Json::object();
    for (const char* key : {kRecentPaths, kRecentBookmarks})
        if (const Json* list = memberOf(object, key); readable && list) known[key] = *list;
    return applySettingsChange(object, known, after, forms);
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
    takeBikes(stored);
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
    // The app's own bookkeeping, not the rider's change: a list a newer version keeps in another form stays, unsaid.
    const Json merged =
        store_.change([scan = std::move(scan), settled = std::move(settled)](Json& object, base::OtherForms forms) {
            return storeRecentList(object, settledRecents(loadRecents(object).value_or(scan), settled), forms);
        });
    recentProjects_ = loadRecents(merged).value_or(std::vector<std::filesystem::path>());
    if (!records.empty())
        whenStored([records = std::move(records)] {
            for (const auto& record : records) record.remove();
        });
    // Another editor's bikes show here as soon as it stores them.
    store_.watch(this, [this](const Json& stored) {
        if (takeBikes(stored)) notify(Field::bikes);
    });
}

void AppSettings::whenStored(std::function<void()> stored) { store_.whenWritten(this, std::move(stored)); }

void AppSettings::setProjectsFolder(std::filesystem::path folder) {
    set(Field::projectsFolder, projectsFolder_, std::move(folder));
    storeFolder(projectsFolder_, "projectsFolder");
}

void AppSettings::setExportsPerProject(bool value) {
    set(Field::exportsPerProject, exportsPerProject_, value);
    changeKeys(Json::object(), {{"exportsPerProject", value}}, {});
}

void AppSettings::setExportsFolder(std::filesystem::path folder) {
    set(Field::exportsFolder, exportsFolder_, std::move(folder));
    storeFolder(exportsFolder_, "exportsFolder");
}

void AppSettings::setImportCopy(ImportCopy value) {
    set(Field::importCopy, importCopy_, value);
    changeKeys(Json::object(), {{"importCopy", std::string(base::storedText(value))}}, {});
}

void AppSettings::setEditorPanelHeight(double height) {
    // JSON holds no NaN or infinity; such a height means none chosen.
    const double stored = std::isfinite(height) ? height : 0.0;
    set(Field::editorPanelHeight, editorPanelHeight_, stored);
    changeKeys(Json::object(), {{kPanelHeight, stored}}, {});
}

Json AppSettings::changeKeys(Json before, Json after, std::string what) {
    std::string change = after.dump();
    return store_.changeFrom(std::move(before), std::move(after), this,
                             [this, what = std::move(what), change = std::move(change)](
                                 const SettingsStore::Refusals& refused) { tellUnsaved(what, refused, change); });
}

void AppSettings::tellUnsaved(const std::string& what, const std::vector<base::Refusal>& refused,
                              const std::string& change) {
    if (refused.empty()) return;
    const std::string message =
        "Couldn't save " +
        (what.empty() ? std::string("your settings") : "\u201c" + isolatedName(what) + "\u201d in your settings") +
        ": " + refusalText(refused, "the settings file", settingName);
    // Each loss once: the same change refused again loses nothing new; another one refused in the same words does.
    if (told_.insert(message + '\x1f' + change).second) Q_EMIT unsaved(message);
}

void AppSettings::setSavedLooks(std::vector<ImageLook> looks) {
    const Json merged = changeKeys({{kLooks, listed(savedLooks_)}}, {{kLooks, listed(looks)}}, {});
    set(Field::savedLooks, savedLooks_, decodedList<ImageLook>(memberOf(merged, kLooks)));
}

void AppSettings::addSavedLook(const ImageLook& look) {
    auto looks = savedLooks_;
    looks.push_back(look);
    const Json merged = changeKeys({{kLooks, listed(savedLooks_)}}, {{kLooks, listed(looks)}}, {});
    savedLooks_ = decodedList<ImageLook>(memberOf(merged, kLooks));
    notify(Field::savedLooks);
}

void AppSettings::removeSavedLooks(const std::string& id) {
    auto looks = savedLooks_;
    std::erase_if(looks, [&](const ImageLook& look) { return look.id == id; });
    const Json merged = changeKeys({{kLooks, listed(savedLooks_)}}, {{kLooks, listed(looks)}}, {});
    savedLooks_ = decodedList<ImageLook>(memberOf(merged, kLooks));
    notify(Field::savedLooks);
}

void AppSettings::setBikes(std::vector<EngineProfile> bikes) {
    Json after = comparedBikes(bikes);
    const auto said = [this, change = after.dump()](const SettingsStore::Refusals& refused) {
        tellUnsaved({}, refused, change);
    };
    if (takeBikes(store_.change(bikeChange(comparedBikes(bikes_), std::move(after)), this, said))) notify(Field::bikes);
}

void AppSettings::setRecentProjects(std::vector<std::filesystem::path> projects) {
    set(Field::recentProjects, recentProjects_, std::move(projects));
    storeRecents();
}

void AppSettings::storeFolder(const std::filesystem::path& folder, std::string_view stem) {
    const bool isDefaultFolder = standardized(folder) == standardized(defaultFolder());
    const bool storable = base::isValidUtf8(folder.string());
    const std::string key = std::string(stem) + "Path";
    // The default folder is no key at all; a name that is no UTF-8 text cannot go into the file.
    Json after = Json::object();
    if (!isDefaultFolder && storable) after[key] = folder.string();
    std::string change = after.dump();
    store_.change(
        [isDefaultFolder, storable, stem = std::string(stem), key, after = std::move(after)](
            Json& object, base::OtherForms forms) -> SettingsStore::Refusals {
            // No bookmark is made on Linux; one left by another program would name another folder.
            object.erase(stem + "Bookmark");
            if (!isDefaultFolder && !storable) return {};
            // Only a path this version reads is its to replace: a newer version's form of it stays.
            Json known = Json::object();
            if (const Json* stored = memberOf(object, key); stored && stored->is_string()) known[key] = *stored;
            return applySettingsChange(object, known, after, forms);
        },
        this,
        [this, change = std::move(change)](const SettingsStore::Refusals& refused) {
            tellUnsaved({}, refused, change);
        });
}

void AppSettings::storeRecents() {
    // A name that is no UTF-8 text cannot go into the file; the project stays listed for this run.
    std::string change;
    for (const auto& project : recentProjects_) change += project.string() + '\n';
    store_.change([recents = recentProjects_](
                      Json& object, base::OtherForms forms) { return storeRecentList(object, recents, forms); },
                  this,
                  [this, change = std::move(change)](const SettingsStore::Refusals& refused) {
                      tellUnsaved({}, refused, change);
                  });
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
    // The app's own bookkeeping, as at start: a list of another form stays, unsaid.
    const Json merged = store_.change([projectFile](Json& object, base::OtherForms forms) {
        return storeRecentList(
            object, noted(projectFile, loadRecents(object).value_or(std::vector<std::filesystem::path>())), forms);
    });
    auto others = loadRecents(merged).value_or(std::vector<std::filesystem::path>());
    // This run's projects whose names the file cannot hold stay listed after those it does.
    for (const auto& entry : recentProjects_)
        if (!base::isValidUtf8(entry.string())) others.push_back(entry);
    set(Field::recentProjects, recentProjects_, noted(projectFile, others));
}

bool AppSettings::storing() const { return store_.unwritten(); }

void AppSettings::retryStoring() { store_.retry(); }

std::optional<std::string> AppSettings::storingFailure() const { return store_.failure(); }

void AppSettings::lastStoringChance(double seconds, std::function<void(const StoringOutcome&)> done) {
    store_.lastChance(seconds, this, std::move(done));
}

void AppSettings::forgetRecent(const std::filesystem::path& projectFile) {
    const auto key = standardized(projectFile);
    const auto without = [key](std::vector<std::filesystem::path> recents) {
        std::erase_if(recents, [&](const std::filesystem::path& entry) { return standardized(entry) == key; });
        return recents;
    };
    const Json merged = store_.change([without](Json& object, base::OtherForms forms) {
        return storeRecentList(object, without(loadRecents(object).value_or(std::vector<std::filesystem::path>())),
                               forms);
    });
    auto listed = loadRecents(merged).value_or(std::vector<std::filesystem::path>());
    for (const auto& entry : recentProjects_)
        if (!base::isValidUtf8(entry.string())) listed.push_back(entry);
    set(Field::recentProjects, recentProjects_, without(std::move(listed)));
}

std::optional<std::size_t> AppSettings::listedAt(const base::Uuid& id, const std::optional<EngineProfile>& held,
                                                 BikeCopy copy) const {
    const auto places = namesakes(bikes_, id);
    if (held) {
        // What it held tells it from the others of its id, wherever another editor's removal moved it.
        std::optional<std::size_t> found;
        for (std::size_t rank = 0; rank < places.size(); ++rank) {
            if (!(bikes_[places[rank]] == *held)) continue;
            const auto distance = [&](std::size_t r) { return r > copy.index ? r - copy.index : copy.index - r; };
            if (!found || distance(rank) < distance(*found)) found = rank;
        }
        if (found) return places[*found];
        // Changed since: its place among them, only where none of them came or went.
        if (places.size() != copy.of) return std::nullopt;
    }
    if (copy.index < places.size()) return places[copy.index];
    return std::nullopt;
}

void AppSettings::saveBikeChanges(std::optional<EngineProfile> from, EngineProfile to, BikeCopy copy) {
    Json before = comparedBikes(bikes_);
    Json after = before;
    const auto at = listedAt(to.id, from, copy);
    const bool listed = !namesakes(bikes_, to.id).empty();
    // One this editor listed that another editor removed since is not brought back unasked: the change goes
    // only into a bike stored again meanwhile. So too for one of bikes sharing its id that none now holds as
    // it was.
    const bool removed = !at && ((from && listed) || removedElsewhere_.contains(to.id));
    std::vector<base::Refusal> dropped;
    if (at) {
        // What was changed since `from`, in the bike as listed now, which may hold another editor's changes: what
        // of it that bike cannot take is said as a write's refusal is.
        auto merged = bikeChangedFrom(before[*at], comparedBike(from.value_or(bikes_[*at])), comparedBike(to));
        after[*at] = std::move(merged.value);
        dropped = std::move(merged.refused);
    } else if (removed) {
        before.push_back(comparedBike(from.value_or(to)));
        after.push_back(comparedBike(to));
    } else {
        after.push_back(comparedBike(to));
    }
    const auto said = [this, from, to, change = comparedBike(to).dump()](const SettingsStore::Refusals& refused) {
        SettingsStore::Refusals rest;
        for (const auto& refusal : refused) {
            if (isBikeGone(refusal)) {
                // The list as written, with whatever another editor did to it.
                takeBikes(store_.read());
                notify(Field::bikes);
                setRemovedBike(RemovedBike{from, to, namesakes(bikes_, to.id).size()});
            } else {
                rest.push_back(refusal);
            }
        }
        tellUnsaved(to.name, rest, change);
    };
    takeBikes(store_.change(bikeChange(std::move(before), std::move(after), std::move(dropped)), this, said));
    notify(Field::bikes);
    // Saved unchanged (gears learned from a ride it knew), it changes nothing the write could refuse: asked
    // when the file holds no bike of its id.
    if (at || removed)
        whenStored([this, from = std::move(from), to = std::move(to)] {
            const Json stored = store_.read();
            if (takeBikes(stored)) notify(Field::bikes);
            if (!holdsBike(stored, to.id)) setRemovedBike(RemovedBike{from, to, 0});
        });
}

bool AppSettings::takeBikes(const Json& stored) {
    std::vector<EngineProfile> bikes;
    std::vector<std::vector<std::string>> unread;
    if (const Json* list = memberOf(stored, kBikes); list && list->is_array()) {
        for (const auto& entry : *list) {
            if (auto read = readBike(entry)) {
                bikes.push_back(std::move(read->bike));
                unread.push_back(std::move(read->unread));
            }
        }
    }
    for (const auto& bike : bikes_) removedElsewhere_.insert(bike.id);
    for (const auto& bike : bikes) removedElsewhere_.erase(bike.id);
    const bool changed = bikes != bikes_ || unread != unreadBikeKeys_;
    bikes_ = std::move(bikes);
    unreadBikeKeys_ = std::move(unread);
    return changed;
}

const std::vector<std::string>& AppSettings::unreadBikeKeys(std::size_t index) const {
    static const std::vector<std::string> none;
    return index < unreadBikeKeys_.size() ? unreadBikeKeys_[index] : none;
}

std::vector<EngineProfile> AppSettings::bikesReadWhole() const {
    std::vector<EngineProfile> whole;
    for (std::size_t index = 0; index < bikes_.size(); ++index)
        if (unreadBikeKeys(index).empty()) whole.push_back(bikes_[index]);
    return whole;
}

BikeCopy AppSettings::copyOf(std::size_t index) const {
    if (index >= bikes_.size()) return {};
    const auto places = namesakes(bikes_, bikes_[index].id);
    return {static_cast<std::size_t>(std::find(places.begin(), places.end(), index) - places.begin()), places.size()};
}

void AppSettings::saveBike(const EngineProfile& profile) {
    const auto at = listedAt(profile.id, std::nullopt, {});
    saveBikeChanges(at ? std::optional<EngineProfile>(bikes_[*at]) : std::nullopt, profile,
                    at ? copyOf(*at) : BikeCopy());
}

void AppSettings::setRemovedBike(std::optional<RemovedBike> bike) {
    set(Field::removedBike, removedBike_, std::move(bike));
}

void AppSettings::addBikeBack(const RemovedBike& removed) {
    const EngineProfile& to = removed.to;
    removedElsewhere_.erase(to.id);
    Json before = comparedBikes(bikes_);
    Json after = before;
    std::vector<base::Refusal> dropped;
    // Stored again by another editor meanwhile: a bike of its id beyond those listed when it went.
    if (const auto places = namesakes(bikes_, to.id); places.size() > removed.others) {
        const auto at = places.back();
        auto merged = bikeChangedFrom(before[at], comparedBike(removed.from.value_or(bikes_[at])), comparedBike(to));
        after[at] = std::move(merged.value);
        dropped = std::move(merged.refused);
    } else {
        before.push_back(comparedBike(removed.from.value_or(to)));
        after.push_back(comparedBike(to));
    }
    const Json merged = store_.change(
        [change = bikeChange(std::move(before), std::move(after), std::move(dropped)), whole = to.toJson(), id = to.id,
         changed = removed.from.has_value()](Json& object, base::OtherForms forms) {
            // Saved as any change where another editor stored the bike again meanwhile; else back whole, last.
            auto refused = change(object, forms);
            const auto gone = std::find_if(refused.begin(), refused.end(), isBikeGone);
            if (gone != refused.end()) {
                refused.erase(gone);
            } else if (changed || holdsBike(object, id)) {
                // A bike saved unchanged changes nothing the write could miss: its id tells.
                return refused;
            }
            Json& list = object[kBikes];
            if (!list.is_array() && !list.is_null() && forms == base::OtherForms::keep) {
                refused.push_back({base::Refusal::Reason::otherForm, kBikes});
                return refused;
            }
            if (!list.is_array()) list = Json::array();
            list.push_back(whole);
            return refused;
        },
        this,
        [this, name = to.name, change = comparedBike(to).dump()](const SettingsStore::Refusals& refused) {
            tellUnsaved(name, refused, change);
        });
    takeBikes(merged);
    notify(Field::bikes);
}

void AppSettings::removeBike(EngineProfile asked, BikeCopy copy) {
    const Json before = comparedBikes(bikes_);
    Json after = before;
    // The bike that holds what it held when the rider was asked, never one that stands at its place among those of
    // its id by now (another window removed it, or removed it and added it back). Where none holds it, only a bike
    // whose id no other shares is still that one (changed in another window); else it is gone and nothing goes.
    const auto places = namesakes(bikes_, asked.id);
    std::optional<std::size_t> at;
    for (std::size_t rank = 0; rank < places.size(); ++rank) {
        if (!(bikes_[places[rank]] == asked)) continue;
        const auto distance = [&](std::size_t r) { return r > copy.index ? r - copy.index : copy.index - r; };
        if (!at || distance(rank) < distance(*at)) at = rank;
    }
    if (at) {
        at = places[*at];
    } else if (places.size() == 1 && copy.of == 1) {
        at = places.front();
    }
    if (at) after.erase(after.begin() + static_cast<std::ptrdiff_t>(*at));
    const auto said = [this, change = "remove " + before.dump()](const SettingsStore::Refusals& refused) {
        tellUnsaved({}, refused, change);
    };
    takeBikes(store_.change(bikeChange(before, std::move(after)), this, said));
    removedElsewhere_.erase(asked.id);  // removed here: saving it again adds it back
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
