/*
 * Drives a real timeline window over an in-memory model and checks what a person would see in it.
 * A `Workspace` fills the model first and then builds and shows the view; the tests change the
 * model, press keys or trigger actions, and read back the view's labels, modes and sizes. Where
 * only the model changed, the checks mostly follow at once. Where layout, painting or deletion
 * matters, the test first delivers the pending events itself. Timed behaviour runs on the
 * fixture's manual scheduler, so it passes without waiting.
 */
#include "TimelineWorkspace/Views/TimelineView.h"

#include "PaintLog.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Inspectors/Views/TextSections.h"
#include "Support/DeletedDuring.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/InspectorVisibility.h"
#include "Support/WaitFor.h"
#include "TimelineWorkspace/TimelinePreview.h"
#include "TimelineWorkspace/Views/ClipHeader.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using testing::ModelFixture;

using testing::clipOf;

// The workspace on screen over a model with one generated ride and no clip yet.
struct Workspace : ModelFixture {
    std::shared_ptr<RideItem> ride = addRide(600);
    // Declared last, so it is destroyed first, while the model it was built over still exists.
    std::unique_ptr<TimelineView> view;

    // The timeline is filled before the view is built, so launch arguments that name a clip find
    // it there.
    explicit Workspace(std::vector<std::string> arguments = {"olvara"}, std::size_t clips = 0) {
        std::vector<TimelineClip> list;
        // Each clip takes 10 s of the ride and skips the next 10: three clips are 0–10, 20–30 and
        // 40–50 of the ride, but play back to back as 0–10, 10–20 and 20–30 of the timeline. The
        // ride's 600 s hold 30 such clips.
        for (std::size_t i = 0; i < clips; ++i) list.push_back(clipOf(ride->id(), i * 20.0, i * 20.0 + 10));
        model.setTimeline(std::move(list));
        Colors::useDarkLook();
        view = std::make_unique<TimelineView>(model, LaunchArguments(std::move(arguments)));
        view->resize(1100, 700);
        view->show();
        // An EXPECT, because GoogleTest's ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
};

TEST(TimelineView, TheEmptyStateGivesWayToTheEditingColumnWithTheFirstClip) {
    Workspace w;
    EXPECT_EQ(w.view->windowTitle(), "Timeline");
    // Page 0 of the stack is the empty state, page 1 the editing column.
    EXPECT_EQ(w.view->content()->currentIndex(), 0);
    EXPECT_EQ(w.view->emptyTitle()->text(), "No clips yet");
    for (QAction* action :
         {w.view->cropAction(), w.view->widgetsAction(), w.view->exportAction(), w.view->publishAction()}) {
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_FALSE(action->isEnabled());
    }
    // No events are processed between this and the checks, so the page and the actions must have
    // changed by the time the call returns.
    TimelineSet::of(w.model).addToTimeline(w.ride, false);
    EXPECT_EQ(w.view->content()->currentIndex(), 1);
    for (QAction* action :
         {w.view->cropAction(), w.view->widgetsAction(), w.view->exportAction(), w.view->publishAction()}) {
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_TRUE(action->isEnabled());
    }
    w.view->publishAction()->trigger();
    // An ASSERT, since the lines below dereference the request.
    ASSERT_TRUE(w.model.newPostRequest());
    EXPECT_EQ(w.model.newPostRequest()->source, PublishPost::Source::timeline());
    EXPECT_EQ(w.model.newPostRequest()->timelineID, w.model.activeTimelineID());
    // The new timeline becomes the active one and has no clips, so the empty state returns, now
    // naming the timeline.
    TimelineSet::of(w.model).newTimeline();
    EXPECT_EQ(w.view->content()->currentIndex(), 0);
    EXPECT_EQ(w.view->emptyTitle()->text(), "No clips on Timeline 2 yet");
}

// The empty state's instructions wrap to several lines: at every window size they get the height those lines
// need, rather than the label's one guess at a width, which sliced them off.
TEST(TimelineView, TheEmptyStateShowsEveryLineOfItsInstructions) {
    Workspace w;
    // The height the label's text takes wrapped at the label's width.
    const auto wrappedHeight = [](const QLabel* label) {
        // The rectangle is far taller than any text here, so only its width shapes the result: the
        // text wraps at the label's inner width and the height is whatever the lines take.
        return label->fontMetrics()
            .boundingRect(QRect(0, 0, label->contentsRect().width(), 10000), Qt::TextWordWrap | Qt::AlignCenter,
                          label->text())
            .height();
    };
    // Guards the test itself: instructions that fitted on one line would pass the height checks
    // below without proving anything about wrapping.
    ASSERT_GT(wrappedHeight(w.view->emptyText()), 2 * w.view->emptyText()->fontMetrics().lineSpacing())
        << "the instructions take three lines or more";
    const std::vector<QSize> sizes = {{1280, 720}, {1366, 768}, {1900, 1060}, {1920, 1080}, {800, 600}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        w.view->resize(size);
        // The resize reaches the labels through layout events, so their sizes are read only after
        // these have run.
        QCoreApplication::processEvents();
        for (QLabel* label : {w.view->emptyTitle(), w.view->emptyText()}) {
            SCOPED_TRACE(label->text().toStdString());
            ASSERT_TRUE(label->isVisible());
            // Two separate measures: the height the label itself asks for at its width, then the
            // height its text takes by the font's metrics inside the label's margins.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            EXPECT_GE(label->contentsRect().height(), wrappedHeight(label));
        }
    }
}

// Beside the sidebar on a screen 800 pixels wide the workspace has 559 points and its inspector 260 of them:
// the instructions wrap to the column that is left instead of running past its edge.
TEST(TimelineView, TheEmptyStateWrapsToANarrowColumn) {
    Workspace w;
    w.view->resize(559, 600);
    QCoreApplication::processEvents();
    // A window whose minimum width were larger would refuse the resize, and the test would then
    // measure a wider column than it means to.
    ASSERT_EQ(w.view->width(), 559);
    const QWidget* column = w.view->content();
    for (QLabel* label : {w.view->emptyTitle(), w.view->emptyText()}) {
        SCOPED_TRACE(label->text().toStdString());
        // The label may sit inside nested containers, so its corner is mapped to the column's
        // coordinates before the edges are compared.
        const QRect shown(label->mapTo(column, QPoint(0, 0)), label->size());
        EXPECT_GE(shown.left(), 0);
        // `QRect::right()` is the last pixel inside the rectangle, not the one after it: a column
        // 299 wide ends at 298.
        EXPECT_LE(shown.right(), column->width() - 1);
        const int wrapped = label->fontMetrics()
                                .boundingRect(QRect(0, 0, label->contentsRect().width(), 10000),
                                              Qt::TextWordWrap | Qt::AlignCenter, label->text())
                                .height();
        EXPECT_GE(label->contentsRect().height(), wrapped);
    }
}

TEST(TimelineView, CropAndWidgetModesExcludeEachOther) {
    Workspace w({"olvara"}, 2);
    w.view->widgetsAction()->trigger();
    ASSERT_TRUE(w.view->movingWidgets());
    // The keys go to the window, not to a button, so the shortcuts are tested along with the
    // modes.
    QTest::keyClick(w.view.get(), Qt::Key_C);
    EXPECT_TRUE(w.view->cropping());
    EXPECT_FALSE(w.view->movingWidgets());
    // The button's checked state must follow too, or it would show a mode that has already ended.
    EXPECT_FALSE(w.view->widgetsAction()->isChecked());
    QTest::keyClick(w.view.get(), Qt::Key_W);
    EXPECT_FALSE(w.view->cropping());
    EXPECT_TRUE(w.view->movingWidgets());
    EXPECT_EQ(w.view->preview().player()->rate(), 0);
    // Losing the last clip ends both.
    w.model.setTimeline({});
    EXPECT_FALSE(w.view->movingWidgets());
}

TEST(TimelineView, TheFirstPressOfSettingsHidesTheInspector) {
    Workspace w({"olvara"}, 1);
    ASSERT_TRUE(w.view->inspector()->isVisible());
    // A single press must be enough: an action whose state began out of step with the visible
    // inspector would spend it on catching up.
    w.view->inspectorAction()->trigger();
    EXPECT_FALSE(w.view->inspector()->isVisible());
    w.view->inspectorAction()->trigger();
    EXPECT_TRUE(w.view->inspector()->isVisible());
}

TEST(TimelineView, TheInspectorRowsFollowTheTimeline) {
    Workspace w({"olvara"}, 1);
    // `isVisibleTo` asks whether the row would show inside the window, so a row hidden by any
    // container between them counts as hidden.
    EXPECT_FALSE(w.view->ownTransitionsLabel()->isVisibleTo(w.view.get())) << "one clip has no cut";
    EXPECT_EQ(w.view->lengthLabel()->text(), "0:10.0 · 1 clip");
    EXPECT_FALSE(w.view->lengthWarningLabel()->isVisibleTo(w.view.get()));

    auto clips = w.model.timeline();
    // Three clips of 60 s join the one of 10 s: 190 s in all, or 188.5 s once the two overlaps are
    // taken off, still over the preset's 180.
    for (int i = 1; i < 4; ++i) clips.push_back(clipOf(w.ride->id(), i * 100.0, i * 100.0 + 60));
    // Four clips have three cuts. The second and fourth clips carry a transition of their own and
    // the third has none, hence "2 of 3".
    clips[1].transition = ClipTransition(TransitionKind::dissolve, 1.0);
    clips[3].transition = ClipTransition(TransitionKind::dipToBlack, 0.5);
    w.model.setTimeline(std::move(clips));
    EXPECT_TRUE(w.view->ownTransitionsLabel()->isVisibleTo(w.view.get()));
    EXPECT_EQ(w.view->ownTransitionsLabel()->text(), "2 of 3 cuts have their own.");

    w.model.setPresetID("youtube-shorts");  // 3:00 at most; the clips play 3:10 less 1.5 s of overlaps
    EXPECT_TRUE(w.view->lengthWarningLabel()->isVisibleTo(w.view.get()));
    EXPECT_TRUE(w.view->lengthWarningLabel()->text().endsWith("allows up to 3:00."));
}

// The titles are the source's: the list renames a row as the editor's field is typed in, on a photo's clip as
// on a ride's.
TEST(TimelineView, TheTextListFollowsTheTitleAsItIsTyped) {
    for (const bool photoClip : {true, false}) {
        SCOPED_TRACE(photoClip ? "photo clip" : "ride clip");
        Workspace w;
        const base::Uuid source = photoClip ? w.addPhoto(4)->id() : w.ride->id();
        w.model.setTimeline({clipOf(source, 0, 4)});
        w.model.setSelectedClipID(w.model.timeline().front().id);
        TextSections* sections = w.view->textSections();
        ASSERT_NE(sections, nullptr);
        QTest::mouseClick(sections->addButton(), Qt::LeftButton);
        ASSERT_EQ(sections->rows().size(), 1u);
        const QString added = sections->rows().front()->text();
        EXPECT_FALSE(added.isEmpty());

        // The added text is not empty, so it is selected first; the typed title then replaces it
        // instead of joining it.
        sections->textField()->selectAll();
        QTest::keyClicks(sections->textField(), QStringLiteral("Col du Galibier"));
        ASSERT_EQ(w.model.texts(source).size(), 1u);
        EXPECT_EQ(w.model.texts(source).front().text, "Col du Galibier");
        ASSERT_EQ(sections->rows().size(), 1u);
        EXPECT_EQ(sections->rows().front()->text(), QStringLiteral("Col du Galibier"));
        // The same object must survive all the keystrokes: sections rebuilt on a model change
        // would take away the field being typed in.
        EXPECT_EQ(w.view->textSections(), sections) << "typing keeps the sections";
    }
}

// Selecting a clip brings its controls under the strip, which takes height from the preview: the preview is
// laid out, and so repainted whole, once.
TEST(TimelineView, SelectingAClipResizesThePreviewOnce) {
    Workspace w({"olvara"}, 3);
    w.view->resize(1280, 700);
    // Settles the first layout before the filter is installed, so that its resizes are not
    // counted.
    testing::deliverPaints();
    auto* preview = w.view->findChild<QWidget*>(QStringLiteral("TimelinePreview"));
    ASSERT_TRUE(preview);
    struct Resizes : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Resize ? 1 : 0;
            // False lets the event go on to the preview, which still has to handle its resize.
            return false;
        }
    } resizes;
    preview->installEventFilter(&resizes);
    const int before = preview->height();
    w.model.setSelectedClipID(w.model.timeline()[1].id);
    testing::deliverPaints();
    EXPECT_LT(preview->height(), before);
    EXPECT_EQ(resizes.count, 1);
}

