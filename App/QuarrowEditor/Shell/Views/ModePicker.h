#pragma once

#include <QWidget>

namespace quarrow::app {

class AppModel;
class SegmentedControl;

/// The workspace switch of the toolbar: one segment per workspace mode, "Timeline (3)" and "Publish (1)"
/// counting the working timeline's clips and the project's posts live; a click sets the model's mode at
/// once. 430 pixels wide at every window width. GUI thread only; the model must outlive it.
class ModePicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 430;

    explicit ModePicker(AppModel& model, QWidget* parent = nullptr);

    SegmentedControl* control() const { return control_; }

private:
    void refresh();

    AppModel& model_;
    SegmentedControl* control_;
};

}  // namespace quarrow::app
