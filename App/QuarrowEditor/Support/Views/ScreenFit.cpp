#include "Support/Views/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace quarrow::app {

namespace {

// As tall as the common desktops' title bars (about 22 to 37 pixels), with a thin border.
constexpr QMargins kUsualFrame{1, 37, 1, 1};

// The least frame counted, whatever the platform reports.
QMargins leastFrame;

QMargins atLeast(const QMargins& frame, const QMargins& least) {
    return {std::max(frame.left(), least.left()), std::max(frame.top(), least.top()),
            std::max(frame.right(), least.right()), std::max(frame.bottom(), least.bottom())};
}

// The frame the platform reports around a shown window; none before the window manager has framed it.
QMargins reportedFrame(const QWidget& window) {
    if (const QWindow* handle = window.windowHandle(); handle && window.isVisible()) return handle->frameMargins();
    return {};
}

// The screen the window is on: where its middle lies (a platform may not hand a window the screen it was
// moved onto), its parent window's before it shows.
const QScreen* screenOf(const QWidget& window) {
    const QWidget& placed = !window.isVisible() && window.parentWidget() ? *window.parentWidget()->window() : window;
    if (const QScreen* at = QGuiApplication::screenAt(placed.geometry().center())) return at;
    return placed.screen();
}

class ScreenKeeper final : public QObject {
public:
    ScreenKeeper(QWidget& window, std::function<void(QSize)> onRoom)
        : QObject(&window), window_(window), onRoom_(std::move(onRoom)) {
        window.installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == watched_ && event->type() == QEvent::Expose) {
            // A manager may frame the window after its show, move and activation have passed: once it is on
            // screen the frame is the manager's, and a sheet sized for another frame is fitted again.
            if (windowFrame(window_) != frame_)
                QMetaObject::invokeMethod(
                    this, [this] { fit(); }, Qt::QueuedConnection);
            return false;
        }
        if (watched != &window_) return false;
        switch (event->type()) {
        case QEvent::Show:
            watchScreen();
            // Once shown: a dialog places itself over its parent after this event has passed here, and only
            // while nobody else has moved it.
            QMetaObject::invokeMethod(
                this, [this] { fit(); }, Qt::QueuedConnection);
            break;
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            fit();
            break;
        case QEvent::Move:
        case QEvent::WindowActivate:
            // A move of the rider's own is left alone; the one that comes with the manager's frame is not.
            if (windowFrame(window_) != frame_) fit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watchScreen() {
        QWindow* handle = window_.windowHandle();
        if (!handle || handle == watched_) return;
        watched_ = handle;
        handle->installEventFilter(this);
        connect(handle, &QWindow::screenChanged, this, [this] { fit(); });
    }

    void fit() {
        if (fitting_) return;
        const QScopedValueRollback<bool> fitting(fitting_, true);
        frame_ = windowFrame(window_);
        const QSize room = roomOnScreen(window_);
        if (onRoom_) onRoom_(room);
        const QScreen* screen = screenOf(window_);
        if (!screen || !window_.isVisible() ||
            (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
            return;
        const QRect area = screen->availableGeometry();
        const QSize size = window_.size().boundedTo(room).expandedTo(window_.minimumSize());
        QRect framed = QRect(window_.geometry().topLeft(), size).marginsAdded(frame_);
        // Inside the area; where it cannot be whole, its title bar is.
        framed.moveLeft(std::max(area.left(), std::min(framed.left(), area.right() + 1 - framed.width())));
        framed.moveTop(std::max(area.top(), std::min(framed.top(), area.bottom() + 1 - framed.height())));
        const QRect placed = framed.marginsRemoved(frame_);
        if (placed != window_.geometry()) window_.setGeometry(placed);
    }

    QWidget& window_;
    std::function<void(QSize)> onRoom_;
    QPointer<QWindow> watched_;
    QMargins frame_;
    bool fitting_ = false;
};

}  // namespace

QMargins windowFrame(const QWidget& window) {
    if (window.windowFlags() & Qt::FramelessWindowHint) return {};
    if (const QMargins frame = reportedFrame(window); !frame.isNull()) return atLeast(frame, leastFrame);
    // Not framed yet. A window manager frames a program's windows alike: a sheet sized before it shows counts
    // the borders of the window it opens over, which a usual title bar alone may undercount.
    QMargins frame = kUsualFrame;
    if (const QWidget* parent = window.parentWidget()) frame = atLeast(frame, reportedFrame(*parent->window()));
    return atLeast(frame, leastFrame);
}

void setLeastWindowFrameForTesting(const QMargins& frame) { leastFrame = frame; }

QSize roomOnScreen(const QWidget& window) {
    const QScreen* screen = screenOf(window);
    if (!screen) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    return screen->availableGeometry().size().shrunkBy(windowFrame(window)).expandedTo(QSize(1, 1));
}

void keepOnScreen(QWidget& window, std::function<void(QSize room)> onRoom) {
    new ScreenKeeper(window, std::move(onRoom));
}

}  // namespace quarrow::app
