/*
 * Drives the publish workspace's widgets over a real model and checks both directions: what a
 * model change makes them show, and what a click or keystroke writes back to the model. Workspace
 * is the usual setup, a shown PublishView over the fixture's model, and its select() goes through
 * the model's selection to reach the PostEditor. Two tests build a PostEditor directly, where the
 * view's switching of editors would get in the way. Once a window is up, changes are expected to
 * arrive synchronously, so checks follow them directly; events are pumped by hand just for layout
 * and for deferred deletion.
 */
#include "PublishWorkspace/Views/PublishView.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"
#include "PublishWorkspace/PostRenderer.h"
#include "PublishWorkspace/Views/CommitField.h"
#include "PublishWorkspace/Views/PostEditor.h"
#include "PublishWorkspace/Views/PostList.h"
#include "PublishWorkspace/Views/PostSections.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingDesktop.h"
#include "Support/Views/Alert.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/InspectorVisibility.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using Source = PublishPost::Source;

PublishPost makePost(std::string name, PublishPlatform platform = PublishPlatform::youtube,
                     Source source = Source::timeline()) {
    return PublishPost(std::move(name), platform, std::move(source));
}

// The workspace on screen over a model with the given posts.
struct Workspace : testing::ModelFixture {
    // The posts go into the model before the view exists, so the view has to build its first state
    // from the model rather than from a change. Waiting for exposure matters because isVisible()
    // is true just for widgets whose ancestors are shown, and many tests check it. EXPECT is used
    // since gtest's ASSERT macros return from the function, which a constructor does not allow.
    explicit Workspace(std::vector<PublishPost> posts = {}) {
        model.setPosts(std::move(posts));
        Colors::useDarkLook();
        view = std::make_unique<PublishView>(model, desktop);
        view->resize(1000, 680);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // The index is unchecked, and the reference points into the model's own list, so copy what you
    // need before replacing the posts.
    const PublishPost& post(std::size_t i) const { return model.posts()[i]; }
    // Selects through the model, as the rest of the app would, and returns the editor the view has
    // put up in response. The pointer is good until the selection moves on or the post disappears;
    // tests that outlive that hold it in a QPointer.
    PostEditor* select(std::size_t i) {
        model.setSelectedPostID(post(i).id);
        return view->editor();
    }
    // Members are destroyed in reverse order, so the view, declared last, goes before the desktop
    // it was built with. The model sits in the base class and outlives both.
    testing::RecordingDesktop desktop;
    std::unique_ptr<PublishView> view;
};

// Looks the label up by its object name among the note's descendants. findChild gives null when
// there is none, so pass just widgets that carry a NoteText label.
std::string noteText(QWidget* note) { return note->findChild<QLabel*>("NoteText")->text().toStdString(); }

TEST(PublishView, WithoutASelectionTheEmptyStateAsksForANewPost) {
    Workspace workspace({makePost("a")});
    auto& view = *workspace.view;
    EXPECT_EQ(view.mainArea()->currentWidget(), view.emptyState());
    EXPECT_EQ(view.editor(), nullptr);
    EXPECT_TRUE(view.noSelection()->isVisible());
    EXPECT_EQ(view.noSelection()->text(), "Select a post");

    // Both ways of asking run through the same checks; SCOPED_TRACE names the one that failed.
    for (const auto& [how, press] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"the empty state's button", [&] { QTest::mouseClick(view.emptyStateButton(), Qt::LeftButton); }},
             {"the toolbar", [&] { view.newPostAction()->trigger(); }}}) {
        SCOPED_TRACE(how);
        // Clearing the request first means that the one found below was made by this press and not
        // left by the previous round.
        workspace.model.setNewPostRequest(std::nullopt);
        press();
        const auto& request = workspace.model.newPostRequest();
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->source, Source::timeline());  // what the model proposes with no clips
        EXPECT_FALSE(request->timelineID);
    }
    // Each press is a request of its own.
    const auto first = workspace.model.newPostRequest()->id;
    // The id was copied before this press, since the press replaces the request. The sources are
    // equal, so the id is what tells a repeated request from the old one.
    view.newPostAction()->trigger();
    EXPECT_NE(workspace.model.newPostRequest()->id, first);
}

