#pragma once

// What a change repaints: the region each watched widget painted, and whether the window as the screen
// shows it still matches the window drawn afresh. For the offscreen platform, whose screen grabs read the
// window's backing store.

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <map>
#include <string>

namespace quarrow::app::testing {

/// Keeps, for each widget it watches, the region it painted since the last `clear`.
class PaintLog final : public QObject {
public:
    void watch(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted(const QWidget* widget) const {
        const auto found = painted_.find(widget);
        return found == painted_.end() ? QRegion() : found->second;
    }
    void clear() { painted_.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted_[static_cast<QWidget*>(watched)] += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    std::map<const QWidget*, QRegion> painted_;
};

/// "0,0 200×96; 0,59 200×3" for a failure's message.
inline std::string text(const QRegion& region) {
    std::string result;
    for (const QRect& r : region) {
        if (!result.empty()) result += "; ";
        result += std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "×" +
                  std::to_string(r.height());
    }
    return result.empty() ? "nothing" : result;
}

/// Lets the event loop deliver what a change posted: a queued scroll, the layout it brings, the repaint.
inline void deliverPaints() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

/// Pixels of `window` as the screen shows it that differ from the window drawn afresh: what repaints of
/// parts of it left stale.
inline int stalePixels(QWidget& window) {
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != drawn.size()) return shown.width() * shown.height();
    int stale = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) stale += shown.pixel(x, y) != drawn.pixel(x, y) ? 1 : 0;
    return stale;
}

}  // namespace quarrow::app::testing
