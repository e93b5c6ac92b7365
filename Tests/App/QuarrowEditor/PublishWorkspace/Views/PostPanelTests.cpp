/*
 * Checks the panel that previews one post, hands out its text and video, and records its settings
 * and posted state, together with the copy button it uses. The panel is given the model and the
 * post's id, so the tests go both ways: they edit the post in the model and read the widgets, or
 * work the widgets and read the post back. Copying, opening addresses, revealing and sharing end
 * in a recording desktop, whose calls are strings made of a verb and its argument. Widgets are
 * looked up by object name, so those names are part of what the tests rely on.
 */
#include "PublishWorkspace/Views/PostPanel.h"

#include "LineChecks.h"

#include "ApplicationModel/AppModel.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostPanelRules.h"
#include "PublishWorkspace/PostStore.h"
#include "PublishWorkspace/Views/CopyButton.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingDesktop.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/WheelGuard.h"
#include "Support/WaitFor.h"
#include "Support/WheelNotch.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace quarrow::app {
namespace {

using testing::RecordingDesktop;

// One post of `platform` in a saved project, and its panel on screen.
struct Panel : testing::ModelFixture {
    // Declared before the panel, which uses it: members are destroyed in reverse order, so the
    // panel goes first.
    RecordingDesktop desktop;
    base::Uuid id;
    std::unique_ptr<PostPanel> panel;