TEST(PublishView, AnotherSelectedPostGetsAFreshEditorAndAGonePostTheEmptyState) {
    Workspace workspace({makePost("a"), makePost("b")});
    auto& view = *workspace.view;
    // A QPointer turns null when its object is destroyed, which is how the end of this editor is
    // observed below without touching a dangling pointer.
    QPointer<PostEditor> first = workspace.select(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->postID(), workspace.post(0).id);
    EXPECT_EQ(view.mainArea()->currentWidget(), first.data());
    EXPECT_FALSE(view.noSelection()->isVisible());
    first->nameField()->setText("typed but not shown elsewhere");  // view state that must not carry over

    PostEditor* second = workspace.select(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->postID(), workspace.post(1).id);
    EXPECT_EQ(second->nameField()->text(), "b");
    // An object released with deleteLater() lives until its DeferredDelete event is delivered. No
    // event loop runs here, so the event is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // A selection whose post is gone shows the empty state and "Select a post".
    workspace.model.setPosts({workspace.post(0)});
    // Post a is still there, but the selected one was b: the view must not fall back to a
    // remaining post.
    EXPECT_EQ(view.editor(), nullptr);
    EXPECT_EQ(view.mainArea()->currentWidget(), view.emptyState());
    EXPECT_TRUE(view.noSelection()->isVisible());
}

TEST(PublishView, PreviewHidesTheColumnFirstThenShowsIt) {
    Workspace workspace;
    auto& view = *workspace.view;
    // Compares the whole list, so order counts and an extra action fails too.
    EXPECT_EQ(view.toolbarActions(), (QList<QAction*>{view.newPostAction(), view.inspectorAction()}));
    EXPECT_EQ(view.inspectorAction()->text(), "Preview");
    EXPECT_TRUE(view.inspector()->isVisible());
    view.inspectorAction()->trigger();
    EXPECT_FALSE(view.inspector()->isVisible());
    view.inspectorAction()->trigger();
    EXPECT_TRUE(view.inspector()->isVisible());
    // The width is checked after hiding and showing again, so a column that came back collapsed or
    // overstretched would fail.
    EXPECT_GE(view.inspector()->width(), PublishView::kInspectorMinimum);
    EXPECT_LE(view.inspector()->width(), PublishView::kInspectorMaximum);
    EXPECT_EQ(view.list()->width(), PublishView::kListWidth);
}

// ── The list ─────────────────────────────────────────────────────────────────────────────────────────────

std::vector<std::string> rowTexts(const QTreeWidget& tree) {
    std::vector<std::string> texts;
    // The iterator wants a non-const tree, hence the cast; nothing is changed. It visits a parent
    // before its children, so a section's header comes out ahead of its posts.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) {
        // The text sits in widgets placed on the items, not in the items themselves. qobject_cast
        // gives null for a null or unrelated widget, so an item with neither kind is skipped.
        QWidget* shown = tree.itemWidget(*it, 0);
        if (auto* header = qobject_cast<QLabel*>(shown)) {
            // The mark keeps a header from being mistaken for a post: a timeline Main reads "#
            // Main", a draft named a reads "a Draft".
            texts.push_back("# " + header->text().toStdString());
        } else if (auto* row = qobject_cast<PostRow*>(shown)) {
            texts.push_back(row->nameLabel()->text().toStdString() + " " + row->badge()->text().toStdString());
        }
    }
    return texts;
}

// Beside the main area the list is 250 points wide; a column too narrow for both puts it above, across the
// column and a third of its height, and a wide column puts it back.
TEST(PublishView, ANarrowColumnPutsTheListAboveTheMainArea) {
    Workspace workspace({makePost("a")});
    auto& view = *workspace.view;
    workspace.select(0);
    // Both geometries are relative to this shared parent, so they can be compared with each other
    // and with its size, which need not equal the view's.
    const QWidget& content = *view.mainArea()->parentWidget();
    // The first width is repeated at the end to prove that the narrow layout is undone.
    for (const int width : {1000, 560, 1000}) {
        SCOPED_TRACE(width);
        view.resize(width, 680);
        // Layout work may be posted rather than done inside resize(), so it is let through before
        // the geometry is read.
        QCoreApplication::processEvents();
        const QRect list = view.list()->geometry();
        const QRect main = view.mainArea()->geometry();
        if (width == 1000) {
            EXPECT_EQ(list, QRect(0, 0, PublishView::kListWidth, content.height()));
            // QRect::right() is left + width - 1. A list 250 wide at 0 ends at 249, the divider
            // takes 250, and the main area starts at 251, which is right() + 2.
            EXPECT_EQ(main.left(), list.right() + 2);  // past the divider
            EXPECT_EQ(main.right(), content.width() - 1);
        } else {
            EXPECT_EQ(list, QRect(0, 0, content.width(), content.height() / 3));
            // The same inclusive arithmetic downwards: with a content height of 600 the list takes
            // rows 0 to 199, the divider 200, and the main area starts at 201 with 600 - 200 - 1 =
            // 399 rows, ending on the last one.
            EXPECT_EQ(main, QRect(0, list.bottom() + 2, content.width(), content.height() - list.height() - 1));
        }
    }
}

