#pragma once

// The snapshot tools' one way of writing a picture: a PNG, named on stdout, or an error naming the file.

#include <QApplication>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace quarrow::tools {

inline void save(const QPixmap& picture, const std::filesystem::path& path) {
    if (!picture.save(QString::fromStdString(path.string()), "PNG")) {
        throw std::runtime_error("cannot write " + path.string());
    }
    std::printf("wrote %s %dx%d\n", path.c_str(), picture.width(), picture.height());
}

/// Lets the layout settle (rows shown or hidden, texts taking another line), then writes the widget.
inline void save(QWidget& widget, const std::filesystem::path& path) {
    for (int round = 0; round < 20; ++round) QApplication::processEvents(QEventLoop::AllEvents, 10);
    save(widget.grab(), path);
}

}  // namespace quarrow::tools
