#include "PublishWorkspace/PostStore.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/ProjectSession.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostEditorRules.h"
#include "PublishWorkspace/PublishViewRules.h"
#include "QuarrowKit/Publish/PublishTemplate.h"
#include "QuarrowKit/Publish/RideFacts.h"
#include "Support/Fixtures.h"
#include "Support/HangWatch.h"
#include "Support/KilledChild.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/OtherUser.h"
#include "Support/SharedFile.h"
#include "Support/SmallDisk.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ModelFixture;
using ::testing::Not;
using ::testing::StartsWith;
using testing::waitFor;
namespace fs = std::filesystem;

constexpr double kDay = 1'780'000'000;  // a moment in mid-2026, in whole seconds

/// A model with a saved project "Trip" in a scratch projects folder, and its post store.
struct SavedProject : ModelFixture {
    quarrow::testing::ScratchDirectory scratch;
    fs::path publish = scratch / "Trip" / "Publish";
    PostStore& store = PostStore::of(model);

    SavedProject() {
        model.settings().setProjectsFolder(scratch.path());
        fs::create_directories(scratch / "Trip");
        model.setProjectURL(scratch / "Trip" / "Trip.json");
    }

    static PublishPost post(std::string name, PublishPlatform platform = PublishPlatform::youtube, double at = kDay) {
        PublishPost made(std::move(name), platform, PublishPost::Source::timeline());
        made.created = base::Date{at};
        return made;
    }
    void add(const PublishPost& post) {
        auto posts = model.posts();
        posts.push_back(post);
        model.setPosts(std::move(posts));
    }
    /// Adds the post and writes it, as making a post does.
    void made(const PublishPost& post) {
        add(post);
        store.writePost(post);
        written();
    }
    /// Checks that the writes of posts asked for so far have landed.
    void written() {
        ASSERT_TRUE(waitFor([&] { return !store.writingPosts(); }));
    }
    std::string postJSON(const PublishPost& post) {
        written();
        return base::readFile(store.folder(post) / "post.json");
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& post : model.posts()) result.push_back(post.name);
        return result;
    }
};

TEST(PostStore, FolderNamesAreFreeOnDiskTakeNoSlashOrColonAndStayWithThePost) {
    SavedProject p;
    const auto first = SavedProject::post("Day 1");
    const auto second = SavedProject::post("Day 1");
    const auto third = SavedProject::post("Day 1");
    const std::string name = first.folderName();

    EXPECT_EQ(p.store.folder(first), p.publish / name);
    EXPECT_FALSE(fs::exists(p.publish)) << "choosing creates nothing";
    EXPECT_EQ(p.store.folder(first), p.publish / name) << "the same choice while nothing is written";
    p.made(first);
    p.made(second);
    p.made(third);
    EXPECT_EQ(p.store.folder(second), p.publish / (name + " 2"));
    EXPECT_EQ(p.store.folder(third), p.publish / (name + " 3"));

    // Renamed, a post keeps the folder it was given.
    editPost(p.model, first.id, [](PublishPost& post) { post.name = "Day one"; });
    EXPECT_EQ(p.store.folder(*postWithID(p.model, first.id)), p.publish / name);

    // A file of that name is in the way just as a folder is.
    const auto blocked = SavedProject::post("Hills", PublishPlatform::strava);
    base::writeFileAtomically(p.publish / blocked.folderName(), "not a folder");
    EXPECT_EQ(p.store.folder(blocked), p.publish / (blocked.folderName() + " 2"));

    const auto odd = SavedProject::post("a/b: c.d", PublishPlatform::instagram);
    EXPECT_EQ(p.store.folder(odd).filename().string(), odd.folderName());
    EXPECT_THAT(odd.folderName(), ::testing::EndsWith(" \u2013 a-b- c.d"));
}

TEST(PostStore, WrittenPostsLoadBackSortedByCreationThenPlatformWithTheirFolders) {
    SavedProject p;
    // Made in an order the sort must undo; the two at kDay + 60 were made together.
    const auto late = SavedProject::post("Late", PublishPlatform::youtube, kDay + 3600);
    const auto together = SavedProject::post("Together", PublishPlatform::strava, kDay + 60);
    const auto togetherToo = SavedProject::post("Together", PublishPlatform::youtubeShorts, kDay + 60);
    const auto early = SavedProject::post(".hidden name", PublishPlatform::facebook, kDay);
    auto ownText = SavedProject::post("Own text", PublishPlatform::instagram, kDay + 7200);
    ownText.text = "Typed by hand {distance}";
    for (const auto& post : {late, together, togetherToo, early, ownText}) p.made(post);
    const auto folders = p.model.postFolders();
    // Entries that are no posts are passed over without a word.
    fs::create_directories(p.publish / "empty folder");
    fs::create_directories(p.publish / "broken");
    base::writeFileAtomically(p.publish / "broken" / "post.json", "{not json");
    base::writeFileAtomically(p.publish / "stray.txt", "hello");
    fs::create_directories(p.publish / ".hidden");
    base::writeFileAtomically(p.publish / ".hidden" / "post.json", SavedProject::post("Hidden").encoded());

    p.model.setSelectedPostID(together.id);
    p.store.loadPosts();
    EXPECT_THAT(p.names(), ElementsAre(".hidden name", "Together", "Together", "Late", "Own text"));
    EXPECT_EQ(p.model.posts()[1].platform, PublishPlatform::youtubeShorts);
    EXPECT_EQ(p.model.posts()[1], togetherToo) << "a post reads back as it was written";
    EXPECT_EQ(p.model.postFolders(), folders);
    EXPECT_EQ(p.model.selectedPostID(), together.id) << "a post still there stays selected";
    EXPECT_THAT(p.model.errorMessage(), ::testing::Eq(std::nullopt));

    // The finished texts: an edited text is written as it stands, the title still from its template.
    const std::string text = base::readFile(folders.at(ownText.id) / "post.txt");
    EXPECT_THAT(text, HasSubstr("Typed by hand {distance}"));
    const auto resolved = p.store.resolved(ownText);
    EXPECT_EQ(resolved.text, "Typed by hand {distance}");
    EXPECT_EQ(resolved.title, "") << "Instagram posts have no title";
    EXPECT_EQ(p.store.resolved(late).title, PublishTemplate::renderLine(late.titleTemplate, resolved.values));

    // A post no longer there hands the selection to the first.
    p.model.setSelectedPostID(base::Uuid::random());
    p.store.loadPosts();
    EXPECT_EQ(p.model.selectedPostID(), early.id);
}

