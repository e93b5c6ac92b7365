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
#include "Support/SharedFile.h"
#include "Support/StoredBytes.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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
        written();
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
    /// Waits for the writes of posts asked for so far to land: they run on a pool.
    void written() {
        ASSERT_TRUE(waitFor([&] { return !store().writingPosts(); }));
    }

    /// What the window does whenever the project's file changes: it reads the posts of the project's folder.
    void windowReloads() { store().loadPosts(); }
    void copyMedia() {
        bool done = false;
        MediaLibrary::of(model).copyMediaIntoProject([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        windowReloads();
        written();
    }
    bool rename(std::string_view name) {
        std::optional<bool> result;
        session().renameProject(name, [&](bool ok) { result = ok; });
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
        windowReloads();
        written();
        return result.value_or(false);
    }
    /// Renders the post with a writer that does not hold, and waits for the render to end.
    void renderAtOnce() {
        script.release();
        renderer().renderVideo(post.id);
        ASSERT_TRUE(waitFor([&] { return !rendering(); }));
        written();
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
            t.written();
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
    t.written();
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
        t.written();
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
        t.written();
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
        t.written();
        EXPECT_THAT(t.model.errorMessage().value_or(""), HasSubstr(row.message));
        EXPECT_THAT(t.model.renderErrors(), IsEmpty());
        EXPECT_EQ(fs::exists(t.folder / "video.mp4"), row.video);
        if (row.video) {
            EXPECT_THAT(t.model.errorMessage().value_or(""), HasSubstr("The video is "));
        }
    }
}

// A render landing once its project was left records its video in the post's folder under the post's lock. A write
// of the post of this window's own holding that lock a moment (here a thread of this process) is waited for: the
// record used to meet it on the window's thread, give up at once and say that another editor held it.
TEST(PostLifecycle, ARenderLandingWhileAWriteOfThisWindowHoldsThePostsLockRecordsOnceItIsFree) {
    CardTrip t;
    t.renderer().renderVideo(t.post.id);
    ASSERT_TRUE(t.waitForWriter());
    t.session().newProject();
    t.windowReloads();

    std::promise<void> held;
    std::promise<void> letGo;
    std::thread writer([&] {
        SharedFile(t.folder / "post.json").locked([&] {
            held.set_value();
            letGo.get_future().wait();
        });
    });
    held.get_future().wait();
    t.script.release();
    const bool recording = waitFor([&] { return RunningWork::of(t.model).count(WorkKind::postWrite) == 1; });
    letGo.set_value();
    writer.join();
    ASSERT_TRUE(recording) << "the record waits on a pool, not on the window's thread";
    ASSERT_TRUE(waitFor([&] { return !t.rendering(); }));
    EXPECT_EQ(t.model.errorMessage(), std::nullopt);
    EXPECT_EQ(stored(t.folder).videoFile, "video.mp4");
    EXPECT_EQ(contentOf(t.folder / "video.mp4"), "video");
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
        t.written();
        EXPECT_EQ(stored(t.scratch / row.folder / "Publish" / t.folder.filename()).notes, "typed");
    }
}

// What a window does to its post, for the table of writes below.
enum class PostWrite {
    show,
    editText,
    editNotes,
    addHashtag,
    removeFirstTag,
    swapTags,
    removeFirstLink,
    sourceToTimeline,
    render,
    renderAfterLeaving,
    copyMedia
};

