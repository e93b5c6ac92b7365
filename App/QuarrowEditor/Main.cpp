#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"

#include <QApplication>
#include <QStyleFactory>

#include <cstdio>

namespace {

// Qt's messages go to stderr and nowhere else: a Qt built with journald support would otherwise send them
// to the system log whenever stderr is not a terminal.
void writeToStderr(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(writeToStderr);
    QApplication::setApplicationName(QStringLiteral("Olvara"));
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Olvara"));
    // Docks on X11 and Wayland match the window to org.olvara.Olvara.desktop by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.olvara.Olvara"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(quarrow::app::Colors::darkPalette());
    QApplication::setWindowIcon(quarrow::app::Symbols::applicationIcon());

    // TODO(step "Shell and main window"): make the one AppModel and its ContentView here, show the window
    // and run application.exec(); until that step the program sets itself up, says so and ends.
    std::fputs("Olvara: the editor's window is not built yet.\n", stderr);
    return 0;
}
