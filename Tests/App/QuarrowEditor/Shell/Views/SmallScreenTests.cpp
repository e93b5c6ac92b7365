#include "Shell/Views/ContentView.h"

#include "ApplicationModel/TimelineSet.h"
#include "Shell/MenuCommands.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Colors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

// The part of `widget` that its window shows: clipped by every parent on the way up.
QRect shownPart(const QWidget& widget) {
    QRect shown(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
    for (const QWidget* parent = widget.parentWidget(); parent; parent = parent->parentWidget())
        shown &= QRect(parent->mapTo(widget.window(), QPoint(0, 0)), parent->size());
    return shown;
}

// On a screen 800 pixels wide the window is as small as it allows; every control of the workspace and its
// inspector is shown whole there, none cut by a column or the window's edge.
TEST(SmallScreen, AtTheSmallestWindowEveryControlIsWhole) {
    testing::ModelFixture f;
    Colors::useDarkLook();
    MenuCommands commands;
    ContentView window(f.model, commands, f.scheduler);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.screen()->availableGeometry().width(), 800);
    window.resize(window.minimumSize());
    const auto ride = f.addRide();
    f.addRide();
    TimelineSet::of(f.model).addToTimeline(ride, false);
    f.model.setSelectedRideID(ride->id());
    for (const auto mode : {WorkspaceMode::edit, WorkspaceMode::timeline, WorkspaceMode::compare}) {
        SCOPED_TRACE(static_cast<int>(mode));
        f.model.setMode(mode);
        QApplication::processEvents();
        EXPECT_LE(window.width(), 800);
        QWidget* workspace = window.workspace();
        ASSERT_TRUE(workspace);
        for (QWidget* control : workspace->findChildren<QWidget*>()) {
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
}

}  // namespace
}  // namespace quarrow::app
