// Posts across the changes of their project: clip posts follow their ride when the media move, renders land
// in the folder they rendered into whatever the project does meanwhile, and pending saves reach the folder
// their post lives in.

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/UndoTracker.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Json.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostFacts.h"
#include "PublishWorkspace/PostRenderer.h"
#include "PublishWorkspace/PostStore.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/ProjectChanges.h"
#include "Support/ScriptedWriter.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ModelFixture;
using testing::ProjectChange;
using testing::waitFor;
using testing::WorkFate;

std::string contentOf(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

PublishPost stored(const fs::path& folder) { return PublishPost::decode(base::readFile(folder / "post.json")); }

/// A saved project "Trip" whose one ride is a clip on a card outside its folder, with a YouTube post of that
/// clip written to its folder, and renders that go through a scripted writer.
struct CardTrip : ModelFixture {
    quarrow::testing::ScratchDirectory scratch;
    fs::path card = scratch / "card" / "GX010045.MP4";
    fs::path file = scratch / "Trip" / "Trip.json";
    PublishPost post{"Card", PublishPlatform::youtube, PublishPost::Source::timeline()};
    fs::path folder;
    testing::ScriptedWriter script;

    CardTrip() {
        model.settings().setProjectsFolder(scratch.path());
        fs::create_directories(card.parent_path());
        quarrow::testing::writeCameraChapter(card, {});
        bool imported = false;
        MediaLibrary::of(model).importURLs({card}, false, [&] { imported = true; });
        EXPECT_TRUE(waitFor([&] { return imported; }));
        EXPECT_TRUE(session().saveProject(file));
        post.source = clipSourceOf(*model.rides().at(0)).value();
        post.presetID = "youtube-1080p";
        model.setPosts({post});
        store().writePost(post);
        folder = store().folder(post);
        PostRenderer::of(model).setWriter(script.writer());
    }
    // A writer still holding when a check failed must not outlive the fixture.
    ~CardTrip() {
        script.release();
        RunningWork::of(model).stopAll(WorkKind::postRender);
        waitFor([&] { return RunningWork::of(model).count(WorkKind::postRender) == 0; });
    }

    ProjectSession& session() { return ProjectSession::of(model); }
    PostStore& store() { return PostStore::of(model); }
    PostRenderer& renderer() { return PostRenderer::of(model); }
    std::optional<PublishPost> current() { return postWithID(model, post.id); }
    bool rendering() { return PostRenderer::of(model).rendering(post.id); }

    /// What the window does whenever the project's file changes: it reads the posts of the project's folder.
    void windowReloads() { store().loadPosts(); }
    void copyMedia() {
        bool done = false;
        MediaLibrary::of(model).copyMediaIntoProject([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        windowReloads();
    }
    bool rename(std::string_view name) {
        std::optional<bool> result;
        session().renameProject(name, [&](bool ok) { result = ok; });
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
        windowReloads();
        return result.value_or(false);
    }
    /// Renders the post with a writer that does not hold, and waits for the render to end.
    void renderAtOnce() {
        script.release();
        renderer().renderVideo(post.id);
        ASSERT_TRUE(waitFor([&] { return !rendering(); }));
    }
    // The writer has begun and reported a quarter.
    bool waitForWriter() {
        return waitFor([&] {
            const auto progress = model.renderProgress().find(post.id);
            return progress != model.renderProgress().end() && progress->second == 0.25;
        });
    }
};

// Copying the card in, as a rider does before ejecting it, or renaming a project whose media lie in its
// folder, moves the file a clip post names: the post follows, on disk and in the model, and renders.
TEST(PostLifecycle, AClipPostFollowsItsRideWhenTheMediaMove) {
    struct Row {
        const char* name;
        std::function<void(CardTrip&)> move;
        const char* projectFolder;
    };
    const std::vector<Row> rows = {
        {"Copy Media into Project", [](CardTrip& t) { t.copyMedia(); }, "Trip"},
        {"Rename with the media in the folder",
         [](CardTrip& t) {
             t.copyMedia();
             ASSERT_TRUE(t.rename("Alps"));
         },
         "Alps"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CardTrip t;
        row.move(t);
        ASSERT_EQ(t.model.rides().size(), 1u);
        const std::string ride = t.model.rides()[0]->ride()->urls().front().string();
        const fs::path projectFolder = t.scratch / row.projectFolder;
        ASSERT_TRUE(liesInside(ride, projectFolder)) << ride;

        const auto post = t.current();
        ASSERT_TRUE(post);
        EXPECT_EQ(post->source.path, ride);
        const fs::path folder = t.store().folder(*post);
        EXPECT_EQ(folder, projectFolder / "Publish" / t.folder.filename());
        EXPECT_EQ(stored(folder), *post) << "the folder holds the post as the model does";
        EXPECT_EQ(t.model.postFolders().size(), 1u);
        EXPECT_FALSE(factRanges(t.model, *post).empty()) << "the facts find the ride";

        t.renderAtOnce();
        EXPECT_THAT(t.model.renderErrors(), IsEmpty());
        EXPECT_EQ(contentOf(folder / "video.mp4"), "video");
        EXPECT_EQ(stored(folder).videoFile, "video.mp4");
    }
}

// Moving files changes nothing a video shows: a video that matched its project before the media moved still
// does once the project is reopened with them, and so does one whose render ran across the copy.
TEST(PostLifecycle, AVideoThatMatchedItsProjectStillDoesOnceTheMediaMoved) {
    for (const bool renderAcross : {false, true}) {
        SCOPED_TRACE(renderAcross ? "rendered across the copy" : "rendered before the copy");
        CardTrip t;
        if (renderAcross) {
            t.renderer().renderVideo(t.post.id);
            ASSERT_TRUE(t.waitForWriter());
        } else {
            t.renderAtOnce();
            ASSERT_EQ(t.current()->renderedFrom, t.renderer().sourceFingerprint(*t.current()));
        }
        t.copyMedia();
        if (renderAcross) {
            t.script.release();
            ASSERT_TRUE(waitFor([&] { return !t.rendering(); }));
        }
        const auto post = t.current();
        ASSERT_TRUE(post);
        ASSERT_TRUE(post->renderedFrom);
        EXPECT_EQ(*post->renderedFrom, t.renderer().sourceFingerprint(*post)) << "not out of date";
        EXPECT_EQ(stored(t.folder).renderedFrom, post->renderedFrom);
        // Renamed, with the media in its folder now, the project moves them again.
        ASSERT_TRUE(t.rename(renderAcross ? "Alps" : "Hills"));
        const auto renamed = t.current();
        ASSERT_TRUE(renamed);
        EXPECT_EQ(*renamed->renderedFrom, t.renderer().sourceFingerprint(*renamed)) << "not out of date";

        // An edit made after the render still shows, moved or not.
        t.model.rides()[0]->setAdjust([] {
            ImageAdjustments warmer;
            warmer.set(ImageAdjustments::Key::temperature, 30);
            return warmer;
        }());
        EXPECT_NE(*renamed->renderedFrom, t.renderer().sourceFingerprint(*renamed));
    }
}

// Renamed with its media elsewhere, the project is not reopened: its posts are written where their folders
// went, and the old folder is not made again.
TEST(PostLifecycle, ARenamedProjectsPostsAreWrittenWhereTheirFoldersWent) {
    CardTrip t;
    std::optional<bool> renamed;
    t.session().renameProject("Alps", [&](bool ok) { renamed = ok; });
    ASSERT_EQ(renamed, true);
    const fs::path moved = t.scratch / "Alps" / "Publish" / t.folder.filename();
    EXPECT_EQ(t.store().folder(t.post), moved);

    editPost(t.model, t.post.id, [](PublishPost& p) { p.notes = "after the rename"; });
    t.store().writePost(*t.current());
    EXPECT_EQ(stored(moved).notes, "after the rename");
    EXPECT_FALSE(fs::exists(t.scratch / "Trip")) << "nothing is written where the project was";
}

struct RenderRow {
    ProjectChange change;
    WorkFate fate;
    bool postShown;  // the model holds the post, in its folder, when the render lands
};

/// Makes the change while the render writes, as the user would, with the window's reload of the posts.
void make(CardTrip& t, ProjectChange change, UndoManager& undo) {
    switch (change) {
    case ProjectChange::newProject:
        t.session().newProject();
        return t.windowReloads();
    case ProjectChange::open: {
        bool opened = false;
        t.session().open(ProjectDocument(), t.scratch / "Other" / "Other.json", [&] { opened = true; });
        ASSERT_TRUE(waitFor([&] { return opened; }));
        return t.windowReloads();
    }
    case ProjectChange::saveAs:
        ASSERT_TRUE(t.session().saveProject(t.scratch / "Elsewhere" / "Elsewhere.json"));
        return t.windowReloads();
    case ProjectChange::rename:
        EXPECT_FALSE(t.rename("Alps"));
        EXPECT_THAT(t.model.errorMessage().value_or(""), HasSubstr("Wait until the video has rendered"));
        t.model.setErrorMessage(std::nullopt);
        return;
    case ProjectChange::copyMedia:
        return t.copyMedia();
    case ProjectChange::undo:
        ASSERT_TRUE(undo.canUndo());
        UndoTracker::of(t.model).history().undo();
        return;
    }
}

// A post's render runs on across every change of its project but Rename, which waits for it, and lands in
// the folder it rendered into: the video and its record agree there, whether or not the project shown now
// holds the post; nothing of the project shown now is touched.
TEST(PostLifecycle, ARenderLandsInItsFolderWhateverTheProjectDoesMeanwhile) {
    const std::vector<RenderRow> rows = {
        {ProjectChange::newProject, WorkFate::lands, false}, {ProjectChange::open, WorkFate::lands, false},
        {ProjectChange::saveAs, WorkFate::lands, false},     {ProjectChange::rename, WorkFate::refused, true},
        {ProjectChange::copyMedia, WorkFate::lands, true},   {ProjectChange::undo, WorkFate::lands, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(testing::nameOf(row.change)));
        CardTrip t;
        UndoManager undo;
        UndoTracker::of(t.model).history().attach(&undo);
        t.model.rides()[0]->setClipStart(0.5);  // a step for Undo to take back
        t.scheduler.advance(0.3);
        std::ofstream(t.folder / "video.mp4") << "old";

        const std::string fingerprint = t.renderer().sourceFingerprint(t.post);
        t.renderer().renderVideo(t.post.id);
        ASSERT_TRUE(t.waitForWriter());
        make(t, row.change, undo);
        EXPECT_TRUE(t.rendering()) << "still running";
        t.script.release();
        ASSERT_TRUE(waitFor([&] { return !t.rendering(); }));
        UndoTracker::of(t.model).history().attach(nullptr);

        EXPECT_EQ(t.model.errorMessage(), std::nullopt);
        EXPECT_THAT(t.model.renderErrors(), IsEmpty());
        EXPECT_EQ(contentOf(t.folder / "video.mp4"), "video");
        EXPECT_FALSE(fs::exists(t.folder / "video.part.mp4"));
        const PublishPost onDisk = stored(t.folder);
        EXPECT_EQ(onDisk.videoFile, "video.mp4");
        EXPECT_TRUE(onDisk.renderedAt);
        EXPECT_THAT(contentOf(t.folder / "post.txt"), HasSubstr("Video: video.mp4"));
        EXPECT_EQ(t.current().has_value(), row.postShown);
        if (row.postShown) {
            auto shown = *t.current();
            EXPECT_EQ(shown.renderedAt.has_value(), onDisk.renderedAt.has_value());
            shown.renderedAt = onDisk.renderedAt;  // the file keeps whole seconds
            EXPECT_EQ(shown, onDisk) << "the model and the folder agree";
            EXPECT_EQ(t.model.toast(), "Rendered the YouTube video");
        } else {
            EXPECT_EQ(onDisk.renderedFrom, fingerprint);
            EXPECT_THAT(t.model.posts(), IsEmpty()) << "the project shown now gets no post of another";
        }
        if (row.fate == WorkFate::refused) {
            EXPECT_TRUE(fs::exists(t.file)) << "the change was not made";
        }
    }
}

// A render of a project left behind writes into that project's folder only: it holds no rename of the
// project shown now, and still lands in its own folder.
TEST(PostLifecycle, ARenderOfAProjectLeftBehindHoldsNoRenameOfTheNextOne) {
    for (const auto change : {ProjectChange::open, ProjectChange::saveAs}) {
        SCOPED_TRACE(std::string(testing::nameOf(change)));
        CardTrip t;
        UndoManager undo;
        t.renderer().renderVideo(t.post.id);
        ASSERT_TRUE(t.waitForWriter());
        make(t, change, undo);
        EXPECT_TRUE(t.rename("Renamed"));
        EXPECT_EQ(t.model.errorMessage(), std::nullopt);
        EXPECT_TRUE(t.rendering()) << "still running";
        t.script.release();
        ASSERT_TRUE(waitFor([&] { return !t.rendering(); }));
        EXPECT_EQ(contentOf(t.folder / "video.mp4"), "video");
        EXPECT_EQ(stored(t.folder).videoFile, "video.mp4");
    }
}

// Landing where its post is no longer shown, a render that cannot record its video, or that fails, says so
// in the alert, since no post row is there to show it; the video stays in its folder.
TEST(PostLifecycle, ARenderEndingAfterItsProjectWasLeftReportsAFailureInTheAlert) {
    struct Row {
        const char* name;
        std::function<void(CardTrip&)> spoil;
        const char* message;
        bool video;
    };
    const std::vector<Row> rows = {
        {"the post's file is gone", [](CardTrip& t) { fs::remove(t.folder / "post.json"); },
         "Couldn't record the YouTube video of \u201cCard\u201d in its post: ", true},
        {"the writer fails", [](CardTrip& t) { t.script.failure = "No space left on device"; },
         "Couldn't render the YouTube video of \u201cCard\u201d: No space left on device", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CardTrip t;
        t.renderer().renderVideo(t.post.id);
        ASSERT_TRUE(t.waitForWriter());
        t.session().newProject();
        row.spoil(t);
        t.script.release();
        ASSERT_TRUE(waitFor([&] { return !t.rendering(); }));
        EXPECT_THAT(t.model.errorMessage().value_or(""), HasSubstr(row.message));
        EXPECT_THAT(t.model.renderErrors(), IsEmpty());
        EXPECT_EQ(fs::exists(t.folder / "video.mp4"), row.video);
        if (row.video) {
            EXPECT_THAT(t.model.errorMessage().value_or(""), HasSubstr("The video is "));
        }
    }
}

// An edit of a post waits half a second before it is written: every change of the project writes it first,
// into the folder the post lives in afterwards.
TEST(PostLifecycle, APendingSaveReachesThePostsFolderBeforeEveryChange) {
    const struct {
        ProjectChange change;
        const char* folder;
    } rows[] = {
        {ProjectChange::newProject, "Trip"}, {ProjectChange::open, "Trip"},      {ProjectChange::saveAs, "Trip"},
        {ProjectChange::rename, "Alps"},     {ProjectChange::copyMedia, "Trip"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(testing::nameOf(row.change)));
        CardTrip t;
        editPost(t.model, t.post.id, [](PublishPost& p) { p.notes = "typed"; });
        t.store().scheduleSave(t.post.id);
        UndoManager undo;
        if (row.change == ProjectChange::rename) {
            ASSERT_TRUE(t.rename("Alps"));
        } else {
            make(t, row.change, undo);
        }
        EXPECT_THAT(RunningWork::of(t.model).postSaveTasks(), IsEmpty());
        EXPECT_EQ(stored(t.scratch / row.folder / "Publish" / t.folder.filename()).notes, "typed");
    }
}

// A post a newer version wrote keeps what this version does not know through every write of it (an edit, a
// render, its media copied, a render landing after its project was left), and showing it writes nothing.
TEST(PostLifecycle, APostOfANewerVersionKeepsWhatThisOneDoesNotKnow) {
    CardTrip t;
    base::Json newer = base::parseJson(base::readFile(t.folder / "post.json"));
    newer["startPlace"] = {{"town", "Moab"}};  // nothing to look up
    newer["reactions"] = {{"likes", 3}, {"url", "https://example.org/a/b"}};
    newer["schedule"] = {{"at", "2031-01-01T08:00:00Z"}};
    const std::string bytes = newer.dump();  // laid out as this version never does
    base::writeFileAtomically(t.folder / "post.json", bytes);
    t.windowReloads();
    ASSERT_TRUE(t.current());
    const auto keeps = [&](const char* write) {
        SCOPED_TRACE(write);
        const auto written = base::parseJson(base::readFile(t.folder / "post.json"));
        EXPECT_EQ(written["reactions"], newer["reactions"]);
        EXPECT_EQ(written["schedule"], newer["schedule"]);
    };
    const auto show = [&] {
        bool ended = false;
        refreshFacts(t.model, t.post.id, [&] { ended = true; });
        ASSERT_TRUE(waitFor([&] { return ended; }));
    };

    show();
    EXPECT_EQ(base::readFile(t.folder / "post.json"), bytes) << "showing writes nothing";
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const char* name : {"post.json", "post.txt"}) fs::last_write_time(t.folder / name, past);
    show();
    EXPECT_EQ(fs::last_write_time(t.folder / "post.json"), past);
    EXPECT_EQ(fs::last_write_time(t.folder / "post.txt"), past) << "its texts did not change either";

    editPost(t.model, t.post.id, [](PublishPost& post) { post.notes = "Edited here"; });
    t.store().writePost(*t.current());
    keeps("edited");
    EXPECT_EQ(stored(t.folder).notes, "Edited here");
    t.renderAtOnce();
    keeps("rendered");
    t.copyMedia();
    keeps("its media copied");
    EXPECT_TRUE(liesInside(stored(t.folder).source.path, t.scratch / "Trip"));

    {
        const std::lock_guard lock(t.script.mutex);
        t.script.released = false;  // this render holds until the project is left
    }
    t.renderer().renderVideo(t.post.id);
    ASSERT_TRUE(t.waitForWriter());
    t.session().newProject();
    t.script.release();
    ASSERT_TRUE(waitFor([&] { return !t.rendering(); }));
    keeps("rendered after its project was left");
    EXPECT_TRUE(stored(t.folder).renderedAt);
}

}  // namespace
}  // namespace quarrow::app
