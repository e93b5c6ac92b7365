#pragma once

#include "ApplicationModel/ModelPart.h"
#include "Export/ExportJob.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    /// Starts the post's render unless one runs, the post is gone or its preset is unknown. The video is
    /// made of the project as it is now; the post records it, the time and the fingerprint of now once the
    /// video lies in place, and a toast says so. A post deleted meanwhile records nothing.
    void renderVideo(const Id& postID);
    /// Asks the post's running render to stop; it ends without a message. A render whose video is already
    /// written still moves it into place and records it.
    void cancelRender(const Id& postID);

    /// 24 lower-case hexadecimal digits naming what the post's video is made of now. Cached until the
    /// project changes, so views may ask on every repaint.
    std::string sourceFingerprint(const PublishPost& post) const;

    /// The writer of the renders started from now on (tests script it); the exporter when empty.
    void setWriter(ExportWriter writer);

private:
    struct Render;
    struct Fingerprint {
        PublishPost::Source source;
        std::optional<std::string> presetID;
        Id timelineID;
        std::string value;
    };

    void write(const std::shared_ptr<Render>& render, TaskResult<BuiltComposition> built);
    void place(const std::shared_ptr<Render>& render);
    void end(const std::shared_ptr<Render>& render, const std::optional<std::string>& error);

    AppModel& model_;
    ExportWriter writer_;
    // The fingerprints by post, valid while the project's document-change count stays `fingerprintsAt_`.
    mutable std::map<Id, Fingerprint> fingerprints_;
    mutable std::optional<std::uint64_t> fingerprintsAt_;
};

}  // namespace quarrow::app
