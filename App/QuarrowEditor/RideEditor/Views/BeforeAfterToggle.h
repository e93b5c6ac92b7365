#pragma once

#include <QToolButton>

namespace quarrow::app {

class AppModel;

/// The toolbar switch of the before/after view of the picture settings (the ride editor's and the photo
/// editor's): on while the model's `beforeAfter` is, with the backslash key while it is on screen and
/// enabled. Writes the model only when the value differs. GUI thread only.
class BeforeAfterToggle final : public QToolButton {
    Q_OBJECT
public:
    /// `window` carries the shortcut (the window the toggle shows in).
    BeforeAfterToggle(AppModel& model, QWidget* window, QWidget* parent = nullptr);

private:
    void refresh();

    AppModel& model_;
};

}  // namespace quarrow::app
