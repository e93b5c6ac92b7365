#pragma once

#include "QuarrowKit/Widgets/OverlayConfig.h"

#include <QWidget>

class QPushButton;

namespace quarrow::app {

class ElidedLabel;

/// The bar under a preview while widgets are moved: what the gestures do (cut first when the row is
/// short), Reset Positions (enabled only with a custom layout) and Done. It edits a copy of the settings
/// it is given and hands it out through `configChanged`.
///
/// Return presses Done while the bar is on screen (a `ShortcutAction` on `window`); the host keeps any
/// other Return action off meanwhile. GUI thread only.
class WidgetLayoutBar final : public QWidget {
    Q_OBJECT
public:
    explicit WidgetLayoutBar(QWidget* window, QWidget* parent = nullptr);

    void setConfig(OverlayConfig config);
    QPushButton* resetButton() const { return reset_; }
    QPushButton* doneButton() const { return done_; }
    ElidedLabel* help() const { return help_; }

Q_SIGNALS:
    void configChanged(const quarrow::OverlayConfig& config);
    void done();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OverlayConfig config_;
    ElidedLabel* help_;
    QPushButton* reset_;
    QPushButton* done_;
};

}  // namespace quarrow::app
