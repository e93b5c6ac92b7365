#pragma once

#include "Support/Views/Colors.h"
#include "Support/Views/Typography.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QString>

#include <optional>
#include <string_view>

// Small helpers the bike sheets share: texts from the model, captions and notes in their colours.
namespace quarrow::app::bikeWidgets {

inline QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

inline void tint(QWidget* widget, const QColor& color) {
    QPalette shade = widget->palette();
    shade.setColor(QPalette::WindowText, color);
    shade.setColor(QPalette::Text, color);
    widget->setPalette(shade);
}

/// A wrapped caption in the secondary colour (footers, explanations), or in `color` when given.
inline QLabel* caption(const QString& value, QWidget* parent, std::optional<QColor> color = std::nullopt) {
    auto* label = new QLabel(value, parent);
    label->setFont(styledFont(TextStyle::caption));
    label->setWordWrap(true);
    tint(label, color ? *color : Colors::secondary(label->palette()));
    return label;
}

/// A sheet's title: the title-3 size, semibold.
inline QLabel* sheetTitle(const QString& value, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    QFont font = styledFont(TextStyle::title3);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

/// A push button filled with the accent colour: the action Return takes.
inline QPushButton* prominentButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setDefault(true);
    QPalette prominent = button->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, Colors::accent(parent->palette()));
        prominent.setColor(group, QPalette::ButtonText, Qt::white);
    }
    button->setPalette(prominent);
    return button;
}

/// A plain push button that Return does not take.
inline QPushButton* plainButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setAutoDefault(false);
    return button;
}

}  // namespace quarrow::app::bikeWidgets
