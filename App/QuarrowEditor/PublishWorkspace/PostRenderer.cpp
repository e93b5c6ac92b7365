#include "PublishWorkspace/PostRenderer.h"

#include "ApplicationModel/AppModel.h"

namespace quarrow::app {

// Bodies land with post rendering.
PostRenderer::PostRenderer(AppModel& model) : model_(model) {}
PostRenderer::~PostRenderer() = default;
PostRenderer& PostRenderer::of(const AppModel& model) { return model.part<PostRenderer>(); }
void PostRenderer::renderVideo(const Id&) {}
void PostRenderer::cancelRender(const Id&) {}
std::string PostRenderer::sourceFingerprint(const PublishPost&) const { return {}; }
void PostRenderer::setWriter(ExportWriter writer) { writer_ = std::move(writer); }

}  // namespace quarrow::app
