/*
 * Turns a press of Reset Positions into a changed copy of the settings, sent through
 * `configChanged`.
 */
#include "Inspectors/Views/WidgetLayoutBar.h"

#include "Inspectors/WidgetLayout.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace quarrow::app {
namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

WidgetLayoutBar::WidgetLayoutBar(QWidget* window, QWidget* parent)
    : PreviewBar("square.on.square.dashed", text(widgetlayout::kBarHelp), window, parent),
      reset_(new QPushButton(tr("Reset Positions"), this)) {
    setObjectName(QStringLiteral("WidgetLayoutBar"));
    reset_->setToolTip(text(widgetlayout::kResetHelp));
    controls()->addWidget(reset_);
    // `config_` itself stays as it was; the button is disabled only once the host hands the new
    // settings back through `setConfig`.
    connect(reset_, &QPushButton::clicked, this,
            [this] { Q_EMIT configChanged(widgetlayout::resetPositions(config_)); });

    // Gives the button its proper state for the default settings before the host sets any.
    setConfig(config_);
}

void WidgetLayoutBar::setConfig(OverlayConfig config) {
    config_ = std::move(config);
    reset_->setEnabled(config_.hasCustomLayout());
}

}  // namespace quarrow::app
