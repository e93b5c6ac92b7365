#pragma once

#include <QAction>
#include <QKeySequence>
#include <QPointer>

class QAbstractButton;
class QWidget;

namespace quarrow::app {

/// The keyboard shortcut of one control: a window-level action (`Qt::WindowShortcut`, added to `window`)
/// that is enabled exactly while its control is visible and enabled, followed from the control's Show,
/// Hide and EnabledChange events (which Qt also sends when an ancestor is shown, hidden, enabled or
/// disabled). A disabled action never fires and never makes its keys ambiguous, so every layout variant
/// and workspace can carry its own action for the same keys while only the one on screen answers.
///
/// Text widgets take their keys first: a focused line edit, text edit or spin box accepts the
/// ShortcutOverride of printable and cursor keys, so typing "c" or a space never fires a command.
///
/// The action is a child of the control and goes with it. GUI thread only.
class ShortcutAction final : public QAction {
    Q_OBJECT
public:
    ShortcutAction(const QKeySequence& keys, QWidget* control, QWidget* window);

    /// A shortcut that clicks `button`, so the keys and the pointer take the same path.
    static ShortcutAction* clicking(const QKeySequence& keys, QAbstractButton* button, QWidget* window);

    QWidget* control() const { return control_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QPointer<QWidget> control_;
};

}  // namespace quarrow::app
