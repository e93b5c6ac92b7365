#pragma once

// The snapshot tools' one way of writing a picture (a PNG, named on stdout, or an error naming the file),
// of waiting for the pictures to be ready, and of reading "FILE… [--out DIR]".

#include "Support/Views/Colors.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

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

/// Lets the application run until `done`, or throws after `seconds`.
inline void waitUntil(const std::function<bool()>& done, const char* what, int seconds = 120) {
    const QDeadlineTimer deadline(seconds * 1000);
    while (!done()) {
        if (deadline.hasExpired()) throw std::runtime_error(std::string("timed out waiting for ") + what);
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

/// The main of a tool reading "FILE… [--out DIR]": offscreen unless told otherwise, the application's dark
/// look, between `fewest` and `most` files (0: any number), then `run` with the files and the folder, made
/// first. Exits 2 with the usage line on other arguments, 1 with the error when `run` throws.
inline int snapshotMain(
    int argc, char** argv, const char* name, const char* usage, std::size_t fewest, std::size_t most,
    const std::function<void(const std::vector<std::filesystem::path>& files, const std::filesystem::path& out)>& run) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    app::Colors::useDarkLook();
    std::filesystem::path out = ".";
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.size() < fewest || (most > 0 && files.size() > most)) {
        std::fprintf(stderr, "usage: %s %s [--out DIR]\n", name, usage);
        return 2;
    }
    try {
        std::filesystem::create_directories(out);
        run(files, out);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        return 1;
    }
    return 0;
}

}  // namespace quarrow::tools
