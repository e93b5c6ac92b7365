#pragma once

#include "RideEditor/TrimStripMath.h"

#include <QWidget>

#include <optional>

namespace quarrow::app {

class TrimStrip;

/// The trim strip's thumbnail row with what lies over it (speed, shades, frame, grips, markers, add button,
/// playhead, length label), and the room around it that the grips, markers and label reach into: the
/// strip's `kOverflowTop` above and `kHandleWidth` on each side. Its drags, hovering, clicks and clip menu
/// go to the strip. GUI thread only.
class TrimStripRow final : public QWidget {
    Q_OBJECT
public:
    explicit TrimStripRow(TrimStrip& strip);

    /// Where the row starts in this widget, and its size.
    QRectF rowRect() const;
    std::optional<double> hoverX() const { return hoverX_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Target { none, marker, add, row };
    struct Hit {
        Target target = Target::none;
        int marker = -1;
    };
    /// What lies under a point of the row's coordinates, the topmost first.
    Hit hit(QPointF at) const;
    bool inHitArea(QPointF at) const;
    QPointF inRow(const QPointF& position) const;
    void request(const std::vector<double>& centres, ClosedRange window, int tiles);
    void paintTiles(QPainter& painter, ClosedRange window, double width, double height);
    void paintSpeed(QPainter& painter, ClosedRange window, double width, double height);
    void paintGrip(QPainter& painter, double x, double height, bool left);
    void paintMarkers(QPainter& painter, ClosedRange window, double width);

    TrimStrip& strip_;
    std::optional<double> hoverX_;
    Hit pressed_;
    std::optional<strip::RequestKey> requested_;
};

}  // namespace quarrow::app
