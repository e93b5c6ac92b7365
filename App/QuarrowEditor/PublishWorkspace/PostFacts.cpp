#include "PublishWorkspace/PostFacts.h"

#include "ApplicationModel/AppModel.h"

namespace quarrow::app {

// Bodies land with the post facts.
std::vector<FactRange> factRanges(const AppModel&, const PublishPost&) { return {}; }
void refreshFacts(AppModel&, const base::Uuid&, std::function<void()> done) {
    if (done) done();
}
std::string sourceText(const AppModel&, const PublishPost::Source&, const std::optional<base::Uuid>&) { return {}; }
std::optional<double> videoLength(const AppModel&, const PublishPost&) { return std::nullopt; }

}  // namespace quarrow::app
