/*
 * Paints a cut's transition as a small round button and keeps the drawing in a pixmap, so an
 * ordinary repaint only copies it. Model changes run `refresh`, which compares the cut's look with
 * the last one and drops the pixmap when they differ. Palette, style and pixel ratio changes also
 * cost a new drawing, made by the next paint. The popover edits through the model, so its choices
 * come back to the chip by the same observation.
 */
#include "TimelineWorkspace/Views/TransitionChip.h"

#include "ApplicationModel/AppModel.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Popover.h"
#include "Support/Views/Symbols.h"
#include "TimelineWorkspace/TransitionControlsRules.h"
#include "TimelineWorkspace/Views/TransitionPopover.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quarrow::app {

TransitionChip::TransitionChip(AppModel& model, std::size_t index, QWidget* parent)
    : QAbstractButton(parent), model_(model), index_(index) {
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
    // The default transition is watched too, because a cut without one of its own takes its symbol
    // from it.
    observe(&model_, {AppModel::Field::timeline, AppModel::Field::defaultTransition}, this, [this] { refresh(); });
    connect(this, &QAbstractButton::clicked, this, &TransitionChip::openPopover);
    refresh();
}

QSize TransitionChip::sizeHint() const { return {kSide, kSpaceAbove + kSide}; }

TransitionPopover* TransitionChip::popover() const { return popover_ ? content_.data() : nullptr; }

void TransitionChip::openPopover() {
    if (popover_) return;
    auto* panel = new Popover(this);
    // Deletion on close clears `popover_`, and `content_` with it as a child of the panel, so a
    // later click builds a new popover.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = new TransitionPopover(model_, index_, panel);
    layout->addWidget(content_);
    popover_ = panel;
    connect(panel, &Popover::closed, this, [this] { update(); });
    panel->popup(this);
    update();
}

void TransitionChip::refresh() {
    // Every timeline edit lands here, an effect dragged or a clip trimmed; most leave the cut as it was.
    const QString help = QString::fromStdString(transitions::chipHelp(model_, index_));
    if (help != toolTip()) setToolTip(help);
    const auto cut = transitions::cut(model_, index_);
    const Look look{cut.own.has_value(), cut.effective.kind()};
    // `shown_` starts empty, so the first call counts as a change. Giving a cut its own transition
    // of the default's kind also counts: the symbol stays, but `own` and thus the colour differ.
    if (look != shown_) {
        shown_ = look;
        face_ = {};
        update();
    }
}

// `Look` holds no colours, so `refresh` could not notice a new palette.
void TransitionChip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) face_ = {};
    QAbstractButton::changeEvent(event);
}

void TransitionChip::paintEvent(QPaintEvent*) {
    // Drawn once per look and copied after: a strip that scrolls brings chips into view at every new playing
    // card, and Qt hands the spans of an antialiased circle to its painting threads and waits for them.
    const qreal ratio = devicePixelRatioF();
    if (face_.isNull() || face_.devicePixelRatio() != ratio) drawFace(ratio);
    QPainter(this).drawPixmap(0, 0, face_);
}

void TransitionChip::drawFace(qreal ratio) {
    // At ratio 1.5 the 26 by 44 chip gets a 39 by 66 pixmap; setting the ratio lets the drawing
    // below keep to logical units.
    face_ = QPixmap((QSizeF(size()) * ratio).toSize());
    face_.setDevicePixelRatio(ratio);
    face_.fill(Qt::transparent);
    QPainter painter(&face_);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto cut = transitions::cut(model_, index_);
    const QColor tone = cut.own ? Colors::accent(palette()) : Colors::secondary(palette());
    const QRectF circle(0.5, kSpaceAbove + 0.5, kSide - 1, kSide - 1);
    QColor fill = tone;
    fill.setAlphaF(cut.own ? 0.18F : 0.14F);
    QColor border = tone;
    if (!cut.own) border.setAlphaF(0.35F);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    const int side = 11;
    Symbols::tinted(symbol(cut.effective.kind()), tone)
        .paint(&painter, QRect((kSide - side) / 2, kSpaceAbove + (kSide - side) / 2, side, side));
}

}  // namespace quarrow::app
