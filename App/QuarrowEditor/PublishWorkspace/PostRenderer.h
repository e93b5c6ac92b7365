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
/// `renderErrors`, each registered in `RunningWork` while it runs. Also the fingerprint that tells whether a
/// rendered video still matches the project. GUI thread only.
///
/// A render holds its post's folder (`base::FolderHold`) until it ends, so that the removal of leftovers
/// of an open leaves its "video.part.mp4" alone, and before it writes it removes what a render of the post
/// that died left there.
///
/// A render runs on across New Project, Open and Save As (Rename waits for it, Copy Media leaves its folder
/// where it is) and lands in the folder it rendered into: when the model no longer holds its post there, the
/// record goes into that folder's "post.json" and "post.txt" on disk, and a failure ends in the alert.
class PostRenderer final : public ModelPart {
public:
    explicit PostRenderer(AppModel& model);
    ~PostRenderer() override;
    static PostRenderer& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    /// Starts the post's render unless one runs, the post is gone or its preset is unknown. The video is
    /// made of the project as it is now; the post records it, the time and the fingerprint of now once the
    /// video lies in place, and a toast says so. A post deleted meanwhile records nothing; one whose project
    /// was left meanwhile records it in its folder.
    void renderVideo(const Id& postID);
    /// Asks the post's running render to stop; it ends without a message. A render whose video is already
    /// written still moves it into place and records it.
    void cancelRender(const Id& postID);
    /// Whether the post's video is rendering.
    bool rendering(const Id& postID) const;

    /// 24 lower-case hexadecimal digits naming what the post's video is made of now. Cached until the
    /// project changes, so views may ask on every repaint.
    std::string sourceFingerprint(const PublishPost& post) const;

    /// Media of the project moved (Copy Media, Rename), which changes no picture but the paths the
    /// fingerprint reads: for each post of the model whose fingerprint now is `from`, the one it has once
    /// the project is reopened with the media where they went (its own ride's path following them). A running
    /// render that matches the project now takes the new one, so that moving files leaves no video out of
    /// date. Call it before the posts' paths follow.
    std::map<Id, std::string> followMedia(const ProjectMove& move, const std::map<Id, std::string>& from);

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
    void record(const Render& render);
    void recordInFolder(const std::shared_ptr<Render>& render);
    void end(const std::shared_ptr<Render>& render, const std::optional<std::string>& error);
    /// The model holds the render's post, in the folder the render writes into.
    bool holdsPost(const Render& render) const;
    /// Takes the texts of each running render's post while the model still holds it.
    void noteTexts();

    AppModel& model_;
    ExportWriter writer_;
    std::map<Id, std::shared_ptr<Render>> renders_;  // running, by post
    // The fingerprints by post, valid while the project's document-change count stays `fingerprintsAt_`.
    mutable std::map<Id, Fingerprint> fingerprints_;
    mutable std::optional<std::uint64_t> fingerprintsAt_;
};

}  // namespace quarrow::app