// The selected clip's Delete button takes away the clip, and with it the controls it is part of: they go once
// its click is over, never under it. Of a ride's clip and of a photo's alike.
TEST(TimelineView, TheSelectedClipsDeleteButtonOutlivesItsOwnClick) {
    for (const bool photo : {false, true}) {
        SCOPED_TRACE(photo ? "a photo's clip" : "a ride's clip");
        Workspace w({"olvara"}, 3);
        auto clips = w.model.timeline();
        // Only the source changes; the clip keeps its id, so it can be selected and looked up the
        // same way in both rounds.
        if (photo) clips[1].sourceID = w.addPhoto()->id();
        w.model.setTimeline(clips);
        w.model.setSelectedClipID(clips[1].id);
        QCoreApplication::processEvents();
        // A `QPointer` turns null when the widget is deleted, which lets the last check ask about
        // it without touching freed memory.
        const QPointer<QWidget> editor = w.view->clipEditor();
        ASSERT_TRUE(editor);
        ClipHeader* header = editor->findChild<ClipHeader*>();
        ASSERT_TRUE(header);
        EXPECT_FALSE(testing::deletedDuring(editor, [header] {
            QTest::mouseClick(header->deleteButton(), Qt::LeftButton);
        })) << "deleted under the click of its own button";
        ASSERT_EQ(w.model.timeline().size(), 2u);
        // The former third clip has moved up into the deleted one's place.
        EXPECT_NE(w.model.timeline()[1].id, clips[1].id);
        // The view has already let go of the old controls, although the object still exists until
        // the deferred deletion below.
        EXPECT_NE(w.view->clipEditor(), editor.data());
        // Deletions put off with `deleteLater` wait for an event loop; no loop runs here, so they
        // are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(editor) << "gone once the click is over";
    }
}

