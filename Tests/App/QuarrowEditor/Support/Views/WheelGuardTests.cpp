#include "Support/Views/WheelGuard.h"

#include "Support/WheelNotch.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace quarrow::app {
namespace {

// A column of settings taller than its scroll area, the control under test in its middle and a text field above
// it that holds the focus first.
struct Column {
    QScrollArea area;
    QWidget* rows = new QWidget;
    QLineEdit* name = new QLineEdit;
    QWidget* control = nullptr;

    explicit Column(QWidget* made) : control(made) {
        auto* layout = new QVBoxLayout(rows);
        layout->addWidget(name);
        for (int i = 0; i < 12; ++i) layout->addWidget(new QLabel(QStringLiteral("Setting %1").arg(i)));
        layout->addWidget(control);
        for (int i = 0; i < 12; ++i) layout->addWidget(new QLabel(QStringLiteral("Setting %1").arg(i + 12)));
        area.setWidget(rows);
        area.setWidgetResizable(true);
        area.resize(300, 200);
        area.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&area));
        name->setFocus(Qt::MouseFocusReason);
    }
    int scrolled() const { return area.verticalScrollBar()->value(); }
    // Shows the control in the middle of the area, the column free to scroll either way.
    void reveal() {
        area.ensureWidgetVisible(control, 0, area.viewport()->height() / 2 - control->height() / 2);
        QApplication::processEvents();
    }
};

struct Control {
    const char* name;
    std::function<QWidget*()> make;
    std::function<int(const QWidget*)> value;
};

const Control kControls[] = {
    {"drop-down",
     [] {
         auto* combo = new QComboBox;
         combo->addItems({"Public", "Unlisted", "Private"});
         return combo;
     },
     [](const QWidget* w) { return static_cast<const QComboBox*>(w)->currentIndex(); }},
    {"number field",
     [] {
         auto* spin = new QSpinBox;
         spin->setRange(0, 100);
         spin->setValue(50);
         return spin;
     },
     [](const QWidget* w) { return static_cast<const QSpinBox*>(w)->value(); }},
    {"decimal field",
     [] {
         auto* spin = new QDoubleSpinBox;
         spin->setRange(0, 10);
         spin->setValue(5);
         return spin;
     },
     [](const QWidget* w) { return static_cast<int>(static_cast<const QDoubleSpinBox*>(w)->value() * 10); }},
    {"slider",
     [] {
         auto* slider = new QSlider(Qt::Horizontal);
         slider->setRange(0, 100);
         slider->setValue(50);
         return slider;
     },
     [](const QWidget* w) { return static_cast<const QSlider*>(w)->value(); }},
};

// In a column that scrolls, the wheel over a drop-down, slider or number field scrolls the column and changes
// nothing, neither giving the control the focus; nor does a control the program handed the focus (a window's
// first control) take it. Once the rider has clicked into the control, the wheel is its.
TEST(WheelGuard, TheWheelScrollsTheColumnUntilTheControlIsClickedInto) {
    WheelGuard guard;
    for (const Control& row : kControls) {
        SCOPED_TRACE(row.name);
        Column column(row.make());
        QWidget* control = column.control;
        const int before = row.value(control);

        const auto passesOn = [&](const char* how) {
            SCOPED_TRACE(how);
            column.reveal();
            const int top = column.scrolled();
            ASSERT_TRUE(testing::wheelNotch(control, -1));
            EXPECT_EQ(row.value(control), before) << "the setting is left as it was";
            EXPECT_GT(column.scrolled(), top) << "the column scrolled";
            EXPECT_EQ(guard.chosen(), nullptr);
        };
        passesOn("the focus elsewhere");
        EXPECT_FALSE(control->hasFocus()) << "the wheel gives no focus";
        control->setFocus(Qt::OtherFocusReason);
        passesOn("the focus handed by the program");

        column.reveal();
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        if (auto* combo = qobject_cast<QComboBox*>(control)) combo->hidePopup();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&column.area));
        ASSERT_TRUE(control->hasFocus());
        EXPECT_EQ(guard.chosen(), control);
        const int clicked = row.value(control);
        const int still = column.scrolled();
        ASSERT_TRUE(testing::wheelNotch(control, -1));
        EXPECT_NE(row.value(control), clicked) << "clicked into, the control takes the wheel";
        EXPECT_EQ(column.scrolled(), still);

        column.name->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(guard.chosen(), nullptr) << "left, it is no longer chosen";
    }
}

// Scroll bars, plain widgets and the controls of a program without the guard keep the wheel as Qt gives it.
TEST(WheelGuard, ScrollBarsKeepTheWheelAndTheRuleEndsWithTheGuard) {
    QScrollBar bar(Qt::Vertical);
    QSlider slider(Qt::Horizontal);
    QComboBox combo;
    QSpinBox spin;
    QLabel label;
    EXPECT_FALSE(WheelGuard::guards(bar));
    EXPECT_FALSE(WheelGuard::guards(label));
    EXPECT_TRUE(WheelGuard::guards(slider));
    EXPECT_TRUE(WheelGuard::guards(combo));
    EXPECT_TRUE(WheelGuard::guards(spin));

    {
        WheelGuard guard;
        Column column(new QScrollBar(Qt::Horizontal));
        auto* inner = static_cast<QScrollBar*>(column.control);
        inner->setRange(0, 100);
        inner->setValue(50);
        column.reveal();
        ASSERT_TRUE(testing::wheelNotch(inner, -1));
        EXPECT_NE(inner->value(), 50) << "a scroll bar scrolls";
    }
    Column column(kControls[0].make());
    column.reveal();
    const int before = kControls[0].value(column.control);
    ASSERT_TRUE(testing::wheelNotch(column.control, -1));
    EXPECT_NE(kControls[0].value(column.control), before) << "without the guard Qt's own rule holds";
}

}  // namespace
}  // namespace quarrow::app
