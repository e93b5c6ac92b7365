#include "Shell/Views/ToastOverlay.h"

#include "ApplicationModel/AppModel.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Typography.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace quarrow::app {

namespace {

constexpr int kDuration = 350;  // ms; close to the settling time of the spring the toast moves on

}  // namespace

ToastOverlay::ToastOverlay(AppModel& model, QWidget* parent)
    : QLabel(parent), model_(model), opacity_(new QGraphicsOpacityEffect(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = styledFont(TextStyle::callout);
    font.setWeight(QFont::Medium);
    setFont(font);
    setContentsMargins(14, 8, 14, 8);
    setAlignment(Qt::AlignCenter);
    const QColor text = Colors::primary(palette());
    setStyleSheet(QStringLiteral("QLabel { background: rgba(58, 58, 62, 235); color: %1; border-radius: %2px; }")
                      .arg(text.name())
                      .arg((fontMetrics().height() + 16) / 2));
    setGraphicsEffect(opacity_);
    hide();
    parent->installEventFilter(this);
    observe(&model_, {AppModel::Field::toast}, this, [this] { refresh(); });
    refresh();
}

bool ToastOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && shown_) place();
    return QLabel::eventFilter(watched, event);
}

void ToastOverlay::refresh() {
    const auto& toast = model_.toast();
    if (toast && !toast->empty()) {
        setText(QString::fromStdString(*toast));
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
    return {(host->width() - width()) / 2, host->height() - kBottomGap - height()};
}

QPoint ToastOverlay::hiddenPlace() const { return {restingPlace().x(), parentWidget()->height()}; }

void ToastOverlay::animate(bool in) {
    if (animation_) animation_->stop();
    delete animation_.data();
    auto* group = new QParallelAnimationGroup(this);
    auto* slide = new QPropertyAnimation(this, "pos", group);
    auto* fade = new QPropertyAnimation(opacity_, "opacity", group);
    slide->setDuration(kDuration);
    fade->setDuration(kDuration);
    slide->setEasingCurve(in ? QEasingCurve::OutBack : QEasingCurve::InCubic);
    slide->setStartValue(in ? hiddenPlace() : pos());
    slide->setEndValue(in ? restingPlace() : hiddenPlace());
    fade->setStartValue(in ? 0.0 : opacity_->opacity());
    fade->setEndValue(in ? 1.0 : 0.0);
    group->addAnimation(slide);
    group->addAnimation(fade);
    if (in) {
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
