/*
 * Paints the trim strip's thumbnail row with all that lies on it, and handles its mouse input.
 * Painting, hit testing and drags share row coordinates, with the origin at the row's top left
 * corner, so markers and labels above the row have a negative y. One hit test decides what is
 * under the pointer for presses, releases and help texts. A press on the row starts the strip's
 * drag at once, a title's drag waits for some travel, and markers and the add button act on
 * release. Thumbnails are composed into one image, reused while size, pixel ratio and pictures
 * stay equal.
 */
#include "RideEditor/Views/TrimStripRow.h"

#include "QuarrowKit/Core/TimeFormat.h"
#include "RideEditor/Views/TrimStrip.h"
#include "RideEditor/Views/YellowButtonStyle.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quarrow::app {

namespace {

using strip::kHandleWidth;

// Badges cover y from -15 to -3, above the row, whose top is 0.
constexpr double kMarkerTop = -15;
constexpr double kMarkerHeight = 12;
/// How far the pointer travels on a title's bar before a press becomes a drag.
constexpr double kTextDragDistance = 2;

// Used for hit testing as well as painting, so that the measured badge is as wide as the painted
// one.
QFont badgeFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(9);
    font.setBold(true);
    return font;
}

// Qt's raster engine splits a blend of 96 spans or more over its helper threads and waits for them: on a busy
// machine that is a wait for a processor, of several milliseconds, on the GUI thread. A translucent fill or a
// picture blends a span per row, and more where the paint's clip (the playhead's old and new lines) cuts the row;
// drawn in bands of 16 rows, they stay on the GUI thread, where they take well under a millisecond.
constexpr double kBandRows = 16;

// The rows `from` … `to` in bands of at most `kBandRows` device pixels.
template <class Draw>
void inBands(double from, double to, double ratio, Draw&& draw) {
    // Converts the band to points: at a ratio of 2 it is 8 points high, so rows 0 to 60 come as
    // seven bands of 8 and a last one of 4. An empty range draws nothing.
    const double band = kBandRows / std::max(ratio, 1.0);
    for (double top = from; top < to; top += band) draw(top, std::min(top + band, to));
}

// Callers switch antialiasing off first; with it on, band edges that fall between pixels could
// show as seams in a translucent colour.
void fillInBands(QPainter& painter, const QRectF& rect, const QColor& color, double ratio) {
    inBands(rect.top(), rect.bottom(), ratio, [&](double top, double bottom) {
        painter.fillRect(QRectF(rect.left(), top, rect.width(), bottom - top), color);
    });
}

// Leaves 4 points on each side of the number, and at least 14 in all: digits 5 wide give 14,
// digits 12 wide give 20.
double badgeWidth(const QFontMetricsF& metrics, int number) {
    return std::max(metrics.horizontalAdvance(QString::number(number)) + 8, 14.0);
}

}  // namespace

// The row leaves parts of its widget unpainted, so it must not count as opaque, or Qt would not
// prepare the background behind it.
TrimStripRow::TrimStripRow(TrimStrip& strip) : QWidget(&strip), strip_(strip) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QRectF TrimStripRow::rowRect() const {
    return {kHandleWidth, static_cast<double>(strip_.rowTop()), std::max(width() - 2 * kHandleWidth, 0.0),
            strip_.rowHeight()};
}

QPointF TrimStripRow::inRow(const QPointF& position) const { return position - rowRect().topLeft(); }

// Covers a single position; when the playhead moves, its old and new times each need a call.
void TrimStripRow::updateAround(std::optional<double> seconds) {
    const QRectF row = rowRect();
    const ClosedRange window = strip_.window();
    if (!seconds || !window.contains(*seconds) || row.width() <= 0) return;
    const double x = row.left() + strip::xOf(*seconds, window, row.width());
    // The line and its shadow reach 2 points to each side and 5 past the row's top and bottom.
    update(QRectF(x - 3, row.top() - 6, 6, row.height() + 12).toAlignedRect());
}

// The row grown by kHandleWidth on all sides, which takes in the grips even when the clip fills
// the window.
bool TrimStripRow::inHitArea(QPointF at) const {
    const QRectF row = rowRect();
    return at.x() >= -kHandleWidth && at.x() <= row.width() + kHandleWidth && at.y() >= -kHandleWidth &&
           at.y() <= row.height() + kHandleWidth;
}

