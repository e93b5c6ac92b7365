/*
 * Sends mouse events to the editor's bottom panel and checks the height it takes, what it saves
 * and how two of its buttons are drawn. The fixture puts a stretch, a resize handle and the panel
 * in one shown window, all working on one session and one item. A drag reaches the panel through
 * the handle; the tests then compare the panel's height, the stored setting and the store's write
 * counter. Events are delivered synchronously, so each result can be read on the next line.
 */
#include "ApplicationModel/AppSettings.h"

#include "ApplicationModel/RideItem.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/Views/EditorBottomPanel.h"
#include "RideEditor/Views/PanelResizeHandle.h"
#include "RideEditor/Views/TrimStrip.h"
#include "Support/LaunchArguments.h"
#include "Support/ModelSamples.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace quarrow::app {
namespace {

using testing::ModelFixture;

struct Panel {
    Panel() {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addStretch(1);
        handle = new PanelResizeHandle(&window);
        panel = new EditorBottomPanel(session, new TrimStrip(item, &session.viewport()), &window);
        panel->attach(handle);
        layout->addWidget(handle);
        layout->addWidget(panel);
        window.resize(1200, 800);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The upper limit of a drag derives from this height, so the 640 and 580 expected further
        // down hold for 800 and no other value.
        panel->setTotalHeight(800);
    }

    // Pointer events with explicit screen positions: the handle moves while the panel grows, so positions
    // mapped from it would drift.
    void send(QEvent::Type type, double screenY, Qt::MouseButtons buttons) {
        // The local point stays fixed, and the travel is carried by the global position alone.
        const QPointF local(50, 5);
        const QPointF global(300, screenY);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    }
    // Presses at 500 and leaves the button held, so a test can look at the state in mid-drag. Each
    // value is measured from the press, not from the move before: {-10, -30, -50} ends 50 above
    // the press, not 90.
    void drag(std::initializer_list<double> travel) {
        send(QEvent::MouseButtonPress, 500, Qt::LeftButton);
        for (const double dy : travel) send(QEvent::MouseMove, 500 + dy, Qt::LeftButton);
    }
    void release(double dy) { send(QEvent::MouseButtonRelease, 500 + dy, Qt::NoButton); }

