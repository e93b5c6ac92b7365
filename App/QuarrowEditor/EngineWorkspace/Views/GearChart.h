#pragma once

#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"

#include <QWidget>

#include <memory>
#include <vector>

class QPainter;

namespace quarrow::app {

/// The Engine tab's RPM-against-road-speed chart: every third frame as a dot (orange where heard clearly),
/// each gear line from the origin in its gear's colour, faded when turned off, dashed when not seen in the
/// ride, dotted when a guess. 150 points high, as wide as offered. GUI thread only.
class GearChart final : public QWidget {
    Q_OBJECT
public:
    explicit GearChart(QWidget* parent = nullptr);

    /// The colour of a gear, shared by the line list and both charts: mint, teal, cyan, blue, indigo,
    /// purple, then again from gear 7; 0 and below take the first.
    static QColor color(int gear);

    void setInputs(std::shared_ptr<const EngineAnalysis> engine, std::vector<double> hidden, UnitSystem units);
    /// Draws the chart into any painter (the widget, or an image for the benchmark).
    static void paint(QPainter& painter, const QSizeF& size, const EngineAnalysis& engine,
                      const std::vector<double>& hidden, UnitSystem units);

    QSize sizeHint() const override { return {280, 150}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const EngineAnalysis> engine_;
    std::vector<double> hidden_;
    UnitSystem units_ = UnitSystem::metric;
};

}  // namespace quarrow::app