void perform(CardTrip& t, PostWrite write) {
    const auto edit = [&](const std::function<void(PublishPost&)>& change) {
        editPost(t.model, t.post.id, change);
        t.store().writePost(*t.current());
        t.written();
    };
    switch (write) {
    case PostWrite::show: {
        bool ended = false;
        refreshFacts(t.model, t.post.id, [&] { ended = true; });
        ASSERT_TRUE(waitFor([&] { return ended; }));
        return t.written();
    }
    case PostWrite::editText:
        return edit([](PublishPost& post) { post.text = "Typed here"; });
    case PostWrite::editNotes:
        return edit([](PublishPost& post) { post.notes = "Noted here"; });
    case PostWrite::addHashtag:
        return edit([](PublishPost& post) { post.hashtags.emplace_back("#here"); });
    case PostWrite::removeFirstTag:
        return edit([](PublishPost& post) { post.tags.erase(post.tags.begin()); });
    case PostWrite::swapTags:
        return edit([](PublishPost& post) { std::swap(post.tags[0], post.tags[1]); });
    case PostWrite::removeFirstLink:
        return edit([](PublishPost& post) { post.links.erase(post.links.begin()); });
    case PostWrite::sourceToTimeline:
        return edit([](PublishPost& post) { post.source = PublishPost::Source::timeline(); });
    case PostWrite::render:
        return t.renderAtOnce();
    case PostWrite::renderAfterLeaving:
        // The render lands once its project was left: its record goes into the folder alone.
        t.renderer().renderVideo(t.post.id);
        ASSERT_TRUE(t.waitForWriter());
        t.session().newProject();
        t.script.release();
        ASSERT_TRUE(waitFor([&] { return !t.rendering(); }));
        t.written();
        return;
    case PostWrite::copyMedia:
        return t.copyMedia();
    }
}

void mergeInto(const fs::path& file, const char* patch) {
    if (!*patch) return;
    base::Json stored = base::parseJson(base::readFile(file));
    stored.merge_patch(base::parseJson(patch));
    base::writeFileAtomically(file, stored.dump(1, '\t'));  // laid out as this version never does
}

