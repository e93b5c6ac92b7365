#pragma once

#include "EngineWorkspace/EngineChartScales.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"
#include "Support/Views/Popover.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace quarrow::app {

/// The Engine tab's gear spectrum: on a log axis of RPM per road speed, the time spent at each ratio while
/// moving with the engine heard clearly (each gear ridden is a peak), with the found gear lines over it, the
/// bike's expected gears as ticks beneath and the ratio at the playhead. Hovering reads out the ratio and
/// time under the pointer; a click on the plot opens the pin menu, which names the peak's line as a gear
/// (`onPin`, absent while the tab cannot re-tune) or moves the playhead to its longest stretch (`onJump`).
/// 124 points high, as wide as offered. GUI thread only.
class GearSpectrumChart final : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<const EngineAnalysis> engine;
        std::vector<double> hidden;
        UnitSystem units = UnitSystem::metric;
        double playhead = 0;
        int gearCount = 6;
        std::function<void(int line, int gear)> onPin;
        std::function<void(double seconds)> onJump;
    };

    /// What each drawing of one reading shares, worked out once when the inputs are set: the clear frames'
    /// bins, the bike's expected gears and the axis.
    struct Prepared {
        std::vector<EngineAnalysis::SpectrumBin> bins;
        std::optional<ExpectedGears> expected;
        RatioDomain domain;
        static Prepared of(const EngineAnalysis& engine);
    };

    explicit GearSpectrumChart(QWidget* parent = nullptr);
    ~GearSpectrumChart() override;

    void setInputs(Inputs inputs);
    /// Draws the chart into any painter; `hoverX` is the pointer's x, when over the chart.
    static void paint(QPainter& painter, const QSizeF& size, const Inputs& inputs, const Prepared& prepared,
                      std::optional<double> hoverX);

    /// The pin menu shown now, if any (tests drive it).
    Popover* pinMenu() const { return menu_; }
    /// A click at a point of the chart, as the mouse gives it.
    void clickAt(QPointF point);

    QSize sizeHint() const override { return {280, 124}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void showMenu(QPointF point, std::optional<int> line);
    void closeMenu();

    Inputs inputs_;
    Prepared prepared_;
    std::optional<double> hoverX_;
    QPointer<Popover> menu_;
};

}  // namespace quarrow::app
