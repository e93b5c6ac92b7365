#pragma once

#include <QWidget>

#include <optional>

namespace quarrow::app {

class TrimStrip;

/// The time ruler under the trim strip's row, as wide as the row and its margins: labels at round steps for the zoom
/// and, while zoomed, a thin overview bar of where the window lies in the ride. Dragging it pans a zoomed window (the
/// content follows the pointer), with the open hand over it and the closed one while panning. GUI thread only.
class TrimStripRuler final : public QWidget {
    Q_OBJECT
public:
    explicit TrimStripRuler(TrimStrip& strip);

    /// A pan is in progress.
    bool panning() const;
    /// The open hand while zoomed, the closed one while panning, else the arrow.
    void followCursor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool zoomed() const;
    /// The thumbnail row's width: the ruler reaches into the margins beside it.
    double rowWidth() const;

    TrimStrip& strip_;
    std::optional<double> panFrom_;  // x where the press began
    bool moved_ = false;
};

}  // namespace quarrow::app
