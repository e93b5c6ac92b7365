/*
 * Draws one timeline clip as a card and turns mouse input on it into selection, drags, drops and
 * menu commands. `setCard` compares the new state with the old and schedules the smallest repaint
 * that covers the difference. `paintEvent` copies a cached face and draws the progress bar and
 * selection outline over it, and `drawFace` rebuilds that face whenever it was cleared or no
 * longer fits the widget. The face in turn rests on a scaled copy of the thumbnail, so a new
 * thumbnail drops both.
 */
#include "TimelineWorkspace/Views/ClipCard.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"
#include "TimelineWorkspace/TimelineStripRules.h"
#include "TimelineWorkspace/Views/TimelineStripDrops.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quarrow::app {

namespace {

constexpr double kRadius = 8;
constexpr int kMargin = 6;
constexpr int kBadgeSide = 12;

/// The progress bar's length in whole points, so that a card repaints exactly when its bar changes.
std::optional<int> barLength(int width, std::optional<double> progress) {
    // No progress gives no bar at all, which differs from a bar of length 0.
    if (!progress) return std::nullopt;
    // Progress is clamped first, so the bar stays inside the card. At width 200, 0.500 and 0.502
    // both give 100 and need no repaint, while 0.503 gives 101.
    return static_cast<int>(std::lround(width * std::clamp(*progress, 0.0, 1.0)));
}

QImage pictureOf(const Image& image) {
    if (!image) return {};
    // This QImage only borrows the pixels of `image`. The deep copy returned below owns its
    // memory, so it stays valid after `image` is gone.
    const QImage wrapped(image->data(), image->width(), image->height(), image->stride(),
                         QImage::Format_ARGB32_Premultiplied);
    return wrapped.copy();
}

}  // namespace

ClipCard::ClipCard(AppModel& model, ClipCardThumb::Loader loader, QWidget* parent)
    : QWidget(parent), model_(model), thumb_(std::move(loader)) {
    setAcceptDrops(true);
    setFixedHeight(kHeight);
    // The scaled picture and the face both derive from `picture_`. Clearing only one of them would
    // leave the old thumbnail on screen.
    connect(&thumb_, &ClipCardThumb::imageChanged, this, [this] {
        picture_ = pictureOf(thumb_.image());
        filled_ = {};
        face_ = {};
        update();
    });
}

void ClipCard::setCard(std::size_t index, const TimelineClip& clip, double plays, bool selected,
                       std::optional<double> progress) {
    // The comparisons below need the previous content, width, selection and progress, so the
    // fields are assigned only after them.
    auto content = clipcard::content(model_, clip, index, plays);
    const int width = static_cast<int>(std::lround(clipstrip::cardWidth(plays)));
    // The strip shows every card again whenever the playhead moves; only a card whose pixels change repaints,
    // and a moving progress bar repaints only its own line.
    const bool face = content != content_ || width != this->width();
    const bool whole = face || selected != selected_;
    // Bars are compared by drawn length, each at its own width. A bar that appears or goes away
    // counts as a change too, since none differs from any length.
    const bool bar = barLength(width, progress) != barLength(width, progress_);
    index_ = index;
    clip_ = clip;
    plays_ = plays;
    selected_ = selected;
    progress_ = progress;
    content_ = std::move(content);
    // Selection and progress are not part of the face, so a change of these alone keeps the cached
    // pixmap.
    if (face) face_ = {};
    setFixedWidth(width);
    thumb_.update(model_, clip);
    if (whole) {
        update();
    } else if (bar) {
        update(barArea());
    }
}

QRect ClipCard::barArea() const { return {0, kThumbHeight - kBarHeight, width(), kBarHeight}; }

