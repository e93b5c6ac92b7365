/*
 * Draws the rows of the sidebar tree and tells callers which part of a row, or which badge's help,
 * lies under a point. Painting, hit testing and help texts look the row up by model index, then
 * take their rectangles from geometry() and, for rides, from rideLayout(), so what reacts to the
 * mouse is where the pixels are. sizeHint() adds up the same line heights and gaps on its own, so
 * a change to a row's lines has to be made in both places. Between calls only the spinner phase
 * and the thumbnail cache are kept; positions and badge looks are worked out again from the two
 * models each time.
 */
#include "Shell/Views/SidebarDelegate.h"

#include "ActivitiesWorkspace/DataBadgeRules.h"
#include "ActivitiesWorkspace/GPSBadgeRules.h"
#include "ActivitiesWorkspace/Views/SidebarRowPainting.h"
#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "EngineWorkspace/EngineBadge.h"
#include "RideEditor/Views/SensorBadges.h"
#include "Shell/Views/SidebarItemModel.h"
#include "Support/Views/Colors.h"
#include "Support/Views/MeasuredText.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quarrow::app {
namespace {

using Kind = SidebarRow::Kind;

constexpr int kIndent = 6;      // of the rows under a section header
constexpr int kChevron = 12;    // the chevron column
constexpr int kChevronGap = 4;  // between it and the label
constexpr int kThumbWidth = 64;
constexpr int kThumbHeight = 36;
constexpr int kStop = 16;

// Both ends are kept, so that a line elided at either end or in the middle shows what it would of the whole.
QString text(const std::string& s) { return measurableText(s, Qt::ElideMiddle); }

// The kinds that reserve a chevron column. The column is kept even when the row has no chevron to
// show, so labels at one depth stay aligned.
bool isTree(Kind kind) {
    return kind == Kind::ride || kind == Kind::photo || kind == Kind::activity || kind == Kind::timeline;
}

// The text colours of a row: the palette's own, or the highlighted text's shades on a selected row.
struct Ink {
    QColor primary;
    QColor secondary;
    QColor tertiary;
    QColor accent;
};

// A selected row uses the highlighted text colour throughout, at 80 percent opacity for secondary
// and tertiary text. The accent falls back to the full colour there, so accented details lose
// their own hue while selected.
Ink inkFor(const QStyleOptionViewItem& option) {
    const QPalette& palette = option.palette;
    if (option.state & QStyle::State_Selected) {
        const QColor on = palette.color(QPalette::HighlightedText);
        QColor dim = on;
        dim.setAlphaF(0.8);
        return {on, dim, dim, on};
    }
    return {Colors::primary(palette), Colors::secondary(palette), Colors::tertiary(palette), Colors::accent(palette)};
}

// Row heights, text rectangles and hit areas are built from this one measure, which keeps them in
// step when the fonts change.
int lineHeight(TextStyle style) { return QFontMetrics(styledFont(style)).height(); }

// Draws one line of text elided to the rectangle's width; returns the width drawn.
int drawLine(QPainter& painter, const QRect& rect, const QString& line, TextStyle style, const QColor& color,
             Qt::TextElideMode elide = Qt::ElideRight, int weight = -1) {
    QFont font = styledFont(style);
    // A negative weight keeps the one that the text style brings along.
    if (weight >= 0) font.setWeight(static_cast<QFont::Weight>(weight));
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetrics metrics(font);
    // The width can be negative when a narrow row leaves no room after its indent and icons, so it
    // is held at zero.
    const QString shown = elidedText(metrics, line, elide, std::max(0, rect.width()));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    // This is the width of the elided text, not of the rectangle, so a caller can place something
    // right behind a short name.
    return metrics.horizontalAdvance(shown);
}

void drawIcon(QPainter& painter, const QRect& rect, const std::string& symbol, const QColor& color) {
    const QIcon icon = Symbols::tinted(symbol, color);
    if (!icon.isNull()) icon.paint(&painter, rect, Qt::AlignCenter);
}

void drawDots(QPainter& painter, QRect rect, const std::vector<TimelineColor>& colors, int size, int spacing) {
    painter.setPen(Qt::NoPen);
    int x = rect.left();
    for (const auto color : colors) {
        painter.setBrush(timelineColor(color));
        painter.drawEllipse(QRectF(x, rect.center().y() - size / 2.0 + 0.5, size, size));
        x += size + spacing;
    }
}

// The last dot has no gap after it: three dots of size 6 with spacing 3 take 3 * 9 - 3 = 24.
// Without the test for zero, an empty list would come out as minus one gap.
int dotsWidth(std::size_t count, int size, int spacing) {
    return count == 0 ? 0 : static_cast<int>(count) * (size + spacing) - spacing;
}

// The shape is defined once, pointing right around the origin; an open row turns it 90 degrees
// clockwise so that it points down. Save and restore keep the moved origin away from later
// drawing.
void drawChevron(QPainter& painter, const QRect& rect, bool open, const QColor& color) {
    painter.save();
    painter.translate(rect.center());
    if (open) painter.rotate(90);
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF points[] = {{-1.5, -3.5}, {2.0, 0.0}, {-1.5, 3.5}};
    painter.drawPolyline(points, 3);
    painter.restore();
}

void drawProgressBar(QPainter& painter, const QRect& rect, double fraction, const QPalette& palette) {
    painter.setPen(Qt::NoPen);
    QColor track = Colors::primary(palette);
    track.setAlphaF(0.15);
    painter.setBrush(track);
    painter.drawRoundedRect(rect, rect.height() / 2.0, rect.height() / 2.0);
    QRect done = rect;
    // Fractions outside 0 to 1 are clamped, so the filled part stays within the track. On a bar 40
    // wide, 0.33 gives 13.2, rounded to 13.
    done.setWidth(static_cast<int>(std::lround(rect.width() * std::clamp(fraction, 0.0, 1.0))));
    painter.setBrush(Colors::accent(palette));
    // A rounded filling of no width is skipped, leaving just the track.
    if (done.width() > 0) painter.drawRoundedRect(done, rect.height() / 2.0, rect.height() / 2.0);
}

void drawSpinner(QPainter& painter, const QRect& rect, int phase, const QColor& color) {
    painter.save();
    painter.translate(QRectF(rect).center());
    for (int i = 0; i < 12; ++i) {
        QColor tick = color;
        // Opacity rises from 0.15 to 1 around the circle, and the brightest tick is the one just
        // before the phase. At phase 3, tick 3 gives 12 % 12 = 0 and is faintest, while tick 2
        // gives 11 and is opaque. Adding 12 keeps the remainder from going negative for phases 0
        // to 11.
        tick.setAlphaF(0.15 + 0.85 * ((12 + i - phase) % 12) / 11.0);
        QPen pen(tick, 1.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(0, -rect.height() / 4.0), QPointF(0, -rect.height() / 2.0 + 1));
        // Twelve turns of 30 degrees make the full circle, so each tick is drawn with the same
        // upright line.
        painter.rotate(30);
    }
    painter.restore();
}

// Draws a capsule with an icon and a label, centred on centerY, and reports its width so that the
// next badge can follow. With a font 14 high and a label 30 wide, the icon is 11, the height 16
// and the width 5 + 11 + 3 + 30 + 5 = 54. badgeHeight() and badgeWidth() repeat these sums for
// layout without a painter, so the three have to change together.
void drawBadge(QPainter& painter, int x, int centerY, const std::string& label, const std::string& symbol,
               const Ink& ink, const QPalette& palette, int* width) {
    QFont font = styledFont(TextStyle::body);
    // Scales the body font by 9/13, so a 13 point body gives a 9 point badge, and never goes below
    // 7 points.
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 9.0 / 13.0));
    font.setWeight(QFont::Medium);
    const QFontMetrics metrics(font);
    const int icon = metrics.height() - 3;
    const int w = 5 + icon + 3 + metrics.horizontalAdvance(text(label)) + 5;
    const int h = metrics.height() + 2;
    const QRect capsule(x, centerY - h / 2, w, h);
    QColor fill = Colors::primary(palette);
    fill.setAlphaF(0.07);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, h / 2.0, h / 2.0);
    drawIcon(painter, QRect(x + 5, centerY - icon / 2, icon, icon), symbol, ink.secondary);
    painter.setFont(font);
    painter.setPen(ink.secondary);
    // The text rectangle is wider than the room left in the capsule, which does no harm: the text
    // is left aligned and the capsule was sized from its advance.
    painter.drawText(QRect(x + 5 + icon + 3, capsule.top(), w, h), Qt::AlignLeft | Qt::AlignVCenter, text(label));
    *width = w;
}

