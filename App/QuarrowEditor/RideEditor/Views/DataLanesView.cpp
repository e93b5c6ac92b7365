/*
 * Draws a stack of thin ride-data charts and turns mouse positions on them into ride times. Values
 * arrive through the setters, which store them and ask for a repaint; a change of kinds or wanted
 * height also goes through relayout, which fixes the widget's height again. Painting and hit
 * testing share rowRect, so a row is found exactly where it was drawn. Each row is painted in its
 * own coordinates in a fixed order: background, bars or bands, shading outside In–Out, playhead,
 * header text. The header's drawing and the tooltip both build on headerLine, so the tooltip knows
 * which texts the row cut short.
 */
#include "RideEditor/Views/DataLanesView.h"

#include "RideEditor/LaneLayout.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Typography.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <set>

namespace quarrow::app {

namespace {

// Scales the alpha the colour already has instead of replacing it: 0.5 applied to a
// half-transparent colour gives 0.25. The clamp lets callers pass a computed strength that runs
// past 1.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0) * color.alphaF()));
    return color;
}

QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha)); }

QColor gray() { return QColor(142, 142, 147); }

// The header line's room: padding at either end of the row, spacing between its texts.
constexpr double kHeaderPadding = 5;
constexpr double kHeaderSpacing = 6;

/// The colour of a camera scene class by its four-letter code; gray for a code we do not know.
QColor sceneColor(const std::string& code) {
    if (code == "VEGE") return QColor::fromRgbF(0.25f, 0.6f, 0.3f);
    if (code == "URBA") return QColor::fromRgbF(0.55f, 0.55f, 0.6f);
    if (code == "WATR") return QColor::fromRgbF(0.2f, 0.45f, 0.85f);
    if (code == "SNOW") return QColor::fromRgbF(0.85f, 0.9f, 0.95f);
    if (code == "BEAC") return QColor::fromRgbF(0.85f, 0.72f, 0.4f);
    if (code == "INDO") return QColor::fromRgbF(0.6f, 0.4f, 0.3f);
    return gray();
}

QColor gearColor(float gear) {
    // The index is used unchecked, so gearColorIndex has to stay within 0 to 5, the six entries
    // here. Adding or removing a colour means changing both.
    const QColor colors[] = {Colors::mint(),       QColor(48, 176, 199), Colors::cyan(),
                             QColor(10, 132, 255), Colors::indigo(),     Colors::purple()};
    return colors[lanes::gearColorIndex(gear)];
}

QColor soundColor(float index) {
    // The values are compared exactly: they are class numbers stored as floats, and one in
    // between, such as 0.5, falls through to gray.
    if (index == 0) return Colors::orange();
    if (index == 1) return Colors::purple();
    if (index == 2) return QColor::fromRgbF(0.45f, 0.55f, 0.7f);
    return gray();
}

QFont sized(int points, QFont::Weight weight) {
    QFont font;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// Centres by the font's ascent and descent, since drawText takes a baseline and not a middle. With
// ascent 8 and descent 2 the baseline lies 3 below the centre, so the text reaches from 5 above it
// to 5 below.
void centredText(QPainter& painter, QPointF centre, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    const double width = metrics.horizontalAdvance(text);
    painter.drawText(QPointF(centre.x() - width / 2, centre.y() + (metrics.ascent() - metrics.descent()) / 2), text);
}

// Text over the chart with a dark halo, so it reads over any bar colour.
void haloText(QPainter& painter, QPointF at, const QString& text, const QColor& color) {
    // Four translucent copies, each one pixel off, go down first; the text must come last or the
    // halo would dim it. The painter's pen is left at the text colour.
    painter.setPen(QColor::fromRgbF(0, 0, 0, 0.45f));
    for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)}) {
        painter.drawText(at + offset, text);
    }
    painter.setPen(color);
    painter.drawText(at, text);
}

}  // namespace

DataLanesView::DataLanesView(QWidget* parent) : QWidget(parent) {
    // The rows are translucent and the gaps between them are not painted at all, so Qt must not
    // assume that this widget covers its whole area.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    relayout();
}

void DataLanesView::setKinds(std::vector<DataLaneKind> kinds) {
    // The order counts as well as the content: the same kinds in another order are a change,
    // because the rows stack in this order.
    if (kinds == kinds_) return;
    kinds_ = std::move(kinds);
    relayout();
}

