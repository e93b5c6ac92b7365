#pragma once

#include <QToolButton>

namespace quarrow::app {

/// The toolbar switch of the before/after view of the picture settings (the ride editor's and the photo
/// editor's), with the backslash key while it is on screen and enabled. Its host keeps it showing the
/// model's `beforeAfter` (`setOn`) and writes the model from `switched`. GUI thread only.
class BeforeAfterToggle final : public QToolButton {
    Q_OBJECT
public:
    /// `window` carries the shortcut (the window the toggle shows in).
    explicit BeforeAfterToggle(QWidget* window, QWidget* parent = nullptr);

    /// Shows `on` without announcing it.
    void setOn(bool on);

Q_SIGNALS:
    /// The user switched the view (click or key).
    void switched(bool on);
};

}  // namespace quarrow::app
