#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>

class QWidget;

namespace quarrow::app {

/// Hears the window manager ask to close the top-level `window` (its title bar's close button) while a modal
/// sheet blocks the window: Qt drops that request unseen, so the window would not answer it at all. `onClose`
/// runs for each such request, once the event that brought it has returned. An unblocked window gets its
/// close event as usual, and nothing here. On X11 (the xcb platform) only, where the request is the
/// WM_DELETE_WINDOW message; elsewhere it hears nothing. GUI thread only.
class BlockedCloseWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    BlockedCloseWatch(QWidget& window, std::function<void()> onClose);
    ~BlockedCloseWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    /// The X server's atoms of the request, for a test without an X server.
    void setAtomsForTesting(std::uint32_t protocols, std::uint32_t deleteWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    std::function<void()> onClose_;
    std::uint32_t protocols_ = 0;     // WM_PROTOCOLS
    std::uint32_t deleteWindow_ = 0;  // WM_DELETE_WINDOW
    bool blocked_ = false;
};

}  // namespace quarrow::app
