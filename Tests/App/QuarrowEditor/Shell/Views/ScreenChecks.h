#pragma once

// Checks of what a window shows on a screen of a given size: the window inside the screen with its frame, and
// every control whole, its text neither cut nor elided (but for a rider's own names in a menu that shortens
// them).

#include "Support/Views/ElidingLineEdit.h"
#include "Support/Views/ElidingMenu.h"
#include "Support/Views/ScreenFit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace quarrow::app::testing {

// The offscreen platform frames no window. A window manager's title bar is this tall or taller (22 to 37
// pixels on the common desktops), with a thin border; a window must fit the screen with it.
inline constexpr QMargins kTitleBarFrame{1, 30, 1, 1};

// The offscreen platform reports a frame of two pixels: the windows count a title bar around them instead, as
// they count the frame a window manager reports.
struct TitleBarFrame final : ::testing::Environment {
    void SetUp() override { setLeastWindowFrameForTesting(kTitleBarFrame); }
};
inline ::testing::Environment* const kTitleBars = ::testing::AddGlobalTestEnvironment(new TitleBarFrame);

inline QMargins frameOf(const QWidget& window) {
    const QMargins given = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    return {std::max(given.left(), kTitleBarFrame.left()), std::max(given.top(), kTitleBarFrame.top()),
            std::max(given.right(), kTitleBarFrame.right()), std::max(given.bottom(), kTitleBarFrame.bottom())};
}

// The screen the middle of `window` is on.
inline QScreen* screenOf(const QWidget& window) {
    QScreen* at = QGuiApplication::screenAt(window.geometry().center());
    return at ? at : window.screen();
}

// The screen of the screens file with that size.
inline QScreen* screenOfSize(QSize size) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->size() == size) return screen;
    ADD_FAILURE() << "no screen of " << size.width() << "x" << size.height();
    return QGuiApplication::primaryScreen();
}

