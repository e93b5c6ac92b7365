#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace quarrow::app {

/// The one rule for the scroll wheel over a setting, for the whole program: a drop-down, a slider or a number
/// field takes the wheel only once the rider has chosen it, by clicking into it or moving to it with Tab, and for
/// as long as it keeps the focus. Until then the wheel passes on to what holds the control, so that scrolling a
/// column with the pointer resting on a setting scrolls the column and changes nothing; the wheel itself never
/// gives such a control the focus, nor does the focus a window hands its first control when it opens.
/// Scroll bars keep the wheel.
///
/// An event filter on the application from construction to destruction, made before the first widget (a
/// widget polished earlier may still take the focus from the wheel). GUI thread only.
class WheelGuard final : public QObject {
    Q_OBJECT
public:
    explicit WheelGuard(QObject* parent = nullptr);

    /// Whether the rule holds for `widget`: a drop-down, a slider that is no scroll bar, or a number field.
    static bool guards(const QWidget& widget);
    /// The control the rider chose and that has the focus now; null when none.
    QWidget* chosen() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusMoved(QWidget* focused, Qt::FocusReason reason);

    QPointer<QWidget> chosen_;
};

}  // namespace quarrow::app
