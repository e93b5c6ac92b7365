#pragma once

#include "Inspectors/WidgetLayout.h"
#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Rides/Composition/PlacedWidgets.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

class QMenu;

namespace quarrow::app {

/// Lies over a preview's picture while widgets are moved: the eight spots as drop targets (dashed, lit
/// under a dragged widget, titled while one is dragged) and a box over each widget shown. A box is dragged
/// to another spot, or moved, hidden, or every position reset from its context menu. It edits a copy of
/// the overlay settings and hands it out through `configChanged`; it never writes the model.
///
/// After a drop that changed the arrangement, the box stays where it was let go until the host hands new
/// widget places (`setWidgets`, after the rebuilt preview), or 3 s pass; drags meanwhile are ignored.
/// Laid exactly over the picture (`PreviewArea::addOverlay`), so its width over the render width is the
/// one scale. GUI thread only.
class WidgetLayoutOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit WidgetLayoutOverlay(QWidget* parent = nullptr);
    ~WidgetLayoutOverlay() override;

    /// The composition's render size in pixels.
    void setRenderSize(base::Size size);
    /// The widget area in render coordinates.
    void setArea(const base::Rect& area);
    /// The widgets shown, in render coordinates. Different places end a drag or a wait.
    void setWidgets(std::vector<PlacedWidget> widgets);
    /// The settings being edited.
    void setConfig(OverlayConfig config);

    const std::vector<PlacedWidget>& widgets() const { return widgets_; }
    const widgetlayout::DropState& dropState() const { return drop_; }
    std::optional<WidgetKind> hovered() const { return hovered_; }
    /// The box of `kind` in this widget's coordinates, as drawn now; empty when it is not shown.
    QRectF boxRect(WidgetKind kind) const;
    /// The context menu of `kind`'s box; the caller owns it.
    QMenu* makeMenu(WidgetKind kind, QWidget* parent);

Q_SIGNALS:
    void configChanged(const quarrow::OverlayConfig& config);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    double scale() const;
    const PlacedWidget* find(WidgetKind kind) const;
    std::optional<WidgetKind> boxAt(QPointF point) const;
    void setHovered(std::optional<WidgetKind> kind);
    void paintTargets(QPainter& painter, double k);
    void paintBox(QPainter& painter, const PlacedWidget& widget, double k);

    base::Size renderSize_;
    base::Rect area_;
    std::vector<PlacedWidget> widgets_;
    OverlayConfig config_;
    widgetlayout::DropState drop_;
    std::optional<WidgetKind> hovered_;
    std::optional<WidgetKind> pressed_;  // the left button went down on this box
    QPointF pressedAt_;
};

}  // namespace quarrow::app
