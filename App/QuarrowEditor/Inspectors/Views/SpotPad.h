#pragma once

#include "Platform/Foundation/Geometry.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QPainter;

namespace quarrow {
class EdgeBlur;
}

namespace quarrow::app {

/// A small frame-shaped pad on which a point of the picture is picked by a click or a drag: −1 … 1 across
/// and down, 0 the centre. It draws a decoration under its dot and keeps no point of its own: each move
/// reports the snapped point through `pointChanged` (the first press included, nothing at the release), and
/// the owner stores it and shows it again with `setPoint`. The effects editors and the Adjust panel share
/// it. GUI thread only.
class SpotPad final : public QWidget {
    Q_OBJECT
public:
    /// Draws the decoration for the pad's size, in the pad's coordinates (origin top-left, y downward).
    using Decor = std::function<void(QPainter&, QSizeF)>;

    explicit SpotPad(QWidget* parent = nullptr);

    /// The shape of the frame, in any unit (an export format's pixel size); the pad takes its size from it.
    void setAspect(base::Size aspect);
    void setPoint(double x, double y);
    double x() const { return x_; }
    double y() const { return y_; }
    void setColor(const QColor& color);
    void setDecor(Decor decor);

    QSize sizeHint() const override;

Q_SIGNALS:
    void pointChanged(double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void follow(QPointF location);
    QSizeF padSize() const;

    base::Size aspect_{16, 9};
    double x_ = 0;
    double y_ = 0;
    QColor color_;
    Decor decor_;
};

/// The speed blur's decoration: the sharp middle as a faint disc, the ring beyond which the blur is whole,
/// and the sharp bottom band when there is one, in `color`.
void paintBlurPadDecor(QPainter& painter, const EdgeBlur& blur, QSizeF size, const QColor& color);

/// The punch-in's decoration: the part of the frame seen at full `zoom` toward (x, y), outlined and faintly
/// filled in `color`.
void paintZoomBox(QPainter& painter, double x, double y, double zoom, QSizeF size, const QColor& color);

}  // namespace quarrow::app
