/*
 * Lays out a row of symbol, hint, an inner layout left empty for subclasses and a Done button, and
 * paints its own background. A click on Done and the Return shortcut tied to that button both lead
 * to the done() signal.
 */
#include "Support/Views/PreviewBar.h"

#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/ShortcutAction.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace quarrow::app {

PreviewBar::PreviewBar(std::string_view symbol, const QString& hint, QWidget* window, QWidget* parent)
    : QWidget(parent),
      hint_(new ElidedLabel(Qt::ElideRight, this)),
      controls_(new QHBoxLayout),
      done_(new QPushButton(tr("Done"), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(18);

    auto* mark = new QLabel(this);
    mark->setPixmap(Symbols::tinted(symbol, Colors::secondary(mark->palette())).pixmap(16, 16));
    row->addWidget(mark);

    hint_->setText(hint);
    hint_->setFont(styledFont(TextStyle::callout));
    Colors::dimText(hint_);
    // The hint gives up its room first.
    hint_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With the size hint ignored and no minimum, the row can squeeze the hint to nothing; its
    // stretch of 1, the only one here, gives it the spare width.
    hint_->setMinimumWidth(0);
    row->addWidget(hint_, 1);

    controls_->setContentsMargins(0, 0, 0, 0);
    controls_->setSpacing(18);
    // From here the row owns the inner layout, and widgets added to it later become children of
    // the bar.
    row->addLayout(controls_);

    // The prominent style: the accent behind the title.
    QPalette accent = done_->palette();
    accent.setColor(QPalette::Button, Colors::accent(accent));
    accent.setColor(QPalette::ButtonText, Qt::white);
    done_->setPalette(accent);
    done_->setToolTip(tr("Done (Return)"));
    row->addWidget(done_);
    connect(done_, &QPushButton::clicked, this, &PreviewBar::done);
    ShortcutAction::clicking(QKeySequence(Qt::Key_Return), done_, window);
}

void PreviewBar::paintEvent(QPaintEvent*) {
    // The bar's material: a shade lighter than the window behind it.
    QPainter painter(this);
    // A factor of 125 scales the colour's brightness by 1.25: a grey of 40 becomes about 50, while
    // pure black stays black.
    painter.fillRect(rect(), palette().color(QPalette::Window).lighter(125));
}

}  // namespace quarrow::app
