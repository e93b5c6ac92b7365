/*
 * Builds the popover for one cut and keeps it in step with the model. The click and picker
 * handlers only write to the model through the `transitions` functions and touch no widget
 * themselves. The observer set up in the constructor then calls `refresh`, which reads the cut
 * again and fills the state text, the picker and the default button.
 */
#include "TimelineWorkspace/Views/TransitionPopover.h"

#include "ApplicationModel/AppModel.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Typography.h"
#include "TimelineWorkspace/TransitionControlsRules.h"
#include "TimelineWorkspace/Views/TransitionControls.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarrow::app {

// Keeps a reference to `model`, which must therefore outlive the popover. The title is set just
// once, since `index_` stays the same.
TransitionPopover::TransitionPopover(AppModel& model, std::size_t index, QWidget* parent)
    : QWidget(parent), model_(model), index_(index) {
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    title_ = new QLabel(QString::fromStdString(transitions::popoverTitle(index)), this);
    title_->setFont(styledFont(TextStyle::headline, font()));
    state_ = new QLabel(this);
    state_->setFont(styledFont(TextStyle::caption, font()));
    Colors::dimText(state_);
    header->addWidget(title_);
    header->addStretch(1);
    header->addWidget(state_);
    column->addLayout(header);

    controls_ = new TransitionControls(this);
    column->addWidget(controls_);
    connect(controls_, &TransitionControls::transitionChanged, this,
            [this](const ClipTransition& value) { transitions::write(model_, index_, value); });

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    column->addWidget(divider);

    auto* buttons = new QHBoxLayout;
    useDefault_ = new QPushButton("Use Default", this);
    useForAll_ = new QPushButton("Use for All Cuts", this);
    useForAll_->setToolTip(transitions::kUseForAllHelp);
    for (QPushButton* button : {useDefault_, useForAll_}) {
        button->setFont(styledFont(TextStyle::callout, font()));
        // In a dialog, Return would otherwise press an auto-default button and change the model.
        button->setAutoDefault(false);
    }
    buttons->addWidget(useDefault_);
    buttons->addStretch(1);
    buttons->addWidget(useForAll_);
    column->addLayout(buttons);
    connect(useDefault_, &QPushButton::clicked, this, [this] { transitions::useDefault(model_, index_); });
    connect(useForAll_, &QPushButton::clicked, this, [this] { transitions::useForAllCuts(model_, index_); });

    // The default is watched too, because the Use Default tooltip is built from the model alone,
    // not from this cut.
    observe(&model_, {AppModel::Field::timeline, AppModel::Field::defaultTransition}, this, [this] { refresh(); });
    // Comes last: `refresh` uses the widget pointers unchecked.
    refresh();
}

void TransitionPopover::refresh() {
    const auto cut = transitions::cut(model_, index_);
    state_->setText(QString::fromStdString(transitions::popoverState(model_, index_)));
    controls_->setTransition(cut.effective);
    // A cut with no transition of its own has nothing to drop, so the button is off.
    useDefault_->setEnabled(cut.own.has_value());
    useDefault_->setToolTip(QString::fromStdString(transitions::useDefaultHelp(model_)));
}

}  // namespace quarrow::app