// Needed before anything is drawn: sizeHint() reserves this height, and rideLayout() centres the
// engine badge with it.
int badgeHeight() {
    QFont font = styledFont(TextStyle::body);
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 9.0 / 13.0));
    return QFontMetrics(font).height() + 2;
}

// The width `drawBadge` gives a label.
int badgeWidth(const std::string& label) {
    QFont font = styledFont(TextStyle::body);
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 9.0 / 13.0));
    font.setWeight(QFont::Medium);
    const QFontMetrics metrics(font);
    return 5 + (metrics.height() - 3) + 3 + metrics.horizontalAdvance(text(label)) + 5;
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a colour added
// later. Indigo leaves the switch and shares the final return, which a value outside the enum
// would reach too.
QColor timelineColor(TimelineColor color) {
    switch (color) {
    case TimelineColor::orange:
        return Colors::orange();
    case TimelineColor::cyan:
        return Colors::cyan();
    case TimelineColor::green:
        return Colors::green();
    case TimelineColor::pink:
        return Colors::pink();
    case TimelineColor::purple:
        return Colors::purple();
    case TimelineColor::yellow:
        return Colors::yellow();
    case TimelineColor::mint:
        return Colors::mint();
    case TimelineColor::indigo:
        break;
    }
    return Colors::indigo();
}