// The scaled picture covers `area` and can stick out on one axis, because it keeps its aspect
// ratio. The caller cuts out the middle.
const QImage& ClipCard::filledPicture(QSize area) {
    // Scaling the source picture costs milliseconds; a card repaints far more often than it changes size.
    if (filled_.isNull() || filledFor_ != area)
        filled_ = picture_.scaled(area, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    filledFor_ = area;
    return filled_;
}

bool ClipCard::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // The rectangles were recorded by `drawFace` in widget coordinates, so they compare
        // directly with the event's position. Passing `rect` to the tooltip hides it once the
        // pointer leaves that badge.
        for (const auto& [rect, tip] : badgeTips_) {
            if (rect.contains(help->pos()) && !tip.isEmpty()) {
                QToolTip::showText(help->globalPos(), tip, this, rect);
                return true;
            }
        }
        QToolTip::hideText();
        // An ignored help event goes on to the parent widget, which can then show a tooltip of its
        // own.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void ClipCard::changeEvent(QEvent* event) {
    // Colours and fonts are baked into the face, so it must be drawn anew when any of these
    // change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange)
        face_ = {};
    QWidget::changeEvent(event);
}

void ClipCard::paintEvent(QPaintEvent*) {
    // The strip scrolls its cards in and out of view far more often than a card changes: what the card shows
    // but its progress and selection is drawn once, and a card brought into view is a copy of it.
    const qreal ratio = devicePixelRatioF();
    // The size is compared in logical units and the ratio separately, so moving the window to a
    // screen with another scale also redraws the face.
    if (face_.isNull() || face_.deviceIndependentSize().toSize() != size() || face_.devicePixelRatio() != ratio)
        drawFace(ratio);
    QPainter painter(this);
    painter.drawPixmap(0, 0, face_);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Colors::accent(palette());
    if (const auto bar = barLength(width(), progress_))
        painter.fillRect(QRect(0, kThumbHeight - kBarHeight, *bar, kBarHeight), accent);
    if (selected_) {
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path. The inset of 1 keeps the whole stroke inside
        // the widget, and the radius shrinks by the same 1 to stay concentric with the card's
        // corners.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }
}

void ClipCard::drawFace(qreal ratio) {
    // The pixmap is allocated in device pixels but painted in logical ones: a card 160 × 96 at
    // ratio 2 gets 320 × 192 pixels and still draws in 160 × 96 coordinates.
    face_ = QPixmap((QSizeF(size()) * ratio).toSize());
    face_.setDevicePixelRatio(ratio);
    face_.fill(Qt::transparent);
    QPainter painter(&face_);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Colors::accent(palette());
    const QColor secondary = Colors::secondary(palette());
    const int w = width();

    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    QColor fill = secondary;
    fill.setAlphaF(0.12F);
    painter.fillPath(shape, fill);
    // From here on the clip path rounds the picture's upper corners along with the card.
    painter.setClipPath(shape);

    const QRect thumbArea(0, 0, w, kThumbHeight);
    if (!picture_.isNull()) {
        const QImage& filled = filledPicture(thumbArea.size());
        // Takes the centre of the scaled picture. A 320 × 180 thumbnail on a card 100 wide scales
        // to 110 × 62, so the cut starts at x = 5 and drops 5 columns on either side.
        painter.drawImage(thumbArea, filled,
                          QRect((filled.width() - w) / 2, (filled.height() - kThumbHeight) / 2, w, kThumbHeight));
    } else {
        QColor placeholder = secondary;
        placeholder.setAlphaF(0.18F);
        painter.fillRect(thumbArea, placeholder);
    }

    QFont numberFont = styledFont(TextStyle::caption, font());
    numberFont.setBold(true);
    painter.setFont(numberFont);
    const QString number = QString::fromStdString(content_.number);
    const QFontMetrics numberMetrics(numberFont);
    // The 12 extra points leave 6 on each side of the number, and a radius of half the height
    // makes the ends round.
    const QRectF capsule(4, 4, numberMetrics.horizontalAdvance(number) + 12, numberMetrics.height() + 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 166));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setPen(Qt::white);
    painter.drawText(capsule, Qt::AlignCenter, number);

    // The line under the picture, laid out from both ends towards the name.
    const int rowTop = kThumbHeight + 3;
    const QFont captionFont = styledFont(TextStyle::caption, font());
    const int rowHeight = QFontMetrics(captionFont).height();
    int left = kMargin;
    int right = w - kMargin;
    painter.setFont(captionFont);
    painter.setPen(secondary);
    const QString length = QString::fromStdString(content_.length);
    const int lengthWidth = QFontMetrics(captionFont).horizontalAdvance(length);
    // The play length is placed first and in full; badges and name share what is left.
    painter.drawText(QRect(right - lengthWidth, rowTop, lengthWidth, rowHeight), Qt::AlignVCenter, length);
    right -= lengthWidth;

    // The rectangles are collected anew with each face, so help texts match the badges as drawn.
    badgeTips_.clear();
    // Badges are placed from right to left, so walking them backwards leaves them in their listed
    // order on screen. With `right` at 124 the last badge starts at 109 and the one before it at
    // 94.
    for (auto it = content_.badges.rbegin(); it != content_.badges.rend(); ++it) {
        right -= kBadgeSide + 3;
        const QRect at(right, rowTop + (rowHeight - kBadgeSide) / 2, kBadgeSide, kBadgeSide);
        const QColor tint = it->kind == clipcard::Badge::Kind::beat ? accent : secondary;
        if (!it->symbol.empty()) Symbols::tinted(it->symbol, tint).paint(&painter, at);
        badgeTips_.emplace_back(at, QString::fromStdString(it->help));
    }
    if (content_.photo) {
        const QRect at(left, rowTop + (rowHeight - kBadgeSide) / 2, kBadgeSide, kBadgeSide);
        Symbols::tinted("photo", secondary).paint(&painter, at);
        left += kBadgeSide + 3;
    }
    QFont nameFont = captionFont;
    nameFont.setWeight(QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(Colors::primary(palette()));
    // On a narrow card the badges can pass the left edge of the name, so the width stops at 0
    // instead of turning negative.
    const int nameWidth = std::max(0, right - 4 - left);
    const QString name =
        QFontMetrics(nameFont).elidedText(QString::fromStdString(content_.name), Qt::ElideRight, nameWidth);
    painter.drawText(QRect(left, rowTop, nameWidth, rowHeight), Qt::AlignVCenter, name);
}

void ClipCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // A press alone does nothing yet. The move handler may turn it into a drag, or the release
    // into a click.
    pressedAt_ = event->position().toPoint();
    event->accept();
}

