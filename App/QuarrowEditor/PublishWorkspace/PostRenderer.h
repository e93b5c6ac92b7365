#pragma once

#include "ApplicationModel/ModelPart.h"
#include "Export/ExportJob.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <string>

namespace quarrow::app {

class AppModel;

/// Renders posts' videos into their folders: one render per post at a time on `longWork`, to
/// "video.part.mp4" and then moved over "video.mp4", progress in `renderProgress`, failures in
/// `renderErrors`, handles in `RunningWork::renderTasks`. Also the fingerprint that tells whether a
/// rendered video still matches the project. GUI thread only.
class PostRenderer final : public ModelPart {
public:
    explicit PostRenderer(AppModel& model);
    ~PostRenderer() override;
    static PostRenderer& of(const AppModel& model);

    /// Starts the post's render unless one runs, the post is gone or its preset is unknown.
    void renderVideo(const Id& postID);
    /// Asks the post's running render to stop; it ends without a message.
    void cancelRender(const Id& postID);

    /// 24 lower-case hexadecimal digits naming what the post's video is made of now. Cached until the
    /// project changes, so views may ask on every repaint.
    std::string sourceFingerprint(const PublishPost& post) const;

    /// The writer of the renders started from now on (tests script it); the exporter when empty.
    void setWriter(ExportWriter writer);

private:
    AppModel& model_;
    ExportWriter writer_;
};

}  // namespace quarrow::app