// The view becomes the QObject parent and so deletes the delegate with itself. Both models are
// kept as references and have to outlive the delegate, while the view is held by a QPointer that
// turns null once it is destroyed.
SidebarDelegate::SidebarDelegate(const AppModel& model, const SidebarItemModel& rows, QTreeView& view)
    : QStyledItemDelegate(&view), model_(model), rows_(rows), view_(&view) {}

SidebarDelegate::Geometry SidebarDelegate::geometry(const SidebarRow& row, int depth, const QRect& rect) const {
    Geometry g;
    // A top-level row starts 8 in. Below that, each level adds one chevron column with its gap:
    // depth 1 starts at 6, depth 2 at 22. Since a tree row at depth 1 has its label at 6 + 16 =
    // 22, its children begin right under that label.
    int x = rect.left() + (depth == 0 ? 8 : kIndent + (depth - 1) * (kChevron + kChevronGap));
    if (isTree(row.kind)) {
        // The chevron's box is at most 36 high and stays at the top of a tall row instead of
        // moving to its middle. A row 60 high gets an offset of (40 - 36) / 2 = 2, and one of 36
        // or less gets 0.
        g.chevron = QRect(x, rect.top() + std::max(0, (std::min(rect.height(), 40) - 36) / 2), kChevron,
                          std::min(rect.height(), 36));
        x += kChevron + kChevronGap;
    }
    g.label = QRect(x, rect.top(), rect.right() - x - 6, rect.height());
    if (row.canStop) {
        g.stop = QRect(rect.right() - 6 - kStop, rect.center().y() - kStop / 2, kStop, kStop);
        // The label gives way to the stop button, so text elided to the label's width ends 4
        // before it.
        g.label.setRight(g.stop.left() - 4);
    }
    // The rectangle stays null without a colour. partAt() and paint() take a non-null rectangle as
    // the sign that the row has one.
    if (row.kind == Kind::timeline && row.color) {
        g.colorDot = QRect(rect.right() - 10 - 7, rect.center().y() - 3, 7, 7);
    }
    return g;
}