TEST(PostStore, ACopiedFolderLoadsWithAFreshIdEachTimeUntilItIsSaved) {
    SavedProject p;
    const auto original = SavedProject::post("Ride");
    p.made(original);
    const fs::path folder = p.store.folder(original);
    fs::copy(folder, fs::path(folder.string() + " copy"));

    p.store.loadPosts();
    ASSERT_EQ(p.model.posts().size(), 2u);
    EXPECT_EQ(p.model.posts()[0].id, original.id) << "the folder listed first keeps the id";
    const auto renewed = p.model.posts()[1].id;
    EXPECT_NE(renewed, original.id);
    EXPECT_EQ(p.model.postFolders().at(renewed), fs::path(folder.string() + " copy"));
    EXPECT_EQ(PublishPost::decode(base::readFile(fs::path(folder.string() + " copy") / "post.json")).id, original.id)
        << "the load writes nothing back";

    p.store.loadPosts();
    EXPECT_NE(p.model.posts()[1].id, renewed);
    EXPECT_NE(p.model.posts()[1].id, original.id);
}

TEST(PostStore, AVideoThatIsGoneOrNamesNoPlainFileLoadsAsADraft) {
    struct Row {
        const char* videoFile;
        bool createIt;  // a file of that name in the post folder (or, for a path, at that path)
        bool rendered;
    };
    const Row rows[] = {
        {"video.mp4", true, true},
        {"video.mp4", false, false},
        {".", false, false},
        {"..", false, false},
        {"", false, false},
        {"../Trip.json", false, false},  // exists beside the folder, but is no file of the post
        {"sub/video.mp4", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.videoFile);
        SavedProject p;
        base::writeFileAtomically(p.scratch / "Trip" / "Trip.json", "{}");
        auto post = SavedProject::post("Ride");
        post.videoFile = row.videoFile;
        post.renderedAt = base::Date{kDay + 5};
        post.renderedFrom = "abc";
        p.made(post);
        const fs::path folder = p.store.folder(post);
        if (row.createIt) {
            fs::create_directories((folder / row.videoFile).parent_path());
            base::writeFileAtomically(folder / row.videoFile, "video");
        }
        p.store.loadPosts();
        ASSERT_EQ(p.model.posts().size(), 1u);
        const auto& loaded = p.model.posts().front();
        EXPECT_EQ(loaded.status(), row.rendered ? PublishPost::Status::rendered : PublishPost::Status::draft);
        EXPECT_EQ(loaded.renderedAt, post.renderedAt) << "the record of the render stays";
        EXPECT_EQ(loaded.renderedFrom, post.renderedFrom);
    }
}

TEST(PostStore, AnUnsavedProjectOrOneWithoutPostsLoadsNone) {
    SavedProject p;
    p.store.loadPosts();
    EXPECT_THAT(p.model.posts(), IsEmpty()) << "no Publish folder yet";
    EXPECT_EQ(p.model.selectedPostID(), std::nullopt);

    p.made(SavedProject::post("Ride"));
    p.store.loadPosts();
    ASSERT_EQ(p.model.posts().size(), 1u);
    p.model.setProjectURL(std::nullopt);
    p.store.loadPosts();
    EXPECT_THAT(p.model.posts(), IsEmpty());
    EXPECT_THAT(p.model.postFolders(), IsEmpty());
    EXPECT_EQ(p.model.selectedPostID(), std::nullopt);
}

