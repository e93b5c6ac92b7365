/*
 * Combines two filters to notice a close request that reaches a blocked window. The ordinary event
 * filter on the window keeps blocked_ up to date; the application-wide native filter reads raw xcb
 * events and, while blocked_ is set, queues onClose_ for a matching message. The atoms are fetched
 * once in the constructor and stay 0 without an X11 connection, which switches the native filter
 * off.
 */
#include "Support/Views/BlockedCloseWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace quarrow::app {

namespace {

// The server's number for `name`, or 0 when it cannot tell.
std::uint32_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    // xcb allocates the reply with malloc and leaves it to the caller, hence free as the deleter.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : 0;
}

}  // namespace

BlockedCloseWatch::BlockedCloseWatch(QWidget& window, std::function<void()> onClose)
    : QObject(&window), window_(window), onClose_(std::move(onClose)) {
    if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t* connection = x11->connection()) {
            protocols_ = atom(connection, "WM_PROTOCOLS");
            deleteWindow_ = atom(connection, "WM_DELETE_WINDOW");
        }
    }
    window_.installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

BlockedCloseWatch::~BlockedCloseWatch() { QCoreApplication::instance()->removeNativeEventFilter(this); }

void BlockedCloseWatch::setAtomsForTesting(std::uint32_t protocols, std::uint32_t deleteWindow) {
    protocols_ = protocols;
    deleteWindow_ = deleteWindow;
}

bool BlockedCloseWatch::eventFilter(QObject* watched, QEvent* event) {
    // Qt tells a window when a modal window starts and stops blocking it.
    if (watched == &window_ && event->type() == QEvent::WindowBlocked) blocked_ = true;
    if (watched == &window_ && event->type() == QEvent::WindowUnblocked) blocked_ = false;
    return QObject::eventFilter(watched, event);
}

bool BlockedCloseWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // windowHandle() is tested before winId() is called below, because winId() would create a
    // native window if there were none yet.
    if (!blocked_ || protocols_ == 0 || eventType != "xcb_generic_event_t" || !window_.windowHandle()) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, so it is masked off: 161 & 0x7f is 33,
    // the client message code.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    // WM_PROTOCOLS messages share one type; the first data word tells a close request from the
    // others, such as a ping.
    if (request->format != 32 || request->type != protocols_ || request->data.data32[0] != deleteWindow_ ||
        request->window != static_cast<xcb_window_t>(window_.winId()))
        return false;
    // Qt goes on to drop it; the answer waits until it has.
    QMetaObject::invokeMethod(
        this, [this] { onClose_(); }, Qt::QueuedConnection);
    // The message is left unclaimed for Qt. The queued call is tied to this object and is dropped
    // if the object is destroyed first.
    return false;
}

}  // namespace quarrow::app