// The first match wins, from the small controls to the ride's badges and then the dots. The
// rectangle has to be the row's full visual rectangle, the same one that paint() gets, or the
// positions will not agree.
SidebarDelegate::Part SidebarDelegate::partAt(const QModelIndex& index, const QRect& rect, const QPoint& point) const {
    const SidebarRow* row = rows_.row(index);
    if (!row) return Part::none;
    const auto g = geometry(*row, rows_.depth(index), rect);
    if (row->showsChevron && g.chevron.contains(point)) return Part::chevron;
    // Stop button and colour dot take clicks 3 pixels beyond their edges, so the 16 pixel button
    // answers over 22 pixels.
    if (row->canStop && g.stop.adjusted(-3, -3, 3, 3).contains(point)) return Part::stop;
    if (!g.colorDot.isNull() && g.colorDot.adjusted(-3, -3, 3, 3).contains(point)) return Part::colorDot;
    if (row->kind == Kind::ride) {
        const auto layout = rideLayout(*row, rows_.depth(index), rect);
        if (layout.gps.contains(point)) return Part::gpsBadge;
        if (layout.data.contains(point)) return Part::dataBadge;
        if (layout.engine.contains(point)) return Part::engineBadge;
    }
    if (!row->dots.colors.empty()) {
        // The dots stand right after the name on the first line.
        const int textX =
            g.label.left() + ((row->kind == Kind::ride || row->kind == Kind::photo) ? kThumbWidth + 10 : 0);
        const QFontMetrics metrics(styledFont(TextStyle::headline));
        // Repeats the sums in paint(): the name takes its own width or the room left beside the
        // dots, whichever is smaller, and the dots follow 6 further on. The gaps and dot sizes
        // have to match those in the drawing code.
        const int nameWidth = std::min(metrics.horizontalAdvance(text(row->title)),
                                       g.label.right() - textX - dotsWidth(row->dots.colors.size(), 6, 3) - 6);
        const QRect dots(textX + nameWidth + 6, rect.top(), dotsWidth(row->dots.colors.size(), 6, 3),
                         2 + metrics.height() + 2);
        if (dots.adjusted(-2, 0, 2, 0).contains(point)) return Part::dots;
    }
    return Part::none;
}

// Returns the picture cropped to fill the thumbnail box, or a null pixmap when the item or its
// image is missing, for which paint() draws a placeholder. Scaled results are cached by the
// address of the source image, so an item that gets a new image misses the cache and is scaled
// afresh.
QPixmap SidebarDelegate::thumbnail(const SidebarRow& row) const {
    Image image;
    if (row.kind == Kind::ride) {
        if (const auto item = model_.item(row.id)) image = item->thumbnail();
    } else if (row.kind == Kind::photo) {
        if (const auto item = model_.photo(row.id)) image = item->thumbnail();
    }
    if (!image) return {};
    const auto found = thumbnails_.find(image.get());
    if (found != thumbnails_.end()) return found->second.second;
    // The cache is emptied as a whole rather than by age. The check comes before the insertion, so
    // the map can reach 257 entries, and the next miss starts again from one.
    if (thumbnails_.size() > 256) thumbnails_.clear();
    // This QImage borrows the pixels without copying them, so the local image handle has to stay
    // alive until the crop below has made its own copy.
    const QImage wrapped(image->data(), image->width(), image->height(), image->stride(),
                         QImage::Format_ARGB32_Premultiplied);
    // Scaling is done in device pixels to stay sharp on dense screens: at a ratio of 2 the target
    // is 128 by 72.
    const qreal ratio = view_ ? view_->devicePixelRatioF() : 1.0;
    const QSize target(static_cast<int>(kThumbWidth * ratio), static_cast<int>(kThumbHeight * ratio));
    // The picture is enlarged until it covers the target, then its overhang is cut equally on both
    // sides. A 400 by 300 source for a 64 by 36 target becomes 64 by 48 and loses 6 rows at the
    // top and 6 at the bottom.
    QImage filled = wrapped.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    filled = filled.copy((filled.width() - target.width()) / 2, (filled.height() - target.height()) / 2, target.width(),
                         target.height());
    QPixmap pixmap = QPixmap::fromImage(filled);
    // Tells Qt that these are device pixels, so the pixmap measures 64 by 36 in the painter's
    // coordinates.
    pixmap.setDevicePixelRatio(ratio);
    // The image is stored beside its pixmap so that its address stays taken. Otherwise a freed
    // image's address could be reused and bring up the wrong picture.
    thumbnails_[image.get()] = {image, pixmap};
    return pixmap;
}

// A ride that is no longer in the model yields an empty list, so painting and help need no case of
// their own for it.
std::vector<SensorBadge> SidebarDelegate::rideBadges(const SidebarRow& row) const {
    const auto item = model_.item(row.id);
    return item ? sensorBadges(*item->ride(), false) : std::vector<SensorBadge>{};
}

