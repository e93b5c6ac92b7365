#pragma once

#include "Platform/Foundation/Date.h"

#include <QDialog>

#include <array>
#include <memory>

class QDateTimeEdit;
class QLabel;
class QPushButton;
class QToolButton;

namespace quarrow::app {

class ActivityItem;
class AppModel;

/// The sheet that corrects when an activity recording started: a date picker to the minute, shift buttons
/// of a day, an hour, a minute and a second either way (seconds change only by them), the recorded start
/// with the shift from it, and Reset, Cancel and Apply. The shift is taken between instants, so a change of
/// the clocks between the dates adds nothing; in an hour the clocks repeat, the picker keeps the occurrence the
/// start is on. Apply hands the shift to `ActivityLinks::setTimeShift` (one undo
/// step that lines the activity's clips up again) and closes at once; Cancel and Escape change nothing.
/// Window-modal; GUI thread only; the model must outlive it.
class ActivityTimeSheet final : public QDialog {
    Q_OBJECT
public:
    ActivityTimeSheet(AppModel& model, std::shared_ptr<ActivityItem> item, QWidget* parent = nullptr);

    /// The start being edited and its shift from the recorded start, in seconds.
    base::Date start() const;
    double shift() const { return shift_; }

    QDateTimeEdit& picker() const { return *picker_; }
    /// The shift buttons in the order of `kTimeShiftSteps`.
    QToolButton& shiftButton(std::size_t index) const { return *shiftButtons_.at(index); }
    QPushButton& resetButton() const { return *reset_; }
    QPushButton& applyButton() const { return *apply_; }
    QPushButton& cancelButton() const { return *cancel_; }
    QLabel& shiftLabel() const { return *shiftText_; }

private:
    void setShift(double shift);
    void refresh();
    void apply();

    AppModel& model_;
    std::shared_ptr<ActivityItem> item_;
    // The edited start is kept as its shift from the recorded start: a shift applied unchanged is the very
    // value in force, which a difference of two dates some 1.7e9 s from 1970 would not give back exactly.
    double shift_ = 0;
    QDateTimeEdit* picker_ = nullptr;
    std::array<QToolButton*, 8> shiftButtons_{};
    QLabel* shiftText_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
};

}  // namespace quarrow::app
