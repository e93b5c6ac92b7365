#include "PublishWorkspace/PostCreation.h"

#include "ApplicationModel/AppModel.h"

namespace quarrow::app {

// Bodies land with post creation.
void createPosts(AppModel&, const std::vector<PublishPlatform>&, const PublishPost::Source&, const std::string&,
                 const std::optional<base::Uuid>&) {}

PublishPost::Source defaultPostSource(const AppModel&) { return PublishPost::Source::timeline(); }

}  // namespace quarrow::app
