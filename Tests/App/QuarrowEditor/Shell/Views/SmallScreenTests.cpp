#include "Shell/Views/ContentView.h"

#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/AtomicFile.h"
#include "PublishWorkspace/Views/PostEditor.h"
#include "PublishWorkspace/Views/PostList.h"
#include "PublishWorkspace/Views/PublishView.h"
#include "Shell/MenuCommands.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Colors.h"
#include "Support/Views/SegmentedControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

// The part of `widget` that its window shows: clipped by every parent on the way up.
QRect shownPart(const QWidget& widget) {
    QRect shown(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
    for (const QWidget* parent = widget.parentWidget(); parent; parent = parent->parentWidget())
        shown &= QRect(parent->mapTo(widget.window(), QPoint(0, 0)), parent->size());
    return shown;
}

// Every control of the workspace and its inspector is shown whole, none cut by a column or the window's edge.
void expectEveryControlWhole(const QWidget& workspace) {
    for (QWidget* control : workspace.findChildren<QWidget*>()) {
        const bool text = qobject_cast<QLabel*>(control) && !qobject_cast<QLabel*>(control)->wordWrap() &&
                          !qobject_cast<QLabel*>(control)->text().isEmpty();
        if (!control->isVisible() || control->width() == 0) continue;
        if (!text && !qobject_cast<QComboBox*>(control) && !qobject_cast<QAbstractButton*>(control)) continue;
        const QRect shown = shownPart(*control);
        if (shown.isEmpty()) continue;  // scrolled out of sight: a scroll bar reaches it
        EXPECT_EQ(shown.width(), control->width())
            << control->metaObject()->className() << " " << control->objectName().toStdString() << " "
            << control->accessibleName().toStdString()
            << (text ? " " + qobject_cast<QLabel*>(control)->text().toStdString() : std::string());
    }
}

// The main window on the screen 800 pixels wide, as small as it allows.
struct SmallWindow : testing::ModelFixture {
    MenuCommands commands;
    ContentView window{model, commands, scheduler};

    SmallWindow() {
        Colors::useDarkLook();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.screen()->availableGeometry().width(), 800);
        window.resize(window.minimumSize());
    }
};

// On a screen 800 pixels wide the window is as small as it allows; every control of the workspace and its
// inspector is shown whole there, none cut by a column or the window's edge.
TEST(SmallScreen, AtTheSmallestWindowEveryControlIsWhole) {
    SmallWindow w;
    const auto ride = w.addRide();
    w.addRide();
    TimelineSet::of(w.model).addToTimeline(ride, false);
    w.model.setSelectedRideID(ride->id());
    for (const auto mode : {WorkspaceMode::edit, WorkspaceMode::timeline, WorkspaceMode::compare}) {
        SCOPED_TRACE(static_cast<int>(mode));
        w.model.setMode(mode);
        QApplication::processEvents();
        EXPECT_LE(w.window.width(), 800);
        ASSERT_TRUE(w.window.workspace());
        expectEveryControlWhole(*w.window.workspace());
    }
}

// Publish in a saved project, with its post selected and then with none: the post list, the post's editor
// and the empty state all fit the column beside the sidebar and the post's panel.
TEST(SmallScreen, AtTheSmallestWindowThePublishWorkspaceIsWhole) {
    SmallWindow w;
    quarrow::testing::ScratchDirectory folder;
    // A draft and a rendered video for YouTube, and a draft for each other platform: their editors differ.
    std::vector<PublishPost> posts;
    for (const auto platform : base::allCases<PublishPlatform>())
        posts.emplace_back("Ride over the pass", platform, PublishPost::Source::timeline());
    PublishPost& rendered =
        posts.emplace_back("Down to the lake", PublishPlatform::youtube, PublishPost::Source::timeline());
    rendered.videoFile = "Down to the lake.mp4";
    std::filesystem::create_directories(folder / "Trip");
    for (const PublishPost& post : posts) post.writeFiles(folder / "Trip" / "Publish" / post.folderName(), "text");
    base::writeFileAtomically(folder / "Trip" / "Publish" / rendered.folderName() / *rendered.videoFile, "video");
    w.model.setProjectURL(folder / "Trip" / "Trip.json");
    TimelineSet::of(w.model).addToTimeline(w.addRide(), false);
    w.model.setMode(WorkspaceMode::publish);
    QApplication::processEvents();
    EXPECT_LE(w.window.width(), 800);
    auto* view = qobject_cast<PublishView*>(w.window.workspace());
    ASSERT_TRUE(view);
    ASSERT_EQ(w.model.posts().size(), posts.size());

    for (const PublishPost& post : posts) {
        SCOPED_TRACE(post.name + " " + std::string(id(post.platform)));
        w.model.setSelectedPostID(post.id);
        QApplication::processEvents();
        ASSERT_TRUE(view->editor());
        EXPECT_TRUE(view->editor()->isVisible());
        EXPECT_EQ(view->editor()->showInFolderButton()->isVisible(), post.videoFile.has_value());
        expectEveryControlWhole(*view);
        // The post's row stays in reach in the list.
        const QTreeWidget& tree = *view->list()->tree();
        const QTreeWidgetItem* item = view->list()->itemOf(post.id);
        ASSERT_TRUE(item);
        EXPECT_TRUE(tree.viewport()->rect().contains(tree.visualItemRect(item)));
        // The editor is as wide as its form needs, and every segment as wide as its word.
        EXPECT_GE(view->editor()->width(), view->editor()->minimumSizeHint().width());
        for (const SegmentedControl* segments : view->editor()->findChildren<SegmentedControl*>()) {
            for (int i = 0; i < segments->count(); ++i) {
                const QAbstractButton* segment = segments->segment(i);
                EXPECT_GE(segment->width(), segment->sizeHint().width()) << segment->text().toStdString();
            }
        }
    }

    w.model.setSelectedPostID(std::nullopt);
    QApplication::processEvents();
    {
        SCOPED_TRACE("no post selected");
        ASSERT_EQ(view->mainArea()->currentWidget(), view->emptyState());
        expectEveryControlWhole(*view);
        // Its title, text and button are shown whole, each label as tall as its wrapped words.
        for (const char* name : {"PublishEmptyTitle", "PublishEmptyText"}) {
            SCOPED_TRACE(name);
            const auto* label = view->emptyState()->findChild<QLabel*>(name);
            ASSERT_TRUE(label);
            EXPECT_EQ(shownPart(*label).size(), label->size());
            const int wrapped = label->fontMetrics()
                                    .boundingRect(QRect(0, 0, label->contentsRect().width(), 10000),
                                                  Qt::TextWordWrap | Qt::AlignCenter, label->text())
                                    .height();
            EXPECT_GE(label->contentsRect().height(), wrapped);
        }
        EXPECT_EQ(shownPart(*view->emptyStateButton()).size(), view->emptyStateButton()->size());
    }
}

}  // namespace
}  // namespace quarrow::app