// The GPS, data and engine badges have rectangles in the layout and are tested first. Sensor
// badges have only a common start, so they are found by the height of their line and then by
// walking along it.
QString SidebarDelegate::badgeHelpAt(const QModelIndex& index, const QRect& rect, const QPoint& point) const {
    const SidebarRow* row = rows_.row(index);
    if (!row || row->kind != Kind::ride) return {};
    const auto item = model_.item(row->id);
    if (!item) return {};
    const auto layout = rideLayout(*row, rows_.depth(index), rect);
    if (layout.gps.contains(point)) return QString::fromStdString(gpsBadgeHelp(gpsFacts(model_, *item)));
    if (layout.data.contains(point)) {
        const auto badge = dataBadge(model_, *item);
        return badge ? QString::fromStdString(badge->help) : QString();
    }
    if (layout.engine.contains(point)) return QString::fromStdString(row->engineHelp);
    const int badge = SensorBadges::badgeHeight();
    // The lower edge is exclusive: a line starting at 50 with badges 16 high covers 50 to 65.
    if (point.y() < layout.badgesTop || point.y() >= layout.badgesTop + badge) return {};
    const auto badges = rideBadges(*row);
    // The list, the flag and the starting x are those that paint() uses, so the index found
    // belongs to the badge drawn there. A negative result means the point lies on none of them.
    const int at = SensorBadges::badgeAt(badges, true, layout.sensorsX, point.x());
    return at < 0 ? QString() : QString::fromStdString(badges[static_cast<std::size_t>(at)].help);
}

QRect SidebarDelegate::gpsBadgeRect(const QModelIndex& index, const QRect& rect) const {
    const SidebarRow* row = rows_.row(index);
    if (!row || row->kind != Kind::ride) return {};
    // Stays null when the ride is not in the model, since the layout places a GPS badge only for
    // an item it finds.
    return rideLayout(*row, rows_.depth(index), rect).gps;
}

// The one source of vertical positions for a ride row, used for drawing, hit testing and help. The
// lines are stacked and centred as a block: with heights of 16, 14, 13 and 16 for name, date,
// summary and badges, the total is 65 and badgesTop lies 49 below top. A second badge line adds 2
// + 16, giving 83.
SidebarDelegate::RideLayout SidebarDelegate::rideLayout(const SidebarRow& row, int depth, const QRect& rect) const {
    RideLayout layout;
    const auto item = model_.item(row.id);
    const auto g = geometry(row, depth, rect);
    layout.x = g.label.left() + kThumbWidth + 10;
    const int badge = std::max(SensorBadges::badgeHeight(), ActivityBadge::height());
    const auto data = item ? dataBadge(model_, *item) : std::nullopt;
    int total = lineHeight(TextStyle::headline) + 2 + lineHeight(TextStyle::caption) + 2 +
                lineHeight(TextStyle::caption2) + 2 + badge;
    // This condition has to agree with secondLine in sizeHint(). If they differed, the block would
    // be centred in a row of the wrong height and its outer lines could leave the row.
    if (data || row.engineBadge) total += 2 + badge;
    layout.top = rect.center().y() - total / 2;
    layout.badgesTop = layout.top + lineHeight(TextStyle::headline) + 2 + lineHeight(TextStyle::caption) + 2 +
                       lineHeight(TextStyle::caption2) + 2;
    layout.sensorsX = layout.x;
    if (item) {
        const auto gps = gpsBadgeLook(gpsFacts(model_, *item));
        layout.gps = QRect(layout.x, layout.badgesTop, ActivityBadge::width(gps.title), badge);
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1 before the gap.
        layout.sensorsX = layout.gps.right() + 1 + SensorBadges::kSpacing;
    }
    // The line under them: the data badge, then the engine badge.
    const int second = layout.badgesTop + badge + 2;
    if (data) layout.data = QRect(layout.x, second, ActivityBadge::width(data->title), badge);
    if (row.engineBadge) {
        // The engine badge moves to the start of the line when there is no data badge before it.
        const int x = data ? layout.data.right() + 1 + SensorBadges::kSpacing : layout.x;
        // It can be lower than the other badges, so it is centred in the line: in a line of 18, a
        // badge of 16 starts 1 further down.
        layout.engine = QRect(x, second + (badge - badgeHeight()) / 2, badgeWidth(*row.engineBadge), badgeHeight());
    }
    return layout;
}

