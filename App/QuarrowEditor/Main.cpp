#include "ApplicationModel/AppModel.h"

#include "Automation/LaunchChain.h"
#include "Automation/Views/WindowAutomation.h"
#include "ProjectFiles/MediaLibrary.h"
#include "Shell/ExitBound.h"
#include "Shell/MenuCommands.h"
#include "Shell/TerminationSignals.h"
#include "Shell/Views/AppDelegate.h"
#include "Shell/Views/ContentView.h"
#include "Support/BackgroundTask.h"
#include "Support/LaunchArguments.h"
#include "Support/Output.h"
#include "Support/Scheduler.h"
#include "Support/SettingsStore.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/UDisksVolumes.h"
#include "Support/Views/WheelGuard.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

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
    using namespace quarrow::app;
    const std::string program = argc > 0 && argv[0] ? std::filesystem::path(argv[0]).filename().string() : "olvara";
    // Before the application, which needs a display: the options are read from a terminal as well.
    if (LaunchArguments::fromCommandLine(argc, argv).helpAsked()) {
        std::fputs(LaunchArguments::helpText(program).c_str(), stdout);
        return 0;
    }
    qInstallMessageHandler(writeToStderr);
    QApplication::setApplicationName(QStringLiteral("Olvara"));
    QApplication application(argc, argv);
    // Once Qt has taken out its own options (-platform, -style …): a misspelt option would otherwise open a
    // window that does not do what was asked.
    if (const auto unknown = LaunchArguments::fromCommandLine(argc, argv).unknownOption()) {
        std::fprintf(stderr, "%s: unknown option \"%s\"\nTry \"%s --help\" for the options.\n", program.c_str(),
                     unknown->c_str(), program.c_str());
        return 2;
    }
    // From here SIGTERM and SIGINT wait in a pipe until the event loop takes them up.
    TerminationSignals terminationSignals;
    QApplication::setApplicationDisplayName(QStringLiteral("Olvara"));
    // Docks on X11 and Wayland match the window to org.olvara.Olvara.desktop by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.olvara.Olvara"));
    WorkPools::keepDrawingHelpersToInterface();
    Colors::useDarkLook();
    // Before the first widget, so that every drop-down, slider and number field is under it.
    WheelGuard wheelGuard;
    QApplication::setWindowIcon(Symbols::applicationIcon());

    // Made in the order they depend on each other and destroyed in reverse: the window before the model,
    // the model before its scheduler and preferences.
    // QApplication has taken its own options out of argc and argv; the rest are kept as bytes, since Qt's
    // decoding loses file names that are not UTF-8 text.
    const LaunchArguments arguments = LaunchArguments::fromCommandLine(argc, argv);
    StandardOutput output;
    TimerScheduler scheduler;
    FileSettingsStore store;
    AppModel model(scheduler, store);
    MediaLibrary::of(model).setVolumes(std::make_shared<UDisksVolumes>());
    MenuCommands commands;
    ContentView window(model, commands, scheduler);
    AppDelegate delegate(model, window, scheduler, output, arguments);
    QObject::connect(&terminationSignals, &TerminationSignals::received, &delegate, &AppDelegate::endWithoutAsking);

    // The launch-argument automation: a run from its first step each time the program shows the window,
    // its sleeps cut short when the program hides it. Queued, so that a run starts once the window is up
    // and a hide that follows a show cancels the run that show started.
    WindowAutomation automation(window);
    LaunchChain chain(model, automation, scheduler, output);
    QObject::connect(
        &window, &ContentView::shownByProgram, &chain, [&chain, &arguments] { chain.start(arguments); },
        Qt::QueuedConnection);
    QObject::connect(&window, &ContentView::hiddenByProgram, &chain, &LaunchChain::cancel, Qt::QueuedConnection);

    window.show();
    const int status = application.exec();
    // Work that ignores its stop request ends the process here rather than hold it.
    ExitBound::stopWork();
    // Preferences still being written get what is left of the bound; the store's destructor waits for them.
    store.finishBy(ExitBound::deadline());
    return status;
}
