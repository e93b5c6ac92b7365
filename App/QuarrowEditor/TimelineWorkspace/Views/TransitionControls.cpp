/*
 * Shows one transition as a grid of kinds, a description and a length slider, and turns input into
 * proposed transitions. `setTransition` stores the value in `shown_`, and `refresh` brings the
 * controls into line with it. A click or a slider move derives a new value from `shown_` and emits
 * it through `transitionChanged` without storing it. The owner therefore has to pass the accepted
 * value back through `setTransition`, or later edits still start from the old one.
 */
#include "TimelineWorkspace/Views/TransitionControls.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"
#include "TimelineWorkspace/TransitionControlsRules.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace quarrow::app {

namespace {

/// The slider moves in hundredths so that it has no visible step; the written length is rounded to tenths.
constexpr int kSliderTicksPerSecond = 100;

/// One kind of the grid: its symbol over its title on a rounded tile, accent-coloured when chosen.
class KindButton final : public QAbstractButton {
public:
    KindButton(TransitionKind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
        setCheckable(true);
        setText(QString::fromStdString(std::string(base::title(kind))));
        setToolTip(QString::fromStdString(std::string(help(kind))));
        // The small minimum width lets the grid columns shrink well below the 86 of the size hint;
        // the title then adapts in `paintEvent`.
        setMinimumSize(10, 46);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override { return {86, 46}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Colors::accent(palette());
        const QColor ink = isChecked() ? accent : Colors::primary(palette());
        QColor fill = isChecked() ? accent : Colors::secondary(palette());
        fill.setAlphaF(isChecked() ? 0.16F : 0.08F);
        QPainterPath tile;
        // The inset is half the 1.5 wide outline, which would otherwise be clipped at the widget's
        // edge.
        tile.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 7, 7);
        painter.fillPath(tile, fill);
        if (isChecked()) painter.strokePath(tile, QPen(accent, 1.5));
        const QFont caption = styledFont(TextStyle::caption, font());
        const int textHeight = QFontMetrics(caption).height();
        // Centres symbol, gap and title as one block: with a text height of 14 in a 46 high tile,
        // `top` is 7 and the title starts at 25.
        const int top = (height() - 14 - 4 - textHeight) / 2;
        Symbols::tinted(symbol(kind_), ink).paint(&painter, QRect((width() - 14) / 2, top, 14, 14));
        // The title shrinks to 80 % before it is cut.
        QFont titleFont = caption;
        const int room = width() - 4;
        // Measured at full size first, so short titles keep the caption size; a title still too
        // wide after shrinking is elided when drawn.
        if (QFontMetrics(titleFont).horizontalAdvance(text()) > room)
            titleFont.setPointSizeF(titleFont.pointSizeF() * 0.8);
        painter.setFont(titleFont);
        painter.setPen(ink);
        painter.drawText(QRect(2, top + 18, room, textHeight), Qt::AlignCenter,
                         QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, room));
    }

private:
    TransitionKind kind_;
};

}  // namespace

TransitionControls::TransitionControls(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    int i = 0;
    for (const TransitionKind kind : base::allCases<TransitionKind>()) {
        auto* button = new KindButton(kind, this);
        // Stored by position here but looked up by enum value in `kindButton`, so `allCases` must
        // list the kinds in value order from 0.
        kinds_[static_cast<std::size_t>(i)] = button;
        // Three to a row: the fifth kind, with `i` 4, lands in row 1, column 1.
        grid->addWidget(button, i / 3, i % 3);
        connect(button, &QAbstractButton::clicked, this, [this, kind] {
            refresh();  // the button's own check state follows the model, never the click
            // An empty result from `pick` means there is nothing to change, and no signal goes
            // out.
            if (const auto picked = transitions::pick(shown_, kind)) Q_EMIT transitionChanged(*picked);
        });
        ++i;
    }
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    column->addLayout(grid);

    description_ = new QLabel(this);
    description_->setWordWrap(true);
    description_->setFont(styledFont(TextStyle::caption, font()));
    Colors::dimText(description_);
    column->addWidget(description_);

    lengthRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(lengthRow_);
    row->setContentsMargins(0, 0, 0, 0);
    lengthLabel_ = new QLabel(lengthRow_);
    slider_ = new QSlider(Qt::Horizontal, lengthRow_);
    // Set before `valueChanged` is connected, since fitting the value into a new range can change
    // it and would emit a transition during construction.
    slider_->setRange(base::clampedRound<int>(kTransitionDurationRange.lower * kSliderTicksPerSecond),
                      base::clampedRound<int>(kTransitionDurationRange.upper * kSliderTicksPerSecond));
    row->addWidget(lengthLabel_);
    row->addWidget(slider_, 1);
    column->addWidget(lengthRow_);
    connect(slider_, &QSlider::valueChanged, this, [this](int ticks) {
        // 125 ticks give 1.25 s; dividing by the integer constant keeps the fraction because
        // `ticks` is cast to double first.
        Q_EMIT transitionChanged(transitions::withLength(shown_, static_cast<double>(ticks) / kSliderTicksPerSecond));
    });
    refresh();
}

void TransitionControls::setTransition(const ClipTransition& transition) {
    shown_ = transition;
    refresh();
}

QAbstractButton* TransitionControls::kindButton(TransitionKind kind) const {
    return kinds_[static_cast<std::size_t>(kind)];
}

// Runs after each `setTransition` and each click on a kind, and writes only to the controls, so it
// can be repeated freely.
void TransitionControls::refresh() {
    for (const TransitionKind kind : base::allCases<TransitionKind>()) {
        QAbstractButton* button = kindButton(kind);
        const QSignalBlocker blocker(button);
        button->setChecked(kind == shown_.kind());
        button->update();
    }
    description_->setText(QString::fromStdString(std::string(help(shown_.kind()))));
    // A plain cut has no length to set, so the whole row goes.
    lengthRow_->setVisible(!shown_.isCut());
    lengthLabel_->setText(QString::fromStdString(transitions::lengthLabel(shown_.duration())));
    // Without the blocker, `setValue` would send a value that came from the owner back out as a
    // user's edit.
    const QSignalBlocker blocker(slider_);
    // During a drag the handle stays under the pointer; writing the owner's value back could pull
    // it away. The label above still follows `shown_`.
    if (!slider_->isSliderDown()) slider_->setValue(base::clampedRound<int>(shown_.duration() * kSliderTicksPerSecond));
}

}  // namespace quarrow::app
