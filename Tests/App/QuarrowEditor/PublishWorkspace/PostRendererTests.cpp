#include "PublishWorkspace/PostRenderer.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Media/Asset.h"
#include "ProjectFiles/ProjectLeftovers.h"
#include "ProjectFiles/ProjectSession.h"
#include "PublishWorkspace/PostStore.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/Fixtures.h"
#include "Support/KilledChild.h"
#include "Support/ModelSamples.h"
#include "Support/ScriptedWriter.h"
#include "Support/WaitFor.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using quarrow::testing::ScratchDirectory;
using testing::ModelFixture;
using testing::waitFor;

std::string contentOf(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::shared_ptr<const Ride> cameraRide() {
    static const auto ride = Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")});
    return ride;
}

using testing::clipOf;

// A timeline post of one second of the camera file, its folder holding a video of an earlier render that
// the post records.
struct RenderFixture : ModelFixture {
    ScratchDirectory scratch;
    fs::path folder = scratch / "2024-06-01 YouTube - Day 1";
    std::shared_ptr<RideItem> ride = addRide(cameraRide());
    PublishPost post{"Day 1", PublishPlatform::youtube, PublishPost::Source::timeline()};
    testing::ScriptedWriter script;

    RenderFixture() {
        model.setTimeline({clipOf(ride->id(), 0, 1)});
        post.timelineID = model.activeTimelineID();
        post.presetID = "youtube-1080p";
        post.videoFile = "video.mp4";
        post.renderedFrom = "earlier";
        model.setPosts({post});
        model.setPostFolders({{post.id, folder}});
        fs::create_directories(folder);
        std::ofstream(folder / "video.mp4") << "old";
        script.writesPartial = true;
        PostRenderer::of(model).setWriter(script.writer());
    }

    // A writer still holding when a check failed must not outlive the fixture.
    ~RenderFixture() {
        script.release();
        RunningWork::of(model).stopAll(WorkKind::postRender);
        waitFor([&] { return RunningWork::of(model).count(WorkKind::postRender) == 0; });
    }

    PostRenderer& renderer() { return PostRenderer::of(model); }
    bool rendering() { return PostRenderer::of(model).rendering(post.id); }
    bool waitForEnd() {
        return waitFor([&] { return !rendering(); });
    }
    // The writer has made its part file and reported a quarter.
    bool waitForWriter() {
        return waitFor([&] {
            const auto progress = model.renderProgress().find(post.id);
            return progress != model.renderProgress().end() && progress->second == 0.25;
        });
    }
    PublishPost current() { return model.posts().at(0); }

    void expectOldVideoKept() {
        EXPECT_EQ(contentOf(folder / "video.mp4"), "old");
        EXPECT_FALSE(fs::exists(folder / "video.part.mp4"));
        ASSERT_EQ(model.posts().size(), 1u);
        EXPECT_EQ(current().videoFile, "video.mp4");
        EXPECT_EQ(current().renderedFrom, "earlier");
        EXPECT_FALSE(current().renderedAt);
        EXPECT_FALSE(model.toast());
        EXPECT_FALSE(model.renderProgress().contains(post.id));
    }
};

TEST(PostRenderer, ARenderRecordsTheVideoAndItsSourceAndSaysSo) {
    RenderFixture f;
    const std::string fingerprint = f.renderer().sourceFingerprint(f.post);
    f.renderer().renderVideo(f.post.id);
    f.renderer().renderVideo(f.post.id);  // one render per post at a time: ignored
    EXPECT_TRUE(f.rendering());
    EXPECT_EQ(f.model.renderProgress().at(f.post.id), 0);
    ASSERT_TRUE(f.waitForWriter());
    EXPECT_EQ(contentOf(f.folder / "video.mp4"), "old") << "the earlier video stays until the new one is whole";

    // An edit made while the render runs belongs to the next one: the record keeps the fingerprint of the start.
    f.model.setTimeline({clipOf(f.ride->id(), 0, 2)});
    f.script.release();
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(f.script.callCount(), 1);
    EXPECT_EQ(contentOf(f.folder / "video.mp4"), "video");
    EXPECT_FALSE(fs::exists(f.folder / "video.part.mp4"));
    const auto post = f.current();
    EXPECT_EQ(post.videoFile, "video.mp4");
    EXPECT_EQ(post.renderedFrom, fingerprint);
    EXPECT_NE(f.renderer().sourceFingerprint(post), fingerprint);
    ASSERT_TRUE(post.renderedAt);
    EXPECT_EQ(f.model.toast(), "Rendered the YouTube video");
    EXPECT_TRUE(f.model.renderProgress().empty());
    EXPECT_TRUE(f.model.renderErrors().empty());
    // No facts were worked out for the post in this run: they are, so that its text file keeps them.
    EXPECT_TRUE(waitFor([&] { return f.model.postFacts().contains(f.post.id); }));
}

TEST(PostRenderer, ARenderClearsWhatOneThatDiedLeftAndHoldsItsStagedVideoAgainstAnOpen) {
    RenderFixture f;
    // An earlier render of the post, killed while its writer wrote.
    ASSERT_TRUE(quarrow::testing::killedWhile([&] {
        const base::PartFile part(f.folder / kStagedPostVideo);
        if (::write(part.descriptor(), "half", 4) == 4) quarrow::testing::dieNow();
    }));
    ASSERT_EQ(quarrow::testing::partFilesIn(f.folder).size(), 1u);

    f.renderer().renderVideo(f.post.id);
    ASSERT_TRUE(f.waitForWriter());
    EXPECT_THAT(quarrow::testing::partFilesIn(f.folder), ::testing::IsEmpty());
    // The project opened again meanwhile: its removal of leftovers leaves the running render's video alone.
    EXPECT_THAT(base::removeLeftovers(f.folder, {kStagedPostVideo}), ::testing::IsEmpty());
    EXPECT_EQ(contentOf(f.folder / kStagedPostVideo), "partial");

    f.script.release();
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_EQ(contentOf(f.folder / "video.mp4"), "video");
    // Ended, the render holds its folder no more.
    std::ofstream(f.folder / kStagedPostVideo) << "left";
    EXPECT_THAT(base::removeLeftovers(f.folder, {kStagedPostVideo}),
                ::testing::ElementsAre(f.folder / kStagedPostVideo));
}

TEST(PostRenderer, NothingStartsWithoutAPostOrAKnownPreset) {
    struct Row {
        const char* name;
        std::function<void(RenderFixture&)> change;
    };
    const std::vector<Row> rows = {
        {"no post with the id", [](RenderFixture& f) { f.model.setPosts({}); }},
        {"no preset id",
         [](RenderFixture& f) {
             auto post = f.post;
             post.presetID.reset();
             f.model.setPosts({post});
         }},
        {"a preset id naming no preset",
         [](RenderFixture& f) {
             auto post = f.post;
             post.presetID = "vhs-576i";
             f.model.setPosts({post});
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RenderFixture f;
        f.model.setRenderErrors({{f.post.id, "Export failed: earlier"}});
        row.change(f);
        f.renderer().renderVideo(f.post.id);
        EXPECT_FALSE(f.rendering());
        EXPECT_TRUE(f.model.renderProgress().empty());
        EXPECT_EQ(f.model.renderErrors().size(), 1u) << "nothing reported, nothing cleared";
    }
}

TEST(PostRenderer, ACancelledRenderLeavesTheEarlierVideoAndSaysNothing) {
    RenderFixture f;
    f.renderer().renderVideo(f.post.id);
    ASSERT_TRUE(f.waitForWriter());
    ASSERT_TRUE(fs::exists(f.folder / "video.part.mp4"));
    f.renderer().cancelRender(f.post.id);
    ASSERT_TRUE(f.waitForEnd());
    f.expectOldVideoKept();
    EXPECT_TRUE(f.model.renderErrors().empty());
}

TEST(PostRenderer, QuittingStopsARenderThroughItsTaskHandle) {
    RenderFixture f;
    f.renderer().renderVideo(f.post.id);
    ASSERT_TRUE(f.waitForWriter());
    EXPECT_EQ(RunningWork::of(f.model).runningWork(), std::vector<std::string>{"rendering a video"});
    bool stopped = false;
    RunningWork::of(f.model).stopRunningWork([&] { stopped = true; });
    // The render ends by itself once asked to stop; quitting, looking again every tenth of a second on the
    // model's clock, then sees it gone long before its bound.
    ASSERT_TRUE(f.waitForEnd());
    ASSERT_TRUE(waitFor([&] {
        f.scheduler.advance(0.1);
        return stopped;
    }));
    EXPECT_LT(f.scheduler.now(), 1) << "the render ended before the bound";
    f.expectOldVideoKept();
}

TEST(PostRenderer, AFailedRenderNamesTheReasonAndKeepsTheEarlierVideo) {
    struct Row {
        const char* name;
        std::function<void(RenderFixture&)> setUp;
        std::string error;
    };
    const auto source = [](PublishPost::Source value) {
        return [value](RenderFixture& f) {
            auto post = f.post;
            post.source = value;
            f.model.setPosts({post});
        };
    };
    const std::vector<Row> rows = {
        {"a clip whose ride left the project", source(PublishPost::Source::clip("/rides/gone.mp4", 0, 1)),
         "Export failed: This post's ride isn't in the project any more."},
        {"a comparison without ride A",
         [&](RenderFixture& f) {
             source(PublishPost::Source::compare())(f);
             f.model.setCompareBID(f.ride->id());
         },
         "Export failed: Pick rides A and B in Compare first."},
        {"a comparison without marks in manual sync",
         [&](RenderFixture& f) {
             source(PublishPost::Source::compare())(f);
             f.model.setCompareAID(f.ride->id());
             f.model.setCompareBID(f.addRide(cameraRide())->id());
             f.model.setCompareSync(RideAlignment::Method::manual);
         },
         "Export failed: Mark where the rides line up in Compare first."},
        {"an empty timeline", [](RenderFixture& f) { f.model.setTimeline({}); },
         "Export failed: The timeline Main is empty."},
        {"a timeline that is gone (its creation undone)",
         [](RenderFixture& f) {
             auto post = f.post;
             post.timelineID = base::Uuid::random();
             f.model.setPosts({post});
         },
         "Export failed: This timeline isn't in the project any more."},
        {"the writer", [](RenderFixture& f) { f.script.failure = "No space left on device"; },
         "No space left on device"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RenderFixture f;
        f.model.setRenderErrors({{f.post.id, "Export failed: earlier"}});
        row.setUp(f);
        f.script.release();
        f.renderer().renderVideo(f.post.id);
        // Listed as running until it ends, even when its composition fails at once.
        EXPECT_TRUE(f.rendering());
        EXPECT_EQ(f.model.renderProgress().at(f.post.id), 0);
        EXPECT_FALSE(f.model.renderErrors().contains(f.post.id) &&
                     f.model.renderErrors().at(f.post.id) == "Export failed: earlier")
            << "a new render clears the last error";
        ASSERT_TRUE(f.waitForEnd());
        EXPECT_EQ(f.model.renderErrors().at(f.post.id), row.error);
        f.expectOldVideoKept();
    }
}

// The new video replaces the old one in one move: when the move fails, the earlier video and its record stay.
TEST(PostRenderer, AFailedMoveKeepsTheEarlierVideo) {
    RenderFixture f;
    f.script.writes = false;
    f.script.release();
    f.renderer().renderVideo(f.post.id);
    ASSERT_TRUE(f.waitForEnd());
    ASSERT_TRUE(f.model.renderErrors().contains(f.post.id));
    EXPECT_EQ(f.model.renderErrors().at(f.post.id).rfind("Couldn't put the video in the post's folder: ", 0), 0u)
        << f.model.renderErrors().at(f.post.id);
    f.expectOldVideoKept();
}

TEST(PostRenderer, AReportArrivingAfterTheEndIsDropped) {
    RenderFixture f;
    f.script.release();
    f.renderer().renderVideo(f.post.id);
    ASSERT_TRUE(f.waitForEnd());
    f.script.reportLate(0.75);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.model.renderProgress().empty());
}

// Deleting a post stops its render (the store does it so); nothing is recorded for it afterwards.
TEST(PostRenderer, APostDeletedWhileItRendersGetsNothing) {
    RenderFixture f;
    f.renderer().renderVideo(f.post.id);
    ASSERT_TRUE(f.waitForWriter());
    f.model.setPosts({});
    f.renderer().cancelRender(f.post.id);
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_TRUE(f.model.posts().empty());
    EXPECT_FALSE(f.model.toast());
    EXPECT_TRUE(f.model.renderErrors().empty());
    EXPECT_FALSE(fs::exists(f.folder / "video.part.mp4"));
    EXPECT_TRUE(f.model.renderProgress().empty());
}

// The exporter itself, on a clip of the camera file: the post's folder gets a playable video of the
// preset's size and the clip's length.
TEST(PostRenderer, RendersAClipWithTheExporter) {
    RenderFixture f;
    auto post = f.post;
    post.source = PublishPost::Source::clip(f.ride->ride()->urls().front().string(), 1, 2);
    post.presetID = "youtube-shorts";
    f.model.setPosts({post});
    f.renderer().setWriter({});
    f.renderer().renderVideo(post.id);
    ASSERT_TRUE(waitFor([&] { return !f.rendering(); }, 300));
    ASSERT_TRUE(f.model.renderErrors().empty()) << f.model.renderErrors().at(post.id);
    const auto asset = media::Asset::open(f.folder / "video.mp4");
    const auto* video = asset->firstTrack(media::TrackKind::video);
    ASSERT_TRUE(video && video->video);
    const auto preset = *ExportPreset::named("youtube-shorts");
    EXPECT_EQ(video->video->displaySize.width, preset.width);
    EXPECT_EQ(video->video->displaySize.height, preset.height);
    EXPECT_NEAR(asset->duration().seconds(), 1, 0.1);
    EXPECT_EQ(f.current().renderedFrom, f.renderer().sourceFingerprint(post));
}

// Publish ▸ Render made a post's video of another recording copied over its ride's file, under the clip's edits and
// without a word; a timeline post built through the same montage. Its reads go through the ride's gates: nothing is
// rendered, the post says why, the earlier video stays, and the ride goes aside as kept, told once.
TEST(PostRenderer, NothingIsRenderedFromAnotherRecordingInARidesPlace) {
    for (const bool clip : {true, false}) {
        SCOPED_TRACE(clip ? "a clip post" : "a timeline post");
        ModelFixture f;
        ProjectSession::of(f.model);
        ScratchDirectory scratch;
        quarrow::testing::CameraChapter made;
        made.seconds = 3;
        made.rate = "25";
        const fs::path file = scratch / "GX010045.MP4";
        quarrow::testing::writeCameraChapter(file, made);
        const auto ride = f.addRide(Ride::load({file}));
        const base::Uuid id = ride->id();
        f.model.setTimeline({clipOf(id, 0, 2)});
        const fs::path folder = scratch / "2024-06-01 YouTube - Day 1";
        fs::create_directories(folder);
        std::ofstream(folder / "video.mp4") << "old";
        PublishPost post{"Day 1", PublishPlatform::youtube,
                         clip ? PublishPost::Source::clip(file.string(), 0, 2) : PublishPost::Source::timeline()};
        post.timelineID = f.model.activeTimelineID();
        post.presetID = "youtube-shorts";
        post.videoFile = "video.mp4";
        f.model.setPosts({post});
        f.model.setPostFolders({{post.id, folder}});

        quarrow::testing::overwriteWithAnotherScene(file, made);
        PostRenderer::of(f.model).renderVideo(post.id);
        ASSERT_TRUE(waitFor([&] { return !PostRenderer::of(f.model).rendering(post.id); }, 300));
        ASSERT_TRUE(f.model.renderErrors().contains(post.id));
        EXPECT_THAT(f.model.renderErrors().at(post.id), ::testing::HasSubstr("the video was not rendered"));
        EXPECT_EQ(contentOf(folder / "video.mp4"), "old");
        EXPECT_EQ(f.model.posts().at(0).videoFile, "video.mp4");
        ASSERT_TRUE(waitFor([&] { return f.model.item(id) == nullptr; }));
        EXPECT_TRUE(f.model.leftOutIDs().contains(id));
        EXPECT_EQ(f.model.errorTitle(), "A ride's file changed");
    }
}

}  // namespace
}  // namespace quarrow::app