    // `shape` edits the post before it enters the model, so the panel is built with that state and
    // not updated to it. An empty function leaves the post as made.
    explicit Panel(PublishPlatform platform = PublishPlatform::youtube,
                   const std::function<void(PublishPost&)>& shape = {}) {
        Colors::useDarkLook();
        model.setProjectURL(std::filesystem::path("/projects/Alps/Alps.json"));
        PublishPost post("Ride", platform, PublishPost::Source::timeline());
        if (shape) shape(post);
        id = post.id;
        // The model gets a copy, so later changes show only when the post is read again by its id.
        model.setPosts({post});
        panel = std::make_unique<PostPanel>(model, desktop, id);
        panel->resize(330, 760);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    // Reads the post afresh at each call and returns a copy. The post must still be in the model,
    // since the result is dereferenced unchecked.
    PublishPost post() const { return *postWithID(model, id); }
    // Searches all levels below the panel. A missing name is reported as a failure and returns
    // null, which shown() checks for.
    template <class W>
    W* child(const char* name) const {
        auto* found = panel->findChild<W*>(QString::fromUtf8(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    bool shown(const char* name) const {
        const auto* widget = child<QWidget>(name);
        return widget && widget->isVisibleTo(panel.get());
    }
};

TEST(PostPanel, CopyAllOpenAndTheVideoButtonsGoThroughTheDesktop) {
    Panel p;
    EXPECT_FALSE(p.shown("ShowVideo")) << "no video yet";
    EXPECT_FALSE(p.shown("ShareVideo"));
    p.child<QPushButton>("CopyAll")->click();
    // Resolved through the same store as the model's, so the expected copy has the field values
    // filled in.
    const auto resolved = PostStore::of(p.model).resolved(p.post());
    ASSERT_EQ(p.desktop.calls.size(), 1u);
    EXPECT_EQ(p.desktop.calls[0], "copy " + p.post().plainText(resolved.title, resolved.text, resolved.values));
    EXPECT_EQ(p.model.toast(), "Copied everything");

    auto* open = p.child<QPushButton>("OpenPlatform");
    EXPECT_EQ(open->text(), "Open YouTube Studio");
    open->click();
    EXPECT_EQ(p.desktop.calls.back(), "url " + std::string(uploadURL(PublishPlatform::youtube)));

    // The panel is not rebuilt: the buttons have to appear in answer to the change in the model.
    editPost(p.model, p.id, [](PublishPost& post) { post.videoFile = "video.mp4"; });
    ASSERT_TRUE(p.shown("ShowVideo"));
    EXPECT_EQ(p.child<QPushButton>("ShowVideo")->text(), "Show Video in Folder");
    // The test writes no such file; the name recorded in the post is enough for the buttons to
    // act.
    const auto video = PostStore::of(p.model).folder(p.post()) / "video.mp4";
    p.child<QPushButton>("ShowVideo")->click();
    p.child<QPushButton>("ShareVideo")->click();
    // Two clicks, two calls: the reveal is the last but one and the share the last.
    EXPECT_EQ(p.desktop.calls[p.desktop.calls.size() - 2], "reveal " + video.string());
    EXPECT_EQ(p.desktop.calls.back(), "share " + video.string());

    // A recorded name that is no plain file name names nothing to show.
    editPost(p.model, p.id, [](PublishPost& post) { post.videoFile = "../../elsewhere.mp4"; });
    // Counted before the clicks, so one call from either button would show.
    const auto calls = p.desktop.calls.size();
    p.child<QPushButton>("ShowVideo")->click();
    p.child<QPushButton>("ShareVideo")->click();
    EXPECT_EQ(p.desktop.calls.size(), calls);
}

TEST(PostPanel, MarkAsPostedKeepsTheDateAndTrimmedLinkUntilNotPostedYet) {
    Panel p;
    ASSERT_TRUE(p.shown("MarkPosted"));
    EXPECT_FALSE(p.shown("PostedLabel"));

    p.panel->askMarkPosted();
    // A guarded pointer, as the panel decides when a closed dialog is deleted.
    QPointer<QDialog> dialog = p.panel->markDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("PostLinkField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), "Link to the post");
    // A full entry is typed and then given up, to show that neither the date nor the link gets
    // through, and that the next dialog does not bring it back.
    QTest::keyClicks(field, "  https://example.com/watch?v=1  ");
    dialog->reject();
    EXPECT_FALSE(p.post().postedAt) << "Cancel writes nothing";

    // Taken before the dialog opens, as the lower bound for the date that accepting it stamps.
    const auto before = base::Date::now();
    p.panel->askMarkPosted();
    dialog = p.panel->markDialog();
    ASSERT_TRUE(dialog && QTest::qWaitForWindowExposed(dialog.data()));
    field = dialog->findChild<QLineEdit*>(QStringLiteral("PostLinkField"));
    EXPECT_EQ(field->text(), "") << "a fresh dialog starts empty";
    QTest::keyClicks(field, "  https://example.com/watch?v=1  ");
    // Return in the field accepts the dialog, which writes the date and the trimmed link together.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(p.post().postedAt);
    EXPECT_GE(*p.post().postedAt, before);
    EXPECT_EQ(p.post().postURL, "https://example.com/watch?v=1");
    EXPECT_FALSE(p.shown("MarkPosted"));
    EXPECT_TRUE(p.shown("PostedLabel"));
    EXPECT_EQ(p.child<QLabel>("PostedLabel")->text().toStdString(), postPanel::postedLabel(*p.post().postedAt));
    ASSERT_TRUE(p.panel->linkLabel()->isVisibleTo(p.panel.get()));
    EXPECT_EQ(p.panel->linkLabel()->toolTip(), "https://example.com/watch?v=1");
    QTest::mouseClick(p.panel->linkLabel(), Qt::LeftButton);
    EXPECT_EQ(p.desktop.calls.back(), "url https://example.com/watch?v=1");
    p.child<CopyButton>("CopyLink")->click();
    EXPECT_EQ(p.desktop.calls.back(), "copy https://example.com/watch?v=1");

    // Undoing clears both the date and the link, not just the state shown.
    p.child<QPushButton>("NotPosted")->click();
    EXPECT_FALSE(p.post().postedAt);
    EXPECT_FALSE(p.post().postURL);
    EXPECT_TRUE(p.shown("MarkPosted"));

    // A link that reads as no address shows no row; the date still does.
    editPost(p.model, p.id, [](PublishPost& post) {
        // Written straight to the post, past the dialog, as a link from elsewhere could be.
        post.postedAt = base::Date::now();
        post.postURL = "not a link";
    });
    EXPECT_TRUE(p.shown("PostedLabel"));
    EXPECT_FALSE(p.panel->linkLabel()->isVisibleTo(p.panel.get()));
    // Hiding the row must not tidy the stored text away.
    EXPECT_EQ(p.post().postURL, "not a link");
}

TEST(PostPanel, SettingsWriteThePostAndAnEmptiedTextStaysEmpty) {
    Panel p;
    const auto& all = settings(PublishPlatform::youtube);
    // Finds a setting by its kind, here one with options to pick from, so the test does not depend
    // on which setting comes first.
    const auto picked =
        std::find_if(all.begin(), all.end(), [](const PublishSetting& s) { return !s.options.empty(); });
    ASSERT_NE(picked, all.end());
    auto* picker = p.child<QComboBox>(("Setting-" + picked->id).c_str());
    EXPECT_EQ(picker->currentText().toStdString(), picked->options.front());
    // The first option is shown as a default only; the post gains an entry once something is
    // chosen.
    EXPECT_FALSE(p.post().settings.count(picked->id)) << "untouched: no entry";
    picker->setCurrentIndex(picker->count() - 1);
    // Qt emits activated only for a choice by the user, so changing the index in code needs it
    // sent by hand.
    Q_EMIT picker->activated(picker->count() - 1);
    EXPECT_EQ(p.post().settings.at(picked->id), picked->options.back());

    // A setting without options is free text and has a line edit and a copy button instead of a
    // drop-down.
    const auto typed = std::find_if(all.begin(), all.end(), [](const PublishSetting& s) { return s.options.empty(); });
    ASSERT_NE(typed, all.end());
    auto* field = p.child<QLineEdit>(("Setting-" + typed->id).c_str());
    auto* copy = p.child<QToolButton>(("CopySetting-" + typed->id).c_str());
    field->setFocus();
    QTest::keyClicks(field, "Alps");
    EXPECT_EQ(p.post().settings.at(typed->id), "Alps") << "every keystroke writes";
    EXPECT_TRUE(copy->isVisibleTo(p.panel.get()));
    copy->click();
    EXPECT_EQ(p.desktop.calls.back(), "copy Alps");
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    // The entry stays with an empty value, which is different from no entry: at() would throw if
    // the key had been removed.
    EXPECT_EQ(p.post().settings.at(typed->id), "");
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(copy->isVisibleTo(p.panel.get()));
}

// Scrolling the settings column with the pointer resting on Category or Visibility scrolls the column and leaves
// the post as it was; clicked into, the drop-down takes the wheel.
TEST(PostPanel, TheWheelOverASettingScrollsTheColumnAndChangesNothingUntilClickedInto) {
    WheelGuard guard;  // as the program has it, before the first widget
    Panel p;
    // Low enough that the settings do not fit and the column has a scroll range.
    p.panel->resize(330, 320);
    auto* column = p.panel->findChild<GroupedForm*>();
    ASSERT_TRUE(column);
    for (const char* id : {"category", "visibility"}) {
        SCOPED_TRACE(id);
        auto* picker = p.child<QComboBox>((std::string("Setting-") + id).c_str());
        // Brings the drop-down into view first, and the event pass lets the scrolling settle
        // before the position is read.
        column->ensureWidgetVisible(picker);
        QApplication::processEvents();
        const int before = column->verticalScrollBar()->value();
        const QString chosen = picker->currentText();
        // Turns towards where there is room: up when the column is already scrolled, down when it
        // is at the top. At an end of the range a turn outwards would move nothing.
        ASSERT_TRUE(testing::wheelNotch(picker, before > 0 ? 1 : -1));
        EXPECT_EQ(picker->currentText(), chosen);
        EXPECT_FALSE(p.post().settings.count(id)) << "the post is left as it was";
        EXPECT_NE(column->verticalScrollBar()->value(), before) << "the column scrolled";
    }
    auto* visibility = p.child<QComboBox>("Setting-visibility");
    column->ensureWidgetVisible(visibility);
    QApplication::processEvents();
    // The click marks the drop-down as chosen but also opens its list, which is closed again so
    // that the wheel reaches the box itself.
    QTest::mouseClick(visibility, Qt::LeftButton);
    visibility->hidePopup();
    ASSERT_EQ(guard.chosen(), visibility);
    // The same notch that only scrolled the column before now moves the choice by one entry and
    // writes it to the post.
    ASSERT_TRUE(testing::wheelNotch(visibility, -1));
    EXPECT_EQ(p.post().settings.at("visibility"), "Unlisted") << "clicked into, the wheel chooses";
}

TEST(PostPanel, PreviewLinesFollowThePlatform) {
    // Five hashtags against the three that YouTube's line has room for, so "#d" and "#e" must be
    // left out.
    Panel youtube(PublishPlatform::youtube, [](PublishPost& post) { post.hashtags = {"#a", "#b", "#c", "#d", "#e"}; });
    EXPECT_TRUE(youtube.shown("PostHashtags"));
    EXPECT_EQ(youtube.child<QLabel>("PostHashtags")->text(), "#a #b #c");
    EXPECT_TRUE(youtube.shown("PostTitle"));

    Panel instagram(PublishPlatform::instagram, [](PublishPost& post) { post.hashtags = {"#a"}; });
    // The post does have a hashtag; Instagram's preview has no separate line for it, nor for a
    // title.
    EXPECT_FALSE(instagram.shown("PostHashtags"));
    EXPECT_FALSE(instagram.shown("PostTitle"));
    EXPECT_EQ(instagram.child<QPushButton>("OpenPlatform")->text(), "Open Instagram");

    // The caption is the resolved text folded.
    Panel folded(PublishPlatform::youtube, [](PublishPost& post) { post.text = std::string(151, 'a'); });
    // 151 characters are one over the fold at 150, so 150 remain, followed by the ellipsis and
    // "more".
    auto* caption = folded.child<QLabel>("PostCaption");
    EXPECT_TRUE(caption->text().contains(QStringLiteral("<b>more</b>")));
    EXPECT_TRUE(caption->text().contains(QString(150, 'a') + QStringLiteral("\u2026 ")));
    EXPECT_EQ(caption->toolTip(),
              QStringLiteral("About the first 150 characters show before \u201cmore\u201d: put the best part first"));
}

// The preview's title shows in at most two lines, each whole, at every width of the column: one that needs
// more shows its start with "\u2026" and is whole in the tooltip, where its lines were clipped top and bottom.
TEST(PostPanel, ThePreviewTitleShowsTwoWholeLinesAtMostItsStartWithAnEllipsis) {
    const QString titles[] = {
        QStringLiteral("Carlsbad \u00b7 Bike ride"),
        QStringLiteral("Carlsbad \u00b7 Bike ride \u00b7 Nov 18, 2019"),
        QStringLiteral("Carlsbad \u00b7 Bike ride \u00b7 Nov 18, 2019 \u00b7 the long way round the lagoon and back"),
    };
    Panel p;
    for (const int width : {260, 330, 500}) {
        for (const QString& title : titles) {
            SCOPED_TRACE(std::to_string(width) + " " + title.toStdString());
            p.panel->resize(width, 760);
            // The titles hold no braces, so the rendered title equals the template and can be
            // compared as it is.
            editPost(p.model, p.id, [&](PublishPost& post) { post.titleTemplate = title.toStdString(); });
            // The lines depend on the label's width, so the resize must have been laid out before
            // the text is measured.
            testing::layOut();
            testing::expectAtMostLines(*p.child<QLabel>("PostTitle"), title, 2);
        }
    }
}

TEST(PostPanel, TheThumbnailIsTheRenderedVideosFrameGrabbedOncePerFile) {
    quarrow::testing::ScratchDirectory folder;
    const auto video = quarrow::testing::ffmpegFile(
        "post-tall-3s.mp4", "-f lavfi -i testsrc2=size=540x960:rate=30:duration=3 -c:v libx264 -pix_fmt yuv420p");
    std::filesystem::copy_file(video, folder / "video.mp4");
    Panel p(PublishPlatform::youtubeShorts);
    // Without a recorded video there is neither a picture nor a file to take it from.
    EXPECT_TRUE(p.panel->frame().isNull());
    EXPECT_FALSE(p.panel->frameSource());
    auto folders = p.model.postFolders();
    // Points the post at the scratch folder before the video is named, so the name resolves to the
    // file copied there.
    folders[p.id] = folder.path();
    p.model.setPostFolders(folders);
    ASSERT_EQ(PostStore::of(p.model).folder(p.post()), folder.path());
    editPost(p.model, p.id, [](PublishPost& post) { post.videoFile = "video.mp4"; });
    EXPECT_EQ(p.panel->frameSource(), folder / "video.mp4");
    // The source is known at once, while the picture comes later and has to be waited for.
    ASSERT_TRUE(testing::waitFor([&] { return !p.panel->frame().isNull(); }));
    // The frame is scaled by two thirds and keeps its shape: 540 x 960 becomes 360 x 640.
    EXPECT_EQ(p.panel->frame().size(), QSize(360, 640));

    // Other edits leave the grab alone; taking the video away clears the picture.
    editPost(p.model, p.id, [](PublishPost& post) { post.notes = "later"; });
    EXPECT_FALSE(p.panel->frame().isNull());
    editPost(p.model, p.id, [](PublishPost& post) { post.videoFile.reset(); });
    EXPECT_TRUE(p.panel->frame().isNull());
}

// The scheduler stands in for the clock, so the test moves time by hand and does not wait.
TEST(CopyButton, ConfirmsForOneAndAHalfSecondsFromTheFirstPress) {
    testing::ManualScheduler scheduler;
    RecordingDesktop desktop;
    CopyButton button(desktop, scheduler);
    button.show();
    EXPECT_FALSE(button.isEnabled()) << "nothing to copy";
    // Qualified because CopyButton's own text() is the text to copy, not the caption on the
    // button.
    EXPECT_EQ(button.QToolButton::text(), "Copy");
    button.setText("#alps #ride");
    ASSERT_TRUE(button.isEnabled());

    button.click();
    EXPECT_EQ(desktop.calls, std::vector<std::string>{"copy #alps #ride"});
    EXPECT_TRUE(button.copied());
    EXPECT_EQ(button.QToolButton::text(), "Copied");
    scheduler.advance(1.0);
    // A second press at 1.0 s copies again but does not extend the confirmation, which still ends
    // at 1.5 s.
    button.click();
    EXPECT_EQ(desktop.calls.size(), 2u);
    scheduler.advance(0.5);
    EXPECT_FALSE(button.copied()) << "1.5 s after the first press";
    EXPECT_EQ(button.QToolButton::text(), "Copy");
    // Now at 2.5 s, when a time span counted from the second press would end; nothing may change
    // any more.
    scheduler.advance(1.0);
    EXPECT_FALSE(button.copied());

    button.setText("");
    EXPECT_FALSE(button.isEnabled());
}

}  // namespace
}  // namespace quarrow::app