void ClipCard::mouseMoveEvent(QMouseEvent* event) {
    if (pressedAt_ &&
        (event->position().toPoint() - *pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
        // The press is forgotten before the drag starts, because `exec` runs its own event loop
        // and a later release must not count as a click.
        pressedAt_.reset();
        startDrag();
    }
}

void ClipCard::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the card cancels the click.
    const bool click = pressedAt_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressedAt_.reset();
    if (click) Q_EMIT clicked(clip_.id);
}

void ClipCard::startDrag() {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(clip_.id.text()));
    drag->setMimeData(data);
    drag->setPixmap(grab().scaledToHeight(48, Qt::SmoothTransformation));
    // `exec` blocks until the drop or cancel. Qt deletes the drag object and the mime data it
    // owns.
    drag->exec(Qt::MoveAction);
}

void ClipCard::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    AppModel* model = &model_;
    // `popup` returns at once, and `setCard` may change `clip_` while the menu is open. The
    // actions therefore hold copies and act on the clip the menu was opened for.
    const base::Uuid id = clip_.id;
    const TimelineClip clip = clip_;
    menu->addAction("Move Left", menu, [model, id] { TimelineSet::of(*model).moveClip(id, -1); });
    menu->addAction("Move Right", menu, [model, id] { TimelineSet::of(*model).moveClip(id, 1); });
    menu->addAction("Duplicate", menu, [model, id] { TimelineSet::of(*model).duplicateClip(id); });
    menu->addAction("Open in Edit", menu, [model, clip] { clipcard::openInEdit(*model, clip); });
    menu->addSeparator();
    menu->addAction("Delete", menu, [model, id] { TimelineSet::of(*model).deleteClip(id); });
    menu->popup(event->globalPos());
}

void ClipCard::dragEnterEvent(QDragEnterEvent* event) { acceptStripDrag(*event); }

void ClipCard::dragMoveEvent(QDragMoveEvent* event) { acceptStripDrag(*event); }

// Passes this card's clip id along with the drop, which marks where in the strip it landed.
void ClipCard::dropEvent(QDropEvent* event) { takeStripDrop(model_, *event, clip_.id); }

}  // namespace quarrow::app
