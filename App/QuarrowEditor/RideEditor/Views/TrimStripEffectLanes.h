#pragma once

#include "Platform/Foundation/Uuid.h"
#include "RideEditor/TrimStripTextBars.h"

#include <QWidget>

#include <optional>

namespace quarrow::app {

class TrimStrip;

/// The trim strip's effect lanes above its thumbnail row: the clip's In–Out as a faint band, the playhead, a
/// bar per effect in its stacked row, and the readout over a bar being dragged. The band lies `kHeadroom`
/// points below the widget's top, so that a readout over the first row has room, and `kHandleWidth` in from
/// each side, lined up with the row. Clicks, drags and help texts go through the strip. GUI thread only.
class TrimStripEffectLanes final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeadroom = 24;

    explicit TrimStripEffectLanes(TrimStrip& strip);

    /// The lanes' width, the same as the thumbnail row's.
    double bandWidth() const;
    /// Repaints the playhead's line at `seconds` of the ride; nothing outside the window.
    void updateAround(std::optional<double> seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPointF inBand(const QPointF& position) const;

    struct Press {
        base::Uuid id;
        strip::TextDragPart part;
        QPointF at;
        bool dragging = false;
    };

    TrimStrip& strip_;
    std::optional<Press> press_;
};

}  // namespace quarrow::app