// Puts the top-level `window` on `screen`, at the top left of its area below a title bar, and shows it.
// Lets the windows take what was just changed: shown, placed, laid out, and laid out again where a first layout
// changed what a row holds.
inline void settle() {
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A test's name for a screen size: "800x600".
inline std::string sizeName(const ::testing::TestParamInfo<QSize>& info) {
    return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
}

inline void showOn(QWidget& window, QScreen* screen) {
    window.setScreen(screen);
    window.move(screen->availableGeometry().topLeft());
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
}

inline std::string describe(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
}

// The window with its frame lies inside the available area of its screen.
inline void expectInsideItsScreen(const QWidget& window) {
    const QRect area = screenOf(window)->availableGeometry();
    const QRect framed = window.geometry().marginsAdded(frameOf(window));
    EXPECT_TRUE(area.contains(framed)) << window.objectName().toStdString() << " framed " << describe(framed)
                                       << " on a screen area of " << describe(area);
}

// The part of `widget` that its window shows: clipped by every parent on the way up.
inline QRect shownPart(const QWidget& widget) {
    const QWidget* window = widget.window();
    QRect shown(widget.mapTo(window, QPoint(0, 0)), widget.size());
    for (const QWidget* parent = widget.parentWidget(); parent; parent = parent->parentWidget()) {
        shown &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
        if (parent == window) break;
    }
    return shown;
}

// How much of `widget` its window shows along one way, whatever its parents cut the other way.
inline int shownSpan(const QWidget& widget, Qt::Orientation way) {
    const QWidget* window = widget.window();
    const auto span = [way, window](const QWidget& w) {
        const QPoint at = w.mapTo(window, QPoint(0, 0));
        return way == Qt::Horizontal ? std::pair{at.x(), at.x() + w.width()} : std::pair{at.y(), at.y() + w.height()};
    };
    auto [from, to] = span(widget);
    for (const QWidget* parent = widget.parentWidget(); parent; parent = parent->parentWidget()) {
        const auto [start, end] = span(*parent);
        from = std::max(from, start);
        to = std::min(to, end);
        if (parent == window) break;
    }
    return std::max(0, to - from);
}

// Whether `widget` lies in an area that scrolls that way: what it cannot show, a scroll bar reaches.
inline bool scrolls(const QWidget& widget, Qt::Orientation way) {
    for (const QWidget* parent = widget.parentWidget(); parent; parent = parent->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        if (!area || area->viewport() != parent) continue;
        const auto policy = way == Qt::Horizontal ? area->horizontalScrollBarPolicy() : area->verticalScrollBarPolicy();
        if (policy != Qt::ScrollBarAlwaysOff) return true;
    }
    return false;
}

// The room a control's text has inside it and the width the text takes there, or none for a control
// whose text is not drawn whole by design.
inline std::optional<std::pair<int, int>> textRoom(const QWidget& control) {
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText) return {};
        const int indent = label->indent() > 0 ? label->indent() : 0;
        return std::pair{label->contentsRect().width() - 2 * label->margin() - indent,
                         label->fontMetrics().horizontalAdvance(QString(label->text()).remove(QLatin1Char('&')))};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        // A button that draws itself (a tile, a chip) lays out its own text.
        if (button->text().isEmpty() ||
            (!qobject_cast<const QPushButton*>(button) && !qobject_cast<const QToolButton*>(button)))
            return {};
        // A tool button shows its icon alone unless told otherwise: its text is a tooltip's.
        if (const auto* tool = qobject_cast<const QToolButton*>(button);
            tool && !tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        // Fusion's least padding either side of a button's text.
        return std::pair{button->width() - icon - 6,
                         button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')))};
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&control)) {
        if (combo->currentText().isEmpty()) return {};
        // A choice the rider named shortens with "…" in a menu made for it; what it draws must still fit.
        const auto* eliding = qobject_cast<const ElidingMenu*>(combo);
        const QString shown = eliding ? eliding->shownText() : combo->currentText();
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        const int icon = combo->itemIcon(combo->currentIndex()).isNull() ? 0 : combo->iconSize().width() + 4;
        return std::pair{field.width() - icon, combo->fontMetrics().horizontalAdvance(shown)};
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(&control)) {
        // A value's field (set right, as a place's name or a date is) shows it whole, and its hint while empty,
        // unless the field offers it whole as its tooltip (a value longer than a field may be, see
        // `expectEveryCutFieldShowsItsStart`); a name or a text that a rider types may scroll in its field.
        const QString shown = field->text().isEmpty() ? field->placeholderText() : field->text();
        if (shown.isEmpty() || field->hasFocus() || !(field->alignment() & Qt::AlignRight)) return {};
        if (field->toolTip().startsWith(shown)) return {};
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        const QMargins margins = field->textMargins();
        return std::pair{contents.width() - margins.left() - margins.right() - 4,
                         field->fontMetrics().horizontalAdvance(shown)};
    }
    return {};
}

// The height a wrapped label's text takes at the width the label gives it, and the height it has for it; none
// for a label that does not wrap.
inline std::optional<std::pair<int, int>> wrappedRoom(const QLabel& label) {
    if (!label.wordWrap() || label.text().isEmpty()) return {};
    if (label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text())))
        // A rich text's lines as the label lays them out at its width.
        return std::pair{label.height(), label.QLabel::heightForWidth(label.width())};
    const int indent = label.indent() > 0 ? label.indent() : 0;
    const QRect contents =
        label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    const int width = contents.width() - indent;
    const int wrapped =
        label.fontMetrics()
            .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | (label.alignment() & Qt::AlignHorizontal_Mask),
                          label.text())
            .height();
    return std::pair{contents.height(), wrapped};
}

