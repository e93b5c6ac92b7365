/*
 * Lays out a title label and a segmented control in one row.
 */
#include "Support/Views/SegmentedPicker.h"

#include <QHBoxLayout>

namespace quarrow::app {

SegmentedPickerRow::SegmentedPickerRow(const QString& title, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), control_(new SegmentedControl(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(title_);
    row->addWidget(control_, 1);
    title_->setBuddy(control_);
    // The title is a separate label, so assistive tools get it as the control's name.
    control_->setAccessibleName(title);
}

}  // namespace quarrow::app