TEST(PostList, GroupsFollowTheTimelinesAndChoosingARowSelectsItsPost) {
    auto rendered = makePost("r");
    // Naming a video file is what turns the badge from Draft to Rendered; no file is written here.
    rendered.videoFile = "video.mp4";
    Workspace workspace({makePost("a"), rendered});
    auto& list = *workspace.view->list();
    EXPECT_EQ(rowTexts(*list.tree()), (std::vector<std::string>{"a Draft", "r Rendered"}));
    EXPECT_FALSE(list.placeholder()->isVisible());

    // A second timeline turns the flat list into sections at once.
    TimelineSet::of(workspace.model).newTimeline();
    // A new timeline is added at the end, so back() is the one just made. Its id is copied,
    // because the calls below change the timelines.
    const auto second = workspace.model.timelines().back().id;
    TimelineSet::of(workspace.model).renameTimeline(second, "Trail");
    TimelineSet::of(workspace.model).move(workspace.post(1).id, second);
    EXPECT_EQ(rowTexts(*list.tree()), (std::vector<std::string>{"# Main", "a Draft", "# Trail", "r Rendered"}));

    // visualItemRect() is in viewport coordinates, so the click has to go to the viewport and not
    // to the tree.
    const QRect row = list.tree()->visualItemRect(list.itemOf(workspace.post(1).id));
    QTest::mouseClick(list.tree()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(workspace.model.selectedPostID(), workspace.post(1).id);
    ASSERT_NE(workspace.view->editor(), nullptr);
    EXPECT_EQ(workspace.view->editor()->postID(), workspace.post(1).id);
    // Selecting from elsewhere (the sidebar) moves the list's selection.
    workspace.model.setSelectedPostID(workspace.post(0).id);
    EXPECT_TRUE(list.itemOf(workspace.post(0).id)->isSelected());
    EXPECT_FALSE(list.itemOf(workspace.post(1).id)->isSelected());
}

TEST(PostList, AnEmptyListSaysWhetherTheProjectMustBeSavedFirst) {
    Workspace workspace;
    auto& list = *workspace.view->list();
    EXPECT_TRUE(list.placeholder()->isVisible());
    EXPECT_EQ(list.placeholder()->text(), "Save the project to make posts.");
    // Setting the location alone must refresh the placeholder, with no change to the posts.
    workspace.model.setProjectURL(std::filesystem::path("/tmp/Ride/project.json"));
    EXPECT_EQ(list.placeholder()->text(), "No posts yet.");
}

TEST(PostList, DeletingAsksFirstAndOnlyMoveToTrashDeletes) {
    Workspace workspace({makePost("a"), makePost("b")});
    auto& list = *workspace.view->list();
    std::vector<base::Uuid> deleted;
    // Stands in for the real deletion: the ids are recorded and the posts stay in the model, so
    // the same post can be asked about three times.
    list.setDeleter([&](const base::Uuid& id) { deleted.push_back(id); });
    const auto id = workspace.post(1).id;

    // Returns while the alert is still open, which lets the test inspect it and answer it by
    // index. The index follows printedTitles(): 0 is Move to Trash, 1 is Cancel.
    list.confirmDelete(id);
    ASSERT_NE(list.deleteAlert(), nullptr);
    EXPECT_EQ(list.pendingDelete(), id);
    EXPECT_EQ(list.deleteAlert()->text(), "Delete this post?");
    EXPECT_EQ(list.deleteAlert()->informativeText(), "Its folder, with the rendered video, goes to the Trash.");
    EXPECT_EQ(list.deleteAlert()->printedTitles(), (QStringList{"Move to Trash", "Cancel"}));
    list.deleteAlert()->press(1);
    EXPECT_TRUE(deleted.empty());
    EXPECT_FALSE(list.pendingDelete());

    list.confirmDelete(id);
    list.deleteAlert()->press(0);
    // Exactly one id, so the earlier Cancel did not leave a deletion behind to be carried out now.
    EXPECT_EQ(deleted, std::vector<base::Uuid>{id});
    EXPECT_FALSE(list.pendingDelete());

    // Closed without an answer: nothing is deleted and nothing waits.
    list.confirmDelete(id);
    list.deleteAlert()->close();
    EXPECT_EQ(deleted.size(), 1u);
    EXPECT_FALSE(list.pendingDelete());
}

// ── The editor ───────────────────────────────────────────────────────────────────────────────────────────

TEST(PostEditor, TheRenderRowFollowsTheRendersProgressErrorAndFingerprint) {
    auto draft = makePost("d");
    draft.presetID = "youtube-1080p";
    Workspace workspace({draft});
    auto& model = workspace.model;
    PostEditor* editor = workspace.select(0);
    ASSERT_NE(editor, nullptr);
    const auto id = workspace.post(0).id;
    // The row is a stack of pages: page 1 holds the render button, and the other page the progress
    // bar and Cancel.
    const auto idle = [&] { return editor->renderRow()->currentIndex() == 1; };

    EXPECT_TRUE(idle());
    EXPECT_EQ(editor->renderButton()->text(), "Render Video");
    EXPECT_FALSE(editor->showInFolderButton()->isVisible());
    EXPECT_FALSE(editor->renderError()->isVisible());
    EXPECT_FALSE(editor->outOfDate()->isVisible());

    model.setRenderErrors({{id, "Export failed: the disk is full"}});
    EXPECT_TRUE(editor->renderError()->isVisible());
    EXPECT_EQ(noteText(editor->renderError()), "Export failed: the disk is full");

    // Rendering shows only the bar, its percent and Cancel.
    model.setRenderProgress({{id, 0.426}});
    EXPECT_FALSE(idle());
    // The percentage is cut, not rounded: 0.426 is 42.6 percent and shows as 42%.
    EXPECT_EQ(editor->percentLabel()->text(), "42%");
    EXPECT_TRUE(editor->cancelButton()->isVisible());
    // The error is still in the model at this point; it is the running render that hides it.
    EXPECT_FALSE(editor->renderError()->isVisible());

    // Rendered from the project as it stands: no note; once the record differs, the orange one.
    model.setRenderProgress({});
    model.setRenderErrors({});
    auto rendered = workspace.post(0);
    rendered.videoFile = "video.mp4";
    // Taken from the same copy that goes into the model, after the video file is set, so the
    // stored fingerprint matches what the editor computes and no note appears.
    rendered.renderedFrom = PostRenderer::of(model).sourceFingerprint(rendered);
    // The post keeps its id, so the view keeps this editor and the pointer stays usable.
    model.setPosts({rendered});
    EXPECT_TRUE(idle());
    EXPECT_EQ(editor->renderButton()->text(), "Render Again");
    EXPECT_TRUE(editor->showInFolderButton()->isVisible());
    // Twelve characters are the nine of the file name plus the separator with its two spaces. What
    // follows the separator is left open.
    EXPECT_EQ(editor->videoLabel()->text().left(12), "video.mp4 · ");
    EXPECT_FALSE(editor->outOfDate()->isVisible());
    rendered.renderedFrom = "an older project";
    model.setPosts({rendered});
    EXPECT_TRUE(editor->outOfDate()->isVisible());
    EXPECT_EQ(noteText(editor->outOfDate()),
              "Out of date: the timeline or its settings changed since this was rendered.");

    QTest::mouseClick(editor->showInFolderButton(), Qt::LeftButton);
    ASSERT_EQ(workspace.desktop.calls.size(), 1u);
    // rfind with position 0 matches just at the start, so a result of 0 means the call begins with
    // "reveal ". Those 7 characters are then cut off to leave the path.
    EXPECT_EQ(workspace.desktop.calls[0].rfind("reveal ", 0), 0u);
    EXPECT_EQ(std::filesystem::path(workspace.desktop.calls[0].substr(7)).filename(), "video.mp4");
}

TEST(PostEditor, ShowsTheVideoSectionAndOptionalSectionsThePlatformCallsFor) {
    struct Row {
        PublishPlatform platform;
        // What each platform is expected to show. A platform without formats gets the Strava note
        // in place of the format picker and the render row, so one flag covers all three.
        bool formats, title, chapters, tags;
    };
    const std::vector<Row> rows = {
        {PublishPlatform::youtube, true, true, true, true},
        {PublishPlatform::instagram, true, false, false, false},
        {PublishPlatform::strava, false, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(title(row.platform)));
        // A new workspace for each row, so no editor state passes from one platform to the next.
        Workspace workspace({makePost("p", row.platform)});
        PostEditor* editor = workspace.select(0);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->stravaNote()->isVisible(), !row.formats);
        EXPECT_EQ(editor->formatPicker()->isVisible(), row.formats);
        EXPECT_EQ(editor->renderRow()->isVisible(), row.formats);
        EXPECT_EQ(editor->titleSection()->isVisible(), row.title);
        EXPECT_EQ(editor->chaptersSection()->isVisible(), row.chapters);
        EXPECT_EQ(editor->tagsSection()->isVisible(), row.tags);
        EXPECT_TRUE(editor->hashtagSection()->isVisible());
        // One timeline: no timeline picker.
        EXPECT_FALSE(editor->timelinePicker()->isVisible());
    }
}