// Every write of a post takes what this window changed into "post.json" as it stands, field by field at every
// depth: what a newer version wrote that this one does not read (also inside the source, the places and the
// links) and what another window wrote meanwhile stay, hashtags and tags merge by what each window added and
// removed, and a post only shown writes nothing to it. What cannot go in without undoing another window's
// change, or writing over a newer version's form, stays out, stays in this window and is said.
TEST(PostLifecycle, EveryWriteAppliesOnlyThisWindowsChangesToThePostFileAsItStands) {
    struct Row {
        const char* name;
        const char* before;     // merged into "post.json" (a JSON merge patch) before this window reads it
        const char* meanwhile;  // merged into it once this window has read it: another window's write
        PostWrite write;        // what this window does
        const char* after;      // what "post.json" holds then: JSON pointer → value, null for none, "*" for any
        const char* text;       // a line of "post.txt" then, "" for none to check
        bool untouched;         // "post.json" keeps its bytes and its time
        const char* said = "";  // what the alert says of a change not made, "" for no alert
    };
    const char* newer = R"({"reactions":{"likes":3},"source":{"clip":{"loop":true}},"startPlace":{"osm":7},
        "links":[{"label":"Route","url":"https://example.org/a/b","icon":"map"}]})";
    const char* kept = R"({"/reactions/likes":3,"/source/clip/loop":true,"/startPlace/osm":7,"/links/0/icon":"map",
        "/links/0/url":"https://example.org/a/b"})";
    const char* renderThere = R"({"videoFile":"video.mp4","renderedAt":"2026-06-01T08:00:00Z",
        "renderedFrom":"0123456789abcdef01234567"})";
    const Row rows[] = {
        {"a newer version's keys, shown", newer, "", PostWrite::show, kept, "", true},
        {"a newer version's keys, through a text edit", newer, "", PostWrite::editText, kept, "Typed here", false},
        {"a newer version's keys, through a render", newer, "", PostWrite::render, kept, "Video: video.mp4", false},
        {"a newer version's keys, through a render landing after its project was left", newer, "",
         PostWrite::renderAfterLeaving, kept, "Video: video.mp4", false},
        {"a newer version's keys, through Copy Media", newer, "", PostWrite::copyMedia, kept, "", false},
        {"another window's render, shown here", "", renderThere, PostWrite::show,
         R"({"/videoFile":"video.mp4","/renderedFrom":"0123456789abcdef01234567"})", "Video: video.mp4", true},
        {"another window's render, through an edit here", "", renderThere, PostWrite::editText,
         R"({"/videoFile":"video.mp4","/renderedAt":"2026-06-01T08:00:00Z","/text":"Typed here"})", "Video: video.mp4",
         false},
        {"another window's name and notes, through an edit of the notes here", "",
         R"({"name":"Renamed there","notes":"Noted there"})", PostWrite::editNotes,
         R"({"/name":"Renamed there","/notes":"Noted here"})", "Noted here", false},
        {"a link removed here goes, the others keep their keys",
         R"({"links":[{"label":"A","url":"https://a","icon":"a"},{"label":"B","url":"https://b","icon":"b"}]})", "",
         PostWrite::removeFirstLink, R"({"/links/0/label":"B","/links/0/icon":"b","/links/1":null})", "", false},
        {"a link another window added stays through a removal here",
         R"({"links":[{"label":"A","url":"https://a"},{"label":"B","url":"https://b"}]})",
         R"({"links":[{"label":"A","url":"https://a"},{"label":"B","url":"https://b"},
                      {"label":"C","url":"https://c"}]})",
         PostWrite::removeFirstLink, R"({"/links/0/label":"B","/links/1/label":"C","/links/2":null})", "", false},
        {"a source set to another case here takes the stored one's place", newer, "", PostWrite::sourceToTimeline,
         R"({"/source/timeline":{},"/source/clip":null})", "", false},
        {"a source set here takes the place of the case another window set", "",
         R"({"source":{"clip":null,"compare":{}}})", PostWrite::sourceToTimeline,
         R"({"/source/timeline":{},"/source/compare":null})", "", false},
        {"a hashtag another window added stays beside one added here", R"({"hashtags":["#mx"]})",
         R"({"hashtags":["#mx","#there"]})", PostWrite::addHashtag, R"({"/hashtags":["#mx","#here","#there"]})",
         "#here", false},
        {"a tag removed here and one added there", R"({"tags":["a","b"]})", R"({"tags":["a","b","c"]})",
         PostWrite::removeFirstTag, R"({"/tags":["b","c"]})", "", false},
        {"tags put in another order here are not written over the tag another window added", R"({"tags":["a","b"]})",
         R"({"tags":["a","b","c"]})", PostWrite::swapTags, R"({"/tags":["a","b","c"]})", "", false,
         "another window changed its tags meanwhile"},
        {"a hashtag added where a newer version keeps them in another form", R"({"hashtags":["#mx"]})",
         R"({"hashtags":{"set":["#mx"],"pinned":"#mx"}})", PostWrite::addHashtag,
         R"({"/hashtags/set":["#mx"],"/hashtags/pinned":"#mx"})", "#here", false, "its hashtags in a form a newer"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CardTrip t;
        const fs::path file = t.folder / "post.json";
        mergeInto(file, R"({"startPlace":{"town":"Moab"}})");  // nothing to look up
        mergeInto(file, row.before);
        t.windowReloads();
        ASSERT_TRUE(t.current());
        mergeInto(file, row.meanwhile);
        const std::string bytes = base::readFile(file);
        const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
        fs::last_write_time(file, past);

        t.model.setErrorMessage(std::nullopt);
        perform(t, row.write);
        const auto written = base::parseJson(base::readFile(file));
        quarrow::testing::expectValuesAt(written, row.after);
        if (*row.said) {
            EXPECT_THAT(t.model.errorMessage().value_or(""), HasSubstr(row.said));
            const PublishPost shown = *t.current();
            const bool kept = row.write == PostWrite::swapTags ? shown.tags == std::vector<std::string>{"b", "a"}
                                                               : std::find(shown.hashtags.begin(), shown.hashtags.end(),
                                                                           "#here") != shown.hashtags.end();
            EXPECT_TRUE(kept) << "the change stays in this window";
            continue;
        }
        EXPECT_EQ(t.model.errorMessage(), std::nullopt);
        EXPECT_NO_THROW(PublishPost::decode(written.dump())) << "the post reads back";
        if (*row.text) {
            EXPECT_THAT(contentOf(t.folder / "post.txt"), HasSubstr(row.text));
        }
        if (row.untouched) {
            EXPECT_EQ(base::readFile(file), bytes) << "showing writes nothing";
            EXPECT_EQ(fs::last_write_time(file), past);
        }
    }
}

