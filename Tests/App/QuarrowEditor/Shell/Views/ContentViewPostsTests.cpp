/*
 * Runs the main window over a project with one post on disk, and checks when posts are read, when
 * an edit is written back and how an outdated video is announced. Showing the window or changing
 * the project's file reads the posts into the model. An edit then waits on the fixture's
 * scheduler, which tests advance by hand, before a pool writes it to the post's folder. Tests must
 * therefore advance the scheduler first and wait for the pool second, as postJSON() does.
 */
#include "Shell/Views/ContentView.h"

#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/DocumentFields.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/AtomicFile.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostRenderer.h"
#include "PublishWorkspace/PostStore.h"
#include "PublishWorkspace/PublishViewRules.h"
#include "PublishWorkspace/Views/PostEditor.h"
#include "PublishWorkspace/Views/PostList.h"
#include "PublishWorkspace/Views/PublishView.h"
#include "Shell/MenuCommands.h"
#include "Shell/Views/RideList.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

/// A project "Trip" holding one post on disk, and the main window.
struct PostsWindow : testing::ModelFixture {
    quarrow::testing::ScratchDirectory folder;
    PublishPost post{"Ride", PublishPlatform::youtube, PublishPost::Source::timeline()};
    // Built from `folder` and `post`, so both must stay declared above it.
    fs::path postFolder = folder / "Trip" / "Publish" / post.folderName();
    MenuCommands commands;
    // Declared last and so destroyed first, while the commands, the folder and the model it was
    // given still exist.
    std::unique_ptr<ContentView> window;

    PostsWindow() {
        model.settings().setProjectsFolder(folder.path());
        fs::create_directories(folder / "Trip");
        post.writeFiles(postFolder, "text");
        // Set before the window is made, so that the first read is due to showing it. Trip.json
        // itself is not written: its path is enough to find the Publish folder beside it.
        model.setProjectURL(folder / "Trip" / "Trip.json");
        window = std::make_unique<ContentView>(model, commands, scheduler);
    }
    /// The post's file once the writes asked for so far, which run on a pool, have landed.
    std::string postJSON() const {
        // An EXPECT, because ASSERT returns without a value and cannot stand in a function that
        // returns a string.
        EXPECT_TRUE(testing::waitFor([&] { return !PostStore::of(model).writingPosts(); }));
        return base::readFile(postFolder / "post.json");
    }
};

TEST(ContentViewPosts, ThePostsAreReadWhenTheWindowShowsAndWhenTheProjectFileChanges) {
    PostsWindow w;
    EXPECT_THAT(w.model.posts(), IsEmpty()) << "not before the window is shown";
    w.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    ASSERT_EQ(w.model.posts().size(), 1u);
    EXPECT_EQ(w.model.selectedPostID(), w.post.id);

    // This folder has no Publish folder, so the list must become empty; going back to Trip then
    // has to read the post from disk again.
    fs::create_directories(w.folder / "Other");
    w.model.setProjectURL(w.folder / "Other" / "Other.json");
    EXPECT_THAT(w.model.posts(), IsEmpty());
    w.model.setProjectURL(w.folder / "Trip" / "Trip.json");
    EXPECT_EQ(w.model.posts().size(), 1u);
}

TEST(ContentViewPosts, AChangedPostIsSavedAfterAPauseAndANewOneIsLeftToItsMaker) {
    PostsWindow w;
    w.window->show();
    ASSERT_EQ(w.model.posts().size(), 1u);

    editPost(w.model, w.post.id, [](PublishPost& post) { post.notes = "edited in the window"; });
    // The save is due 0.5 after the edit: at 0.4 the file still has its old text, and the further
    // 0.1 below brings the write.
    w.scheduler.advance(0.4);
    EXPECT_THAT(w.postJSON(), ::testing::Not(HasSubstr("edited in the window")));
    w.scheduler.advance(0.1);
    EXPECT_THAT(w.postJSON(), HasSubstr("edited in the window"));

    PublishPost added("Added", PublishPlatform::strava, PublishPost::Source::compare());
    // Put straight into the model's list, with no files made for it. Even after 1, twice the pause
    // of a save, the window must not have made its folder.
    auto posts = w.model.posts();
    posts.push_back(added);
    w.model.setPosts(std::move(posts));
    w.scheduler.advance(1);
    EXPECT_FALSE(fs::exists(w.folder / "Trip" / "Publish" / added.folderName()));
}