// Tests from the top layer down: add button, markers, titles, then the row, whose area would
// otherwise swallow the titles. The index in the result points into uses_ or texts_ and holds only
// while that list stays unchanged.
TrimStripRow::Hit TrimStripRow::hit(QPointF at) const {
    const double w = rowRect().width();
    const ClosedRange window = strip_.window();
    const ClosedRange clip = strip_.range();
    const double xIn = strip::xOf(clip.lower, window, w);
    const double xOut = strip::xOf(clip.upper, window, w);
    // Condition and rectangle match those in paintEvent. They have to change together, or a button
    // that isn't drawn would take clicks.
    if (strip_.clipActions_ &&
        strip::addButtonShown(xIn, xOut, w, hoverX_, strip_.dragMode_.has_value(), strip_.trimming())) {
        const QRectF button(strip::addButtonX(xOut, w), strip::kAddButtonTop, strip::kAddButtonSide,
                            strip::kAddButtonSide);
        if (button.contains(at)) return {Target::add};
    }
    const QFontMetricsF metrics(badgeFont(font()));
    // Backwards, because paintMarkers draws forwards and the last marker lies on top. The signed
    // index lets an empty list start at -1 and skip the loop.
    for (int i = static_cast<int>(strip_.uses_.size()) - 1; i >= 0; --i) {
        const auto& use = strip_.uses_[static_cast<std::size_t>(i)];
        const auto marker = strip::usedMarker(use.range, window, w);
        if (!marker) continue;
        // The badge is drawn whole even on a short marker, so a marker 6 wide with a badge of 14
        // is hit over 14 points.
        const QRectF area(marker->x, kMarkerTop, std::max(marker->width, badgeWidth(metrics, use.number)),
                          kMarkerHeight);
        if (area.contains(at)) return {Target::marker, i};
    }
    const double h = rowRect().height();
    for (int i = static_cast<int>(strip_.texts_.size()) - 1; i >= 0; --i) {
        // A title outside the window has a null rectangle, which contains no point.
        if (textBarRect(static_cast<std::size_t>(i), window, w, h).contains(at)) return {Target::text, i};
    }
    if (inHitArea(at)) return {Target::row};
    return {};
}

void TrimStripRow::request(const std::vector<double>& centres, ClosedRange window, int tiles) {
    const auto key = strip::requestKey(window, tiles);
    // paintTiles comes here at every paint, playhead moves included, so an unchanged window and
    // tile count must not send the request again.
    if (requested_ == key) return;
    requested_ = key;
    strip_.item()->filmstrip().request(centres, strip::tileTolerance(window, tiles));
}

