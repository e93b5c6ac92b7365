#include "Support/Views/FittingRow.h"

#include <QEvent>
#include <QStackedLayout>

#include <algorithm>

namespace quarrow::app {

FittingRow::FittingRow(QWidget* parent) : QWidget(parent), stack_(new QStackedLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    // The stack would hold the row at its widest variant's minimum; the row sets its own sizes.
    stack_->setSizeConstraint(QLayout::SetNoConstraint);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FittingRow::addVariant(QWidget* variant) {
    // A hidden widget's size changes reach nobody unless it keeps its size when hidden; the variants not
    // shown must still be heard, since one of them may fit again.
    QSizePolicy policy = variant->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    variant->setSizePolicy(policy);
    variant->installEventFilter(this);
    stack_->addWidget(variant);
    updateGeometry();
    choose();
}

int FittingRow::count() const { return stack_->count(); }

int FittingRow::currentIndex() const { return stack_->currentIndex(); }

QSize FittingRow::sizeHint() const {
    if (stack_->count() == 0) return {};
    // As wide as the widest variant, as tall as the one shown: a header of two rows takes its room only
    // while it shows two rows, and what lies under it follows.
    QSize size = stack_->widget(0)->sizeHint();
    size.setHeight(stack_->currentWidget()->sizeHint().height());
    return size;
}

QSize FittingRow::minimumSizeHint() const {
    if (stack_->count() == 0) return {};
    QSize size = stack_->widget(stack_->count() - 1)->minimumSizeHint();
    size.setHeight(stack_->currentWidget()->minimumSizeHint().height());
    return size;
}

void FittingRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    choose();
}

bool FittingRow::event(QEvent* event) {
    // A variant whose contents changed asks for a new layout: its size hint may fit or not fit any more.
    if (event->type() == QEvent::LayoutRequest) choose();
    return QWidget::event(event);
}

bool FittingRow::eventFilter(QObject* watched, QEvent* event) {
    // A hidden variant's own layout does not run, so its contents' changes stop at it: listen there.
    if (event->type() == QEvent::LayoutRequest && watched->isWidgetType() && watched->parent() == this) {
        choose();
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void FittingRow::choose() {
    const int available = width();
    int chosen = stack_->count() - 1;
    for (int i = 0; i < stack_->count(); ++i) {
        if (stack_->widget(i)->sizeHint().width() <= available) {
            chosen = i;
            break;
        }
    }
    if (chosen >= 0 && chosen != stack_->currentIndex()) {
        stack_->setCurrentIndex(chosen);
        // Placed at once: the stack places only the variant it shows, and a variant shown without a new
        // layout pass would keep the size it had when it was made.
        stack_->setGeometry(contentsRect());
        updateGeometry();
    }
}

}  // namespace quarrow::app
