/*
 * Binds a segmented control to the model's workspace mode in both directions: a chosen segment
 * sets the mode, and a change of mode, timeline or posts rebuilds the captions and the selection.
 */
#include "Shell/Views/ModePicker.h"

#include "ApplicationModel/AppModel.h"
#include "Shell/MainWindowRules.h"
#include "Support/Views/SegmentedControl.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

namespace quarrow::app {

ModePicker::ModePicker(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), control_(new SegmentedControl(this)) {
    setFixedWidth(kWidth);
    setAccessibleName(QStringLiteral("Mode"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(control_);
    connect(control_, &SegmentedControl::chosen, this, [this](int index) {
        // The index is a position in the list of cases, and anything outside that list is ignored.
        const auto& cases = enumCases(WorkspaceMode{});
        if (index >= 0 && index < static_cast<int>(cases.size()))
            model_.setMode(cases[static_cast<std::size_t>(index)].value);
    });
    observe(&model_, {AppModel::Field::mode, AppModel::Field::timeline, AppModel::Field::posts}, this,
            [this] { refresh(); });
    refresh();
}

void ModePicker::refresh() {
    // Keeps the control's signals from coming back as a choice and setting the mode while it is
    // only being brought up to date.
    const QSignalBlocker blocker(control_);
    QStringList labels;
    for (const auto& caption : modeCaptions(model_)) labels.append(QString::fromStdString(caption));
    control_->setLabels(labels);
    // Uses the mode's numeric value as the segment index, so the enum's values must run from 0 in
    // the order of its cases.
    control_->setSelectedIndex(static_cast<int>(model_.mode()));
}

}  // namespace quarrow::app
