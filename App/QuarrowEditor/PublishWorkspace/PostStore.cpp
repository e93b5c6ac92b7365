#include "PublishWorkspace/PostStore.h"

#include "ApplicationModel/AppModel.h"

namespace quarrow::app {

// Bodies land with the post store.
PostStore::PostStore(AppModel& model) : model_(model) {}
PostStore::~PostStore() = default;
PostStore& PostStore::of(const AppModel& model) { return model.part<PostStore>(); }
ModelPart::Path PostStore::folder(const PublishPost&) { return {}; }
ResolvedPost PostStore::resolved(const PublishPost&) const { return {}; }
void PostStore::writePost(const PublishPost&) {}
void PostStore::loadPosts() {}
void PostStore::scheduleSave(const Id&) {}
void PostStore::deletePost(const Id&) {}
void PostStore::loadPublishLibrary() {}
void PostStore::changePublishLibrary(const std::function<void(PublishLibrary&)>&) {}
void PostStore::savePublishLibrary() {}

}  // namespace quarrow::app
