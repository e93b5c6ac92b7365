#include "PublishWorkspace/PostBinding.h"

#include "ApplicationModel/AppModel.h"

#include <algorithm>

namespace quarrow::app {

std::optional<PublishPost> postWithID(const AppModel& model, const base::Uuid& id) {
    const auto& posts = model.posts();
    const auto found = std::find_if(posts.begin(), posts.end(), [&](const PublishPost& p) { return p.id == id; });
    if (found == posts.end()) return std::nullopt;
    return *found;
}

void editPost(AppModel& model, const base::Uuid& id, const std::function<void(PublishPost&)>& change) {
    auto posts = model.posts();
    const auto found = std::find_if(posts.begin(), posts.end(), [&](const PublishPost& p) { return p.id == id; });
    if (found == posts.end()) return;
    const PublishPost before = *found;
    change(*found);
    if (*found == before) return;
    model.setPosts(std::move(posts));
}

}  // namespace quarrow::app