inline std::string nameOf(const QWidget& control) {
    std::string name = control.metaObject()->className();
    if (!control.objectName().isEmpty()) name += " " + control.objectName().toStdString();
    if (const auto* label = qobject_cast<const QLabel*>(&control)) name += " \"" + label->text().toStdString() + "\"";
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        name += " \"" + button->text().toStdString() + "\"";
    if (const auto* combo = qobject_cast<const QComboBox*>(&control))
        name += " \"" + combo->currentText().toStdString() + "\"";
    if (const auto* field = qobject_cast<const QLineEdit*>(&control))
        name += " \"" + (field->text().isEmpty() ? field->placeholderText() : field->text()).toStdString() + "\"";
    // Where it is: the nearest named parents.
    int named = 0;
    for (const QWidget* parent = control.parentWidget(); parent && named < 2; parent = parent->parentWidget()) {
        if (parent->objectName().isEmpty()) continue;
        name += " in " + parent->objectName().toStdString();
        ++named;
    }
    return name;
}

// Every label, button and menu of `root` that shows is whole (none cut by a column or the window's edge,
// save what scrolls) and has the room its text needs: a wrapped label is as tall as its lines at its width.
inline void expectEveryControlWhole(const QWidget& root) {
    for (QWidget* control : root.findChildren<QWidget*>()) {
        // A toast slides in and out over the window.
        if (!control->isVisible() || control->width() == 0 || control->inherits("quarrow::app::ToastOverlay") ||
            (control->parentWidget() && control->parentWidget()->inherits("quarrow::app::ToastOverlay")) ||
            control->window() != root.window())
            continue;
        const bool label = qobject_cast<QLabel*>(control) && !qobject_cast<QLabel*>(control)->text().isEmpty();
        if (!label && !qobject_cast<QComboBox*>(control) && !qobject_cast<QAbstractButton*>(control) &&
            !qobject_cast<QLineEdit*>(control))
            continue;
        SCOPED_TRACE(nameOf(*control));
        // Each way on its own: a control scrolled out of sight up and down may still be cut at the side.
        if (!scrolls(*control, Qt::Horizontal)) {
            EXPECT_EQ(shownSpan(*control, Qt::Horizontal), control->width()) << "cut across";
        }
        if (!scrolls(*control, Qt::Vertical)) {
            EXPECT_EQ(shownSpan(*control, Qt::Vertical), control->height()) << "cut off below or above";
        }
        if (shownPart(*control).isEmpty()) continue;  // scrolled out of sight: a scroll bar reaches it
        if (const auto room = textRoom(*control)) {
            EXPECT_GE(room->first, room->second) << "text wider than its room";
        }
        if (const auto* wrapping = qobject_cast<QLabel*>(control)) {
            if (const auto room = wrappedRoom(*wrapping)) {
                EXPECT_GE(room->first, room->second) << "wrapped lines taller than their room";
            }
        }
    }
}

// Every field of `root` that shows and is not being edited, with a text wider than its room, shows the text's
// start with "…" (not its end, where a field given a value leaves its cursor) and has it whole in its tooltip.
inline void expectEveryCutFieldShowsItsStart(const QWidget& root) {
    for (const QLineEdit* field : root.findChildren<QLineEdit*>()) {
        // A number field's and an editable menu's own line are theirs to draw.
        if (!field->isVisible() || field->hasFocus() || field->text().isEmpty() || field->window() != root.window() ||
            qobject_cast<const QAbstractSpinBox*>(field->parentWidget()) ||
            qobject_cast<const QComboBox*>(field->parentWidget()))
            continue;
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        const int room = contents.width() - field->textMargins().left() - field->textMargins().right() - 4;
        if (field->fontMetrics().horizontalAdvance(field->text()) + 1 <= room) continue;
        SCOPED_TRACE(nameOf(*field));
        EXPECT_TRUE(field->toolTip().startsWith(field->text())) << "whole in its tooltip";
        const auto* eliding = qobject_cast<const ElidingLineEdit*>(field);
        EXPECT_TRUE(eliding) << "a plain field shows the end of the text it was given";
        if (!eliding) continue;
        const QString shown = eliding->shownText();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026")) && field->text().startsWith(shown.chopped(1)))
            << "shows " << shown.toStdString();
    }
}

}  // namespace quarrow::app::testing
