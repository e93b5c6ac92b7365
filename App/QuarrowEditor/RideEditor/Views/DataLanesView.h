#pragma once

#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Telemetry/DataLane.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quarrow::app {

/// The stack of data lanes under the trim strip's thumbnails: one thin chart per kind over the strip's
/// time window, drawn in 2-pixel columns, with the parts outside In–Out shaded, the playhead, a header
/// line (title, value at the playhead, summary or why there is no data; what the row cannot hold shortened
/// with "…" and whole in the tooltip) and the kind's tooltip. A press or drag scrubs. It writes nothing: the
/// trim strip gives it values and a scrub callback.
///
/// Its height is `lanes::stackHeight` of the kinds and the height asked for; it fixes its own height, and
/// the strip shows it under its ruler, scrolled there when the room is shorter. GUI thread only.
class DataLanesView final : public QWidget {
    Q_OBJECT
public:
    using Lanes = std::map<DataLaneKind, DataLane>;

    explicit DataLanesView(QWidget* parent = nullptr);

    void setKinds(std::vector<DataLaneKind> kinds);
    void setLanes(Lanes lanes);
    /// The camera's sensor streams are being read: camera lanes without data say "Reading…".
    void setLoading(bool loading);
    void setAccent(const QColor& accent);
    void setWindow(ClosedRange window);
    void setClip(ClosedRange clip);
    /// None hides the playhead and the values.
    void setPlayhead(std::optional<double> playhead);
    /// The height the container wants; none: the natural height. Never below the kinds' minimum.
    void setWantedHeight(std::optional<double> height);
    /// Called with a ride time while the user presses or drags; none: the lanes do not scrub.
    void setOnScrub(std::function<void(double)> onScrub);

    const std::vector<DataLaneKind>& kinds() const { return kinds_; }
    ClosedRange window() const { return window_; }
    /// Where the kind's row is drawn; empty when the kind is not shown.
    QRectF rowRect(DataLaneKind kind) const;

    /// One text of a row's header line: whole, and as drawn at the row's width (its start with "…", or empty
    /// when there is no room for it), from `left` to `right` in the row.
    struct HeaderPiece {
        QString text;
        QString shown;
        double left = 0;
        double right = 0;
    };
    /// The kind's header line: its title, the value at the playhead when there is one, and the lane's summary
    /// or why it has none. What the row cannot show whole is whole in its tooltip, above the kind's help.
    std::vector<HeaderPiece> headerLine(DataLaneKind kind) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void relayout();
    void scrub(double x);
    /// The row under y, or none between rows and below the last.
    std::optional<DataLaneKind> rowAt(double y) const;
    void drawRow(QPainter& painter, DataLaneKind kind, const QRectF& rect) const;
    void drawValues(QPainter& painter, const DataLane& lane, const QRectF& rect) const;
    void drawBands(QPainter& painter, const DataLane& lane, const QRectF& rect) const;
    void drawHeader(QPainter& painter, DataLaneKind kind) const;
    /// The kind's help, under its header line when the row shortens that.
    QString tooltip(DataLaneKind kind) const;

    std::vector<DataLaneKind> kinds_;
    Lanes lanes_;
    bool loading_ = false;
    QColor accent_{255, 149, 0};
    ClosedRange window_{0, 1};
    ClosedRange clip_{0, 1};
    std::optional<double> playhead_;
    std::optional<double> wanted_;
    std::function<void(double)> onScrub_;
};

}  // namespace quarrow::app
