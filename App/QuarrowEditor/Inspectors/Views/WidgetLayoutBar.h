#pragma once

#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "Support/Views/PreviewBar.h"

#include <QWidget>

class QPushButton;

namespace quarrow::app {

/// The bar under a preview while widgets are moved: what the gestures do (cut first when the row is
/// short), Reset Positions (enabled only with a custom layout) and Done. It edits a copy of the settings
/// it is given and hands it out through `configChanged`.
///
/// Return presses Done (see `PreviewBar`). GUI thread only.
class WidgetLayoutBar final : public PreviewBar {
    Q_OBJECT
public:
    explicit WidgetLayoutBar(QWidget* window, QWidget* parent = nullptr);

    void setConfig(OverlayConfig config);
    QPushButton* resetButton() const { return reset_; }

Q_SIGNALS:
    void configChanged(const quarrow::OverlayConfig& config);

private:
    OverlayConfig config_;
    QPushButton* reset_;
};

}  // namespace quarrow::app
