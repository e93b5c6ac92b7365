#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "CompareWorkspace/SpeedChartMath.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace quarrow::app {

/// A compact chart of one ride's GPS speed over the ride's time, and the control that picks its In–Out
/// range: the curve (broken at every gap in the fixes), the In–Out band between two dashed rules, numbered
/// yellow marker rules, an optional playhead, and the live selection while the user drags. A drag longer
/// than 4 points selects; released, a selection longer than 1 s is handed to `setOnClipChange`'s action,
/// anything else is a click handed to `setOnSeek`'s (clicks do nothing without one). Without samples it
/// says that the ride has no GPS.
///
/// It knows nothing of comparisons: its user sets every input and redraws it by setting them again. The
/// compare view binds it to ride A: samples `RideItem::speedSamples`, duration the effective ride's
/// length, the overlay's units and rider colour 0, clip `RideItem::clip` (written back with
/// `RideItem::setClip`), the marks' times in ride A as markers under manual sync, no playhead and no seek.
/// GUI thread only.
class SpeedChartView final : public QWidget {
    Q_OBJECT
public:
    explicit SpeedChartView(QWidget* parent = nullptr);

    void setSamples(std::vector<SpeedSample> samples);
    /// The ride's length in seconds: the time axis' end (1 s for a ride of 1 s or less).
    void setDuration(double seconds);
    void setUnits(UnitSystem units);
    /// The colour of the curve and of the live selection.
    void setAccent(const QColor& accent);
    /// The In–Out range drawn as the band.
    void setClip(ClosedRange clip);
    void setPlayhead(std::optional<double> seconds);
    /// Times drawn as rules numbered from 1 in this order.
    void setMarkers(std::vector<double> seconds);
    /// Called with a committed selection; the caller stores it and sets the clip again.
    void setOnClipChange(std::function<void(ClosedRange)> action);
    /// Called with the time of a click, within 0 … the duration; none makes clicks do nothing.
    void setOnSeek(std::function<void(double)> action);

    /// The range being dragged out; none at rest.
    const std::optional<ClosedRange>& dragSelection() const { return drag_.selection(); }
    /// Where the plot area lies and which times it spans; none before it has a width.
    std::optional<PlotScale> plotScale() const;

    QSize sizeHint() const override { return {600, 110}; }
    QSize minimumSizeHint() const override { return {160, 80}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF plotRect() const;

    std::vector<SpeedSample> samples_;
    double duration_ = 0;
    UnitSystem units_ = UnitSystem::metric;
    QColor accent_;
    ClosedRange clip_;
    std::optional<double> playhead_;
    std::vector<double> markers_;
    std::function<void(ClosedRange)> onClipChange_;
    std::function<void(double)> onSeek_;
    SpeedChartDrag drag_;
    std::optional<double> dragStartX_;
};

}  // namespace quarrow::app