TEST(PostStore, EditsWithinHalfASecondAreWrittenOnceAfterTheLastOfThemAndPerPost) {
    SavedProject p;
    const auto a = SavedProject::post("A");
    const auto b = SavedProject::post("B", PublishPlatform::strava);
    p.made(a);
    p.made(b);
    const std::string before = p.postJSON(a);
    const auto edit = [&](const base::Uuid& id, std::string notes) {
        editPost(p.model, id, [&](PublishPost& post) { post.notes = notes; });
        p.store.scheduleSave(id);
    };

    edit(a.id, "one");
    p.scheduler.advance(0.2);
    edit(a.id, "two");
    edit(b.id, "bee");
    p.scheduler.advance(0.2);
    edit(a.id, "three");
    p.scheduler.advance(0.3);
    EXPECT_EQ(p.postJSON(a), before) << "each edit restarts the pause";
    EXPECT_THAT(p.postJSON(b), HasSubstr("bee")) << "another post's edit does not hold this one back";
    EXPECT_EQ(RunningWork::of(p.model).postSaveTasks().count(a.id), 1u);

    p.scheduler.advance(0.2);
    EXPECT_THAT(p.postJSON(a), HasSubstr("three"));
    EXPECT_THAT(base::readFile(p.store.folder(a) / "post.txt"), HasSubstr("three"));
    EXPECT_THAT(RunningWork::of(p.model).postSaveTasks(), IsEmpty());
    EXPECT_EQ(p.scheduler.pending(), 0) << "nothing left to write: the earlier pauses ended without a write";

    // A post deleted meanwhile is not written back.
    edit(b.id, "gone");
    const fs::path folderB = p.store.folder(b);
    p.store.deletePost(b.id);
    p.scheduler.advance(1);
    EXPECT_TRUE(waitFor([&] { return !fs::exists(folderB); }));
}

TEST(PostStore, ReloadingWritesPendingSavesIntoTheFoldersTheyWereMadeFor) {
    SavedProject p;
    const auto post = SavedProject::post("Ride");
    p.made(post);
    editPost(p.model, post.id, [](PublishPost& edited) { edited.notes = "last-moment edit"; });
    p.store.scheduleSave(post.id);

    // Another project's folder is being loaded: the edit still goes where its post lives.
    const fs::path folder = p.store.folder(post);
    fs::create_directories(p.scratch / "Other");
    p.model.setProjectURL(p.scratch / "Other" / "Other.json");
    p.store.loadPosts();
    p.written();
    EXPECT_THAT(base::readFile(folder / "post.json"), HasSubstr("last-moment edit"));
    EXPECT_THAT(p.model.posts(), IsEmpty());
    EXPECT_THAT(RunningWork::of(p.model).postSaveTasks(), IsEmpty());
    p.scheduler.advance(1);
    EXPECT_FALSE(fs::exists(p.scratch / "Other" / "Publish")) << "the dropped save writes nothing later";
}

/// Whether the Trash holds the folder of a post with that id (under whatever name it took there).
bool inTrash(const base::Uuid& id) {
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator(fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files", error)) {
        try {
            if (PublishPost::decode(base::readFile(entry.path() / "post.json")).id == id) return true;
        } catch (const std::exception&) {
        }
    }
    return false;
}

