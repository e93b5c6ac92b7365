#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "Platform/Foundation/Uuid.h"
#include "RideEditor/TrimStripMath.h"

#include <QImage>
#include <QWidget>

#include <optional>
#include <vector>

namespace quarrow::app {

class TrimStrip;

/// The trim strip's thumbnail row with what lies over it (speed, shades, frame, grips, text bars, markers,
/// add button, playhead, length label), and the room around it that the grips, markers and label reach into: the
/// strip's `rowTop()` above and `kHandleWidth` on each side. Its drags, hovering, clicks and clip menu
/// go to the strip. GUI thread only.
class TrimStripRow final : public QWidget {
    Q_OBJECT
public:
    explicit TrimStripRow(TrimStrip& strip);

    /// Where the row starts in this widget, and its size.
    QRectF rowRect() const;
    std::optional<double> hoverX() const { return hoverX_; }
    /// Repaints the playhead's line at `seconds` of the ride, with its shadow; nothing outside the window.
    void updateAround(std::optional<double> seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Target { none, marker, add, text, row };
    struct Hit {
        Target target = Target::none;
        int index = -1;  // the marker's or the title's
    };
    /// A press on a title's bar, until it is released: a click, or a drag once it travels 2 points.
    struct TextPress {
        base::Uuid id;
        double local = 0;  // from the bar's left edge
        double barWidth = 0;
        QPointF at;  // in the row
        bool dragging = false;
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
    void paintTextBars(QPainter& painter, ClosedRange window, double width, double height);
    /// A title's bar in the row, cut to the row's width; empty when the title is not in the window.
    QRectF textBarRect(std::size_t index, ClosedRange window, double width, double height) const;

    // The tiles as last painted, with what they were painted from: the row repaints for every move of the
    // playhead, and scaling every thumbnail into its tile again each time held up the GUI thread.
    struct Tiles {
        double width = 0;
        double height = 0;
        qreal ratio = 0;
        std::vector<Image> pictures;
        friend bool operator==(const Tiles&, const Tiles&) = default;
    };

    TrimStrip& strip_;
    Tiles paintedTiles_;
    QImage tilesImage_;
    std::optional<double> hoverX_;
    Hit pressed_;
    std::optional<TextPress> textPress_;
    std::optional<strip::RequestKey> requested_;
};

}  // namespace quarrow::app