// Window A renders a post, then starts a new project; window B opens the project before the render lands.
// Shown and edited in B, the post keeps the record A's render wrote into its folder, and B shows the video.
TEST(PostLifecycle, ARenderLandingWhileAnotherWindowHasItsProjectOpenKeepsItsRecord) {
    CardTrip a;
    const std::string fingerprint = a.renderer().sourceFingerprint(a.post);
    a.renderer().renderVideo(a.post.id);
    ASSERT_TRUE(a.waitForWriter());
    a.session().newProject();
    a.windowReloads();

    ModelFixture b;
    b.model.settings().setProjectsFolder(a.scratch.path());
    bool opened = false;
    ProjectSession::of(b.model).open(ProjectDocument::decode(base::readFile(a.file)), a.file, [&] { opened = true; });
    ASSERT_TRUE(waitFor([&] { return opened; }));
    auto& store = PostStore::of(b.model);
    store.loadPosts();
    ASSERT_TRUE(postWithID(b.model, a.post.id));
    EXPECT_EQ(postWithID(b.model, a.post.id)->status(), PublishPost::Status::draft) << "not rendered yet";

    a.script.release();
    ASSERT_TRUE(waitFor([&] { return !a.rendering(); }));
    a.written();
    ASSERT_EQ(stored(a.folder).videoFile, "video.mp4");

    bool shown = false;
    refreshFacts(b.model, a.post.id, [&] { shown = true; });
    ASSERT_TRUE(waitFor([&] { return shown && !store.writingPosts(); }));
    EXPECT_THAT(contentOf(a.folder / "post.txt"), HasSubstr("Video: video.mp4"));
    EXPECT_EQ(postWithID(b.model, a.post.id)->status(), PublishPost::Status::rendered) << "B shows the video";

    editPost(b.model, a.post.id, [](PublishPost& post) { post.notes = "Edited in B"; });
    store.writePost(*postWithID(b.model, a.post.id));
    ASSERT_TRUE(waitFor([&] { return !store.writingPosts(); }));
    const PublishPost onDisk = stored(a.folder);
    EXPECT_EQ(onDisk.notes, "Edited in B");
    EXPECT_EQ(onDisk.videoFile, "video.mp4");
    EXPECT_TRUE(onDisk.renderedAt);
    EXPECT_EQ(onDisk.renderedFrom, fingerprint);
    EXPECT_THAT(contentOf(a.folder / "post.txt"), HasSubstr("Video: video.mp4"));
    store.loadPosts();
    EXPECT_EQ(postWithID(b.model, a.post.id)->status(), PublishPost::Status::rendered);
}

// Only what the video was made of makes a rendered post out of date: a ride imported beside its timeline
// does not, neither at once nor once the project is opened again.
TEST(PostLifecycle, ARideImportedBesideATimelineLeavesItsRenderedPostUpToDate) {
    CardTrip t;
    PublishPost post("Main", PublishPlatform::youtube, PublishPost::Source::timeline());
    post.presetID = "youtube-1080p";
    post.timelineID = t.model.activeTimelineID();
    t.model.setTimeline({testing::clipOf(t.model.rides().at(0)->id(), 0, 1.5)});
    auto posts = t.model.posts();
    posts.push_back(post);
    t.model.setPosts(posts);
    t.store().writePost(post);
    t.script.release();
    t.renderer().renderVideo(post.id);
    ASSERT_TRUE(waitFor([&] { return !t.renderer().rendering(post.id); }));
    const auto rendered = [&]() -> std::optional<std::string> {
        const auto now = postWithID(t.model, post.id);
        if (!now || !now->renderedFrom) return std::nullopt;
        EXPECT_EQ(*now->renderedFrom, t.renderer().sourceFingerprint(*now)) << "out of date";
        return now->renderedFrom;
    };
    ASSERT_TRUE(rendered());

    const fs::path other = t.scratch / "card 2" / "GX010046.MP4";
    fs::create_directories(other.parent_path());
    quarrow::testing::writeCameraChapter(other, {});
    bool imported = false;
    MediaLibrary::of(t.model).importURLs({other}, false, [&] { imported = true; });
    ASSERT_TRUE(waitFor([&] { return imported; }));
    ASSERT_EQ(t.model.rides().size(), 2u);
    EXPECT_TRUE(rendered()) << "once the ride is imported";

    ASSERT_TRUE(t.session().saveProject(t.file));
    t.session().newProject();
    bool opened = false;
    t.session().open(ProjectDocument::decode(base::readFile(t.file)), t.file, [&] { opened = true; });
    ASSERT_TRUE(waitFor([&] { return opened; }));
    t.windowReloads();
    ASSERT_EQ(t.model.rides().size(), 2u);
    EXPECT_TRUE(rendered()) << "once the project is opened again";
}

}  // namespace
}  // namespace quarrow::app
