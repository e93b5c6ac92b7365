/*
 * Follows the model's toast and undo state and turns each change into a shown, updated or leaving
 * capsule at the bottom of the parent. The model's observer leads to `refresh`, which sets the
 * text and mouse behaviour and then starts a slide with a fade, or just re-centres a toast that is
 * already up. `shown_` records what the model wants, not whether the widget is visible: it turns
 * false when the exit begins, while the widget hides only once that animation finishes.
 */
#include "Shell/Views/ToastOverlay.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/UndoTracker.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Typography.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QToolButton>

namespace quarrow::app {

namespace {

constexpr int kDuration = 350;  // ms; close to the settling time of the spring the toast moves on

}  // namespace

ToastOverlay::ToastOverlay(AppModel& model, QWidget* parent)
    : QFrame(parent),
      model_(model),
      text_(new QLabel(this)),
      undo_(new QToolButton(this)),
      opacity_(new QGraphicsOpacityEffect(this)) {
    setObjectName(QStringLiteral("Toast"));
    QFont font = styledFont(TextStyle::callout);
    font.setWeight(QFont::Medium);
    text_->setFont(font);
    text_->setAlignment(Qt::AlignCenter);
    undo_->setObjectName(QStringLiteral("ToastUndo"));
    undo_->setText(QStringLiteral("Undo"));
    undo_->setToolTip(QStringLiteral("Put back what went (Ctrl+Z)"));
    undo_->setFont(font);
    undo_->setAutoRaise(true);
    undo_->setCursor(Qt::PointingHandCursor);
    // Once the click has returned: the undo puts back the items and rows that the windows rebuild.
    connect(undo_, &QToolButton::clicked, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { UndoTracker::of(model_).undoFromToast(); }, Qt::QueuedConnection);
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);
    row->addWidget(text_);
    row->addWidget(undo_);
    const QColor text = Colors::primary(palette());
    // The radius is half the capsule's height, which gives round ends: text height plus the 8
    // pixel margins above and below. A font 18 pixels high gives (18 + 16) / 2 = 17.
    setStyleSheet(QStringLiteral("#Toast { background: rgba(58, 58, 62, 235); border-radius: %1px; }"
                                 "#Toast QLabel { color: %2; }"
                                 "#Toast QToolButton { color: %3; border: none; padding: 0 4px; }")
                      .arg((QFontMetrics(font).height() + 16) / 2)
                      .arg(text.name(), Colors::accent(palette()).name()));
    setGraphicsEffect(opacity_);
    hide();
    // The parent's resizes arrive through this filter, so `parent` must not be null.
    parent->installEventFilter(this);
    observe(&model_, {AppModel::Field::toast, AppModel::Field::toastUndo}, this, [this] { refresh(); });
    // Picks up a toast that the model already holds, since no change would announce it.
    refresh();
}

bool ToastOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && shown_) place();
    return QFrame::eventFilter(watched, event);
}

void ToastOverlay::refresh() {
    const auto& toast = model_.toast();
    // Clicks go through it to what lies below, but for its Undo.
    const bool undo = toast && model_.toastUndo();
    // Set before `adjustSize`, so that the width used for centring counts the button only when it
    // shows.
    undo_->setVisible(undo);
    setAttribute(Qt::WA_TransparentForMouseEvents, !undo);
    if (toast && !toast->empty()) {
        text_->setText(QString::fromStdString(*toast));
        adjustSize();
        raise();
        if (!shown_) {
            shown_ = true;
            animate(true);
        } else {
            place();
        }
    } else if (shown_) {
        shown_ = false;
        animate(false);
    }
}

void ToastOverlay::place() {
    adjustSize();
    move(restingPlace());
}

QPoint ToastOverlay::restingPlace() const {
    const QWidget* host = parentWidget();
    // In an 800 by 600 host, a toast of 200 by 40 rests at x = 300, y = 600 - 24 - 40 = 536.
    return {(host->width() - width()) / 2, host->height() - kBottomGap - height()};
}

QPoint ToastOverlay::hiddenPlace() const { return {restingPlace().x(), parentWidget()->height()}; }

void ToastOverlay::animate(bool in) {
    // Two groups must not drive the same position and opacity, so the old one goes before the new
    // one is built.
    if (animation_) animation_->stop();
    delete animation_.data();
    auto* group = new QParallelAnimationGroup(this);
    auto* slide = new QPropertyAnimation(this, "pos", group);
    auto* fade = new QPropertyAnimation(opacity_, "opacity", group);
    slide->setDuration(kDuration);
    fade->setDuration(kDuration);
    slide->setEasingCurve(in ? QEasingCurve::OutBack : QEasingCurve::InCubic);
    // An exit starts from the current position and opacity, so a toast dismissed halfway through
    // its entrance turns back without a jump.
    slide->setStartValue(in ? hiddenPlace() : pos());
    slide->setEndValue(in ? restingPlace() : hiddenPlace());
    fade->setStartValue(in ? 0.0 : opacity_->opacity());
    fade->setEndValue(in ? 1.0 : 0.0);
    group->addAnimation(slide);
    group->addAnimation(fade);
    if (in) {
        // Moved before it is shown, or it could appear for a moment where it last stood.
        move(hiddenPlace());
        show();
    } else {
        connect(group, &QParallelAnimationGroup::finished, this, [this] {
            if (!shown_) hide();
        });
    }
    animation_ = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace quarrow::app
