/*
 * Builds the small parts of a toolbar row: flat or titled tool buttons, key bindings for them,
 * digit-stable labels and stretching spacers. The functions keep no state; the buttons belong to
 * the parent passed in, and the keys go through ShortcutAction.
 */
#include "Support/Views/BarButton.h"

#include "Support/Views/ShortcutAction.h"
#include "Support/Views/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QToolButton>

namespace quarrow::app::bars {

QToolButton* iconButton(std::string_view symbol, int iconSize, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(Symbols::icon(symbol));
    button->setIconSize({iconSize, iconSize});
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(26, 24);
    button->setToolTip(help);
    return button;
}

QToolButton* titledButton(std::string_view symbol, const QString& title, bool showTitle, const QString& help,
                          QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(Symbols::icon(symbol));
    button->setIconSize({14, 14});
    button->setText(title);
    button->setToolButtonStyle(showTitle ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(help);
    // An icon-only button draws no text, so the title is handed to assistive tools as its name.
    if (!showTitle) button->setAccessibleName(title);
    return button;
}

void bindKeys(QToolButton* button, const QKeySequence& keys, QWidget* owner) {
    ShortcutAction::clicking(keys, button, owner);
}

void bindHiddenKeys(QWidget* carrier, const QKeySequence& keys, QWidget* owner, std::function<void()> action) {
    auto* shortcut = new ShortcutAction(keys, carrier, owner);
    // The carrier is the connection's context, so the action is no longer called once the carrier
    // is destroyed.
    QObject::connect(shortcut, &QAction::triggered, carrier, [action = std::move(action)] { action(); });
}

void setSteadyText(QLabel* label, const QString& text) {
    // Digits are measured as zeros, so 9:41 and 1:11 both reserve the width of 0:00. A longer text
    // such as 10:00 still widens the label.
    QString widest = text;
    for (QChar& c : widest) {
        if (c.isDigit()) c = QLatin1Char('0');
    }
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest) + 1);
    label->setText(text);
}

void addFlexibleSpace(QHBoxLayout* layout, int minimum) {
    layout->addSpacerItem(new QSpacerItem(minimum, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
}

}  // namespace quarrow::app::bars
