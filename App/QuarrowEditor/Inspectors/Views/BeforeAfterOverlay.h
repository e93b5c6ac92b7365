#pragma once

#include <QWidget>

namespace quarrow::app {

/// The before/after divider over a preview's picture: a white vertical bar with a round handle and the
/// "Before" and "After" tags along the top. A press anywhere moves it there and a drag carries it, kept
/// within the picture; it reports each new place through `splitChanged` and is handed the place the host
/// keeps. It does not touch the picture: the host hands the split to the renderer. GUI thread only.
class BeforeAfterOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit BeforeAfterOverlay(QWidget* parent = nullptr);

    /// The divider's place, 0 (left edge) … 1 (right edge).
    void setSplit(double fraction);
    double split() const { return split_; }

Q_SIGNALS:
    void splitChanged(double fraction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void follow(double x);

    double split_ = 0.5;
};

}  // namespace quarrow::app