TEST(PostEditor, PickersAndFieldsEditThePostAtOnce) {
    auto shorts = makePost("s", PublishPlatform::youtubeShorts);
    Workspace workspace({shorts});
    // Added before the post is selected: the picker is hidden while there is a single timeline.
    TimelineSet::of(workspace.model).newTimeline();
    const auto trail = workspace.model.timelines().back().id;
    PostEditor* editor = workspace.select(0);
    ASSERT_NE(editor, nullptr);

    ASSERT_TRUE(editor->timelinePicker()->isVisible());
    EXPECT_EQ(editor->timelinePicker()->count(), 2);
    EXPECT_EQ(editor->timelinePicker()->toolTip(), "The timeline this video is");
    // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the signal
    // is sent by hand to act out the choice.
    editor->timelinePicker()->setCurrentIndex(1);
    Q_EMIT editor->timelinePicker()->activated(1);
    EXPECT_EQ(workspace.post(0).timelineID, trail);

    EXPECT_EQ(editor->formatPicker()->currentText(), "Shorts 9:16 · 1080×1920");
    // The default 16:9 timeline crops a 9:16 format.
    EXPECT_TRUE(editor->cropNote()->isVisible());

    editor->nameField()->setFocus();
    // End drops any selection and puts the cursor after the "s"; otherwise the "!" could replace
    // the name or land in front of it.
    QTest::keyClick(editor->nameField(), Qt::Key_End);
    QTest::keyClicks(editor->nameField(), "!");
    // Neither Return nor a change of focus came first, so the name must be written on each
    // keystroke.
    EXPECT_EQ(workspace.post(0).name, "s!");
    editor->notesField()->setPlainText("pin the link");
    EXPECT_EQ(workspace.post(0).notes, "pin the link");
}