TEST(TimelineView, LaunchOptionsSelectAClipAndMoveThePlayheadLater) {
    // `--select-clip` counts from 1, so 2 is the clip at index 1.
    Workspace w({"olvara", "--move-widgets", "--select-clip=2", "--playhead=3.5"}, 3);
    EXPECT_TRUE(w.view->movingWidgets());
    EXPECT_EQ(w.model.selectedClipID(), w.model.timeline()[1].id);
    w.scheduler.advance(2);
    // The first clip plays for 10 s, so the second starts at 10 on the timeline, though it comes
    // from 20 s into the ride.
    EXPECT_NEAR(w.view->preview().playhead(), 10 + 1.5, 1e-9) << "the second clip's start, 1.5 s in";
    // `--playhead` takes effect later than the selection and so has the last word on the position.
    w.scheduler.advance(2);
    EXPECT_DOUBLE_EQ(w.view->preview().playhead(), 3.5);

    // Zero and a number past the last clip select nothing.
    Workspace none({"olvara", "--select-clip=0"}, 1);
    EXPECT_FALSE(none.model.selectedClipID());
    Workspace beyond({"olvara", "--select-clip=2"}, 1);
    EXPECT_FALSE(beyond.model.selectedClipID());
}

}  // namespace
}  // namespace quarrow::app