// A rendered post whose ride was edited since says "Out of date" everywhere it shows: its Video section, the
// badge in its editor's header, its row in the post list and its row in the sidebar, where the last three said
// "Rendered" and a rider scanning the list would hand on the old video.
TEST(ContentViewPosts, ARenderedPostGoneOutOfDateSaysSoEverywhere) {
    PostsWindow w;
    const auto ride = w.addRide();
    // Gives the timeline, which is the post's source, a clip of this ride, so that a later change
    // to the ride reaches what the video is made from.
    TimelineSet::of(w.model).addToTimeline(ride, false);
    w.scheduler.advance(1);
    w.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    ASSERT_EQ(w.model.posts().size(), 1u);
    base::writeFileAtomically(w.postFolder / "video.mp4", "video");
    editPost(w.model, w.post.id, [&](PublishPost& post) {
        post.videoFile = "video.mp4";
        // Taken from the project as it is now, so the post counts as current until something its
        // source uses changes.
        post.renderedFrom = PostRenderer::of(w.model).sourceFingerprint(post);
    });
    w.model.setSelectedPostID(w.post.id);
    w.model.setMode(WorkspaceMode::publish);
    QApplication::processEvents();
    auto* view = qobject_cast<PublishView*>(w.window->workspace());
    ASSERT_TRUE(view && view->editor());
    auto* sidebar = w.window->findChild<RideList*>();
    ASSERT_TRUE(sidebar);

    // Collects what the four places say, in this order: the editor's badge, the post list's row,
    // the sidebar's row and the notice in the Video section. A row that is not found gives "no
    // row", so the comparison shows which place failed.
    const auto said = [&] {
        std::vector<std::string> words;
        words.push_back(view->editor()->badge()->text().toStdString());
        const auto* row = qobject_cast<PostRow*>(view->list()->tree()->itemWidget(view->list()->itemOf(w.post.id), 0));
        words.push_back(row ? row->badge()->text().toStdString() : "no row");
        // Looks into the children too, since a post's row may lie below another row. It is a
        // std::function because a lambda cannot call itself by name.
        const std::function<const SidebarRow*(const std::vector<SidebarRow>&)> find =
            [&](const std::vector<SidebarRow>& rows) -> const SidebarRow* {
            for (const auto& each : rows) {
                if (each.kind == SidebarRow::Kind::post && each.id == w.post.id) return &each;
                if (const auto* inside = find(each.children)) return inside;
            }
            return nullptr;
        };
        const auto* line = find(sidebar->rows().rows());
        words.push_back(line && !line->lines.empty() ? line->lines.front() : "no row");
        // Asks whether the notice would show within the workspace, whatever the state of the
        // window around it.
        words.push_back(view->editor()->outOfDate()->isVisibleTo(view) ? "out of date below" : "current below");
        return words;
    };
    EXPECT_EQ(said(), (std::vector<std::string>{"Rendered", "Rendered", "YouTube \u00b7 Rendered", "current below"}));

    // The ride's picture changes what the video is made of.
    auto adjust = ride->adjust();
    adjust.exposure = 0.5;
    ride->setAdjust(adjust);
    // The edit has to rest for the undo settle time before the places are compared again.
    w.scheduler.advance(kUndoSettle);
    QApplication::processEvents();
    EXPECT_EQ(said(), (std::vector<std::string>{"Out of date", "Out of date", "YouTube \u00b7 Out of date",
                                                "out of date below"}));
    // The colour has to change along with the words.
    EXPECT_EQ(view->editor()->badge()->property("tone").toInt(), static_cast<int>(publish::BadgeTone::orange));
}

}  // namespace
}  // namespace quarrow::app