TEST(PostEditor, UseCurrentInOutFollowsTheRidesInOutAndTakesIt) {
    testing::ModelFixture fixture;
    testing::RecordingDesktop desktop;
    const auto ride = fixture.addRide(120);
    ride->setClipStart(10);
    ride->setClipEnd(65);
    const auto post =
        makePost("clip", PublishPlatform::youtube, Source::clip(ride->ride()->urls().front().string(), 10, 65));
    fixture.model.setPosts({post});
    // Built without a PublishView and declared after the model and desktop it uses, so it is
    // destroyed before them.
    PostEditor editor(fixture.model, desktop, post.id);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_FALSE(editor.useCurrentInOut()->isVisible());

    // The start moves by 0.04 s, under the 0.05 s tolerance; the next step, 0.2 s from the post's
    // start, is over it.
    ride->setClipStart(10.04);  // within a twentieth of a second: still the same
    EXPECT_FALSE(editor.useCurrentInOut()->isVisible());
    ride->setClipStart(10.2);
    ASSERT_TRUE(editor.useCurrentInOut()->isVisible());
    EXPECT_EQ(editor.useCurrentInOut()->toolTip(), "The ride's In–Out in Edit is now 0:10–1:05");

    QTest::mouseClick(editor.useCurrentInOut(), Qt::LeftButton);
    // The post takes the exact 10.2, not the whole seconds the tooltip shows. Post and ride then
    // agree again, which hides the button.
    EXPECT_EQ(fixture.model.posts()[0].source, Source::clip(post.source.path, 10.2, 65));
    EXPECT_FALSE(editor.useCurrentInOut()->isVisible());
}

