#include "Shell/Views/ContentView.h"

#include "ApplicationModel/AppSettings.h"
#include "Platform/Foundation/AtomicFile.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostStore.h"
#include "Shell/MenuCommands.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"

#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quarrow::app {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

/// A project "Trip" holding one post on disk, and the main window.
struct PostsWindow : testing::ModelFixture {
    quarrow::testing::ScratchDirectory folder;
    PublishPost post{"Ride", PublishPlatform::youtube, PublishPost::Source::timeline()};
    fs::path postFolder = folder / "Trip" / "Publish" / post.folderName();
    MenuCommands commands;
    std::unique_ptr<ContentView> window;

    PostsWindow() {
        model.settings().setProjectsFolder(folder.path());
        fs::create_directories(folder / "Trip");
        post.writeFiles(postFolder, "text");
        model.setProjectURL(folder / "Trip" / "Trip.json");
        window = std::make_unique<ContentView>(model, commands, scheduler);
    }
    std::string postJSON() const { return base::readFile(postFolder / "post.json"); }
};

TEST(ContentViewPosts, ThePostsAreReadWhenTheWindowShowsAndWhenTheProjectFileChanges) {
    PostsWindow w;
    EXPECT_THAT(w.model.posts(), IsEmpty()) << "not before the window is shown";
    w.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    ASSERT_EQ(w.model.posts().size(), 1u);
    EXPECT_EQ(w.model.selectedPostID(), w.post.id);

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
    w.scheduler.advance(0.4);
    EXPECT_THAT(w.postJSON(), ::testing::Not(HasSubstr("edited in the window")));
    w.scheduler.advance(0.1);
    EXPECT_THAT(w.postJSON(), HasSubstr("edited in the window"));

    PublishPost added("Added", PublishPlatform::strava, PublishPost::Source::compare());
    auto posts = w.model.posts();
    posts.push_back(added);
    w.model.setPosts(std::move(posts));
    w.scheduler.advance(1);
    EXPECT_FALSE(fs::exists(w.folder / "Trip" / "Publish" / added.folderName()));
}

}  // namespace
}  // namespace quarrow::app
