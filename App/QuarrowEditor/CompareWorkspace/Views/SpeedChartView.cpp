/*
 * Draws the speed curve with its axes, range band, markers and playhead, and turns mouse drags
 * into a new range or a seek. The setters store an input and ask for a repaint; nothing derived is
 * kept, so paintEvent works out the plot area and scales from the current inputs each time. The
 * mouse handlers use the same plotScale as the painting, so a pixel means the same time in both.
 * Press, move and release feed drag_, and its result leaves through the two callbacks; clip_
 * changes when the owner calls setClip.
 */
#include "CompareWorkspace/Views/SpeedChartView.h"

#include "QuarrowKit/Core/TimeFormat.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Typography.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quarrow::app {
namespace {

constexpr int kTimeTicks = 8;
constexpr int kSpeedTicks = 3;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QString clockText(double seconds) { return QString::fromStdString(TimeFormat::clock(seconds, false)); }

}  // namespace

SpeedChartView::SpeedChartView(QWidget* parent) : QWidget(parent), accent_(Colors::accent(palette())) {
    // Without tracking, moves arrive while a button is held, which is what a drag needs.
    setMouseTracking(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(110);
}

void SpeedChartView::setSamples(std::vector<SpeedSample> samples) {
    samples_ = std::move(samples);
    update();
}

void SpeedChartView::setDuration(double seconds) {
    duration_ = seconds;
    update();
}

void SpeedChartView::setUnits(UnitSystem units) {
    units_ = units;
    update();
}

void SpeedChartView::setAccent(const QColor& accent) {
    accent_ = accent;
    update();
}

void SpeedChartView::setClip(ClosedRange clip) {
    clip_ = clip;
    update();
}

void SpeedChartView::setPlayhead(std::optional<double> seconds) {
    playhead_ = seconds;
    update();
}

void SpeedChartView::setMarkers(std::vector<double> seconds) {
    markers_ = std::move(seconds);
    update();
}

void SpeedChartView::setOnClipChange(std::function<void(ClosedRange)> action) { onClipChange_ = std::move(action); }

void SpeedChartView::setOnSeek(std::function<void(double)> action) { onSeek_ = std::move(action); }

// The left margin depends on the widest speed label, so it shifts with the samples and the units.
// With a label height of 14 and a widest label of 20 in a 600 × 110 widget, left is 14 + 4 + 20 +
// 4 = 42, top 16 and bottom 18, which leaves a plot of 552 × 76. A widget too small for the
// margins gives a size of 0, not a negative one.
QRectF SpeedChartView::plotRect() const {
    const QFontMetricsF labels(styledFont(TextStyle::caption2, font()));
    const ClosedRange speeds = speedChartSpeedDomain(samples_, units_);
    double widest = 0;
    for (const double tick : chartTicks(speeds, kSpeedTicks)) {
        widest = std::max(widest, labels.horizontalAdvance(QString::fromStdString(speedTickLabel(tick))));
    }
    // The axis title stands turned on the far left, the speed labels beside it, the time labels below and
    // the markers' numbers above.
    const double left = labels.height() + 4 + widest + 4;
    const double top = labels.height() + 2;
    const double bottom = labels.height() + 4;
    return QRectF(left, top, std::max(0.0, width() - left - 6), std::max(0.0, height() - top - bottom));
}

// An empty result means there is no room for a plot; paintEvent then draws nothing, and the mouse
// handlers pass it on to drag_.
std::optional<PlotScale> SpeedChartView::plotScale() const {
    const QRectF plot = plotRect();
    if (plot.width() <= 0 || plot.height() <= 0) return std::nullopt;
    return PlotScale{plot.left(), plot.width(), speedChartTimeDomain(duration_)};
}

void SpeedChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    const std::optional<PlotScale> scale = plotScale();
    if (!scale) return;
    const ClosedRange speeds = speedChartSpeedDomain(samples_, units_);
    // Widget y grows downwards, so the lowest speed sits at the plot's bottom. For speeds 0 to 40
    // in a plot 76 high with its bottom at 92, a value of 10 lies at 92 - 19 = 73. The domain must
    // have a span above 0, since it is the divisor.
    const auto yOf = [&](double value) {
        return plot.bottom() - (value - speeds.lower) / (speeds.upper - speeds.lower) * plot.height();
    };
    const QFont labelFont = styledFont(TextStyle::caption2, font());
    const QFontMetricsF labels(labelFont);
    const QColor grid = withAlpha(Qt::white, 0.08);
    const QColor secondary = Colors::secondary(palette());

    // Axes: grid lines and labels, time below, speed on the leading side with its title.
    painter.setFont(labelFont);
    for (const double tick : chartTicks(scale->domain, kTimeTicks, true)) {
        const double x = scale->x(tick);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(secondary);
        const QString text = clockText(tick);
        const double w = labels.horizontalAdvance(text);
        // Labels are centred on their tick but held inside the widget: at x = 594 in a width of
        // 600, a label 30 wide would start at 579 and is moved to 570. drawText takes the
        // baseline, hence the ascent.
        painter.drawText(QPointF(std::clamp(x - w / 2, 0.0, width() - w), plot.bottom() + 2 + labels.ascent()), text);
    }
    for (const double tick : chartTicks(speeds, kSpeedTicks)) {
        const double y = yOf(tick);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(secondary);
        const QString text = QString::fromStdString(speedTickLabel(tick));
        painter.drawText(QPointF(plot.left() - 4 - labels.horizontalAdvance(text), y + labels.ascent() / 2 - 1), text);
    }
    // After the turn by -90 degrees the text runs upwards from the plot's middle height, so
    // starting half its width back centres it. The restore keeps the turn from reaching later
    // drawing.
    painter.save();
    painter.translate(labels.ascent(), plot.center().y());
    painter.rotate(-90);
    const QString title = QString::fromStdString(speedAxisTitle(units_));
    painter.drawText(QPointF(-labels.horizontalAdvance(title) / 2, 0), title);
    painter.restore();

    // The curve, run by run so that it breaks at every gap, clipped to the plot.
    painter.save();
    painter.setClipRect(plot);
    QLinearGradient fill(plot.topLeft(), plot.bottomLeft());
    fill.setColorAt(0, withAlpha(accent_, 0.35));
    fill.setColorAt(1, withAlpha(accent_, 0.02));
    // Each run is a half-open index range, first up to but without last, and must hold at least
    // one sample because last - 1 is read below.
    for (const auto& [first, last] : segmentRuns(samples_)) {
        QPainterPath line;
        for (std::size_t i = first; i < last; ++i) {
            const QPointF point(scale->x(samples_[i].time), yOf(speed(units_, samples_[i].speed)));
            if (i == first) {
                line.moveTo(point);
            } else {
                line.lineTo(point);
            }
        }
        // The fill needs a closed shape down to the axis, while the line stays open so that its
        // stroke does not trace the sides and the bottom.
        QPainterPath area = line;
        area.lineTo(scale->x(samples_[last - 1].time), plot.bottom());
        area.lineTo(scale->x(samples_[first].time), plot.bottom());
        area.closeSubpath();
        painter.fillPath(area, fill);
        painter.strokePath(line, QPen(accent_, 1.2));
    }

    // The In–Out band and its dashed rules.
    const double in = scale->x(clip_.lower);
    const double out = scale->x(clip_.upper);
    painter.fillRect(QRectF(QPointF(in, plot.top()), QPointF(out, plot.bottom())), withAlpha(Qt::white, 0.08));
    QPen dashed(withAlpha(Qt::white, 0.6), 1);
    dashed.setDashPattern({3, 3});
    painter.setPen(dashed);
    painter.drawLine(QPointF(in, plot.top()), QPointF(in, plot.bottom()));
    painter.drawLine(QPointF(out, plot.top()), QPointF(out, plot.bottom()));

    // Markers, numbered from 1, their numbers above the plot.
    const QColor yellow = Colors::yellow();
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        const double x = scale->x(markers_[i]);
        painter.setPen(QPen(yellow, 1.5));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    if (playhead_) {
        const double x = scale->x(*playhead_);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    if (const auto& selection = drag_.selection()) {
        painter.fillRect(
            QRectF(QPointF(scale->x(selection->lower), plot.top()), QPointF(scale->x(selection->upper), plot.bottom())),
            withAlpha(accent_, 0.25));
    }
    // Ends the clip, since the markers' numbers stand above the plot and would be cut off by it.
    painter.restore();

    QFont bold = labelFont;
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(yellow);
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        const double x = scale->x(markers_[i]);
        // Without the clip, numbers of markers outside the plot have to be skipped here. The half
        // point of tolerance keeps a marker that rounding puts just past an edge, and the others
        // keep their numbers because i still counts the skipped ones.
        if (x < plot.left() - 0.5 || x > plot.right() + 0.5) continue;
        painter.drawText(QPointF(x, plot.top() - 2), QString::number(i + 1));
    }

    if (samples_.empty()) {
        painter.setFont(styledFont(TextStyle::callout, font()));
        painter.setPen(secondary);
        painter.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap,
                         tr("No GPS telemetry — widgets will show “--”. Drop a GPX file on the ride list to add it."));
    }
}

void SpeedChartView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragStartX_ = event->position().x();
}

void SpeedChartView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragStartX_) return QWidget::mouseMoveEvent(event);
    drag_.change(plotScale(), *dragStartX_, event->position().x(), duration_);
    update();
}

void SpeedChartView::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go of another button during a left drag does not end the drag.
    if (!dragStartX_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // The drag is closed before the callbacks run, so an action that calls setClip finds the press
    // already cleared. Whether a seek action exists is passed in, and each action is checked again
    // before its call.
    dragStartX_.reset();
    const SpeedChartDrag::Ending ending = drag_.end(plotScale(), event->position().x(), duration_, onSeek_ != nullptr);
    update();
    if (ending.commit && onClipChange_) onClipChange_(*ending.commit);
    if (ending.seek && onSeek_) onSeek_(*ending.seek);
}

}  // namespace quarrow::app
