#pragma once

#include "QuarrowKit/Render/Transition.h"

#include <QWidget>

#include <array>

class QAbstractButton;
class QLabel;
class QSlider;

namespace quarrow::app {

/// The picker of a transition's kind and length: the six kinds in a grid of three columns, the shown
/// kind's description under it and, for every kind but a cut, a length slider (0.2 … 2.0 s, written to
/// the nearest tenth). Used by the transition popover for one cut and by the timeline inspector for the
/// default transition.
///
/// Bound like a two-way binding: the host shows the model's value with `setTransition` and writes what
/// `transitionChanged` hands it; the picker keeps no copy of its own beyond what it shows. A click on a
/// new kind gives that kind at its standard length; a click on the shown kind gives nothing. GUI thread
/// only.
class TransitionControls final : public QWidget {
    Q_OBJECT
public:
    explicit TransitionControls(QWidget* parent = nullptr);

    void setTransition(const ClipTransition& transition);
    const ClipTransition& transition() const { return shown_; }

    QAbstractButton* kindButton(TransitionKind kind) const;
    QSlider* lengthSlider() const { return slider_; }
    QLabel* lengthLabel() const { return lengthLabel_; }
    QLabel* descriptionLabel() const { return description_; }

Q_SIGNALS:
    void transitionChanged(const quarrow::ClipTransition& transition);

private:
    void refresh();

    ClipTransition shown_;
    std::array<QAbstractButton*, 6> kinds_{};
    QLabel* description_ = nullptr;
    QWidget* lengthRow_ = nullptr;
    QLabel* lengthLabel_ = nullptr;
    QSlider* slider_ = nullptr;
};

}  // namespace quarrow::app
