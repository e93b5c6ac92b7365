#pragma once

#include <QWidget>

#include <cstddef>

class QLabel;
class QPushButton;

namespace quarrow::app {

class AppModel;
class TransitionControls;

/// The content of a cut's popover: "Clip i → Clip i+1" with whether the cut has its own transition, the
/// picker bound to the cut (picking what the default is makes the cut use the default again), and "Use
/// Default" and "Use for All Cuts". Writes straight into the model; reads it again on every change.
/// GUI thread only.
class TransitionPopover final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;

    TransitionPopover(AppModel& model, std::size_t index, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* stateLabel() const { return state_; }
    TransitionControls* controls() const { return controls_; }
    QPushButton* useDefaultButton() const { return useDefault_; }
    QPushButton* useForAllButton() const { return useForAll_; }

private:
    void refresh();

    AppModel& model_;
    std::size_t index_;
    QLabel* title_ = nullptr;
    QLabel* state_ = nullptr;
    TransitionControls* controls_ = nullptr;
    QPushButton* useDefault_ = nullptr;
    QPushButton* useForAll_ = nullptr;
};

}  // namespace quarrow::app
