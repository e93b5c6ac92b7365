#include "Support/Views/SegmentedControl.h"

#include <QButtonGroup>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>
#include <numeric>
#include <vector>

namespace quarrow::app {
namespace {

// One segment. The checked one is drawn in the selection's colours, as selected rows are: Fusion shows a
// checked button only a shade off the others, and lightens a coloured face until white text on it no
// longer reads.
class Segment final : public QToolButton {
public:
    explicit Segment(QWidget* parent) : QToolButton(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!isChecked()) {
            QToolButton::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(group, QPalette::Highlight));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter.setPen(palette().color(group, QPalette::HighlightedText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = rect().adjusted(2, 2, -2, -2);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
};

}  // namespace

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
    group_->setExclusive(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::chosen);
}

void SegmentedControl::setLabels(const QStringList& labels) {
    while (count() > labels.size()) {
        QToolButton* last = buttons_.back();
        buttons_.pop_back();
        group_->removeButton(last);
        delete last;
    }
    while (count() < labels.size()) {
        auto* button = new Segment(this);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        group_->addButton(button, count());
        buttons_.push_back(button);
        button->show();
    }
    for (int i = 0; i < count(); ++i) {
        if (buttons_[static_cast<std::size_t>(i)]->text() != labels[i])
            buttons_[static_cast<std::size_t>(i)]->setText(labels[i]);
    }
    updateGeometry();
    placeSegments();
}

QStringList SegmentedControl::labels() const {
    QStringList all;
    for (const QToolButton* button : buttons_) all.append(button->text());
    return all;
}

QAbstractButton* SegmentedControl::segment(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return buttons_[static_cast<std::size_t>(index)];
}

void SegmentedControl::setSelectedIndex(int index) {
    if (QAbstractButton* button = segment(index)) {
        button->setChecked(true);
        return;
    }
    group_->setExclusive(false);
    for (QToolButton* button : buttons_) button->setChecked(false);
    group_->setExclusive(true);
}

int SegmentedControl::selectedIndex() const { return group_->checkedId(); }

QSize SegmentedControl::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QToolButton* button : buttons_) {
        const QSize hint = button->sizeHint();
        width = std::max(width, hint.width());
        height = std::max(height, hint.height());
    }
    // Equal segments: each as wide as the widest label needs.
    return {width * count(), height};
}

QSize SegmentedControl::minimumSizeHint() const {
    const QSize hint = sizeHint();
    return {std::min(hint.width(), count() * fontMetrics().height()), hint.height()};
}

void SegmentedControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSegments();
}

void SegmentedControl::placeSegments() {
    const int n = count();
    if (n == 0) return;
    // Equal segments while each has room for the widest label. Narrower, each segment keeps the room its
    // label asks for, or at the least its label's own width, and what is left is shared out: a long label is
    // not cut where short ones would leave room to spare.
    std::vector<int> needs;
    for (const QToolButton* button : buttons_) needs.push_back(button->sizeHint().width());
    const int hints = std::accumulate(needs.begin(), needs.end(), 0);
    const bool equal = *std::max_element(needs.begin(), needs.end()) * n <= width();
    if (hints > width()) {
        for (std::size_t i = 0; i < needs.size(); ++i)
            needs[i] = buttons_[i]->fontMetrics().horizontalAdvance(buttons_[i]->text());
    }
    const int total = std::accumulate(needs.begin(), needs.end(), 0);
    int left = 0;
    int before = 0;
    for (int i = 0; i < n; ++i) {
        before += needs[static_cast<std::size_t>(i)];
        // Edges at whole pixels, so that nothing is left over.
        const int right = equal ? width() * (i + 1) / n : before + (width() - total) * (i + 1) / n;
        buttons_[static_cast<std::size_t>(i)]->setGeometry(left, 0, right - left, height());
        left = right;
    }
}

}  // namespace quarrow::app