void DataLanesView::setLanes(Lanes lanes) {
    // Lanes are not compared with the old ones, so each call repaints. The height depends on the
    // kinds alone and needs no new layout.
    lanes_ = std::move(lanes);
    update();
}

void DataLanesView::setLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    update();
}

void DataLanesView::setAccent(const QColor& accent) {
    if (accent == accent_) return;
    accent_ = accent;
    update();
}

void DataLanesView::setWindow(ClosedRange window) {
    if (window == window_) return;
    window_ = window;
    update();
}

void DataLanesView::setClip(ClosedRange clip) {
    if (clip == clip_) return;
    clip_ = clip;
    update();
}

void DataLanesView::setPlayhead(std::optional<double> playhead) {
    if (playhead == playhead_) return;
    playhead_ = playhead;
    update();
}

void DataLanesView::setWantedHeight(std::optional<double> height) {
    if (height == wanted_) return;
    wanted_ = height;
    relayout();
}

// No repaint: nothing drawn depends on the callback.
void DataLanesView::setOnScrub(std::function<void(double)> onScrub) { onScrub_ = std::move(onScrub); }

void DataLanesView::relayout() {
    // Rounded up so that a fractional stack height does not cut the last row.
    setFixedHeight(static_cast<int>(std::ceil(lanes::stackHeight(kinds_, wanted_))));
    updateGeometry();
    // Asked for explicitly because the size may stay the same, as when two kinds of equal height
    // swap places, and then no resize would cause a repaint.
    update();
}

QSize DataLanesView::sizeHint() const {
    return {200, static_cast<int>(std::ceil(lanes::stackHeight(kinds_, wanted_)))};
}

QSize DataLanesView::minimumSizeHint() const { return {0, static_cast<int>(std::ceil(lanes::minimumHeight(kinds_)))}; }

// Adds up the heights and gaps of the rows above the one wanted: after a first row of 30, the
// second starts at 30 + kGap. A kind that is not in the list gives an empty rectangle.
QRectF DataLanesView::rowRect(DataLaneKind kind) const {
    double top = 0;
    for (const auto shown : kinds_) {
        const double height = lanes::rowHeight(kinds_, shown, wanted_);
        if (shown == kind) return {0, top, static_cast<double>(width()), height};
        top += height + lanes::kGap;
    }
    return {};
}

std::optional<DataLaneKind> DataLanesView::rowAt(double y) const {
    for (const auto kind : kinds_) {
        const QRectF row = rowRect(kind);
        // Top included, bottom excluded, so a y in a gap or below the last row matches no row.
        if (y >= row.top() && y < row.bottom()) return kind;
    }
    return std::nullopt;
}

void DataLanesView::scrub(double x) {
    // The callback may be unset, and calling an empty std::function throws.
    if (onScrub_) onScrub_(lanes::scrubTime(window_, x, width()));
}

