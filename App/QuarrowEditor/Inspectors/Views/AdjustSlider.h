#pragma once

#include "QuarrowKit/Render/ImageAdjustments.h"

#include <QWidget>

class QLabel;
class QSlider;

namespace quarrow::app {

/// One picture setting on a stepped slider: the key's title with the value beside it, then a slider over the
/// key's range in the key's steps. Each value the user makes is reported snapped through `valueEdited`; a
/// double-click on the title reports exactly 0. The owner shows the value it keeps with `setValue`, which
/// reports nothing. GUI thread only.
class AdjustSlider final : public QWidget {
    Q_OBJECT
public:
    explicit AdjustSlider(ImageAdjustments::Key key, QWidget* parent = nullptr);

    ImageAdjustments::Key key() const { return key_; }
    void setValue(double value);
    double value() const { return value_; }

    QLabel* titleLabel() const { return title_; }
    QLabel* valueLabel() const { return valueText_; }
    QSlider* slider() const { return slider_; }

Q_SIGNALS:
    void valueEdited(double value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showValue();

    ImageAdjustments::Key key_;
    double value_ = 0;
    QLabel* title_;
    QLabel* valueText_;
    QSlider* slider_;
};

}  // namespace quarrow::app
