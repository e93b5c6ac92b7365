#pragma once

#include <QMargins>
#include <QSize>

#include <functional>

class QWidget;

namespace quarrow::app {

/// The title bar and borders a window manager puts around a top-level window, as the platform reports them
/// once the window is framed. Before that, and where the platform reports none (a manager that has not framed
/// the window yet), a title bar of usual height, and at least the frame of the window it opens over, since a
/// manager frames a program's windows alike: a window sized for the screen before it is framed must still fit
/// once it is.
QMargins windowFrame(const QWidget& window);

/// Counts at least `frame` around every window from now on: the offscreen platform reports a frame of two
/// pixels where a window manager's title bar would be.
void setLeastWindowFrameForTesting(const QMargins& frame);

/// The largest size `window` (a top-level) can take with its frame inside the available area of its screen (the
/// screen its middle is on; its parent's before it shows).
QSize roomOnScreen(const QWidget& window);

/// Keeps the top-level `window` inside the available area of its screen with its frame, from now on: when it
/// shows, when the window manager frames it (the move, activation or exposure that follows) and whenever it is
/// moved or resized, a window larger than the room is made to fit and a frame past the area's edges is moved
/// inside.
/// `onRoom` runs first with the room there is (to set a least size that fits); the window's content must be
/// able to shrink to the room (a sheet's rows scroll), else it keeps its least size. A maximised or full-screen
/// window is left to the window manager. GUI thread only.
void keepOnScreen(QWidget& window, std::function<void(QSize room)> onRoom = {});

}  // namespace quarrow::app