// An index without a row gets no height. The width falls back to 240 while the view has not yet
// passed a rectangle.
QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const SidebarRow* row = rows_.row(index);
    const int width = option.rect.width() > 0 ? option.rect.width() : 240;
    if (!row) return {width, 0};
    const int caption = lineHeight(TextStyle::caption);
    const int caption2 = lineHeight(TextStyle::caption2);
    int height = 0;
    switch (row->kind) {
    case Kind::section:
        height = caption + 14;
        break;
    case Kind::ride: {
        const int badge = std::max(SensorBadges::badgeHeight(), ActivityBadge::height());
        const auto item = model_.item(row->id);
        const bool secondLine = row->engineBadge || (item && dataBadge(model_, *item));
        // The thumbnail sets the minimum, and the final 8 leaves 4 above and below the centred
        // block. Text heights of 65 and 83 give rows of 73 and 91.
        height = std::max(kThumbHeight, lineHeight(TextStyle::headline) + 2 + caption + 2 + caption2 + 2 + badge +
                                            (secondLine ? 2 + badge : 0)) +
                 8;
        break;
    }
    case Kind::photo: {
        // The date line counts only when the photo has more than one line, as in paint(), where a
        // lone line is drawn as the summary.
        const int lines = lineHeight(TextStyle::headline) + 2 + (row->lines.size() > 1 ? caption + 2 : 0) + caption2 +
                          2 + badgeHeight();
        height = std::max(kThumbHeight, lines) + 8;
        break;
    }
    case Kind::activity:
        height = ActivityRow::height() + 8;
        break;
    case Kind::timeline:
        height = std::max(lineHeight(TextStyle::body) + 1 + caption + 8, 36);
        break;
    case Kind::post:
    case Kind::file:
    case Kind::exportFile:
        height = caption + caption2 + 6;
        break;
    case Kind::newTimeline:
    case Kind::kept:
        height = lineHeight(TextStyle::body) + 10;
        break;
    case Kind::copyProgress:
    case Kind::engineProgress:
        height = caption + caption2 + 12;
        break;
    case Kind::photosProgress:
    case Kind::telemetryProgress:
    case Kind::alignProgress:
        height = caption + 14;
        break;
    }
    return {width, height};
}

