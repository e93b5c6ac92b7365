/*
 * Draws a clip's GPS choices from scratch each time the clip or the model's activities change. The
 * constructor sets up two observers and then calls refresh(), which swaps in a new content widget
 * built from what gpsChooser() derives from the current facts. Clicks on the choices only go to
 * ActivityLinks; nothing is kept here about which one is selected, so the redraw depends on the
 * observers. The clip must not be null, since refresh() dereferences it at once.
 */
#include "ActivitiesWorkspace/Views/GPSChooser.h"

#include "ActivitiesWorkspace/GPSBadgeRules.h"
#include "ApplicationModel/ActivityLinks.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarrow::app {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// The unselected mark, drawn here: the symbol set has no plain circle.
QPixmap emptyCircle(int size, const QColor& color, qreal ratio) {
    // The pixmap holds device pixels while the drawing below stays in logical ones: size 16 at
    // ratio 2 gives 32 by 32 pixels, still painted as 16 by 16.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.5));
    // The inset leaves room for the pen: at size 16 the outline runs from 1.5 to 14.5, and half
    // the 1.5 stroke reaches out to 0.75 and 15.25, inside the pixmap.
    painter.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    return pixmap;
}

/// One choice: a check mark or an empty circle, the title on one line and the detail wrapped under it; the
/// whole row is the button.
QPushButton* optionButton(const GPSChoice& choice, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(choice.enabled);
    // The button has no text of its own, so assistive tools would otherwise find no name for it.
    button->setAccessibleName(text(choice.title));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* mark = new QLabel(button);
    const int size = QFontMetrics(button->font()).height();
    const QColor tint = choice.selected ? Colors::accent(button->palette()) : Colors::secondary(button->palette());
    mark->setPixmap(choice.selected ? Symbols::tinted("checkmark.circle.fill", tint).pixmap(size, size)
                                    : emptyCircle(size, tint, button->devicePixelRatioF()));
    mark->setAlignment(Qt::AlignTop);
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* title = new ElidedLabel(Qt::ElideMiddle, button);
    title->setText(text(choice.title));
    column->addWidget(title);
    auto* detail = new QLabel(text(choice.detail), button);
    detail->setFont(styledFont(TextStyle::caption));
    detail->setWordWrap(true);
    Colors::dimText(detail);
    column->addWidget(detail);
    row->addLayout(column, 1);
    // Labels lying over the button would take the pointer from it. This has to run after the mark,
    // title and detail exist, as it reaches only the children present now.
    for (QWidget* child : button->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!choice.enabled) {
        // The effect fades the mark and both texts together, whatever colours they were given.
        auto* faded = new QGraphicsOpacityEffect(button);
        faded->setOpacity(0.5);
        button->setGraphicsEffect(faded);
    }
    // A flat button sizes to its text, which it has none of: the row's layout decides.
    button->setMinimumHeight(row->sizeHint().height());
    return button;
}

}  // namespace

GPSChooser::GPSChooser(AppModel& model, std::shared_ptr<RideItem> item, QWidget* parent)
    : Popover(parent), model_(model), item_(std::move(item)) {
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    observe(item_.get(), {RideItem::Field::link, RideItem::Field::activityGPS, RideItem::Field::ride}, this,
            [this] { refresh(); });
    observe(&model_, {AppModel::Field::activities}, this, [this] { refresh(); });
    refresh();
}

void GPSChooser::refresh() {
    // A choice redraws the popover from inside its own click: the old content goes once that click is over.
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // The old buttons are about to be deleted, and the activity and align buttons may not be made
    // again, so the accessors must not keep stale pointers.
    camera_ = activity_ = align_ = nullptr;
    const GPSChooserContent shown = gpsChooser(gpsFacts(model_, *item_));
    content_ = new QWidget(this);
    layout()->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    auto* heading = new QLabel(text(shown.heading), content_);
    heading->setFont(styledFont(TextStyle::headline));
    heading->setWordWrap(true);
    column->addWidget(heading);

    camera_ = optionButton(shown.camera, content_);
    connect(camera_, &QPushButton::clicked, this, [this] { ActivityLinks::of(model_).useActivityGPS(item_, false); });
    column->addWidget(camera_);
    if (shown.activity) {
        activity_ = optionButton(*shown.activity, content_);
        connect(activity_, &QPushButton::clicked, this,
                [this] { ActivityLinks::of(model_).useActivityGPS(item_, true); });
        column->addWidget(activity_);
    } else {
        auto* note = new QLabel(text(shown.note), content_);
        note->setFont(styledFont(TextStyle::caption));
        note->setWordWrap(true);
        Colors::dimText(note);
        column->addWidget(note);
    }
    if (shown.alignButton) {
        align_ = new QPushButton(text(*shown.alignButton), content_);
        align_->setAutoDefault(false);
        // The popover closes before the id is set, so it is out of the way of whatever responds to
        // that id.
        connect(align_, &QPushButton::clicked, this, [this] {
            close();
            model_.setAlignRideID(item_->id());
        });
        column->addWidget(align_, 0, Qt::AlignLeft);
    }
    // Width is fixed, so this only fits the height, once every row is in place.
    adjustSize();
}

}  // namespace quarrow::app