    // Declaration order matters: the session is built from the fixture's model and the item. The
    // window is destroyed before the session, so the child widgets go while the session they were
    // given still exists.
    ModelFixture fixture;
    std::shared_ptr<RideItem> item = fixture.addRide(60);
    EditorSession session{fixture.model, item, nullptr};
    QWidget window;
    PanelResizeHandle* handle = nullptr;
    EditorBottomPanel* panel = nullptr;
};

TEST(EditorBottomPanel, ADragIsHeldWhileItLastsAndWrittenOnceOnRelease) {
    Panel p;
    const double content = p.panel->headerHeight() + panel::kStripMargins + panel::laneRoom(p.session.laneKinds());
    EXPECT_EQ(p.panel->height(), std::lround(content));
    const int writesBefore = p.fixture.store.writes();

    p.drag({-10, -30, -50});
    EXPECT_EQ(p.panel->height(), std::lround(content + 50)) << "dragging up makes the panel taller";
    EXPECT_EQ(p.fixture.store.writes(), writesBefore) << "nothing is written while dragging";
    p.release(-50);
    EXPECT_EQ(p.fixture.store.writes(), writesBefore + 1);
    // A drag starts from the whole number of points on screen, so the saved value is the rounded
    // content height plus the travel.
    EXPECT_DOUBLE_EQ(p.fixture.store.stored().at("editorPanelHeight").get<double>(), std::lround(content) + 50.0);

    // The next drag starts from the height shown, not from the first drag's start.
    p.drag({20});
    p.release(20);
    EXPECT_EQ(p.fixture.store.writes(), writesBefore + 2);
    // 50 up and then 20 down leave the panel 30 above its content height.
    EXPECT_DOUBLE_EQ(p.fixture.model.settings().editorPanelHeight(), std::lround(content) + 30.0);
    EXPECT_EQ(p.panel->height(), std::lround(content) + 30);

    // A press and release without travel is no drag.
    p.drag({0.4});
    p.release(0.4);
    EXPECT_EQ(p.fixture.store.writes(), writesBefore + 2);

    // A double-click fits the content again, for every editor.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(50, 5), QPointF(50, 5), QPointF(300, 500), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.handle, &click);
    EXPECT_EQ(p.fixture.store.writes(), writesBefore + 3);
    // Zero stands for no chosen height: the panel goes back to fitting its content.
    EXPECT_EQ(p.fixture.model.settings().editorPanelHeight(), 0);
    EXPECT_EQ(p.panel->height(), std::lround(content));
}

TEST(EditorBottomPanel, ADragStopsAtThePreviewsShare) {
    Panel p;
    p.drag({-2000});
    p.release(-2000);
    // The value saved is the one after clamping, 800 - 160, not the 2000 points the pointer
    // travelled.
    EXPECT_DOUBLE_EQ(p.fixture.model.settings().editorPanelHeight(), 640) << "the preview keeps 160 of 800";
    p.session.setCropping(true);
    // The new limit, 800 - 220, takes effect without another drag.
    EXPECT_EQ(p.panel->height(), 580) << "and 220 while cropping";
}

TEST(EditorBottomPanel, ZoomOptionFramesTheIn) {
    Panel p;
    p.item->setClip(3, 20);
    p.panel->applyZoomOption(LaunchArguments({"olvara", "--zoom=20"}));
    ASSERT_TRUE(p.session.viewport().span());
    EXPECT_DOUBLE_EQ(*p.session.viewport().span(), 20);
    EXPECT_DOUBLE_EQ(p.session.viewport().start(), 0);
    // The text is not a usable length, so the span set before must survive it.
    p.panel->applyZoomOption(LaunchArguments({"olvara", "--zoom=nan"}));
    EXPECT_DOUBLE_EQ(*p.session.viewport().span(), 20);
}

// The clip bar's add button and the trim strip's keep button are the editor's two yellow buttons: one
// style, at rest and pressed, with a dark label and symbol.
TEST(EditorBottomPanel, ItsYellowButtonsLookAlike) {
    Panel p;
    QAbstractButton* add = nullptr;
    for (QToolButton* button : p.panel->findChildren<QToolButton*>())
        if (button->text() == QStringLiteral("Add to Timeline")) add = button;
    // A second strip that is never shown; grab() renders its button all the same.
    TrimStrip strip(p.item);
    QAbstractButton* keep = nullptr;
    for (QPushButton* button : strip.findChildren<QPushButton*>())
        if (button->toolTip() == QStringLiteral("Keep this trim (Return)")) keep = button;
    ASSERT_NE(add, nullptr);
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(add->styleSheet(), keep->styleSheet());
    EXPECT_EQ(add->font(), keep->font());
    for (const bool pressed : {false, true}) {
        SCOPED_TRACE(pressed ? "pressed" : "at rest");
        QColor fills[2];
        int i = 0;
        for (QAbstractButton* button : {add, keep}) {
            // setDown changes the drawn state without emitting a click, so nothing is added or
            // trimmed here.
            button->setDown(pressed);
            const QImage image = button->grab().toImage();
            button->setDown(false);
            // Sampled in the middle column near the top edge, as the button's fill.
            fills[i++] = image.pixelColor(image.width() / 2, 3);
            int darkest = 255;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
            EXPECT_LT(darkest, 60) << "a dark label on the yellow";
        }
        EXPECT_EQ(fills[0], fills[1]);
        // High red with low blue tells yellow from white, grey or a dark fill.
        EXPECT_GT(fills[0].red(), 200);
        EXPECT_LT(fills[0].blue(), 60);
    }
}

}  // namespace
}  // namespace quarrow::app
