#pragma once

#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QDoubleSpinBox;
class QSlider;

namespace quarrow::app {

/// How long a photo shows and whether it slowly zooms, in one row: "Show for", a slider over 1 … 30 s that
/// writes half seconds, a stepper of half seconds titled "4.0 s", and the "Slow zoom" switch. Bound by its
/// host (the photo editor, the timeline's photo clip editor): the host shows its values with the setters,
/// which announce nothing, and writes what the signals say. In a column too narrow for the row, "Slow zoom"
/// goes on a line of its own under the rest. GUI thread only.
class PhotoTimingControls final : public QWidget {
    Q_OBJECT
public:
    explicit PhotoTimingControls(QWidget* parent = nullptr);

    void setDuration(double seconds);
    void setSlowZoom(bool on);

    QSlider* slider() const { return slider_; }
    QDoubleSpinBox* stepper() const { return stepper_; }
    QCheckBox* slowZoomSwitch() const { return slowZoom_; }
    bool isWrapped() const { return wrapped_; }

    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// A new show time, already on the half-second grid within 1 … 30.
    void durationChanged(double seconds);
    void slowZoomChanged(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The width the controls need on one line.
    int oneLineWidth() const;
    void place(int width);

    QHBoxLayout* row_;
    QHBoxLayout* second_;
    QWidget* title_;
    QSlider* slider_;
    QDoubleSpinBox* stepper_;
    QCheckBox* slowZoom_;
    bool wrapped_ = false;
};

}  // namespace quarrow::app
