#pragma once

#include "Inspectors/TextLayoutMath.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Widgets/TextLayer.h"
#include "QuarrowKit/Widgets/TextPlacement.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace quarrow::app {

/// Lies over a preview's picture and lets the user place text titles by hand: an outline box over each
/// title showing at the current time (solid in the accent colour for the selected or dragged one, dashed
/// white while hovered, invisible otherwise yet still taking the pointer), a click selects, a drag moves
/// the title with snapping guides at the area's edges, thirds and centre. It knows nothing of the model:
/// it asks its host to select or move through its signals, and reports a move on every step of a drag so
/// the host re-renders the title while it moves. Laid exactly over the picture (`PreviewArea::addOverlay`),
/// so its width over the render width is the one scale. Only its boxes take the pointer; elsewhere it lets
/// it through to what lies under it. GUI thread only; it only reads the layer.
class TextLayoutOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit TextLayoutOverlay(QWidget* parent = nullptr);
    ~TextLayoutOverlay() override;

    /// The rendered titles of the composition shown; null shows no boxes.
    void setLayer(std::shared_ptr<const TextLayer> layer);
    /// The composition time at the playhead.
    void setTime(double seconds);
    /// The titles were re-rendered into the layer (its items changed): the boxes are read again.
    void refresh();
    void setSelected(std::optional<base::Uuid> id);

    /// The boxes now shown: each title's id and its frame in this widget's points.
    struct Box {
        base::Uuid id;
        QRectF frame;
    };
    std::vector<Box> boxes() const;
    /// Overlay points per render pixel.
    double scale() const;
    const std::vector<TextPlacement::Guide>& guides() const { return gesture_.guides(); }
    std::optional<base::Uuid> hovered() const { return hovered_; }

Q_SIGNALS:
    /// A box was clicked, or a drag began on it.
    void selectRequested(const quarrow::base::Uuid& id);
    /// A box was dragged to a new placement; on every step of the drag.
    void moveRequested(const quarrow::base::Uuid& id, const quarrow::TextPlacement& placement);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void reload();
    /// Only the boxes (and the guides while they show) take the pointer.
    void updateMask();
    void setHovered(std::optional<base::Uuid> id);
    /// The topmost box under `point`.
    std::optional<std::size_t> boxAt(QPointF point) const;

    std::shared_ptr<const TextLayer> layer_;
    double time_ = 0;
    std::optional<base::Uuid> selected_;
    std::vector<PlacedText> items_;  // the layer's titles showing at `time_`
    std::optional<base::Uuid> hovered_;
    textlayout::BoxGesture gesture_;
};

}  // namespace quarrow::app