TEST(PostStore, DeletingMovesTheFolderToTheTrashAndTheSelectionToTheNextPost) {
    struct Row {
        const char* name;
        std::vector<std::string> posts;
        std::string selected;
        std::string deleted;
        std::optional<std::string> selectedAfter;
    };
    const Row rows[] = {
        {"the selected middle post", {"a", "b", "c"}, "b", "b", "c"},
        {"the selected last post", {"a", "b", "c"}, "c", "c", "b"},
        {"the only post", {"a"}, "a", "a", std::nullopt},
        {"a post not selected", {"a", "b", "c"}, "c", "a", "c"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavedProject p;
        std::map<std::string, base::Uuid> ids;
        double at = kDay;
        for (const auto& name : row.posts) {
            const auto post = SavedProject::post(name, PublishPlatform::youtube, at += 60);
            ids.emplace(name, post.id);
            p.made(post);
        }
        p.model.setSelectedPostID(ids.at(row.selected));
        const fs::path folder = p.model.postFolders().at(ids.at(row.deleted));
        p.model.setPostFacts({{ids.at(row.deleted), RideFacts()}});

        p.store.deletePost(ids.at(row.deleted));
        ASSERT_TRUE(waitFor([&] { return !fs::exists(folder); })) << "moved off the GUI thread";
        EXPECT_TRUE(inTrash(ids.at(row.deleted))) << "moved to the Trash, not deleted";
        EXPECT_EQ(p.model.posts().size(), row.posts.size() - 1);
        EXPECT_EQ(p.model.postFolders().count(ids.at(row.deleted)), 0u);
        EXPECT_THAT(p.model.postFacts(), IsEmpty());
        const auto expected = row.selectedAfter ? std::optional<base::Uuid>(ids.at(*row.selectedAfter)) : std::nullopt;
        EXPECT_EQ(p.model.selectedPostID(), expected);
    }
}

// A Trash the rider cannot write (its folders left to root by a file manager once run with sudo) refuses a deleted
// post's folder: Delete Post returns at once (the move runs off the GUI thread and fails at once), the alert says
// so, and the folder stays where the next open finds it. The rider is not root: the test acts as "nobody".
TEST(PostStore, APostFolderTheTrashRefusesIsSaidAndNeverHoldsTheWindow) {
    SavedProject p;
    const auto post = SavedProject::post("Coast");
    p.made(post);
    const fs::path folder = p.model.postFolders().at(post.id);
    const auto rider = quarrow::testing::nobody();
    quarrow::testing::openToOthers(folder);
    quarrow::testing::giveTo(p.publish, rider);
    const quarrow::testing::TrashLeftToRoot trash(std::getenv("XDG_DATA_HOME"), rider);
    {
        const quarrow::testing::ActingAs asRider(rider);
        {
            const quarrow::testing::HangWatch watch("Delete Post");
            p.store.deletePost(post.id);
        }
        EXPECT_THAT(p.model.posts(), IsEmpty());
        ASSERT_TRUE(waitFor([&] { return p.model.errorMessage().has_value(); }));
    }
    EXPECT_EQ(p.model.errorTitle(), "Couldn't move to the Trash");
    EXPECT_THAT(p.model.errorMessage().value_or(""),
                StartsWith("Couldn't move the folder of the post \u201c" + isolatedName("Coast") +
                           "\u201d to the Trash: Permission denied. It stays"));
    EXPECT_EQ(PublishPost::decode(base::readFile(folder / "post.json")).id, post.id);
    p.store.loadPosts();
    EXPECT_EQ(p.names(), std::vector<std::string>{"Coast"}) << "the next open finds it";
}

TEST(PostStore, DeletingATimelineDeletesItsPostsAndLeavesTheOthers) {
    SavedProject p;
    auto& timelines = TimelineSet::of(p.model);
    timelines.newTimeline();
    const auto second = p.model.activeTimelineID();
    const auto first = p.model.timelines().front().id;
    auto ofFirst = SavedProject::post("First");
    ofFirst.timelineID = first;
    auto ofSecond = SavedProject::post("Second", PublishPlatform::strava);
    ofSecond.timelineID = second;
    p.made(ofFirst);
    p.made(ofSecond);
    const fs::path folder = p.store.folder(ofSecond);

    timelines.deleteTimeline(second);
    EXPECT_THAT(p.names(), ElementsAre("First"));
    EXPECT_TRUE(waitFor([&] { return !fs::exists(folder); }));
    EXPECT_TRUE(fs::exists(p.store.folder(ofFirst) / "post.json"));
}

TEST(PostStore, QuittingWritesPendingSavesThroughTheStore) {
    SavedProject p;
    const auto post = SavedProject::post("Ride");
    p.made(post);
    editPost(p.model, post.id, [](PublishPost& edited) { edited.notes = "before quitting"; });
    p.store.scheduleSave(post.id);
    RunningWork::of(p.model).savePendingPosts();
    EXPECT_THAT(p.postJSON(post), HasSubstr("before quitting"));
    base::writeFileAtomically(p.store.folder(post) / "post.json", "changed since");
    p.scheduler.advance(1);
    EXPECT_EQ(p.postJSON(post), "changed since") << "the flushed save ended";
}

TEST(PostStore, AFailedWriteEndsInTheAlertAndKeepsThePost) {
    SavedProject p;
    base::writeFileAtomically(p.publish, "a file where the Publish folder goes");
    const auto post = SavedProject::post("Ride");
    p.made(post);
    ASSERT_TRUE(p.model.errorMessage());
    EXPECT_THAT(*p.model.errorMessage(),
                StartsWith("Couldn't save the post \u201c" + isolatedName("Ride") + "\u201d: "));
    EXPECT_EQ(p.model.posts().size(), 1u);
}

// Showing a post writes nothing unless something changed: a post of a project the rider may read but not write
// (another user's, or on a read-only card) shows without taking the post's lock, and says nothing. An edit there is
// refused, and said. The rider is not root: the test acts as "nobody".
TEST(PostStore, APostThatWouldNotChangeTakesNoLockAndSaysNothing) {
    SavedProject p;
    const auto post = SavedProject::post("Day 1");
    p.made(post);
    const fs::path folder = p.store.folder(post);
    p.store.loadPosts();
    quarrow::testing::openToOthers(folder);
    fs::remove(folder / "post.json.lock");
    {
        const quarrow::testing::ActingAs reader(quarrow::testing::nobody());
        p.store.writePost(*postWithID(p.model, post.id));
        p.written();
        EXPECT_EQ(p.model.errorMessage(), std::nullopt);
        EXPECT_FALSE(fs::exists(folder / "post.json.lock")) << "no lock taken";

        editPost(p.model, post.id, [](PublishPost& edited) { edited.notes = "an edit"; });
        p.store.writePost(*postWithID(p.model, post.id));
        p.written();
    }
    EXPECT_THAT(p.model.errorMessage().value_or(""), HasSubstr("Permission denied"));
    EXPECT_THAT(base::readFile(folder / "post.json"), Not(HasSubstr("an edit")));
}

// A post's files are written on a pool, never by the window's thread: the write is under way when the call returns
// (it lands only once the window's events run again), an edit made meanwhile waits its turn, and both land in order.
TEST(PostStore, APostIsWrittenOffTheWindowsThreadAndEditsMadeMeanwhileLandInOrder) {
    SavedProject p;
    const auto post = SavedProject::post("Day 1");
    p.made(post);
    const fs::path file = p.store.folder(post) / "post.json";

    editPost(p.model, post.id, [](PublishPost& edited) { edited.notes = "first"; });
    p.store.writePost(*postWithID(p.model, post.id));
    EXPECT_TRUE(p.store.writingPosts()) << "the window's thread went on before the write ended";
    EXPECT_EQ(RunningWork::of(p.model).count(WorkKind::postWrite), 1u);
    editPost(p.model, post.id, [](PublishPost& edited) { edited.notes = "second"; });
    p.store.writePost(*postWithID(p.model, post.id));

    p.written();
    EXPECT_EQ(p.model.errorMessage(), std::nullopt);
    EXPECT_EQ(PublishPost::decode(base::readFile(file)).notes, "second");
    EXPECT_EQ(RunningWork::of(p.model).count(WorkKind::postWrite), 0u);
}

// A post whose write a lock refused, written again and still on its way when the posts are read again (a change of
// project), lands by itself: the change does not say its last edits were lost.
TEST(PostStore, APostRefusedOnceAndOnItsWayWhenThePostsAreReadAgainLandsWithoutAWord) {
    SavedProject p;
    const auto post = SavedProject::post("Day 1");
    p.made(post);
    const fs::path folder = p.store.folder(post);
    {
        std::promise<void> held;
        std::promise<void> letGo;
        std::thread other([&] {
            SharedFile(folder / "post.json").locked([&] {
                held.set_value();
                letGo.get_future().wait();
            });
        });
        held.get_future().wait();
        editPost(p.model, post.id, [](PublishPost& edited) { edited.notes = "held back"; });
        p.store.writePost(*postWithID(p.model, post.id));
        p.written();
        EXPECT_EQ(p.store.postsUnwritten().size(), 1u);
        letGo.set_value();
        other.join();
    }
    editPost(p.model, post.id, [](PublishPost& edited) { edited.notes = "on its way"; });
    p.store.writePost(*postWithID(p.model, post.id));
    p.store.loadPosts();
    EXPECT_EQ(p.model.errorMessage(), std::nullopt);
    p.written();
    EXPECT_EQ(p.model.errorMessage(), std::nullopt);
    EXPECT_EQ(PublishPost::decode(base::readFile(folder / "post.json")).notes, "on its way");
    EXPECT_THAT(p.store.postsUnwritten(), IsEmpty());
}

// Another editor holds the post's lock (a child process) when this window's edit is saved. The save takes the lock
// at once or not at all, so the window never waits for the other editor; the edit stays pending, says nothing yet,
// and lands once the lock is free: by its own retry half a second later, by the project's next save, or by the
// quit's writing of the pending posts.
TEST(PostStore, AnEditAnotherEditorsLockRefusedStaysPendingAndLandsOnceTheLockIsFree) {
    enum class By { retry, save, quit };
    for (const By by : {By::retry, By::save, By::quit}) {
        SCOPED_TRACE(by == By::retry ? "its retry" : by == By::save ? "the project's save" : "the quit");
        SavedProject p;
        const auto post = SavedProject::post("Day 1");
        p.made(post);
        const fs::path folder = p.store.folder(post);
        quarrow::testing::ChildAtWork other([&](const std::function<void()>& holdUntilEnded) {
            SharedFile(folder / "post.json").locked(holdUntilEnded);
        });
        ASSERT_TRUE(other.working());

        editPost(p.model, post.id, [](PublishPost& edited) { edited.notes = "while the other writes"; });
        p.store.scheduleSave(post.id);
        p.scheduler.advance(0.5);
        EXPECT_THAT(p.postJSON(post), Not(HasSubstr("while the other writes")));
        p.scheduler.advance(0.5);  // tried again, still held
        EXPECT_THAT(p.postJSON(post), Not(HasSubstr("while the other writes")));
        EXPECT_EQ(p.model.errorMessage(), std::nullopt) << "nothing is said while it is still to come";

        other.end();
        switch (by) {
        case By::retry:
            p.scheduler.advance(0.5);
            break;
        case By::save:
            ASSERT_TRUE(ProjectSession::of(p.model).saveProject(p.scratch / "Trip" / "Trip.json"));
            break;
        case By::quit:
            RunningWork::of(p.model).savePendingPosts();
            break;
        }
        EXPECT_THAT(p.postJSON(post), HasSubstr("while the other writes"));
        EXPECT_EQ(p.model.errorMessage(), std::nullopt);
        p.scheduler.advance(1);
        EXPECT_THAT(p.postJSON(post), HasSubstr("while the other writes"));
    }
}

// A post edit a full disk or a folder the rider may not write refused was said once and then dropped: neither the
// next save, nor the disk's room coming back, nor the quit wrote it. Whatever refused it, it stays pending, is said
// once, and lands once its folder can take it: by its own retry, by the project's next save, or by the quit's Save.
TEST(PostStore, AnEditRefusedForAnyCauseStaysPendingIsSaidOnceAndLandsOnceItsFolderCanTakeIt) {
    enum class Cause { fullDisk, permission };
    enum class By { retry, save, quit };
    for (const Cause cause : {Cause::fullDisk, Cause::permission}) {
        for (const By by : {By::retry, By::save, By::quit}) {
            SCOPED_TRACE(std::string(cause == Cause::fullDisk ? "a full disk" : "a folder the rider may not write") +
                         (by == By::retry  ? ", its retry"
                          : by == By::save ? ", the project's save"
                                           : ", the quit"));
            SavedProject p;
            std::optional<quarrow::testing::SmallDisk> disk;
            if (cause == Cause::fullDisk) disk.emplace(p.publish);
            const auto post = SavedProject::post("Day 1");
            p.made(post);
            const fs::path folder = p.store.folder(post);
            const auto rider = quarrow::testing::nobody();
            std::optional<quarrow::testing::ActingAs> asRider;
            if (disk) {
                disk->fill();
            } else {
                quarrow::testing::openToOthers(folder);
                asRider.emplace(rider);
            }

            editPost(p.model, post.id, [](PublishPost& edited) { edited.notes = "edited while refused"; });
            p.store.scheduleSave(post.id);
            p.scheduler.advance(0.5);
            p.written();
            const std::string why = disk ? "No space left on device." : "Permission denied.";
            EXPECT_EQ(p.model.errorMessage(), "Couldn't save the post \u201c" + isolatedName("Day 1") +
                                                  "\u201d: " + why +
                                                  " It is saved as soon as its folder can take it, and at the next "
                                                  "save; quitting asks first while it isn't.");
            p.model.setErrorMessage(std::nullopt);
            p.scheduler.advance(PostStore::kRetrySeconds);  // tried again, still refused
            p.written();
            EXPECT_EQ(p.model.errorMessage(), std::nullopt) << "said once";
            const auto pending = RunningWork::of(p.model).postsUnwritten();
            ASSERT_EQ(pending.size(), 1u);
            EXPECT_EQ(pending[0].name, "\u201c" + isolatedName("Day 1") + "\u201d");
            EXPECT_EQ(pending[0].reason, why);
            EXPECT_THAT(base::readFile(folder / "post.json"), Not(HasSubstr("edited while refused")));

            // Room again, or the folder the rider's.
            if (disk) {
                disk->makeRoom();
            } else {
                asRider.reset();
                for (const auto& file : {folder, folder / "post.json", folder / "post.json.lock", folder / "post.txt"})
                    quarrow::testing::giveTo(file, rider);
                asRider.emplace(rider);
            }
            switch (by) {
            case By::retry:
                p.scheduler.advance(PostStore::kRetrySeconds);
                break;
            case By::save:
                // The project's own folder is root's: the rider saving it is root's doing here.
                asRider.reset();
                ASSERT_TRUE(ProjectSession::of(p.model).saveProject(p.scratch / "Trip" / "Trip.json"));
                break;
            case By::quit:
                RunningWork::of(p.model).saveRefusedPosts();
                break;
            }
            p.written();
            asRider.reset();
            EXPECT_THAT(base::readFile(folder / "post.json"), HasSubstr("edited while refused"));
            EXPECT_THAT(RunningWork::of(p.model).postsUnwritten(), IsEmpty());
            EXPECT_EQ(p.model.errorMessage(), std::nullopt);
        }
    }
}

// ── The publish library ─────────────────────────────────────────────────────────────────────────────

PublishLibrary::HashtagSet hashtagSet(std::string name) { return {std::move(name), {"#moto"}}; }

/// Runs `work` in a child process and `alongside` in this one, both starting together; returns once both ended.
/// The child reports nothing to the test framework: what it leaves on disk is checked.
void inTwoProcesses(const std::function<void()>& work, const std::function<void()>& alongside) {
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    if (quarrow::testing::beforeFork()) quarrow::testing::beforeFork()();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(go[1]);
        char byte = 0;
        if (::read(go[0], &byte, 1) == 1) {
            try {
                work();
            } catch (...) {
            }
        }
        ::_exit(0);
    }
    ::close(go[0]);
    ASSERT_GT(child, 0);
    EXPECT_EQ(::write(go[1], "x", 1), 1);
    ::close(go[1]);
    alongside();
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Two editors adding links to one post at once keep every link: each reads, merges and writes the post's
// files under its lock, the one the settings file and the publish library take, so that neither writes over
// a file the other wrote after it read it.
TEST(PostStore, TwoEditorsAddingLinksToOnePostAtOnceKeepEveryLink) {
    SavedProject p;
    const PublishPost post = SavedProject::post("Day 1");
    p.made(post);
    const fs::path folder = p.store.folder(post);
    constexpr int kEach = 40;
    const auto addLinks = [&](AppModel& model, const std::string& who) {
        PostStore::of(model).loadPosts();
        for (int i = 0; i < kEach; ++i) {
            const std::string name = who + std::to_string(i);
            editPost(model, post.id,
                     [&](PublishPost& shown) { shown.links.emplace_back(name, "https://x.org/" + name); });
            PostStore::of(model).writePost(*postWithID(model, post.id));
        }
        // A write that met the other's lock waits for its turn, as the quit gives it.
        for (;;) {
            waitFor([&] { return !PostStore::of(model).writingPosts(); });
            if (RunningWork::of(model).postSaveTasks().empty()) break;
            RunningWork::of(model).savePendingPosts();
        }
    };
    inTwoProcesses(
        [&] {
            ModelFixture other;
            other.model.settings().setProjectsFolder(p.scratch.path());
            other.model.setProjectURL(p.scratch / "Trip" / "Trip.json");
            addLinks(other.model, "b");
        },
        [&] { addLinks(p.model, "a"); });
    EXPECT_EQ(p.model.errorMessage(), std::nullopt);
    EXPECT_EQ(PublishPost::decode(base::readFile(folder / "post.json")).links.size(), 2u * kEach);
}

std::vector<std::string> setNames(const PublishLibrary& library) {
    std::vector<std::string> names;
    for (const auto& set : library.hashtagSets) names.push_back(set.name);
    return names;
}

TEST(PublishLibraryStore, IsReadOnceAndAnUnreadableFileIsSetAsideNotOverwritten) {
    SavedProject p;
    const fs::path file = p.store.publishLibraryFile();
    EXPECT_EQ(file, p.scratch / "Publish Library.json");
    base::writeFileAtomically(file, "{\"hashtagSets\": 7}");

    p.store.loadPublishLibrary();
    EXPECT_EQ(p.model.publishLibrary(), PublishLibrary());
    const fs::path aside = p.scratch / "Publish Library (unreadable).json";
    EXPECT_EQ(base::readFile(aside), "{\"hashtagSets\": 7}");

    PublishLibrary other;
    other.hashtagSets.push_back(hashtagSet("Read later"));
    other.save(file);
    p.store.loadPublishLibrary();
    EXPECT_EQ(p.model.publishLibrary(), PublishLibrary()) << "read once per run";

    p.store.changePublishLibrary([](PublishLibrary& library) { library.hashtagSets.push_back(hashtagSet("Mine")); });
    EXPECT_THAT(setNames(p.model.publishLibrary()), ElementsAre("Mine")) << "shown at once";
    ASSERT_TRUE(waitFor([&] { return !p.store.changingPublishLibrary(); }));
    EXPECT_THAT(setNames(p.model.publishLibrary()), ElementsAre("Read later", "Mine"))
        << "the file as it stood is kept";
    EXPECT_THAT(setNames(PublishLibrary::load(file)), ElementsAre("Read later", "Mine"));
    EXPECT_EQ(base::readFile(aside), "{\"hashtagSets\": 7}");
}

// What a window does to the library, for the table below.
enum class LibraryChange { saveSet, deleteSet, saveLinks, deleteLink };

// Each change goes into the file as it stands, field by field: what a newer version or another window wrote
// there stays, at the top, inside the sets and inside the links, and a file keeps the form it had where the
// change did not reach.
TEST(PublishLibraryStore, AChangeKeepsWhatItDidNotChangeAtEveryDepth) {
    struct Row {
        const char* name;
        const char* stored;  // the file before: another window's or a newer version's
        LibraryChange change;
        const char* on;  // the set's name or the link's address
        const char* expected;
    };
    const Row rows[] = {
        {"a key at the top, through a set saved", R"({"hashtagSets":[],"links":[],"theme":"dark"})",
         LibraryChange::saveSet, "MX",
         R"({"hashtagSets":[{"name":"MX","hashtags":["#mx"]}],"links":[],"theme":"dark"})"},
        {"a set's own key, through that set saved again",
         R"({"hashtagSets":[{"name":"MX","hashtags":["#old"],"color":"red"}]})", LibraryChange::saveSet, "MX",
         R"({"hashtagSets":[{"name":"MX","hashtags":["#mx"],"color":"red"}]})"},
        {"another set's key, through a set deleted",
         R"({"hashtagSets":[{"name":"A","hashtags":["#a"],"color":"red"},{"name":"B","hashtags":["#b"]}],
             "links":[]})",
         LibraryChange::deleteSet, "B", R"({"hashtagSets":[{"name":"A","hashtags":["#a"],"color":"red"}],"links":[]})"},
        {"another link's key, through a link deleted",
         R"({"hashtagSets":[],
             "links":[{"label":"Route","url":"https://a","icon":"map"},{"label":"Song","url":"https://b"}]})",
         LibraryChange::deleteLink, "https://b",
         R"({"hashtagSets":[],"links":[{"label":"Route","url":"https://a","icon":"map"}]})"},
        {"a link's key, through the post's links saved",
         R"({"hashtagSets":[],"links":[{"label":"Route","url":"https://a","icon":"map"}],"sync":{"at":1}})",
         LibraryChange::saveLinks, "https://b",
         R"({"hashtagSets":[],"sync":{"at":1},
             "links":[{"label":"Route","url":"https://a","icon":"map"},{"label":"New","url":"https://b"}]})"},
        {"a set this version cannot read, through another set saved",
         R"({"hashtagSets":[{"name":"Odd","hashtags":{"packed":"x"}}],"links":[]})", LibraryChange::saveSet, "MX",
         R"({"hashtagSets":[{"name":"Odd","hashtags":{"packed":"x"}},{"name":"MX","hashtags":["#mx"]}],"links":[]})"},
        {"a link this version cannot read, through another link deleted",
         R"({"hashtagSets":[],"links":[{"label":1,"url":"https://odd"},{"label":"Song","url":"https://b"}]})",
         LibraryChange::deleteLink, "https://b", R"({"hashtagSets":[],"links":[{"label":1,"url":"https://odd"}]})"},
        {"a set's key, through a link deleted",
         R"({"hashtagSets":[{"name":"A","hashtags":["#a"],"color":"red"}],"links":[{"label":"","url":"https://a"}]})",
         LibraryChange::deleteLink, "https://a",
         R"({"hashtagSets":[{"name":"A","hashtags":["#a"],"color":"red"}],"links":[]})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavedProject p;
        const fs::path file = p.store.publishLibraryFile();
        base::writeFileAtomically(file, row.stored);
        p.store.loadPublishLibrary();
        PublishPost post = SavedProject::post("Ride");
        post.links = {PublishLink("Route", "https://a"), PublishLink("New", row.on)};
        p.store.changePublishLibrary([change = row.change, on = std::string(row.on), post](PublishLibrary& library) {
            switch (change) {
            case LibraryChange::saveSet:
                return publish::keepHashtagSet(library, on, {"#mx"});
            case LibraryChange::deleteSet:
                return deleteHashtagSet(library, on);
            case LibraryChange::saveLinks:
                return saveLinks(library, post);
            case LibraryChange::deleteLink:
                return deleteSavedLink(library, on);
            }
        });
        ASSERT_TRUE(waitFor([&] { return !p.store.changingPublishLibrary(); }));
        EXPECT_EQ(base::parseJson(base::readFile(file)), base::parseJson(row.expected));
        EXPECT_EQ(base::parseJson(p.model.publishLibrary().encoded()),
                  base::parseJson(PublishLibrary::decode(row.expected).encoded()))
            << "shown";
        EXPECT_EQ(p.model.errorMessage(), std::nullopt);
    }
}

TEST(PublishLibraryStore, ChangesOfAnotherProcessMadeMeanwhileAreKept) {
    SavedProject p;
    p.store.loadPublishLibrary();
    const fs::path file = p.store.publishLibraryFile();
    // The other process changes the file through its own lock while this one makes three changes.
    std::thread other([file] {
        for (const char* name : {"B1", "B2", "B3"}) {
            SharedFile(file).change([&](const std::optional<std::string>&) {
                auto library = PublishLibrary::load(file);
                library.hashtagSets.push_back(hashtagSet(name));
                return library.encoded();
            });
        }
    });
    for (const char* name : {"A1", "A2", "A3"})
        p.store.changePublishLibrary(
            [name](PublishLibrary& library) { library.hashtagSets.push_back(hashtagSet(name)); });
    other.join();
    ASSERT_TRUE(waitFor([&] { return !p.store.changingPublishLibrary(); }));

    const auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> all = {"A1", "A2", "A3", "B1", "B2", "B3"};
    EXPECT_EQ(sorted(setNames(PublishLibrary::load(file))), all);
    EXPECT_EQ(sorted(setNames(p.model.publishLibrary())), all);
    EXPECT_EQ(p.model.errorMessage(), std::nullopt);
}

// A hashtag set saved just before quitting is not lost: quitting waits for the changes still being written,
// also one queued behind a write that waits for another process's lock, as it writes pending post saves.
TEST(PublishLibraryStore, QuittingWaitsForTheChangesStillBeingWritten) {
    SavedProject p;
    p.store.loadPublishLibrary();
    const fs::path file = p.store.publishLibraryFile();
    std::promise<void> held;
    std::promise<void> release;
    std::thread other([&, done = release.get_future()] {
        SharedFile(file).change([&](const std::optional<std::string>&) {
            held.set_value();
            done.wait();
            return PublishLibrary().encoded();
        });
    });
    held.get_future().wait();
    for (const char* name : {"A1", "A2"})
        p.store.changePublishLibrary(
            [name](PublishLibrary& library) { library.hashtagSets.push_back(hashtagSet(name)); });
    EXPECT_TRUE(p.store.changingPublishLibrary());

    bool quit = false;
    RunningWork::of(p.model).stopRunningWork([&] { quit = true; });
    p.scheduler.advance(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(quit) << "the changes are not written yet";
    release.set_value();
    other.join();
    ASSERT_TRUE(waitFor([&] { return !p.store.changingPublishLibrary(); }));
    EXPECT_FALSE(quit);
    p.scheduler.advance(0.1);
    EXPECT_TRUE(quit) << "at its next look";
    EXPECT_THAT(setNames(PublishLibrary::load(file)), ElementsAre("A1", "A2"));
}

TEST(PublishLibraryStore, AFailedSaveEndsInTheAlertAndKeepsTheChange) {
    SavedProject p;
    p.store.loadPublishLibrary();
    // The projects folder is a file: neither the lock nor the library can be made there.
    const fs::path blocked = p.scratch / "blocked";
    base::writeFileAtomically(blocked, "a file");
    p.model.settings().setProjectsFolder(blocked);
    auto library = p.model.publishLibrary();
    library.hashtagSets.push_back(hashtagSet("Mine"));
    p.model.setPublishLibrary(library);
    p.store.savePublishLibrary();
    ASSERT_TRUE(waitFor([&] { return !p.store.changingPublishLibrary(); }));
    ASSERT_TRUE(p.model.errorMessage());
    EXPECT_THAT(*p.model.errorMessage(), StartsWith("Couldn't save the hashtag sets and links: "));
    EXPECT_THAT(setNames(p.model.publishLibrary()), ElementsAre("Mine"));
}

}  // namespace
}  // namespace quarrow::app
