#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EditWatch.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "Support/Scheduler.h"
#include "Support/SettingsStore.h"

#include <algorithm>

namespace quarrow::app {

namespace {

using base::Json;

constexpr const char* kLogoKey = "logo";
constexpr const char* kLanesKey = "visibleLanes";

const Json* storedMember(const Json& stored, std::string_view key) {
    return stored.is_object() ? base::json::member(stored, key) : nullptr;
}

/// The default overlay with the logo last set, when the stored one reads.
OverlayConfig initialOverlay(const Json& stored) {
    OverlayConfig overlay;
    if (const Json* logo = storedMember(stored, kLogoKey); logo && logo->is_object()) {
        try {
            overlay.logo = LogoOverlay::fromJson(*logo);
        } catch (const base::DataError&) {
            // A logo that does not read starts no logo; the key stays until the next one is set.
        }
    }
    return overlay;
}

/// The lanes stored as a list of texts (names of no lane skipped); {lean, audio} without such a list.
std::set<DataLaneKind> savedLanes(const Json& stored) {
    const std::set<DataLaneKind> fallback{DataLaneKind::lean, DataLaneKind::audio};
    const Json* list = storedMember(stored, kLanesKey);
    if (!list || !list->is_array()) return fallback;
    std::set<DataLaneKind> lanes;
    for (const auto& name : *list) {
        if (!name.is_string()) return fallback;
        if (const auto kind = base::fromStoredText<DataLaneKind>(name.get_ref<const std::string&>())) {
            lanes.insert(*kind);
        }
    }
    return lanes;
}

}  // namespace

AppModel::AppModel(Scheduler& scheduler, SettingsStore& store, QObject* parent)
    : QObject(parent), scheduler_(scheduler), store_(store) {
    const Json stored = store_.read();
    overlay_ = initialOverlay(stored);
    presetID_ = ExportPreset::defaultPreset().id;
    timelines_.push_back(ProjectTimeline::fresh(ProjectDocument::firstTimelineID(), "Main"));
    activeTimelineID_ = ProjectDocument::firstTimelineID();
    visibleLanes_ = savedLanes(stored);
    settings_ = std::make_unique<AppSettings>(store_);
    // Preferences are written in the background; one that cannot be is said in the one error alert.
    store_.setFailureReport(this, [this](const std::string& failure) {
        setError("Couldn't save", "Couldn't save your settings: " + failure);
    });
    // A change the file cannot take stays in this window and is said once.
    connect(settings_.get(), &AppSettings::unsaved, this,
            [this](const std::string& message) { setError("Couldn't save", message); });
    store_.setSetAsideReport(this, [this](const std::filesystem::path& keptAs) {
        setError("Couldn't read your settings",
                 "The settings file is damaged. Olvara kept it as \u201c" + homeAbbreviated(keptAs) +
                     "\u201d and starts with fresh settings; your bikes and saved looks are in that file.");
    });
    // From the start: it counts the changes the project file would hold and keeps the items watched.
    part<EditWatch>();
}

ModelPart::~ModelPart() = default;

AppModel::~AppModel() {
    // One at a time, so that a part going may still find the parts made before it.
    while (!parts_.empty()) {
        auto last = std::move(parts_.back().second);
        parts_.pop_back();
        last.reset();
    }
}

ModelPart* AppModel::findPart(const std::type_info& type) const {
    for (const auto& [key, part] : parts_)
        if (key == std::type_index(type)) return part.get();
    return nullptr;
}

void AppModel::addPart(const std::type_info& type, std::unique_ptr<ModelPart> part) const {
    parts_.emplace_back(std::type_index(type), std::move(part));
}

void AppModel::forEachPart(const std::function<void(ModelPart&)>& visit) const {
    // By index: a part may make another while it is visited, which moves the list.
    for (std::size_t i = 0; i < parts_.size(); ++i) visit(*parts_[i].second);
}

void AppModel::setVisibleLanes(std::set<DataLaneKind> v) {
    const auto names = [](const std::set<DataLaneKind>& lanes) {
        std::vector<std::string> list;
        for (const auto kind : lanes) list.emplace_back(base::storedText(kind));
        std::sort(list.begin(), list.end());
        return list;
    };
    const auto before = names(visibleLanes_);
    set(Field::visibleLanes, visibleLanes_, std::move(v));
    // What this window toggled, in the list as stored: lanes another window showed since, and lanes this
    // version does not know (a newer version's), stay.
    Json after = {{kLanesKey, names(visibleLanes_)}};
    std::string change = after.dump();
    store_.changeFrom({{kLanesKey, before}}, std::move(after), this,
                      [this, change = std::move(change)](const SettingsStore::Refusals& refused) {
                          settings_->tellUnsaved({}, refused, change);
                      });
}

void AppModel::setProjectURL(std::optional<Path> v) {
    set(Field::projectURL, projectURL_, std::move(v));
    if (projectURL_) settings_->noteRecent(*projectURL_);
}

std::shared_ptr<RideItem> AppModel::item(const OptionalId& id) const {
    if (!id) return nullptr;
    const auto found = std::find_if(rides_.begin(), rides_.end(), [&](const auto& ride) { return ride->id() == *id; });
    return found != rides_.end() ? *found : nullptr;
}

std::shared_ptr<PhotoItem> AppModel::photo(const OptionalId& id) const {
    if (!id) return nullptr;
    const auto found =
        std::find_if(photos_.begin(), photos_.end(), [&](const auto& photo) { return photo->id() == *id; });
    return found != photos_.end() ? *found : nullptr;
}

std::shared_ptr<ActivityItem> AppModel::activity(const OptionalId& id) const {
    if (!id) return nullptr;
    const auto found =
        std::find_if(activities_.begin(), activities_.end(), [&](const auto& a) { return a->id() == *id; });
    return found != activities_.end() ? *found : nullptr;
}

std::vector<TextOverlay> AppModel::texts(const OptionalId& id) const {
    if (const auto ride = item(id)) return ride->texts();
    if (const auto picture = photo(id)) return picture->texts();
    return {};
}

AppModel::OptionalId AppModel::listSelection() const { return selectedPhotoID_ ? selectedPhotoID_ : selectedRideID_; }

void AppModel::setListSelection(OptionalId id) {
    if (photo(id)) {
        setSelectedPhotoID(id);
        return;
    }
    setSelectedPhotoID(std::nullopt);
    setSelectedRideID(id);
}

std::shared_ptr<RideItem> AppModel::selectedRide() const { return item(selectedRideID_); }

void AppModel::setLogo(std::optional<LogoOverlay> logo, bool remember) {
    overlay_.logo = logo;
    notify(Field::overlay);
    if (!remember) return;
    std::optional<Json> encoded;
    if (logo) {
        encoded = logo->toJson();
        try {
            base::writeJson(*encoded, base::Layout::compact, base::Slashes::plain);
        } catch (const base::DataError&) {
            encoded.reset();  // a logo JSON cannot hold is forgotten; it stays in the overlay for this run
        }
    }
    std::string change = encoded ? encoded->dump() : std::string("none");
    store_.change(
        [encoded = std::move(encoded)](Json& object, base::OtherForms forms) -> SettingsStore::Refusals {
            // What this version reads of the stored logo is this change's to replace, field by field; the fields it
            // does not read (a newer version's) stay, and a logo of another form is not written over. Removed, the
            // logo goes whole.
            Json known = Json::object();
            if (const Json* stored = storedMember(object, kLogoKey)) {
                if (!encoded) {
                    known[kLogoKey] = *stored;
                } else if (stored->is_object()) {
                    try {
                        known[kLogoKey] = LogoOverlay::fromJson(*stored).toJson();
                    } catch (const base::DataError&) {
                        known[kLogoKey] = Json::object();  // none of it reads: every field it names is new
                    }
                }
            }
            Json after = Json::object();
            if (encoded) after[kLogoKey] = *encoded;
            return applySettingsChange(object, known, after, forms);
        },
        this,
        [this, change = std::move(change)](const SettingsStore::Refusals& refused) {
            settings_->tellUnsaved({}, refused, change);
        });
}

void AppModel::showToast(std::string text) {
    // A message that only tells (a save) is no edit: Undo would still take back what the offer told of, so the
    // offer and its text stay.
    if (toastUndo_) {
        text = undoToast_ + " \u00b7 " + text;
        set(Field::toast, toast_, std::optional<std::string>(text));
    } else {
        setToast(text);
    }
    scheduler_.after(2.0, this, [this, text = std::move(text)] {
        // An offer that still stands takes its toast away when it ends.
        if (toast_ == text && !toastUndo_) setToast(std::nullopt);
    });
}

}  // namespace quarrow::app
