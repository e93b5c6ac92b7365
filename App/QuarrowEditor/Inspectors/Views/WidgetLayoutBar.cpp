#include "Inspectors/Views/WidgetLayoutBar.h"

#include "Inspectors/WidgetLayout.h"
#include "Shell/Views/ElidedLabel.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ShortcutAction.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace quarrow::app {

WidgetLayoutBar::WidgetLayoutBar(QWidget* window, QWidget* parent)
    : QWidget(parent),
      help_(new ElidedLabel(Qt::ElideRight, this)),
      reset_(new QPushButton(tr("Reset Positions"), this)),
      done_(new QPushButton(tr("Done"), this)) {
    setObjectName(QStringLiteral("WidgetLayoutBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(18);

    auto* symbol = new QLabel(this);
    symbol->setPixmap(Symbols::tinted("square.on.square.dashed", Colors::secondary(symbol->palette())).pixmap(16, 16));
    row->addWidget(symbol);

    const auto& hint = widgetlayout::kBarHelp;
    help_->setText(QString::fromUtf8(hint.data(), static_cast<qsizetype>(hint.size())));
    help_->setFont(styledFont(TextStyle::callout));
    QPalette dim = help_->palette();
    dim.setColor(QPalette::WindowText, Colors::secondary(dim));
    help_->setPalette(dim);
    // The explanation gives up its room first.
    help_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    help_->setMinimumWidth(0);
    row->addWidget(help_, 1);

    const auto& resetHelp = widgetlayout::kResetHelp;
    reset_->setToolTip(QString::fromUtf8(resetHelp.data(), static_cast<qsizetype>(resetHelp.size())));
    row->addWidget(reset_);
    connect(reset_, &QPushButton::clicked, this,
            [this] { Q_EMIT configChanged(widgetlayout::resetPositions(config_)); });

    // The prominent style: the accent behind the title.
    QPalette accent = done_->palette();
    accent.setColor(QPalette::Button, Colors::accent(accent));
    accent.setColor(QPalette::ButtonText, Qt::white);
    done_->setPalette(accent);
    done_->setToolTip(tr("Done (Return)"));
    row->addWidget(done_);
    connect(done_, &QPushButton::clicked, this, &WidgetLayoutBar::done);
    ShortcutAction::clicking(QKeySequence(Qt::Key_Return), done_, window);

    setConfig(config_);
}

void WidgetLayoutBar::setConfig(OverlayConfig config) {
    config_ = std::move(config);
    reset_->setEnabled(config_.hasCustomLayout());
}

void WidgetLayoutBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window).lighter(125));
}

}  // namespace quarrow::app
