#pragma once

#include <QFrame>

namespace quarrow::app {

/// A small floating panel under a control: a `Qt::Popup` frame, so a click outside it closes it (and is
/// not passed on), as does Escape. Top-level positions belong to the compositor on Wayland: the panel is
/// placed relative to its anchor and kept on the anchor's screen. GUI thread only.
class Popover : public QFrame {
    Q_OBJECT
public:
    explicit Popover(QWidget* parent = nullptr);

    /// Shows the panel under `anchor`, centred on it, moved inside the screen's available area.
    void popup(QWidget* anchor);
    /// The same under a part of `owner` that is no widget of its own (a badge painted in a list row), given
    /// in `owner`'s coordinates.
    void popup(QWidget* owner, const QRect& anchor);

Q_SIGNALS:
    /// The panel closed, however it closed.
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

}  // namespace quarrow::app