// Gathers a picture for each tile, rebuilds tilesImage_ if anything differs from what it shows,
// then copies it to the row. A moving playhead thus costs a copy and no new scaling of thumbnails.
void TrimStripRow::paintTiles(QPainter& painter, ClosedRange window, double width, double height) {
    const int count = strip::tileCount(width, height);
    const auto centres = strip::tileCentres(window, count);
    request(centres, window, count);
    auto& cache = strip_.item()->filmstrip();
    Tiles tiles{width, height, devicePixelRatioF(), {}};
    bool missing = false;
    for (const double centre : centres) {
        // A picture not there yet is stored as null, so that its arrival makes the list differ and
        // the image is built anew.
        tiles.pictures.push_back(cache.image(centre));
        missing = missing || !tiles.pictures.back();
    }
    if (!(tiles == paintedTiles_)) {
        // Rounded up to whole device pixels, so a fractional size loses no edge: 100.3 points at a
        // ratio of 1.5 take 151 pixels. With the ratio set before the painter is made, drawing
        // below is in points.
        tilesImage_ = QImage(
            QSize(static_cast<int>(std::ceil(width * tiles.ratio)), static_cast<int>(std::ceil(height * tiles.ratio))),
            QImage::Format_ARGB32_Premultiplied);
        tilesImage_.setDevicePixelRatio(tiles.ratio);
        tilesImage_.fill(Qt::transparent);
        // This painter ends with the block, before the image is drawn to the widget.
        QPainter into(&tilesImage_);
        into.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(0, 0, width, height), 5, 5);
        into.setClipPath(rounded, Qt::IntersectClip);
        // Tiles on whole device pixels and without antialiasing: a fill or picture of a row's height then stays
        // on the GUI thread, where Qt's raster engine would split smeared edges over its helper threads and
        // wait for them, for as long as a busy machine keeps them from a processor.
        into.setRenderHint(QPainter::Antialiasing, false);
        const double tileWidth = width / count;
        // Neighbours share the same rounded edge, so tiles meet without gap or overlap though
        // their widths differ. Three tiles over 100 points at a ratio of 1 have edges at 0, 33, 67
        // and 100.
        const auto pixelX = [&](int j) { return std::round(j * tileWidth * tiles.ratio) / tiles.ratio; };
        for (int j = 0; j < count; ++j) {
            const QRectF tile(pixelX(j), 0, pixelX(j + 1) - pixelX(j), height);
            const Image& picture = tiles.pictures[static_cast<std::size_t>(j)];
            if (!picture) {
                fillInBands(into, tile, QColor(255, 255, 255, 15), tiles.ratio);
                continue;
            }
            // The thumbnail's own BGRA bytes, no copy; it fills the tile and the overflow is cut off.
            const QImage image(picture->data(), picture->width(), picture->height(), picture->stride(),
                               QImage::Format_ARGB32_Premultiplied);
            const double tileAspect = tile.width() / std::max(height, 1.0);
            QRectF source(0, 0, image.width(), image.height());
            // Crops round the centre to the tile's aspect. For a 60 x 60 tile, a 160 x 90 picture
            // keeps 90 x 90 from x = 35, and a 90 x 160 one keeps 90 x 90 from y = 35.
            if (source.width() / source.height() > tileAspect) {
                const double w = source.height() * tileAspect;
                source = QRectF((source.width() - w) / 2, 0, w, source.height());
            } else {
                const double h = source.width() / tileAspect;
                source = QRectF(0, (source.height() - h) / 2, source.width(), h);
            }
            // Picture rows per point of height, so that each band draws its own slice: with 90
            // source rows on a height of 60 the scale is 1.5, and the band from 0 to 16 reads rows
            // 0 to 24.
            const double scale = source.height() / height;
            inBands(0, height, tiles.ratio, [&](double top, double bottom) {
                into.drawImage(
                    QRectF(tile.left(), top, tile.width(), bottom - top), image,
                    QRectF(source.left(), source.top() + top * scale, source.width(), (bottom - top) * scale));
            });
        }
        // Stored only once the image is finished. tiles is moved from here, which is why the ratio
        // below comes from the image.
        paintedTiles_ = std::move(tiles);
    }
    const double ratio = tilesImage_.devicePixelRatio();
    inBands(0, tilesImage_.height() / ratio, ratio, [&](double top, double bottom) {
        const QRectF band(0, top, tilesImage_.width() / ratio, bottom - top);
        // The target is in points but the source in the image's own pixels, hence the ratio on the
        // source alone.
        painter.drawImage(band, tilesImage_, QRectF(band.topLeft() * ratio, band.size() * ratio));
    });
    // request() stays silent for an unchanged key, so while pictures are missing the cache is
    // asked again from here at each paint.
    if (missing) cache.refill(centres, strip::tileTolerance(window, count));
}