TEST(PostEditor, AnEditorWhosePostIsGoneKeepsItsLastCopyAndDropsEdits) {
    testing::ModelFixture fixture;
    testing::RecordingDesktop desktop;
    auto post = makePost("kept");
    fixture.model.setPosts({post});
    PostEditor editor(fixture.model, desktop, post.id);
    // No PublishView is there to take the editor down, so it stays alive with an id that matches
    // no post.
    fixture.model.setPosts({});
    EXPECT_EQ(editor.nameField()->text(), "kept");
    // Edits through either field must neither crash nor bring the post back into the model.
    editor.notesField()->setPlainText("dropped");
    QTest::keyClicks(editor.nameField(), "x");
    EXPECT_TRUE(fixture.model.posts().empty());
}

TEST(PostEditor, TheHashtagSectionsRequestAsksForANameAfresh) {
    Workspace workspace({makePost("p")});
    PostEditor* editor = workspace.select(0);
    ASSERT_NE(editor, nullptr);
    Q_EMIT editor->hashtagSection()->saveSetRequested();
    QPointer<HashtagSetPrompt> prompt = editor->hashtagSetPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->nameField()->text().isEmpty());
    QTest::keyClicks(prompt->nameField(), "Enduro");
    // The name has been typed but not accepted. Closing must leave the library equal to an empty
    // one, and the prompt is deleted later, hence the pumped event.
    prompt->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(prompt.isNull());
    EXPECT_EQ(workspace.model.publishLibrary(), PublishLibrary{});

    // Asked again, the name starts empty.
    Q_EMIT editor->hashtagSection()->saveSetRequested();
    ASSERT_NE(editor->hashtagSetPrompt(), nullptr);
    EXPECT_TRUE(editor->hashtagSetPrompt()->nameField()->text().isEmpty());
}

}  // namespace
}  // namespace quarrow::app

namespace quarrow::app {
namespace {

TEST(PostEditor, HashtagsTypedButNotCommittedReachThePostWhenTheEditorGoesAway) {
    Workspace workspace({makePost("p")});
    PostEditor* editor = workspace.select(0);
    ASSERT_NE(editor, nullptr);
    // The field belongs to the editor and dies with it, so the test does not touch it after the
    // selection changes.
    CommitField* field = editor->hashtagSection()->field();
    field->setFocus();
    QTest::keyClicks(field, "enduro trail");
    // Choosing no post destroys the editor while the field still holds the draft.
    workspace.model.setSelectedPostID(std::nullopt);
    // Makes sure the editor is really gone before the check. The draft may be committed when the
    // editor is replaced or when it is destroyed; either passes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No Return was pressed. The draft is split at the space and each word gets its "#", so one
    // typed line becomes two hashtags.
    EXPECT_EQ(workspace.post(0).hashtags, (std::vector<std::string>{"#enduro", "#trail"}));
}

TEST(PostEditor, ChoosingAnotherPostWithADraftTypedMakesOneEditorForIt) {
    Workspace workspace({makePost("a"), makePost("b")});
    PostEditor* editor = workspace.select(0);
    ASSERT_NE(editor, nullptr);
    editor->hashtagSection()->field()->setFocus();
    QTest::keyClicks(editor->hashtagSection()->field(), "mud");
    // Switching away must save the draft to post a, so the posts change close to the moment the
    // selection does. That must not make the view build a second editor for b.
    PostEditor* next = workspace.select(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(workspace.post(0).hashtags, (std::vector<std::string>{"#mud"}));
    // findChildren() searches the whole subtree, so a leftover editor that is not the current page
    // would be counted too.
    EXPECT_EQ(workspace.view->findChildren<PostEditor*>().size(), 1u);
    // The editor returned by select() is still the current one: committing the draft did not
    // replace it.
    EXPECT_EQ(workspace.view->editor(), next);
}

}  // namespace
}  // namespace quarrow::app
