/*
 * Makes publish posts for the chosen platforms and proposes a source for them. Each post takes its
 * preset, unit and sport from the timeline it belongs to, and its places from an earlier post of
 * the same source if one has them. The post is put in the model before it is written to the store.
 * Once all are made, their facts are refreshed in a chain where each callback starts the next.
 */
#include "PublishWorkspace/PostCreation.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostFacts.h"
#include "PublishWorkspace/PostStore.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quarrow::app {

namespace {

constexpr double kMotorcycleTopSpeed = 20;  // m/s: a ride faster than this was on a motorcycle
// Allows for sizes rounded to whole pixels: 1920 by 1080 and 854 by 480 differ in ratio by about
// 0.001 and count as one shape.
constexpr double kRatioTolerance = 0.01;

double ratio(const ExportPreset& preset) {
    return static_cast<double>(preset.width) / static_cast<double>(preset.height);
}

/// The platform's preset with the base's id, else its first of the base's shape; none keeps the default.
std::optional<std::string> matchingPreset(PublishPlatform platform, const ExportPreset& base) {
    const auto choices = presets(platform);
    // Two passes, so that the same id anywhere in the list beats an earlier preset that only
    // shares the shape.
    for (const auto& preset : choices)
        if (preset.id == base.id) return preset.id;
    for (const auto& preset : choices)
        if (std::abs(ratio(preset) - ratio(base)) < kRatioTolerance) return preset.id;
    return std::nullopt;
}

// Recorded speed decides first, then the overlay's widgets, then the default. A ride that peaked
// at 25 m/s is "Motorcycle" even with a cadence widget; one that peaked at 12 m/s with a power
// widget is "Bike", unless lean or G-force is shown too.
std::string sport(const AppModel& model, const PublishPost& post) {
    for (const auto& range : factRanges(model, post)) {
        const auto& series = range.item ? range.item->ride()->series() : nullptr;
        if (series && series->maxSpeed() > kMotorcycleTopSpeed) return "Motorcycle";
    }
    const auto& timelines = TimelineSet::of(model);
    const auto state = timelines.timelineState(timelines.timelineID(post));
    const OverlayConfig overlay = state ? state->overlay : timelines.currentTimeline().overlay;
    if (overlay.contains(WidgetKind::lean) || overlay.contains(WidgetKind::gForce)) return "Motorcycle";
    if (overlay.contains(WidgetKind::power) || overlay.contains(WidgetKind::cadence)) return "Bike";
    return "Motorcycle";
}

bool sameSource(const AppModel& model, const PublishPost& a, const PublishPost& b) {
    if (!(a.source == b.source)) return false;
    // Equal sources are enough for clips and comparisons. Two timeline posts must also resolve to
    // the same timeline, or one would borrow another timeline's places.
    if (a.source.kind != PublishPost::Source::Kind::timeline) return true;
    const auto& timelines = TimelineSet::of(model);
    return timelines.timelineID(a) == timelines.timelineID(b);
}

/// Refreshes the facts of the posts one after another; each may borrow the places the one before found.
void refreshInTurn(AppModel& model, std::shared_ptr<std::vector<base::Uuid>> ids, std::size_t next) {
    if (next >= ids->size()) return;
    // The callback may come after the model is gone; the guarded pointer is then null and the
    // chain stops. The shared list of ids stays alive for as long as a callback holds it.
    QPointer<AppModel> guard(&model);
    refreshFacts(model, (*ids)[next], [guard, ids, next] {
        if (guard) refreshInTurn(*guard, ids, next + 1);
    });
}

}  // namespace

void createPosts(AppModel& model, const std::vector<PublishPlatform>& platforms, const PublishPost::Source& source,
                 const std::string& name, const std::optional<base::Uuid>& timelineID) {
    if (!model.projectURL()) return;
    const base::Uuid timeline = timelineID.value_or(model.activeTimelineID());
    const auto state = TimelineSet::of(model).timelineState(timeline);
    const auto named = ExportPreset::named(state ? state->presetID : model.presetID());
    const ExportPreset base = named ? *named : ExportPreset::defaultPreset();
    const UnitSystem units = state ? state->overlay.units : model.overlay().units;

    auto& store = PostStore::of(model);
    auto made = std::make_shared<std::vector<base::Uuid>>();
    // Walking the enum instead of the request fixes the order and gives one post for a platform
    // that was listed twice.
    for (const auto platform : base::allCases<PublishPlatform>()) {
        if (std::find(platforms.begin(), platforms.end(), platform) == platforms.end()) continue;
        PublishPost post(name, platform, source);
        post.timelineID = timeline;
        if (auto preset = matchingPreset(platform, base)) post.presetID = std::move(preset);
        post.units = units == UnitSystem::metric ? PublishUnits::metric : PublishUnits::imperial;
        // Reads the post's timeline, as sameSource does below, so timelineID has to be set before
        // this.
        post.sport = sport(model, post);
        // Only a post with a start place can lend. Its end place and time zone come along even
        // when they are unset, so the three stay from one post.
        const auto lender = std::find_if(model.posts().begin(), model.posts().end(), [&](const PublishPost& other) {
            return other.startPlace && sameSource(model, other, post);
        });
        if (lender != model.posts().end()) {
            post.startPlace = lender->startPlace;
            post.endPlace = lender->endPlace;
            post.timeZone = lender->timeZone;
        }
        auto posts = model.posts();
        posts.push_back(post);
        model.setPosts(std::move(posts));
        store.writePost(post);
        made->push_back(post.id);
    }
    // When no platform matched, this clears the selection, and the window still switches to
    // Publish.
    model.setSelectedPostID(made->empty() ? std::nullopt : std::optional<base::Uuid>(made->front()));
    model.setMode(WorkspaceMode::publish);
    refreshInTurn(model, made, 0);
}

PublishPost::Source defaultPostSource(const AppModel& model) {
    if (!model.timeline().empty()) return PublishPost::Source::timeline();
    // A selected ride without files gives no clip source and falls through to the comparison
    // check.
    if (const auto ride = model.item(model.selectedRideID())) {
        if (auto source = clipSourceOf(*ride)) return *source;
    }
    if (model.item(model.compareAID())) return PublishPost::Source::compare();
    return PublishPost::Source::timeline();
}

}  // namespace quarrow::app
