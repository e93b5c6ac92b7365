/*
 * Builds the invitation shown when there is nothing to edit: a symbol, a title, a short text and
 * two buttons, centred in the widget. Everything is set up once in the constructor. The import
 * click leaves as this widget's own signal for its owner to answer, while the photos click goes
 * straight to the menu commands.
 */
#include "Shell/Views/EmptyState.h"

#include "Shell/MenuCommands.h"
#include "Support/Views/CentredText.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarrow::app {

namespace {

// Shared by the title and the description, so both texts keep to the same measure.
constexpr int kTextWidth = 420;

}  // namespace

EmptyState::EmptyState(MenuCommands& commands, QWidget* parent)
    : QWidget(parent),
      import_(new QPushButton(QStringLiteral("Import…"), this)),
      photos_(new QPushButton(QStringLiteral("From Photos…"), this)) {
    auto* symbol = new QLabel(this);
    symbol->setPixmap(Symbols::icon("figure.outdoor.cycle").pixmap(48, 48));
    symbol->setAlignment(Qt::AlignCenter);

    auto* title = new CentredText(QStringLiteral("Import a ride"), kTextWidth, this);
    title->setObjectName(QStringLiteral("EmptyStateTitle"));
    title->setFont(styledFont(TextStyle::title2));

    auto* description = new CentredText(QStringLiteral("Drop GoPro clips (chapters are joined automatically) or any "
                                                       "video plus a GPX track. Photos can go on the timeline too."),
                                        kTextWidth, this);
    description->setObjectName(QStringLiteral("EmptyStateText"));
    Colors::dimText(description);

    import_->setDefault(true);
    // The prominent button: the accent filled, as the bordered prominent style draws it.
    const QColor accent = Colors::accent(import_->palette());
    // The pressed shade divides the accent's brightness by 1.3: a value of 208 becomes 160.
    import_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 5px;"
                       " padding: 4px 14px; } QPushButton:pressed { background: %2; }")
            .arg(accent.name(), accent.darker(130).name()));
    // The style sheet replaces the native frame and padding, so the height is borrowed from the
    // plain button to keep the two level.
    import_->setMinimumHeight(photos_->sizeHint().height());
    connect(import_, &QPushButton::clicked, this, &EmptyState::importRequested);
    connect(photos_, &QPushButton::clicked, &commands, &MenuCommands::importFromPhotos);

    auto* buttons = new QHBoxLayout;
    // Equal stretches on both sides keep the pair centred at any width; the column below does the
    // same for the height.
    buttons->addStretch();
    buttons->addWidget(import_);
    buttons->addWidget(photos_);
    buttons->addStretch();

    auto* column = new QVBoxLayout(this);
    column->addStretch();
    column->addWidget(symbol);
    column->addWidget(title);
    column->addWidget(description);
    column->addSpacing(8);
    column->addLayout(buttons);
    column->addStretch();
}

}  // namespace quarrow::app
