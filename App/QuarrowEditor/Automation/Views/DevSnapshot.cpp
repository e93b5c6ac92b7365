#include "Automation/Views/DevSnapshot.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "Support/Views/PlayerView.h"

#include <QBuffer>
#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <cmath>

#include <algorithm>
#include <string>
#include <string_view>

namespace quarrow::app {

namespace {

// The last shown of the visible window-modal dialogs whose parent is `window`: a sheet opened over another
// sheet is that sheet's child, so going down from the main window reaches the innermost.
QDialog* sheetOver(QWidget* window) {
    QDialog* found = nullptr;
    for (QObject* child : window->children()) {
        auto* dialog = qobject_cast<QDialog*>(child);
        if (dialog && dialog->isWindow() && dialog->isVisible() && dialog->windowModality() == Qt::WindowModal)
            found = dialog;
    }
    return found;
}

}  // namespace

std::string DevSnapshot::pictures(const QWidget& shown, double scale) {
    std::string text;
    for (const PlayerView* player : shown.findChildren<PlayerView*>()) {
        const QRectF picture = player->pictureRect();
        if (!player->isVisibleTo(&shown) || picture.isEmpty()) continue;
        const QRectF drawn = picture.translated(player->mapTo(&shown, QPointF(0, 0)));
        const QRect pixels(QPoint(static_cast<int>(std::lround(drawn.left() * scale)),
                                  static_cast<int>(std::lround(drawn.top() * scale))),
                           QSize(static_cast<int>(std::lround(drawn.width() * scale)),
                                 static_cast<int>(std::lround(drawn.height() * scale))));
        text += (text.empty() ? "" : ";") + std::to_string(pixels.x()) + "," + std::to_string(pixels.y()) + "," +
                std::to_string(pixels.width()) + "," + std::to_string(pixels.height());
    }
    return text;
}

QWidget* DevSnapshot::front(const std::vector<QWidget*>& windows) {
    const auto first = std::find_if(windows.begin(), windows.end(),
                                    [](const QWidget* window) { return window && window->isVisible(); });
    if (first == windows.end()) return nullptr;
    QWidget* shown = *first;
    while (QDialog* sheet = sheetOver(shown)) shown = sheet;
    return shown;
}

std::string DevSnapshot::write(const std::vector<QWidget*>& windows, const std::filesystem::path& path) {
    QWidget* shown = front(windows);
    if (!shown) {
        const auto existing = std::count_if(windows.begin(), windows.end(), [](const QWidget* w) { return w; });
        return "snapshot: no visible window (" + std::to_string(existing) + " windows)";
    }
    const std::filesystem::path file = std::filesystem::absolute(path);
    // The picture has device pixels; the line gives the widget's logical size.
    const QPixmap pixmap = shown->grab();
    QImage image = pixmap.toImage();
    image.setText(QStringLiteral("Pictures"), QString::fromStdString(pictures(*shown, pixmap.devicePixelRatio())));
    // Written through the path's own bytes: Qt would take a file name that is not UTF-8 text for another.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return "snapshot: not written: the picture could not be made into a PNG";
    // Whole or not at all, and never opened: a pipe in the file's place would hold the window until something
    // read it, a device would take the picture in place of a file.
    try {
        base::writeFileAtomically(file, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    } catch (const base::FileError& failure) {
        return "snapshot: not written: " + failure.reason();
    }
    return "snapshot: wrote " + file.string() + " " + std::to_string(shown->width()) + "x" +
           std::to_string(shown->height());
}

}  // namespace quarrow::app
