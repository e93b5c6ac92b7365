#include "ApplicationModel/AppModel.h"

#include "Support/SchedulerSettleTimer.h"

#include <QFile>

#include <algorithm>

namespace quarrow::app {

namespace {

// The model's own fields that a snapshot reads: a change of any of them is an edit to record.
bool readBySnapshot(AppModel::Field field) {
    using F = AppModel::Field;
    switch (field) {
    case F::rides:
    case F::photos:
    case F::activities:
    case F::timelines:
    case F::activeTimelineID:
    case F::timeline:
    case F::presetID:
    case F::overlay:
    case F::defaultTransition:
    case F::startFade:
    case F::endFade:
    case F::montageMetrics:
    case F::music:
    case F::musicSettings:
    case F::compareAID:
    case F::compareBID:
    case F::compareMode:
    case F::compareLayout:
    case F::nameA:
    case F::nameB:
    case F::compareSync:
    case F::syncMarksByPair:
    case F::framingsByPair:
    case F::look:
    case F::projectBike:
    case F::posts:
        return true;
    default:
        return false;
    }
}

bool readBySnapshot(RideItem::Field field) {
    using F = RideItem::Field;
    switch (field) {
    case F::clipStart:
    case F::clipEnd:
    case F::framings:
    case F::adjust:
    case F::clockCorrection:
    case F::link:
    case F::activityGPS:
    case F::engine:
    case F::texts:
        return true;
    default:
        return false;
    }
}

bool readBySnapshot(PhotoItem::Field field) { return field != PhotoItem::Field::thumbnail; }

template <class Items>
std::vector<base::Uuid> idsOf(const Items& items) {
    std::vector<base::Uuid> ids;
    for (const auto& item : items) ids.push_back(item->id());
    return ids;
}

template <class States>
std::vector<base::Uuid> stateIDs(const States& states) {
    std::vector<base::Uuid> ids;
    for (const auto& state : states) ids.push_back(state.item->id());
    return ids;
}

}  // namespace

UndoHistory<ProjectSnapshot>& AppModel::history() {
    if (!history_) {
        settleTimer_ = std::make_unique<SchedulerSettleTimer>(scheduler_);
        history_ = std::make_unique<UndoHistory<ProjectSnapshot>>(
            *settleTimer_, std::chrono::duration<double>(0.3), [this] { return undoSnapshot(); },
            [this](const ProjectSnapshot& snapshot) { restore(snapshot); },
            [](const ProjectSnapshot& a, const ProjectSnapshot& b) { return a == b; },
            [](const ProjectSnapshot& a, const ProjectSnapshot& b) { return ProjectSnapshot::name(a, b); },
            [](ProjectSnapshot& old, const ProjectSnapshot& now) { ProjectSnapshot::carry(old, now); });
        connect(this, &AppModel::changed, this, [this](Field field) {
            if (readBySnapshot(field)) history_->noteChange();
        });
    }
    return *history_;
}

void AppModel::watchItems() {
    std::set<const QObject*> present;
    const auto watch = [&](const QObject* item, auto connectItem) {
        present.insert(item);
        if (!itemWatches_.contains(item)) itemWatches_.emplace(item, connectItem());
    };
    for (const auto& ride : rides_) {
        watchedRides_[ride.get()] = ride;
        watch(ride.get(), [&] {
            return connect(ride.get(), &RideItem::changed, this, [this](RideItem::Field field) {
                // A picture arriving is no edit; an open delivers hundreds of them.
                if (field != RideItem::Field::thumbnail) documentChanged();
                if (history_ && readBySnapshot(field)) history_->noteChange();
            });
        });
    }
    for (const auto& photo : photos_)
        watch(photo.get(), [&] {
            return connect(photo.get(), &PhotoItem::changed, this, [this](PhotoItem::Field field) {
                if (field != PhotoItem::Field::thumbnail) documentChanged();
                if (history_ && readBySnapshot(field)) history_->noteChange();
            });
        });
    for (const auto& activity : activities_)
        watch(activity.get(), [&] {
            return connect(activity.get(), &ActivityItem::changed, this, [this](ActivityItem::Field field) {
                documentChanged();
                if (history_ && field == ActivityItem::Field::timeShift) history_->noteChange();
            });
        });
    // An item out of the project changes only by a restore, which puts it back first.
    for (auto watched = itemWatches_.begin(); watched != itemWatches_.end();) {
        if (present.contains(watched->first)) {
            ++watched;
        } else {
            // A ride out of the project stops making thumbnails; undo keeps the item, and its cache, alive.
            if (const auto found = watchedRides_.find(watched->first); found != watchedRides_.end()) {
                if (const auto ride = found->second.lock()) ride->filmstrip().stop();
                watchedRides_.erase(found);
            }
            disconnect(watched->second);
            watched = itemWatches_.erase(watched);
        }
    }
}

ProjectSnapshot AppModel::undoSnapshot() const {
    ProjectSnapshot snapshot;
    for (const auto& ride : rides_) snapshot.rides.emplace_back(ride);
    for (const auto& photo : photos_)
        snapshot.photos.push_back({photo, photo->duration(), photo->slowZoom(), photo->framings(), photo->adjust()});
    for (const auto& activity : activities_) snapshot.activities.push_back({activity, activity->timeShift()});
    for (const auto& stored : timelines_) {
        ProjectTimeline timeline = stored.id == activeTimelineID_ ? currentTimeline() : stored;
        timeline.selectedClipID.reset();
        std::erase_if(timeline.texts, [](const auto& entry) { return entry.second.empty(); });
        snapshot.timelines.push_back(std::move(timeline));
    }
    snapshot.activeTimelineID = activeTimelineID_;
    snapshot.compare = {compareAID_,      compareBID_,  compareMode_,     compareLayout_,
                        {nameA_, nameB_}, compareSync_, syncMarksByPair_, framingsByPair_};
    snapshot.look = look_;
    snapshot.bike = projectBike_;
    for (PublishPost post : posts_) {
        post.videoFile.reset();
        post.renderedAt.reset();
        post.renderedFrom.reset();
        post.startPlace.reset();
        post.endPlace.reset();
        post.timeZone.reset();
        snapshot.posts.try_emplace(post.id, std::move(post));
    }
    return snapshot;
}

void AppModel::restore(const ProjectSnapshot& snapshot) {
    const ProjectSnapshot now = undoSnapshot();
    if (idsOf(activities_) != stateIDs(snapshot.activities)) {
        Items<ActivityItem> items;
        for (const auto& state : snapshot.activities) items.push_back(state.item);
        setActivities(std::move(items));
    }
    std::set<Id> shifted;
    for (const auto& state : snapshot.activities) {
        if (state.item->timeShift() == state.timeShift) continue;
        state.item->setTimeShift(state.timeShift);
        shifted.insert(state.item->id());
    }
    if (idsOf(photos_) != stateIDs(snapshot.photos)) {
        Items<PhotoItem> items;
        for (const auto& state : snapshot.photos) items.push_back(state.item);
        setPhotos(std::move(items));
    }
    for (const auto& state : snapshot.photos) restore(state);
    if (idsOf(rides_) != stateIDs(snapshot.rides)) {
        Items<RideItem> items;
        for (const auto& state : snapshot.rides) items.push_back(state.item);
        setRides(std::move(items));
    }
    restoreTimelines(snapshot, now);
    for (const auto& state : snapshot.rides) restore(state, shifted);

    const auto& compare = snapshot.compare;
    setCompareAID(compare.a);
    setCompareBID(compare.b);
    setCompareMode(compare.mode);
    setCompareLayout(compare.layout);
    if (compare.names.size() == 2 && std::vector<std::string>{nameA_, nameB_} != compare.names) {
        setNameA(compare.names[0]);
        setNameB(compare.names[1]);
    }
    setCompareSync(compare.sync);
    setSyncMarksByPair(compare.marks);
    setFramingsByPair(compare.framings);
    setLook(snapshot.look);
    setProjectBike(snapshot.bike);

    // The render output and looked-up places are no edit: each post keeps its own.
    auto posts = posts_;
    bool postsChanged = false;
    for (auto& post : posts) {
        const auto found = snapshot.posts.find(post.id);
        if (found == snapshot.posts.end()) continue;
        PublishPost merged = found->second;
        merged.videoFile = post.videoFile;
        merged.renderedAt = post.renderedAt;
        merged.renderedFrom = post.renderedFrom;
        merged.startPlace = post.startPlace;
        merged.endPlace = post.endPlace;
        merged.timeZone = post.timeZone;
        if (!(merged == post)) {
            post = std::move(merged);
            postsChanged = true;
        }
    }
    if (postsChanged) setPosts(std::move(posts));
    keepSelectionValid();
}

void AppModel::restoreTimelines(const ProjectSnapshot& snapshot, const ProjectSnapshot& now) {
    if (snapshot.timelines.empty()) return;
    std::vector<Id> changedIDs;
    for (const auto& timeline : snapshot.timelines) {
        const bool unchanged = std::any_of(now.timelines.begin(), now.timelines.end(), [&](const ProjectTimeline& t) {
            return ProjectSnapshot::same(t, timeline);
        });
        if (!unchanged) changedIDs.push_back(timeline.id);
    }
    const auto inSnapshot = [&](const Id& id) {
        return std::any_of(snapshot.timelines.begin(), snapshot.timelines.end(),
                           [&](const ProjectTimeline& t) { return t.id == id; });
    };
    Id nextActiveID = activeTimelineID_;
    if (inSnapshot(activeTimelineID_)) {
        // A step that changed only a parked timeline brings it forward.
        if (changedIDs.size() == 1) nextActiveID = changedIDs.front();
    } else {
        nextActiveID =
            inSnapshot(snapshot.activeTimelineID) ? snapshot.activeTimelineID : snapshot.timelines.front().id;
    }
    // Selections are never undone: each timeline keeps the clip selected now.
    std::map<Id, Id> selections;
    for (const auto& timeline : timelines_) {
        const OptionalId selected = timeline.id == activeTimelineID_ ? selectedClipID_ : timeline.selectedClipID;
        if (selected) selections[timeline.id] = *selected;
    }
    std::vector<ProjectTimeline> restored = snapshot.timelines;
    for (auto& timeline : restored) {
        const auto found = selections.find(timeline.id);
        timeline.selectedClipID = found != selections.end() ? OptionalId(found->second) : std::nullopt;
    }
    setTimelines(restored);

    const auto target =
        std::find_if(restored.begin(), restored.end(), [&](const ProjectTimeline& t) { return t.id == nextActiveID; });
    if (target == restored.end()) return;
    const bool activeChanged = target->id != activeTimelineID_;
    if (activeChanged) setActiveTimelineID(target->id);
    setTimeline(target->clips);
    setPresetID(target->presetID);
    setOverlay(target->overlay);
    setDefaultTransition(target->transition);
    setStartFade(target->startFade);
    setEndFade(target->endFade);
    setMontageMetrics(target->metrics);
    // The same song file keeps its loaded song.
    const auto urlOf = [](const std::optional<MusicBed>& music) {
        return music ? std::optional<Path>(music->url) : std::nullopt;
    };
    if (urlOf(music_) != urlOf(target->music)) setMusic(target->music);
    setMusicSettings(target->musicSettings);
    const auto textsOf = [&](const Id& id) {
        const auto found = target->texts.find(id);
        return found != target->texts.end() ? found->second : std::vector<TextOverlay>{};
    };
    for (const auto& ride : rides_) ride->setTexts(textsOf(ride->id()));
    for (const auto& photo : photos_) photo->setTexts(textsOf(photo->id()));
    if (activeChanged) {
        setSelectedClipID(target->selectedClipID);
        setSelectedTextID(std::nullopt);
    }
}

void AppModel::restore(const ProjectSnapshot::RideState& state, const std::set<Id>& shifted) {
    RideItem& item = *state.item;
    item.setClipStart(state.clipStart);
    item.setClipEnd(state.clipEnd);
    item.setFramings(state.framings);
    item.setAdjust(state.adjust);
    item.setClockCorrection(state.clockCorrection);
    const bool relink = item.link() != state.link || (state.link && shifted.contains(state.link->activityID));
    if (relink) {
        std::shared_ptr<const Activity> activity;
        if (state.link) {
            const auto found = std::find_if(activities_.begin(), activities_.end(),
                                            [&](const auto& a) { return a->id() == state.link->activityID; });
            if (found != activities_.end()) activity = (*found)->activity();
        }
        item.apply(state.link, std::move(activity), overlay_.units);
    }
    if (item.activityGPS() != state.activityGPS) item.setActivityGPS(state.activityGPS);
    const auto timeOf = [](const std::shared_ptr<const EngineAnalysis>& reading) {
        return reading ? std::optional<base::Date>(reading->analyzedAt) : std::nullopt;
    };
    if (timeOf(item.engine()) != timeOf(state.engine)) {
        item.setEngine(state.engine);
        if (state.engine) {
            saveEngine(item);
        } else if (const auto file = engineFile(item)) {
            std::error_code error;
            if (std::filesystem::exists(*file, error)) QFile::moveToTrash(QString::fromStdString(file->string()));
        }
    }
}

void AppModel::restore(const ProjectSnapshot::PhotoState& state) {
    PhotoItem& item = *state.item;
    item.setDuration(state.duration);
    item.setSlowZoom(state.slowZoom);
    item.setFramings(state.framings);
    item.setAdjust(state.adjust);
}

void AppModel::keepSelectionValid() {
    if (selectedPhotoID_ && !photo(selectedPhotoID_)) setSelectedPhotoID(std::nullopt);
    if (selectedRideID_ && !item(selectedRideID_)) setSelectedRideID(std::nullopt);
    if (!selectedRideID_ && !selectedPhotoID_)
        setSelectedRideID(rides_.empty() ? OptionalId() : OptionalId(rides_.front()->id()));
    if (selectedClipID_ && std::none_of(timeline_.begin(), timeline_.end(),
                                        [&](const TimelineClip& clip) { return clip.id == *selectedClipID_; }))
        setSelectedClipID(timeline_.empty() ? OptionalId() : OptionalId(timeline_.back().id));
    if (selectedTextID_) {
        const auto holds = [&](const std::vector<TextOverlay>& texts) {
            return std::any_of(texts.begin(), texts.end(),
                               [&](const TextOverlay& text) { return text.id == *selectedTextID_; });
        };
        const bool found =
            std::any_of(rides_.begin(), rides_.end(), [&](const auto& r) { return holds(r->texts()); }) ||
            std::any_of(photos_.begin(), photos_.end(), [&](const auto& p) { return holds(p->texts()); });
        if (!found) setSelectedTextID(std::nullopt);
    }
    if (alignRideID_ && !item(alignRideID_)) setAlignRideID(std::nullopt);
    if (adjustTimeActivityID_ && std::none_of(activities_.begin(), activities_.end(),
                                              [&](const auto& a) { return a->id() == *adjustTimeActivityID_; }))
        setAdjustTimeActivityID(std::nullopt);
}

}  // namespace quarrow::app
