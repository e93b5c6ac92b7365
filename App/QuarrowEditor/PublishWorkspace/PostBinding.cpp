/*
 * Finds posts and rides by linear search and sends each edit through one copy, compare and store
 * path. The path that clipSourceOf writes into a source is the one rideOfClip later matches, so
 * both must keep using the first chapter and the same string form.
 */
#include "PublishWorkspace/PostBinding.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"

#include <algorithm>

namespace quarrow::app {

std::optional<PublishPost> postWithID(const AppModel& model, const base::Uuid& id) {
    const auto& posts = model.posts();
    const auto found = std::find_if(posts.begin(), posts.end(), [&](const PublishPost& p) { return p.id == id; });
    if (found == posts.end()) return std::nullopt;
    return *found;
}

std::shared_ptr<RideItem> rideOfClip(const AppModel& model, const std::string& path) {
    for (const auto& item : model.rides()) {
        const auto& ride = item->ride();
        if (ride && !ride->chapters().empty() && ride->chapters().front().url.string() == path) return item;
    }
    return nullptr;
}

std::optional<PublishPost::Source> clipSourceOf(const RideItem& item) {
    const auto& ride = item.ride();
    if (!ride || ride->chapters().empty()) return std::nullopt;
    return PublishPost::Source::clip(ride->chapters().front().url.string(), item.clipStart(), item.clipEnd());
}

void editPost(AppModel& model, const base::Uuid& id, const std::function<void(PublishPost&)>& change) {
    auto posts = model.posts();
    const auto found = std::find_if(posts.begin(), posts.end(), [&](const PublishPost& p) { return p.id == id; });
    if (found == posts.end()) return;
    // `change` works on a copy of the list, so the model keeps the old posts until setPosts. This
    // second copy lets an edit that alters nothing skip that call.
    const PublishPost before = *found;
    change(*found);
    if (*found == before) return;
    model.setPosts(std::move(posts));
}

}  // namespace quarrow::app