// Draws the style's background first and the row's content over it, by kind. The outer save and
// restore keep pens, fonts and antialiasing from reaching the next row.
void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const SidebarRow* row = rows_.row(index);
    if (!row) return;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // initStyleOption() fills in the model's display text, but the title is drawn below in this
    // class's own fonts and positions.
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Section headers skip the panel, so they show no selection or hover background.
    if (row->kind != Kind::section) style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const Ink ink = inkFor(opt);
    const QPalette& palette = opt.palette;
    const QRect rect = option.rect;
    const auto g = geometry(*row, rows_.depth(index), rect);
    const QRect label = g.label;

    if (isTree(row->kind) && row->showsChevron && view_) {
        drawChevron(*painter, g.chevron, view_->isExpanded(index), ink.secondary);
    }

    const int caption = lineHeight(TextStyle::caption);
    const int caption2 = lineHeight(TextStyle::caption2);
    switch (row->kind) {
    case Kind::section: {
        QRect header = rect.adjusted(8, 6, -8, 0);
        drawLine(*painter, header, text(row->title), TextStyle::caption, Colors::secondary(palette), Qt::ElideRight,
                 QFont::DemiBold);
        break;
    }
    case Kind::ride:
    case Kind::photo: {
        const QRect thumb(label.left(), rect.center().y() - kThumbHeight / 2, kThumbWidth, kThumbHeight);
        QPainterPath clip;
        clip.addRoundedRect(thumb, 5, 5);
        const QPixmap picture = thumbnail(*row);
        if (!picture.isNull()) {
            // An inner save confines the rounded clip to the picture; without it the text beside
            // the thumbnail would be clipped away.
            painter->save();
            painter->setClipPath(clip);
            painter->drawPixmap(thumb, picture);
            painter->restore();
        } else {
            QColor placeholder = Colors::primary(palette);
            placeholder.setAlphaF(0.1);
            painter->fillPath(clip, placeholder);
        }
        const int x = thumb.right() + 1 + 10;
        const int right = label.right();
        const int headline = lineHeight(TextStyle::headline);
        int total = headline + 2 + caption2;
        const bool dateLine = row->kind == Kind::ride || row->lines.size() > 1;
        if (dateLine) total += caption + 2;
        total += 2 + (row->kind == Kind::photo ? badgeHeight() : SensorBadges::badgeHeight());
        const RideLayout layout = row->kind == Kind::ride ? rideLayout(*row, rows_.depth(index), rect) : RideLayout{};
        // A ride starts where rideLayout() puts it, so its lines meet the badge rectangles used
        // for hit testing. A photo has no such layout and is centred from the total above.
        int y = row->kind == Kind::ride ? layout.top : rect.center().y() - total / 2;
        const int dotsW = dotsWidth(row->dots.colors.size(), 6, 3);
        // Room for the dots is set aside before the name is elided, so a long name cannot push
        // them out. With 200 available and two dots, 15 + 6 is taken off and the name gets 179.
        const int nameRoom = right - x - (dotsW > 0 ? dotsW + 6 : 0);
        const int drawn =
            drawLine(*painter, QRect(x, y, nameRoom, headline), text(row->title), TextStyle::headline, ink.primary);
        if (dotsW > 0) drawDots(*painter, QRect(x + drawn + 6, y, dotsW, headline), row->dots.colors, 6, 3);
        y += headline + 2;
        std::size_t line = 0;
        if (dateLine) {
            // With several lines the first is the date, and the increment makes the next one the
            // summary. A ride with one line keeps an empty date line, because rideLayout() has
            // counted its height, and shows that line as the summary.
            const std::string date = row->lines.size() > 1 ? row->lines[line++] : std::string();
            drawLine(*painter, QRect(x, y, right - x, caption), text(date), TextStyle::caption, ink.secondary);
            y += caption + 2;
        }
        if (line < row->lines.size()) {
            drawLine(*painter, QRect(x, y, right - x, caption2), text(row->lines[line]), TextStyle::caption2,
                     ink.secondary);
        }
        y += caption2 + 2;
        if (row->kind == Kind::ride) {
            const RowInk rowInk{ink.primary, ink.secondary, ink.tertiary, ink.accent};
            const int badgeMiddle = layout.badgesTop + SensorBadges::badgeHeight() / 2;
            if (const auto item = model_.item(row->id)) {
                const auto gps = gpsBadgeLook(gpsFacts(model_, *item));
                ActivityBadge::paint(*painter, layout.gps.left(), badgeMiddle, gps.title, gps.symbol,
                                     toneColor(gps.tone, rowInk), palette);
                if (const auto data = dataBadge(model_, *item)) {
                    ActivityBadge::paint(*painter, layout.data.left(), layout.data.center().y(), data->title,
                                         "waveform.path.ecg", toneColor(data->tone, rowInk), palette);
                }
            }
            int bx = layout.sensorsX;
            // Each call returns the width it used, so the badges line up from left to right with
            // the fixed spacing between them.
            for (const auto& badge : rideBadges(*row))
                bx += SensorBadges::paint(*painter, bx, badgeMiddle, badge, true, palette, ink.secondary) +
                      SensorBadges::kSpacing;
        }
        if (row->kind == Kind::ride && row->engineBadge) {
            int w = 0;
            drawBadge(*painter, layout.engine.left(), layout.engine.center().y(), *row->engineBadge,
                      EngineBadge::kSymbol, ink, palette, &w);
        }
        if (row->kind == Kind::photo) {
            int bx = x;
            for (const auto& [badge, symbol] : row->badges) {
                int w = 0;
                drawBadge(*painter, bx, y + badgeHeight() / 2, badge, symbol, ink, palette, &w);
                bx += w + 4;
            }
        }
        break;
    }
    case Kind::activity: {
        // If the activity has left the model, only the background and chevron remain.
        if (const auto item = model_.activity(row->id)) {
            const QRect area(label.left(), rect.center().y() - ActivityRow::height() / 2, label.width(),
                             ActivityRow::height());
            ActivityRow::paint(*painter, area, model_, *item, {ink.primary, ink.secondary, ink.tertiary, ink.accent},
                               palette);
        }
        break;
    }
    case Kind::timeline: {
        // The emphasis is left out on a selected row, where it would tint the selection already
        // painted. It begins 4 left of the label, so the chevron stays outside it.
        if (row->emphasized && !(opt.state & QStyle::State_Selected)) {
            QColor fill = Colors::primary(palette);
            fill.setAlphaF(0.08);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(QRectF(rect.adjusted(label.left() - rect.left() - 4, 2, -4, -2)), 6, 6);
        }
        const QRect symbol(label.left(), rect.center().y() - 8, 18, 16);
        drawIcon(*painter, symbol, row->symbol,
                 row->emphasized && row->color ? timelineColor(*row->color) : ink.secondary);
        const int x = symbol.right() + 1 + 8;
        // Text ends 4 before the colour dot when there is one, otherwise at the label's edge.
        const int right = (g.colorDot.isNull() ? label.right() : g.colorDot.left() - 4);
        const int body = lineHeight(TextStyle::body);
        int y = rect.center().y() - (body + 1 + caption) / 2;
        drawLine(*painter, QRect(x, y, right - x, body), text(row->title), TextStyle::body, ink.primary, Qt::ElideRight,
                 row->emphasized ? QFont::DemiBold : QFont::Normal);
        y += body + 1;
        if (!row->lines.empty()) {
            drawLine(*painter, QRect(x, y, right - x, caption), text(row->lines[0]), TextStyle::caption, ink.secondary);
        }
        if (!g.colorDot.isNull()) {
            painter->setPen(Qt::NoPen);
            // geometry() sets the dot's rectangle only for a row with a colour, so the optional
            // holds a value here.
            painter->setBrush(timelineColor(*row->color));
            painter->drawEllipse(g.colorDot);
        }
        break;
    }
    case Kind::post:
    case Kind::file:
    case Kind::exportFile: {
        const bool file = row->kind != Kind::post;
        int x = label.left();
        if (file) {
            drawIcon(*painter, QRect(x, rect.center().y() - 6, 14, 12), row->symbol, ink.secondary);
            x += 14 + 6;
        }
        int y = rect.center().y() - (caption + caption2) / 2;
        // Eliding in the middle keeps both the start of a file name and its extension readable.
        drawLine(*painter, QRect(x, y, label.right() - x, caption), text(row->title), TextStyle::caption, ink.primary,
                 Qt::ElideMiddle);
        y += caption;
        if (!row->lines.empty()) {
            // Only a file row can show its detail in the accent colour. An export row stays
            // tertiary even with the flag set, and a post takes secondary below.
            const QColor detail = row->kind == Kind::file && row->accentDetail ? ink.accent : ink.tertiary;
            drawLine(*painter, QRect(x, y, label.right() - x, caption2), text(row->lines[0]), TextStyle::caption2,
                     row->kind == Kind::post ? ink.secondary : detail, Qt::ElideMiddle);
        }
        break;
    }
    case Kind::newTimeline: {
        const int body = lineHeight(TextStyle::body);
        drawIcon(*painter, QRect(label.left() + 2, rect.center().y() - 6, 12, 12), "plus", ink.secondary);
        drawLine(*painter, QRect(label.left() + 20, rect.center().y() - body / 2, label.width() - 20, body),
                 text(row->title), TextStyle::body, ink.secondary);
        break;
    }
    case Kind::kept: {
        const int body = lineHeight(TextStyle::body);
        drawIcon(*painter, QRect(label.left() + 2, rect.center().y() - 6, 12, 12), row->symbol, ink.secondary);
        drawLine(*painter, QRect(label.left() + 20, rect.center().y() - body / 2, label.width() - 20, body),
                 text(row->title), TextStyle::body, ink.secondary);
        break;
    }
    case Kind::copyProgress:
    case Kind::engineProgress: {
        const QRect bar(label.left(), rect.center().y() - 2, 40, 5);
        // A row without a known progress shows an empty track.
        drawProgressBar(*painter, bar, row->progress.value_or(0), palette);
        const int x = bar.right() + 1 + 8;
        int y = rect.center().y() - (caption + caption2) / 2;
        drawLine(*painter, QRect(x, y, label.right() - x, caption), text(row->title), TextStyle::caption,
                 ink.secondary);
        y += caption;
        if (!row->lines.empty()) {
            drawLine(*painter, QRect(x, y, label.right() - x, caption2), text(row->lines[0]), TextStyle::caption2,
                     ink.tertiary, Qt::ElideMiddle);
        }
        // The icon fills the rectangle that partAt() tests, and geometry() has already shortened
        // the label to make room for it.
        if (row->canStop) drawIcon(*painter, g.stop, "xmark.circle.fill", ink.secondary);
        break;
    }
    case Kind::photosProgress:
    case Kind::telemetryProgress:
    case Kind::alignProgress: {
        const QRect spinner(label.left(), rect.center().y() - 7, 14, 14);
        drawSpinner(*painter, spinner, spinnerPhase_, ink.secondary);
        // The 22 is the spinner's 14 plus the gap of 8, so the text still ends at the label's
        // right edge.
        drawLine(*painter, QRect(spinner.right() + 1 + 8, rect.center().y() - caption / 2, label.width() - 22, caption),
                 text(row->title), TextStyle::caption, ink.secondary);
        break;
    }
    }
    painter->restore();
}

}  // namespace quarrow::app