void TrimStripRow::paintSpeed(QPainter& painter, ClosedRange window, double width, double height) {
    const auto& ride = *strip_.item()->ride();
    // The floor of 1 keeps a ride without a series, or one that never moves, from dividing by
    // zero.
    const double maxSpeed = std::max(ride.series() ? ride.series()->maxSpeed() : 0.0, 1.0);
    QPainterPath path;
    // Empty at first, so the first sample inside the window starts the path with moveTo.
    std::optional<int> segment;
    for (const auto& sample : strip_.item()->speedSamples()) {
        if (sample.time < window.lower || sample.time > window.upper) continue;
        // Standstill lies at 92 % of the height and top speed at 12 %, as y grows downwards. At
        // half the top speed in a row 50 high, y is 50 * (0.92 - 0.4) = 26.
        const QPointF point(strip::xOf(sample.time, window, width), height * (0.92 - 0.8 * sample.speed / maxSpeed));
        // A run without GPS fixes breaks the line.
        if (segment != sample.segment) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
        segment = sample.segment;
    }
    if (path.isEmpty()) return;
    // The wider dark stroke goes under the light one, so the line stands out on bright and dark
    // thumbnails alike.
    painter.strokePath(path, QPen(QColor(0, 0, 0, 128), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.strokePath(path, QPen(QColor(255, 255, 255, 217), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void TrimStripRow::paintGrip(QPainter& painter, double x, double height, bool left) {
    const QRectF grip(x, 0, kHandleWidth, height);
    // Rounded on the outer side only: a rounded rectangle joined with a square half on the inner side.
    QPainterPath shape;
    shape.addRoundedRect(grip, 5, 5);
    QPainterPath inner;
    inner.addRect(left ? grip.adjusted(kHandleWidth / 2, 0, 0, 0) : grip.adjusted(0, 0, -kHandleWidth / 2, 0));
    painter.fillPath(shape.united(inner), trimYellow());
    const double cx = grip.center().x();
    const double cy = grip.center().y();
    // Mirrors the chevron: with 1 its tip is at cx - 2 and points left, with -1 it is at cx + 2
    // and points right.
    const double d = left ? 1 : -1;
    QPainterPath chevron;
    chevron.moveTo(cx + 2 * d, cy - 5);
    chevron.lineTo(cx - 2 * d, cy);
    chevron.lineTo(cx + 2 * d, cy + 5);
    painter.strokePath(chevron, QPen(QColor(0, 0, 0, 179), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void TrimStripRow::paintMarkers(QPainter& painter, ClosedRange window, double width) {
    const QColor accent = Colors::accent(palette());
    QColor bar = accent;
    bar.setAlphaF(0.75f);
    const QFont font = badgeFont(this->font());
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const auto& use : strip_.uses_) {
        const auto marker = strip::usedMarker(use.range, window, width);
        if (!marker) continue;
        const double badge = badgeWidth(metrics, use.number);
        const QRectF badgeRect(marker->x, kMarkerTop, badge, kMarkerHeight);
        painter.setPen(Qt::NoPen);
        // The badge covers the marker's start and the bar takes the rest: a marker 50 wide with a
        // badge of 14 gets a bar of 36, and one no wider than its badge gets none.
        if (marker->width > badge) {
            painter.setBrush(bar);
            painter.drawRoundedRect(QRectF(marker->x + badge, kMarkerTop + 4, marker->width - badge, 4), 2, 2);
        }
        painter.setBrush(accent);
        painter.drawRoundedRect(badgeRect, kMarkerHeight / 2, kMarkerHeight / 2);
        painter.setPen(Qt::white);
        painter.drawText(badgeRect, Qt::AlignCenter, QString::number(use.number));
    }
}

// Shared by hit() and paintTextBars, so a title is hit just where it is drawn. A title with no bar
// in the window gives a null rectangle.
QRectF TrimStripRow::textBarRect(std::size_t index, ClosedRange window, double width, double height) const {
    const auto bar = strip::textBar(strip_.texts_[index], window, width);
    if (!bar) return {};
    // A bar held at its least width near the row's right end is cut there.
    return QRectF(bar->x, strip::textBarTop(height), bar->width, strip::kTextBarHeight)
        .intersected(QRectF(0, 0, width, height));
}

void TrimStripRow::paintTextBars(QPainter& painter, ClosedRange window, double width, double height) {
    const QColor accent = Colors::accent(palette());
    QFont labelFont = this->font();
    labelFont.setPointSizeF(9);
    labelFont.setWeight(QFont::DemiBold);
    constexpr double kSymbolSize = 9;
    const QIcon onAccent = Symbols::tinted("textformat", Qt::white);
    const QIcon onWhite = Symbols::tinted("textformat", Qt::black);
    for (std::size_t i = 0; i < strip_.texts_.size(); ++i) {
        const QRectF bar = textBarRect(i, window, width, height);
        if (bar.isEmpty()) continue;
        const auto& text = strip_.texts_[i];
        const bool selected = strip_.selectedText_ == text.id;
        // The clip below intersects with the one before it, so without save and restore the clips
        // would add up and later bars would vanish.
        painter.save();
        QPainterPath shape;
        shape.addRoundedRect(bar, 3, 3);
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.fillPath(shape, selected ? accent : QColor(255, 255, 255, 217));
        painter.setPen(selected ? Qt::white : Qt::black);
        QRectF content = bar.adjusted(4, 0, -4, 0);
        const QRectF symbol(content.left(), bar.center().y() - kSymbolSize / 2, kSymbolSize, kSymbolSize);
        (selected ? onAccent : onWhite).paint(&painter, symbol.toAlignedRect());
        // The label starts 3 points after the symbol; what doesn't fit is cut by the bar's clip,
        // not elided.
        content.setLeft(content.left() + kSymbolSize + 3);
        painter.setFont(labelFont);
        painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(strip::textBarLabel(text)));
        const QColor grip(0, 0, 0, 89);
        const double gripTop = bar.center().y() - 5.5;
        painter.fillRect(QRectF(bar.left() + 1, gripTop, 2, 11), grip);
        painter.fillRect(QRectF(bar.right() - 3, gripTop, 2, 11), grip);
        painter.restore();
    }
}

// Later layers cover earlier ones, and the order is the reverse of the one in hit(): row, titles,
// markers, add button. The playhead and the length label come on top and take no clicks of their
// own.
void TrimStripRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF row = rowRect();
    const double w = row.width();
    const double h = row.height();
    if (w <= 0) return;
    painter.translate(row.topLeft());
    const ClosedRange window = strip_.window();
    const ClosedRange clip = strip_.range();
    const double xIn = strip::xOf(clip.lower, window, w);
    const double xOut = strip::xOf(clip.upper, window, w);

    paintTiles(painter, window, w, h);
    paintSpeed(painter, window, w, h);

    // The shades and the playhead on whole device pixels, without antialiasing, as the tiles.
    const auto pixel = [ratio = devicePixelRatioF()](double x) { return std::round(x * ratio) / ratio; };
    const QColor shade(0, 0, 0, 140);
    // Clamped to the row, so a clip that starts before the window has no left shade. One that ends
    // before the window gives right = 0, and the whole row is shaded.
    const double left = pixel(std::min(std::max(xIn, 0.0), w));
    const double right = pixel(std::min(std::max(xOut, 0.0), w));
    painter.setRenderHint(QPainter::Antialiasing, false);
    const double ratio = devicePixelRatioF();
    fillInBands(painter, QRectF(0, 0, left, h), shade, ratio);
    fillInBands(painter, QRectF(right, 0, pixel(w) - right, h), shade, ratio);
    painter.setRenderHint(QPainter::Antialiasing);

    const double line = strip_.trimming() ? 3 : 2;
    painter.setPen(QPen(trimYellow(), line));
    painter.setBrush(Qt::NoBrush);
    const QRectF frame(xIn, 0, std::max(xOut - xIn, 2.0), h);
    // Moving in by half the pen, 1 point or 1.5 while trimming, keeps the frame's outer edges at
    // the clip's ends, where the grips begin.
    painter.drawRoundedRect(frame.adjusted(line / 2, line / 2, -line / 2, -line / 2), 3, 3);
    paintGrip(painter, xIn - kHandleWidth, h, true);
    paintGrip(painter, xOut, h, false);

    paintTextBars(painter, window, w, h);
    paintMarkers(painter, window, w);

    if (strip_.clipActions_ &&
        strip::addButtonShown(xIn, xOut, w, hoverX_, strip_.dragMode_.has_value(), strip_.trimming())) {
        const QRectF button(strip::addButtonX(xOut, w), strip::kAddButtonTop, strip::kAddButtonSide,
                            strip::kAddButtonSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 60));
        painter.drawEllipse(button.adjusted(-1.5, -1.5, 1.5, 1.5));
        painter.setBrush(trimYellow());
        painter.drawEllipse(button);
        painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = button.center();
        painter.drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - 5), QPointF(c.x(), c.y() + 5));
    }

    if (const auto playhead = strip_.playhead_; playhead && window.contains(*playhead)) {
        const double x = pixel(strip::xOf(*playhead, window, w));
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The shadow spans x - 2 to x + 2 and the white line covers its middle 2 points, so the
        // shadow must come first. Antialiasing is back on afterwards for the rounded length label.
        fillInBands(painter, QRectF(x - 2, -5, 4, h + 10), QColor(0, 0, 0, 90), ratio);
        fillInBands(painter, QRectF(x - 1, -4, 2, h + 8), Qt::white, ratio);
        painter.setRenderHint(QPainter::Antialiasing);
    }

    // The clip's length is shown while the strip is trimming or during a drag other than a scrub.
    const bool endDrag = strip_.dragMode_ && *strip_.dragMode_ != strip::DragMode::scrub;
    if (strip_.trimming() || endDrag) {
        QFont font = styledFont(TextStyle::caption, this->font());
        font.setBold(true);
        painter.setFont(font);
        const QString text = QString::fromStdString(TimeFormat::clock(clip.upper - clip.lower, true));
        const QFontMetricsF metrics(font);
        // Above the effect lanes when there are any.
        const QRectF label(strip::lengthLabelX(xIn, xOut, w), -18 - strip_.effectsBlock(),
                           metrics.horizontalAdvance(text) + 12, metrics.height() + 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(trimYellow());
        painter.drawRoundedRect(label, label.height() / 2, label.height() / 2);
        painter.setPen(Qt::black);
        painter.drawText(label, Qt::AlignCenter, text);
    }
}

void TrimStripRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF at = inRow(event->position());
    pressed_ = hit(at);
    textPress_.reset();
    if (pressed_.target == Target::text) {
        const auto& text = strip_.texts_[static_cast<std::size_t>(pressed_.index)];
        const auto bar = strip::textBar(text, strip_.window(), rowRect().width());
        // textBar() is asked again because textBarRect may be cut at the row's end, while the drag
        // needs the full bar. It has a value here, as hit() has just found this title with the
        // same window and width. A press at 130 on a bar from 100 stores 30 as the offset into the
        // bar.
        textPress_ = TextPress{text.id, at.x() - bar->x, bar->width, at, false};
    }
    // Begins without any travel, so a press and release on the spot still pass through dragBegan
    // and dragEnded.
    if (pressed_.target == Target::row) strip_.dragBegan(at.x(), rowRect().width());
    event->setAccepted(pressed_.target != Target::none);
}

void TrimStripRow::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = inRow(event->position());
    if ((event->buttons() & Qt::LeftButton) && pressed_.target == Target::row) {
        strip_.dragMoved(at.x(), rowRect().width());
        return;
    }
    if ((event->buttons() & Qt::LeftButton) && textPress_) {
        const QPointF travel = at - textPress_->at;
        // A title's bar stays put until the pointer has moved 2 points from the press; after that
        // even a way back to the start remains a drag.
        if (!textPress_->dragging && std::hypot(travel.x(), travel.y()) < kTextDragDistance) return;
        textPress_->dragging = true;
        strip_.textDragMoved(textPress_->id, textPress_->local, textPress_->barWidth, travel.x(), rowRect().width());
        return;
    }
    // Whether the add button shows depends on this x, so each change repaints. Outside the hit
    // area there is no hover.
    const std::optional<double> hover = inHitArea(at) ? std::optional(at.x()) : std::nullopt;
    if (hover != hoverX_) {
        hoverX_ = hover;
        update();
    }
}

void TrimStripRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The press is copied and cleared before any call to the strip or its callbacks, so that it is
    // already over if one of them comes back to this widget.
    const Hit pressed = pressed_;
    pressed_ = {};
    const auto textPress = std::exchange(textPress_, std::nullopt);
    const Hit released = hit(inRow(event->position()));
    switch (pressed.target) {
    case Target::row:
        strip_.dragEnded();
        break;
    case Target::marker:
        // Sliding off before the release cancels the tap. The index from the release is fresh from
        // hit(), so once both are equal it lies within uses_ even if the list changed in between.
        if (released.target == Target::marker && released.index == pressed.index && strip_.onUsedTap_) {
            strip_.onUsedTap_(strip_.uses_[static_cast<std::size_t>(pressed.index)].id);
        }
        break;
    case Target::text:
        if (!textPress) break;
        if (textPress->dragging) {
            strip_.textDragEnded();
        } else {
            // A title that was not dragged counts as clicked without a look at where the button
            // came up.
            strip_.textClicked(textPress->id);
        }
        break;
    case Target::add:
        // The release must hit the button again, which also fails if the button has been hidden
        // since the press.
        if (released.target == Target::add && strip_.clipActions_ && strip_.clipActions_->add) {
            strip_.clipActions_->add();
        }
        break;
    case Target::none:
        break;
    }
}

void TrimStripRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Otherwise the last hover position would remain, and the add button could stay on show after
    // the pointer has left.
    if (hoverX_) {
        hoverX_.reset();
        update();
    }
}

void TrimStripRow::contextMenuEvent(QContextMenuEvent* event) {
    // Without clip actions, or outside the row and its margin, the event is ignored so that Qt can
    // offer it to the parent.
    if (!strip_.clipActions_ || !inHitArea(inRow(event->pos()))) {
        event->ignore();
        return;
    }
    strip_.openClipMenu(event->globalPos());
}

bool TrimStripRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Hit at = hit(inRow(help->pos()));
        // Stays empty for the row itself and for no hit, which hides a tip left from another
        // target.
        std::string text;
        if (at.target == Target::marker) {
            text = strip::usedHelp(strip_.uses_[static_cast<std::size_t>(at.index)]);
        } else if (at.target == Target::text) {
            text = strip::textBarHelp(strip_.texts_[static_cast<std::size_t>(at.index)]);
        } else if (at.target == Target::add) {
            // hit() returns the add target only when clipActions_ is set, so it can be
            // dereferenced here.
            text = strip::addHelp(strip_.clipActions_->onTimeline);
        }
        if (text.empty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), QString::fromStdString(text), this);
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace quarrow::app
