/*
 * Paints a chart of engine readings as a stack of layers: a rounded backdrop, the reading dots,
 * the gear lines over them, then two corner labels. The widget itself only holds the latest
 * inputs; setInputs stores them and asks for a repaint, and paintEvent passes them to the static
 * paint, which touches no widget state and so can draw into another painter. Dots, lines and
 * labels go through one scale made from the engine, the units and the size, which is what keeps
 * them aligned.
 */
#include "EngineWorkspace/Views/GearChart.h"

#include "EngineWorkspace/EngineChartScales.h"
#include "Support/Views/Colors.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace quarrow::app {

namespace {

// Multiplies the alpha the colour already has instead of replacing it, so a translucent theme
// colour gets fainter still.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// Dividing by the width keeps dashes the same length on thick and thin lines: at width 2, a dash
// of 4 becomes 2 pen widths and its gap of 3 becomes 1.5. The width must not be zero.
QPen linePen(const QColor& color, double width, LineDash dash) {
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt's dash pattern counts in pen widths; the chart's is in points.
    if (dash == LineDash::dotted) pen.setDashPattern({1.5 / width, 3 / width});
    if (dash == LineDash::dashed) pen.setDashPattern({4 / width, 3 / width});
    pen.setDashOffset(0);
    return pen;
}

}  // namespace

GearChart::GearChart(QWidget* parent) : QWidget(parent) {
    setFixedHeight(150);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(
        QStringLiteral("Each dot is a reading (orange: heard clearly); each line a gear (dashed: not seen in "
                       "this ride; dotted: a guess)."));
}

QColor GearChart::color(int gear) {
    static const std::array<QColor, 6> colors = {Colors::mint(),           QColor(0x40, 0xc8, 0xe0), Colors::cyan(),
                                                 QColor(0x3a, 0x86, 0xff), Colors::indigo(),         Colors::purple()};
    // The clamp comes before the remainder, since a negative gear would otherwise give a negative
    // index. Gear 8 gives 7 % 6 = 1, the second colour.
    return colors[static_cast<size_t>((std::max(gear, 1) - 1) % 6)];
}

void GearChart::setInputs(std::shared_ptr<const EngineAnalysis> engine, std::vector<double> hidden, UnitSystem units) {
    engine_ = std::move(engine);
    hidden_ = std::move(hidden);
    units_ = units;
    update();
}

void GearChart::paint(QPainter& painter, const QSizeF& size, const EngineAnalysis& engine,
                      const std::vector<double>& hidden, UnitSystem units) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Colors::primary(), 0.05));
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);

    const auto scale = GearChartScale::make(engine, units, size.width(), size.height());
    const QColor heard = withOpacity(Colors::orange(), 0.45);
    const QColor other = withOpacity(Colors::secondary(), 0.35);
    for (const auto& dot : gearChartDots(engine, scale)) {
        painter.fillRect(QRectF(dot.centre.x - 1, dot.centre.y - 1, 2, 2), dot.heard ? heard : other);
    }

    painter.setBrush(Qt::NoBrush);
    for (const auto& line : gearChartLines(engine, hidden, units, scale)) {
        painter.setPen(linePen(withOpacity(color(line.gear), line.hidden ? 0.25 : 1), line.width, line.dash));
        painter.drawLine(QPointF(line.from.x, line.from.y), QPointF(line.to.x, line.to.y));
    }

    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(Colors::secondary());
    const auto label = [&](const std::string& text, double x, double y) {
        const QString qtext = QString::fromStdString(text);
        // The text is centred on (x, y), so callers pass the label's middle and not its left edge.
        const QRectF box(x - 60, y - 8, 120, 16);
        painter.drawText(box, Qt::AlignCenter, qtext);
    };
    label(topSpeedLabel(scale, units), size.width() - 24, size.height() - 10);
    label(topRPMLabel(scale), 24, 10);
}

void GearChart::paintEvent(QPaintEvent*) {
    // Without a reading the widget stays blank, backdrop included.
    if (!engine_) return;
    QPainter painter(this);
    paint(painter, size(), *engine_, hidden_, units_);
}

}  // namespace quarrow::app
