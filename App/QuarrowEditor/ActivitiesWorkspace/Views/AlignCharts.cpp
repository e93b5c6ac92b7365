/*
 * Paints the two charts and turns left-button drags on them into signals. The setters store what
 * they are given and ask for a repaint, and paintOn fetches the shapes for the current size from
 * free functions and draws them. A drag changes nothing in the chart itself: it goes out as a
 * distance from the press, and the picture moves when the owner hands back new clips or a new
 * place.
 */
#include "ActivitiesWorkspace/Views/AlignCharts.h"

#include "Support/Views/Colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quarrow::app {

namespace {

QColor faded(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

void fillBackground(QPainter& painter, const QSizeF& size, const QPalette& palette) {
    QPainterPath background;
    background.addRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
    painter.fillPath(background, faded(Colors::primary(palette), 0.05));
}

// Each piece starts with its own moveTo, so the gaps between pieces stay open. A piece must hold
// at least one point, since front() is read without a test.
void strokePieces(QPainter& painter, const ChartPieces& pieces, const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    for (const auto& piece : pieces) {
        path.moveTo(piece.front().x, piece.front().y);
        for (std::size_t i = 1; i < piece.size(); ++i) path.lineTo(piece[i].x, piece[i].y);
    }
    painter.drawPath(path);
}

}  // namespace

QColor cameraCurveColor() { return QColor(10, 132, 255); }
QColor activityCurveColor() { return Colors::green(); }

OverviewChart::OverviewChart(QWidget* parent) : QWidget(parent) {
    setFixedHeight(54);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OverviewChart::setActivity(std::shared_ptr<const Activity> activity) {
    // Compared by pointer, so the owner can set the same activity on each refresh without causing
    // a repaint.
    if (activity == activity_) return;
    activity_ = std::move(activity);
    update();
}

void OverviewChart::setClips(std::vector<ChartClip> clips) {
    clips_ = std::move(clips);
    update();
}

void OverviewChart::paintOn(QPainter& painter, const QSizeF& size) const {
    painter.setRenderHint(QPainter::Antialiasing);
    fillBackground(painter, size, palette());
    if (!activity_) return;
    const double w = size.width(), h = size.height();
    // The profile depends on the activity and the size alone: a drag, which moves only the clips, reuses it.
    if (profileActivity_ != activity_ || profileSize_ != size) {
        // The cache holds the activity itself, not just its address: while it does, a new activity
        // can't turn up at the same address and pass for the old one. An empty profile is
        // remembered too and isn't computed again for the same activity and size.
        profileActivity_ = activity_;
        profileSize_ = size;
        profile_ = QPainterPath();
        const auto profile = overviewProfile(overviewSamples(*activity_, w), w, h);
        if (!profile.empty()) {
            profile_.moveTo(profile.front().x, profile.front().y);
            for (std::size_t i = 1; i < profile.size(); ++i) profile_.lineTo(profile[i].x, profile[i].y);
            profile_.closeSubpath();
        }
    }
    if (!profile_.isEmpty()) painter.fillPath(profile_, faded(Colors::primary(palette()), 0.18));
    // The clip cuts off blocks that reach past the chart's ends. It is undone afterwards because
    // the painter belongs to the caller, who may go on drawing with it.
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    for (const auto& block : overviewBlocks(clips_, overviewSpan(*activity_), w, h)) {
        QPainterPath rect;
        rect.addRoundedRect(QRectF(block.rect.x, block.rect.y, block.rect.width, block.rect.height), 2, 2);
        painter.fillPath(rect, faded(cameraCurveColor(), block.current ? 0.8 : 0.3));
        if (block.current) painter.strokePath(rect, QPen(faded(Qt::white, 0.9), 1.5));
    }
    painter.restore();
}

void OverviewChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintOn(painter, size());
}

void OverviewChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressX_ = event->position().x();
    Q_EMIT dragChanged(*pressX_, 0);
}

void OverviewChart::mouseMoveEvent(QMouseEvent* event) {
    if (!pressX_) return QWidget::mouseMoveEvent(event);
    // The distance runs from the press, not from the last move: a press at x 100 followed by moves
    // to 110 and 130 sends 10 and then 30, so a receiver must not add them up.
    Q_EMIT dragChanged(*pressX_, event->position().x() - *pressX_);
}

void OverviewChart::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button leaves the drag running; it ends with the left one.
    if (!pressX_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    pressX_.reset();
    Q_EMIT dragEnded();
}

DetailChart::DetailChart(QWidget* parent) : QWidget(parent) {
    setFixedHeight(140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DetailChart::setSeries(std::optional<std::vector<double>> camera, std::vector<double> reference,
                            std::optional<ActivityAligner::MatchKind> kind) {
    camera_ = std::move(camera);
    reference_ = std::move(reference);
    kind_ = kind;
    update();
}

void DetailChart::setPlace(double offset, double duration) {
    // The owner sets the place on each of its refreshes, and an unchanged one costs no repaint.
    if (offset == offset_ && duration == duration_) return;
    offset_ = offset;
    duration_ = duration;
    update();
}

void DetailChart::paintOn(QPainter& painter, const QSizeF& size) const {
    painter.setRenderHint(QPainter::Antialiasing);
    fillBackground(painter, size, palette());
    const double w = size.width(), h = size.height();
    const auto geometry = detailGeometry(camera_ ? &*camera_ : nullptr, reference_, kind_, offset_, duration_, w, h);
    QFont labelFont = font();
    labelFont.setPointSizeF(9);
    painter.setFont(labelFont);
    const QFontMetricsF metrics(labelFont);
    for (const auto& line : geometry.grid) {
        painter.fillRect(QRectF(line.x, 0, 0.5, h), faded(Colors::primary(palette()), 0.12));
        painter.setPen(Colors::tertiary(palette()));
        // Centres the label 6 above the bottom edge. With h 140, ascent 9 and descent 3 the
        // baseline is 134 + 3 = 137, so the text reaches from 128 to 140, with its middle at 134.
        const double baseline = h - 6 + (metrics.ascent() - metrics.descent()) / 2;
        painter.drawText(QPointF(line.x + 3, baseline), QString::fromStdString(line.label));
    }
    // The camera's curve is drawn first, so the activity's, which the user drags, lies on top
    // where they cross.
    strokePieces(painter, geometry.camera, cameraCurveColor(), 1.4);
    strokePieces(painter, geometry.reference, activityCurveColor(), 2);
}

void DetailChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintOn(painter, size());
}

void DetailChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    press_ = event->position();
    dragging_ = false;
}

void DetailChart::mouseMoveEvent(QMouseEvent* event) {
    if (!press_) return QWidget::mouseMoveEvent(event);
    const QPointF moved = event->position() - *press_;
    // The threshold counts movement in both directions but holds only until the drag has begun:
    // after a move of 3 to the right, going back to 1 is still reported, so the curve can return
    // to where it started.
    if (!dragging_ && std::hypot(moved.x(), moved.y()) < 2) return;
    dragging_ = true;
    Q_EMIT dragChanged(moved.x());
}

void DetailChart::mouseReleaseEvent(QMouseEvent* event) {
    if (!press_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    press_.reset();
    // A click that never became a drag sends nothing, so dragEnded always follows at least one
    // dragChanged.
    if (dragging_) Q_EMIT dragEnded();
    dragging_ = false;
}

}  // namespace quarrow::app
