#pragma once

#include <QWidget>

#include <optional>

namespace quarrow::app {

/// The thin handle between the ride editor's preview and its bottom panel: a hairline with a grip, 10 high
/// across the full width. A drag of at least 1 pixel reports its vertical travel (window pixels since the
/// press, downwards positive) on every move and `released` at its end; a double-click asks to fit the
/// content again. It holds no height: the panel does. GUI thread only.
class PanelResizeHandle final : public QWidget {
    Q_OBJECT
public:
    explicit PanelResizeHandle(QWidget* parent = nullptr);

    QSize sizeHint() const override;

Q_SIGNALS:
    void dragged(double dy);
    void released();
    void reset();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::optional<double> pressY_;
    bool dragging_ = false;
};

}  // namespace quarrow::app
