#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QSlider;

namespace quarrow::app {

/// The switch and slider of the fade from black at the montage's start or to black at its end: switched
/// on while the length is above 0; switching it on sets the standard length, off sets 0; the slider
/// (0.2 … 4.0 s in tenths) shows only while it is on.
///
/// Bound like a two-way binding: the host shows the model's length with `setSeconds` and writes what
/// `secondsChanged` hands it (`AppModel::setStartFade` or `setEndFade`). GUI thread only.
class FadeControl final : public QWidget {
    Q_OBJECT
public:
    FadeControl(const QString& title, double standard, QWidget* parent = nullptr);

    void setSeconds(double seconds);
    double seconds() const { return seconds_; }

    QCheckBox* toggle() const { return toggle_; }
    QSlider* slider() const { return slider_; }
    QLabel* lengthLabel() const { return lengthLabel_; }

Q_SIGNALS:
    void secondsChanged(double seconds);

private:
    void refresh();

    double standard_;
    double seconds_ = 0;
    QCheckBox* toggle_ = nullptr;
    QWidget* lengthRow_ = nullptr;
    QLabel* lengthLabel_ = nullptr;
    QSlider* slider_ = nullptr;
};

}  // namespace quarrow::app