void DataLanesView::mousePressEvent(QMouseEvent* event) {
    // Without a callback the press goes to the base class, which ignores it, so a parent can still
    // use it.
    if (event->button() == Qt::LeftButton && onScrub_) {
        scrub(event->position().x());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DataLanesView::mouseMoveEvent(QMouseEvent* event) {
    // A move event carries no button of its own, so the held buttons are tested here, where the
    // press tests the one that caused it.
    if ((event->buttons() & Qt::LeftButton) && onScrub_) {
        scrub(event->position().x());
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

bool DataLanesView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto kind = rowAt(help->pos().y())) {
            QToolTip::showText(help->globalPos(), tooltip(*kind), this);
        } else {
            // Between rows a text left from the last row is hidden, and the ignored event lets a
            // parent answer instead.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void DataLanesView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto kind : kinds_) drawRow(painter, kind, rowRect(kind));
}

void DataLanesView::drawRow(QPainter& painter, DataLaneKind kind, const QRectF& rect) const {
    painter.save();
    // From here to the matching restore, 0,0 is the row's top left corner; the drawing methods
    // below rely on that.
    painter.translate(rect.topLeft());
    const double w = rect.width();
    const double h = rect.height();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, w, h), 4, 4);
    painter.fillPath(shape, white(0.05));

    const auto found = lanes_.find(kind);
    const DataLane* lane = found != lanes_.end() ? &found->second : nullptr;
    if (lane) {
        // This inner save keeps the rounded clip to the chart alone; the restore below lifts it
        // before shading, playhead and header are drawn.
        painter.save();
        painter.setClipPath(shape);
        // These kinds hold classes, drawn as runs of one colour; the others hold measured values,
        // drawn as bars.
        if (kind == DataLaneKind::scene || kind == DataLaneKind::gear || kind == DataLaneKind::sounds) {
            drawBands(painter, *lane, QRectF(0, 0, w, h));
        } else {
            drawValues(painter, *lane, QRectF(0, 0, w, h));
        }
        painter.restore();
    }

    const QColor shade = QColor::fromRgbF(0, 0, 0, 0.4f);
    // Clamped to the row, so an In or Out outside the window shades correctly: In at x = -30 gives
    // 0 and no shade on the left, and Out at x = 250 in a row 200 wide gives 200 and none on the
    // right.
    const double left = std::clamp(lanes::xOf(window_, clip_.lower, w), 0.0, w);
    const double right = std::clamp(lanes::xOf(window_, clip_.upper, w), 0.0, w);
    painter.fillRect(QRectF(0, 0, left, h), shade);
    painter.fillRect(QRectF(right, 0, w - right, h), shade);
    if (playhead_ && window_.contains(*playhead_)) {
        // Shifted by half its width of 1.5 so that the line is centred on the playhead's time.
        painter.fillRect(QRectF(lanes::xOf(window_, *playhead_, w) - 0.75, 0, 1.5, h), Qt::white);
    }
    // Last, so the texts stay readable over bars, shading and playhead.
    drawHeader(painter, kind);
    painter.restore();
}

void DataLanesView::drawValues(QPainter& painter, const DataLane& lane, const QRectF& rect) const {
    const double w = rect.width();
    const double h = rect.height();
    const double inset = 11;
    const double lo = lane.range.lower;
    const double hi = lane.range.upper;
    // Maps a value to a height in the row, leaving room for the header at the top. With h = 40 and
    // a range of 0 to 100, 0 lands at 39, 50 at 25.5 and 100 at 12. The inner max keeps clamp's
    // bounds in order, and the 1e-9 avoids dividing by zero, so a range without extent puts
    // everything at h - 1. The row must be higher than 13, or the scale shrinks to nothing or
    // flips.
    const auto y = [&](double v) {
        return (h - 1) - (h - inset - 2) * (std::clamp(v, lo, std::max(lo, hi)) - lo) / std::max(hi - lo, 1e-9);
    };
    // Drawn before the bars so that they cover it.
    if (lane.baseline) {
        painter.setPen(QPen(white(0.25), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawLine(QPointF(0, y(*lane.baseline)), QPointF(w, y(*lane.baseline)));
    }
    painter.setPen(Qt::NoPen);
    const auto kind = lane.kind;
    for (const auto& column : lanes::columns(window_, w)) {
        const auto extent = lane.extent(column.from, column.to);
        // The lowest and highest value within the column's time span; a column without data is
        // left blank.
        if (extent) {
            const double mn = extent->first;
            const double mx = extent->second;
            QRectF bar;
            QColor fill = accent_;
            switch (kind) {
            case DataLaneKind::lean:
            case DataLaneKind::gradient: {
                // Signed values grow from the zero line: 5 to 12 fills 0 to 12, -8 to -3 fills -8
                // to 0, and -4 to 6 fills both sides. At least one pixel is drawn, so a value of
                // exactly zero still shows.
                const double barTop = y(std::max(mx, 0.0));
                bar = QRectF(column.x, barTop, 1.7, std::max(y(std::min(mn, 0.0)) - barTop, 1.0));
                break;
            }
            case DataLaneKind::rpm: {
                // A trace and not a filled area: the bar spans just the column's lowest to highest
                // value, and the 1.5 keeps a steady stretch visible. It fades where the lane's
                // marks rise above 0.5.
                bar = QRectF(column.x, y(mx), 1.7, std::max(y(mn) - y(mx), 1.5));
                const auto filled = lane.peak(lane.marks, column.from, column.to);
                if (filled && *filled > 0.5) fill = withAlpha(accent_, 0.35);
                break;
            }
            case DataLaneKind::power:
            case DataLaneKind::elevation:
            case DataLaneKind::brightness:
            case DataLaneKind::audio: {
                // Filled from the highest value down to the row's edge. As y ends at h - 1, even
                // the lowest value leaves a bar one pixel high.
                bar = QRectF(column.x, y(mx), 1.7, h - y(mx));
                if (kind == DataLaneKind::power) fill = withAlpha(accent_, 0.85);
                if (kind == DataLaneKind::elevation) fill = withAlpha(accent_, 0.55);
                if (kind == DataLaneKind::brightness) {
                    // The bar's gray follows the value: 0 gives 0.35, still visible on a dark
                    // ground, and 1 gives 0.95.
                    const auto level = static_cast<float>(std::clamp(0.35 + 0.6 * mx, 0.0, 1.0));
                    fill = QColor::fromRgbF(level, level, level, 0.85f);
                }
                if (kind == DataLaneKind::audio) fill = white(0.45);
                break;
            }
            default:
                bar = QRectF(column.x, y(mx), 1.7, std::max(y(mn) - y(mx), 1.0));
                break;
            }
            painter.fillRect(bar, fill);
        }
        // Outside the extent test on purpose of the data: peak and wind come from their own series
        // and are drawn even where the column has no main value.
        if (kind == DataLaneKind::audio) {
            if (const auto peak = lane.peak(lane.secondary, column.from, column.to)) {
                painter.fillRect(QRectF(column.x, y(*peak), 1.7, 1), white(0.9));
            }
            // Marks of 0.05 and less are left out. Above that the strength sets the opacity: 0.2
            // gives 0.4, and 1 gives full orange.
            if (const auto wind = lane.peak(lane.marks, column.from, column.to); wind && *wind > 0.05) {
                painter.fillRect(QRectF(column.x, h - 3, 2, 3), withAlpha(Colors::orange(), 0.25 + 0.75 * *wind));
            }
        }
    }
    // Positive lean is drawn upward, so R stands at the top and L at the bottom, after the bars so
    // that they do not cover the letters.
    if (kind == DataLaneKind::lean) {
        painter.setFont(sized(8, QFont::Bold));
        painter.setPen(white(0.5));
        centredText(painter, QPointF(w - 6, inset + 4), QStringLiteral("R"));
        centredText(painter, QPointF(w - 6, h - 6), QStringLiteral("L"));
    }
}

void DataLanesView::drawBands(QPainter& painter, const DataLane& lane, const QRectF& rect) const {
    const double w = rect.width();
    const double h = rect.height();
    const auto runs = lanes::runs(lane, lanes::columns(window_, w));
    // Runs count in columns, two pixels each: a run starting at column 10 with 15 columns covers x
    // 20 to 50.
    const auto runRect = [&](const lanes::Run& run) { return QRectF(2.0 * run.first, 0, 2.0 * run.count, h); };
    if (lane.kind == DataLaneKind::scene) {
        // Two passes: whether names are drawn depends on all runs, and a later band must not paint
        // over an earlier name.
        std::set<std::string> codes;
        for (const auto& run : runs) {
            const auto code = lane.label(run.value);
            painter.fillRect(runRect(run), withAlpha(sceneColor(code), 0.75));
            // Runs of 80 pixels or less cannot hold a name, so they do not count towards the two
            // classes that turn names on.
            if (runRect(run).width() > 80) codes.insert(code);
        }
        if (codes.size() < 2) return;  // one class throughout needs no names
        painter.setFont(sized(9, QFont::Medium));
        painter.setPen(white(0.85));
        for (const auto& run : runs) {
            const QRectF r = runRect(run);
            // The outer 150 pixels on each side are kept for the header's texts. In a row 500
            // wide, names appear for centres between 150 and 350; at 300 or less none do.
            if (r.width() <= 80 || r.center().x() <= 150 || r.center().x() >= w - 150) continue;
            centredText(painter, r.center() + QPointF(0, 1),
                        QString::fromStdString(DataLane::sceneName(lane.label(run.value))));
        }
        return;
    }
    const bool gear = lane.kind == DataLaneKind::gear;
    for (const auto& run : runs) {
        painter.fillRect(runRect(run),
                         gear ? withAlpha(gearColor(run.value), 0.8) : withAlpha(soundColor(run.value), 0.6));
    }
    painter.setFont(sized(9, QFont::DemiBold));
    painter.setPen(white(0.9));
    for (const auto& run : runs) {
        const QRectF r = runRect(run);
        // A gear number needs far less room than a sound's name, hence 22 against 80. Here the
        // outer 120 pixels are kept for the header, so a row of 240 or less has no labels.
        if (r.width() <= (gear ? 22 : 80) || r.center().x() <= 120 || r.center().x() >= w - 120) continue;
        // The fraction is cut off, not rounded: 3.7 reads 3.
        const QString text = gear ? QString::number(static_cast<long long>(std::trunc(run.value)))
                                  : QString::fromStdString(lane.label(run.value));
        centredText(painter, r.center() + QPointF(0, 1), text);
    }
}

// Lays the texts out from left to right and then moves the last to the right end. At width 200 the
// usable end is 195: a title 60 wide covers 5 to 65, a value 40 wide 71 to 111, and a summary 50
// wide is measured from 115, fits, and is moved to 145 to 195. The result has two pieces, or three
// when there are both a lane and a playhead; tooltip and drawHeader rely on that order.
std::vector<DataLanesView::HeaderPiece> DataLanesView::headerLine(DataLaneKind kind) const {
    // These fonts must match those in drawHeader, since the positions and cuts are measured with
    // them.
    const QFont font = styledFont(TextStyle::caption2, this->font());
    QFont bold = font;
    bold.setWeight(QFont::DemiBold);
    const QFontMetricsF plain(font);
    const QFontMetricsF heavy(bold);
    const auto found = lanes_.find(kind);
    const DataLane* lane = found != lanes_.end() ? &found->second : nullptr;
    const double end = width() - kHeaderPadding;
    // Each text in the room left of it, its start kept: one cut short leaves no room for the next.
    const auto placed = [end](QString text, const QFontMetricsF& metrics, double left) {
        HeaderPiece piece{std::move(text), {}, left, left};
        // With no room left the shown text stays empty and the piece has no width.
        if (const double room = end - left; room > 0)
            piece.shown = metrics.elidedText(piece.text, Qt::ElideRight, room);
        piece.right = left + metrics.horizontalAdvance(piece.shown);
        return piece;
    };
    std::vector<HeaderPiece> line;
    line.push_back(placed(QString::fromStdString(std::string(base::title(kind))), heavy, kHeaderPadding));
    double x = line.back().right + kHeaderSpacing;
    if (lane && playhead_) {
        line.push_back(placed(QString::fromStdString(lane->text(*playhead_)), plain, x));
        x = line.back().right + kHeaderSpacing;
    }
    const bool room = std::all_of(line.begin(), line.end(), [](const HeaderPiece& p) { return p.shown == p.text; });
    // The summary (or why there is none) keeps to the row's right end, at least 4 points after the texts before it.
    HeaderPiece trailing = placed(QString::fromStdString(lane ? lane->summary() : lanes::emptyMessage(kind, loading_)),
                                  plain, x - kHeaderSpacing + 4);
    // Once an earlier text is cut, the summary is dropped whole, so that no scrap of it follows an
    // ellipsis. It then sits at the right end with no width.
    if (!room) trailing.shown.clear();
    trailing.left = end - plain.horizontalAdvance(trailing.shown);
    trailing.right = trailing.shown.isEmpty() ? trailing.left : end;
    line.push_back(std::move(trailing));
    return line;
}

// Returns the help alone while the row shows everything. Otherwise the full texts come first:
// title and value on one line, the summary on the next, the help last.
QString DataLanesView::tooltip(DataLaneKind kind) const {
    const QString help = QString::fromStdString(lanes::tooltip(kind));
    const auto line = headerLine(kind);
    if (std::all_of(line.begin(), line.end(), [](const HeaderPiece& p) { return p.shown == p.text; })) return help;
    // The title with the value, as the row reads them, and the summary under them.
    QString whole = line.front().text;
    // Three pieces mean that the middle one is the value; with two, the second is already the
    // summary added below.
    if (line.size() == 3) whole += QLatin1Char(' ') + line[1].text;
    return whole + QLatin1Char('\n') + line.back().text + QLatin1Char('\n') + help;
}

void DataLanesView::drawHeader(QPainter& painter, DataLaneKind kind) const {
    QFont font = styledFont(TextStyle::caption2, this->font());
    QFont bold = font;
    bold.setWeight(QFont::DemiBold);
    // The bold title's ascent sets one baseline for all pieces, so the regular texts line up with
    // it.
    const double baseline = 1 + QFontMetricsF(bold).ascent();
    const auto line = headerLine(kind);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const HeaderPiece& piece = line[i];
        if (piece.shown.isEmpty()) continue;
        // The last piece is the summary or the reason for no data, set in the secondary colour to
        // stand behind title and value.
        const bool last = i + 1 == line.size();
        painter.setFont(i == 0 ? bold : font);
        haloText(painter, QPointF(piece.left, baseline), piece.shown, last ? Colors::secondary(palette()) : Qt::white);
    }
}

}  // namespace quarrow::app
