#include "Shell/Views/AppDelegate.h"

#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RunningWork.h"
#include "Export/Views/ExportSheet.h"
#include "Platform/Foundation/AtomicFile.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "Shell/MenuCommands.h"
#include "Shell/QuitDecision.h"
#include "Shell/Views/ContentQuitWindow.h"
#include "Shell/Views/ContentView.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingOutput.h"
#include "Support/Views/Alert.h"
#include "Support/Views/BlockedCloseWatch.h"
#include "Support/WaitFor.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;
using testing::waitFor;

struct Quitting : testing::ModelFixture {
    MenuCommands commands;
    ContentView window{model, commands, scheduler};
    testing::RecordingOutput output;
    quarrow::testing::ScratchDirectory scratch;
    int exits = 0;
    std::unique_ptr<AppDelegate> delegate;

    explicit Quitting(std::vector<std::string> arguments = {}) {
        model.settings().setProjectsFolder(scratch / "Projects");
        arguments.insert(arguments.begin(), "olvara");
        delegate = std::make_unique<AppDelegate>(model, window, scheduler, output, LaunchArguments(arguments),
                                                 [this] { ++exits; });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~Quitting() {
        // A box standing alone is nobody's child.
        delete question();
    }
    Alert* question() const { return delegate->quitWindow().question(); }
    QDialog* saveSheet() const {
        for (auto* sheet : window.findChildren<QDialog*>(QStringLiteral("SaveProjectSheet")))
            if (sheet->isVisible()) return sheet;
        return nullptr;
    }
    /// An export that ends at the next step of the clock once asked to stop, or never.
    void runExport(bool ignoresStop) {
        auto state = std::make_shared<TaskHandle::State>();
        auto ticket = std::make_shared<RunningWork::Ticket>(
            RunningWork::of(model).add(WorkKind::videoExport, [state] { TaskHandle(state).cancel(); }));
        stoppers.push_back([state, ticket, ignoresStop] {
            if (!ignoresStop && state->stop.stop_requested()) ticket->reset();
        });
    }
    /// The window manager's close of the window (its title bar's close button) as X11 sends it, which the
    /// offscreen platform never does.
    void closeByWindowManager() {
        constexpr std::uint32_t kProtocols = 301;
        constexpr std::uint32_t kDeleteWindow = 302;
        window.blockedCloseWatch()->setAtomsForTesting(kProtocols, kDeleteWindow);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = static_cast<xcb_window_t>(window.winId());
        message.type = kProtocols;
        message.data.data32[0] = kDeleteWindow;
        qintptr result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &message, &result);
    }
    void advance(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.05) {
            for (auto& stopper : stoppers) stopper();
            scheduler.advance(0.05);
        }
    }
    std::vector<std::function<void()>> stoppers;
};

TEST(QuitWindow, AQuestionGoesOnTheInnermostShownSheetOrStandsAloneWithoutAWindow) {
    struct Row {
        const char* name;
        // Arranges the window; returns the widget the question must sit on (null: none, application-modal).
        std::function<QWidget*(Quitting&)> arrange;
    };
    const auto dialog = [](QWidget* parent, Qt::WindowModality modality, bool shown) {
        auto* made = new QDialog(parent);
        made->setWindowModality(modality);
        made->setAttribute(Qt::WA_DeleteOnClose);
        if (shown) made->show();
        return made;
    };
    const Row rows[] = {
        {"nothing over the window", [](Quitting& q) -> QWidget* { return &q.window; }},
        {"the Save sheet",
         [](Quitting& q) -> QWidget* {
             q.model.setSaveSheet(SaveSheetRequest::save());
             return q.saveSheet();
         }},
        {"a sheet over the Save sheet, shown after a hidden one and beside a modeless window",
         [&](Quitting& q) -> QWidget* {
             q.model.setSaveSheet(SaveSheetRequest::save());
             QDialog* sheet = q.saveSheet();
             QDialog* inner = dialog(sheet, Qt::WindowModal, true);
             dialog(sheet, Qt::WindowModal, false);
             dialog(&q.window, Qt::NonModal, true);
             return inner;
         }},
        {"the window closed",
         [](Quitting& q) -> QWidget* {
             q.window.hide();
             return nullptr;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Quitting q;
        QWidget* over = row.arrange(q);
        std::optional<int> response;
        q.delegate->quitWindow().ask(QuitDecision::saveQuestion("Coast"), [&](int r) { response = r; });
        QPointer<Alert> alert = q.question();
        ASSERT_TRUE(alert);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->parentWidget(), over);
        EXPECT_EQ(alert->windowModality(), over ? Qt::WindowModal : Qt::ApplicationModal);
        EXPECT_EQ(alert->text(), QString::fromUtf8("Save changes to \u201cCoast\u201d before quitting?"));
        EXPECT_EQ(alert->printedTitles(), (QStringList{"Save", "Don't Save", "Cancel"}));

        q.delegate->quitWindow().pressButton(1);
        // Answered once the box has gone, so that a next question cannot land on it.
        EXPECT_FALSE(response);
        ASSERT_TRUE(waitFor([&] { return response.has_value(); }));
        EXPECT_EQ(*response, 1001);
        EXPECT_FALSE(alert && alert->isVisible());
    }
}

TEST(QuitWindow, TheCloseButtonAndFileQuitAreQuitRequestsThatTheAnswerDecides) {
    struct Row {
        const char* name;
        bool edited;
        bool saveSheetOpen;
        bool byCloseButton;
        std::optional<int> press;  // none: no question
        int exits;
    };
    const Row rows[] = {
        {"nothing unsaved: ends at once", false, false, true, std::nullopt, 1},
        {"close button, Don't Save", true, false, true, 1, 1},
        {"close button, Cancel", true, false, true, 2, 0},
        {"File ▸ Quit over the Save sheet, Don't Save", true, true, false, 1, 1},
        {"File ▸ Quit over the Save sheet, Cancel", true, true, false, 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Quitting q;
        if (row.edited) q.addRide();
        if (row.saveSheetOpen) q.model.setSaveSheet(SaveSheetRequest::save());
        QWidget* over = row.saveSheetOpen ? static_cast<QWidget*>(q.saveSheet()) : &q.window;
        if (row.byCloseButton) {
            EXPECT_FALSE(q.window.close());  // the window stays until the quit is granted
        } else {
            QAction* quit = q.delegate->quitWindow().quitAction();
            ASSERT_TRUE(quit);
            EXPECT_EQ(q.delegate->quitWindow().quitItemTitle(), "Quit");
            quit->trigger();
        }
        EXPECT_TRUE(q.window.isVisible());
        if (!row.press) {
            EXPECT_FALSE(q.question());
            EXPECT_EQ(q.exits, row.exits);
            continue;
        }
        ASSERT_TRUE(q.question());
        EXPECT_EQ(q.question()->parentWidget(), over);
        // A second request while the first is asked opens nothing new.
        const QPointer<Alert> first = q.question();
        q.window.requestQuit();
        EXPECT_EQ(q.question(), first.data());

        q.question()->press(*row.press);
        ASSERT_TRUE(waitFor([&] { return !q.delegate->decision().asking(); }));
        EXPECT_EQ(q.exits, row.exits);
        EXPECT_FALSE(q.model.projectURL());  // Don't Save saves nothing
        if (row.exits == 0) {
            // Stayed open: the next request asks again.
            q.window.requestQuit();
            EXPECT_TRUE(q.question() && q.question() != first.data());
        }
    }
}

TEST(QuitWindow, TheSaveQuestionAfterTheStopQuestionSitsOnTheWindowNotOnTheClosingBox) {
    Quitting q;
    q.addRide();
    q.runExport(false);
    q.window.requestQuit();
    const QPointer<Alert> stop = q.question();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->text(), QStringLiteral("Stop rendering a video?"));
    stop->press(0);
    ASSERT_TRUE(waitFor([&] { return q.question() && q.question() != stop.data(); }));
    QPointer<Alert> save = q.question();
    EXPECT_EQ(save->parentWidget(), &q.window);
    ASSERT_TRUE(waitFor([&] { return !stop; }));
    ASSERT_TRUE(save && save->isVisible());
    // Nothing is stopped before the last answer.
    EXPECT_EQ(RunningWork::of(q.model).count(WorkKind::videoExport), 1u);

    save->press(1);
    ASSERT_TRUE(waitFor([&] { return !save; }));
    QCoreApplication::processEvents();
    q.advance(0.2);
    EXPECT_TRUE((RunningWork::of(q.model).count(WorkKind::videoExport) == 0));
    EXPECT_EQ(q.exits, 1);
}

// Stands in for the exporter: reports a tenth done, then holds until stopped.
ExportWriter heldUntilStopped() {
    return [](const BuiltComposition&, const ExportPreset&, const std::filesystem::path& to, const base::NumberedName&,
              const std::function<void(double)>& progress, std::stop_token stop) {
        progress(0.1);
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        never.wait(lock, stop, [] { return false; });
        return to;
    };
}

// While the Export sheet exports, Ctrl+Q and the close button of the window under it are the window's quit
// request, as during a post's render: the question to stop the rendering shows over the sheet. Cancel leaves the
// export running and the sheet open; Stop and Quit stops the export and ends the program. Escape and the sheet's own
// close button, which a rider presses to have the sheet out of the way, offered to quit the editor: they ask only
// whether to stop the export, and Stop Export stops it with the editor left open.
TEST(QuitWindow, TheExportSheetAsksToStopItsExportOnQuitAndCloseAndEscapeNeverQuits) {
    Quitting q;
    q.model.settings().setExportsFolder(q.scratch / "Exports");
    const auto openSheet = [&q] {
        ExportSubject subject{"Ridge Loop \u00b7 clip 0:00\u20131:00",
                              60,
                              "Ridge Loop",
                              [](const ExportPreset&, std::stop_token) { return BuiltComposition{}; },
                              {}};
        auto* workspace = new QWidget(&q.window);  // a workspace opens the sheet from inside the window
        const QPointer<ExportSheet> sheet = openExportSheet(workspace, q.model, std::move(subject));
        sheet->setWriterForTesting(heldUntilStopped());
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
        sheet->start();
        EXPECT_TRUE(waitFor([&] { return sheet->progress() == 0.1; }));
        return sheet;
    };
    QPointer<ExportSheet> sheet = openSheet();
    ASSERT_TRUE(sheet && sheet->isExporting());
    // The desktops' Ctrl+Q: the offscreen platform binds no key to Quit.
    QAction* quit = q.delegate->quitWindow().quitAction();
    ASSERT_TRUE(quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    const struct {
        const char* name;
        std::function<void()> act;
    } requests[] = {
        {"Ctrl+Q", [&] { QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier); }},
        {"the window's close button", [&] { q.closeByWindowManager(); }},
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request.name);
        request.act();
        ASSERT_TRUE(waitFor([&] { return q.question() && q.question()->isVisible(); }));
        const QPointer<Alert> stop = q.question();
        EXPECT_EQ(stop->text(), QStringLiteral("Stop rendering a video?"));
        EXPECT_EQ(stop->printedTitles(), (QStringList{"Stop and Quit", "Cancel"}));
        EXPECT_EQ(stop->parentWidget(), sheet.data()) << "over the sheet";
        stop->press(1);
        ASSERT_TRUE(waitFor([&] { return !stop && !q.delegate->decision().asking(); }));
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheet->isExporting()) << "Cancel leaves the export running";
        EXPECT_EQ(q.exits, 0);
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    }

    // The sheet's own question, Keep Exporting on Return and Stop Export beside it; the program is not asked to end.
    const struct {
        const char* name;
        std::function<void()> act;
    } sheetRequests[] = {
        {"Escape", [&] { QTest::keyClick(sheet, Qt::Key_Escape); }},
        {"the sheet's close button", [&] { sheet->windowHandle()->close(); }},
    };
    for (const auto& request : sheetRequests) {
        SCOPED_TRACE(request.name);
        request.act();
        ASSERT_TRUE(waitFor([&] { return sheet->stopQuestion() && sheet->stopQuestion()->isVisible(); }));
        QPointer<Alert> stop = sheet->stopQuestion();
        EXPECT_EQ(stop->text(), QStringLiteral("Stop the export?"));
        EXPECT_EQ(stop->printedTitles(), (QStringList{"Keep Exporting", "Stop Export"}));
        EXPECT_FALSE(q.question()) << "no quit question";
        EXPECT_FALSE(q.delegate->decision().asking());
        stop->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(stop));
        QTest::keyClick(stop, Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return !stop; }));
        ASSERT_TRUE(sheet && sheet->isVisible());
        EXPECT_TRUE(sheet->isExporting()) << "Return keeps it exporting";
        EXPECT_EQ(q.exits, 0);
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));

        request.act();
        ASSERT_TRUE(waitFor([&] { return sheet->stopQuestion() != nullptr; }));
        stop = sheet->stopQuestion();
        stop->press(1);
        ASSERT_TRUE(waitFor([&] { return RunningWork::of(q.model).count(WorkKind::videoExport) == 0; }));
        ASSERT_TRUE(waitFor([&] { return !stop; }));
        ASSERT_TRUE(sheet && sheet->isVisible()) << "stopped, the sheet stays to export again";
        EXPECT_FALSE(sheet->isExporting());
        EXPECT_FALSE(q.question());
        q.advance(0.5);
        EXPECT_EQ(q.exits, 0) << "the editor stays open";
        sheet->close();
        ASSERT_TRUE(waitFor([&] { return !sheet; }));
        sheet = openSheet();
        ASSERT_TRUE(sheet && sheet->isExporting());
    }

    QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return q.question() != nullptr; }));
    q.question()->press(0);
    // The export holds until it is stopped.
    ASSERT_TRUE(waitFor([&] { return RunningWork::of(q.model).count(WorkKind::videoExport) == 0; }));
    EXPECT_FALSE(sheet && sheet->isExporting());
    ASSERT_TRUE(waitFor([&] {
        q.advance(0.1);
        return q.exits == 1;
    }));
}

// With the Export sheet open and idle, the window's close button quits as Ctrl+Q does; with no sheet, the
// window's own close event is the request and the message alone asks nothing.
TEST(QuitWindow, TheWindowsCloseButtonOverTheIdleExportSheetQuitsAsCtrlQDoes) {
    Quitting q;
    q.closeByWindowManager();
    q.advance(0.1);
    EXPECT_EQ(q.exits, 0);
    EXPECT_FALSE(q.question());

    ExportSubject subject{"Ridge Loop \u00b7 clip 0:00\u20131:00",
                          60,
                          "Ridge Loop",
                          [](const ExportPreset&, std::stop_token) { return BuiltComposition{}; },
                          {}};
    const QPointer<ExportSheet> sheet = openExportSheet(new QWidget(&q.window), q.model, std::move(subject));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    q.closeByWindowManager();
    ASSERT_TRUE(waitFor([&] {
        q.advance(0.1);
        return q.exits == 1;
    }));
}

TEST(QuitWindow, AQuestionTakenDownWithItsSheetCountsAsCancelled) {
    Quitting q;
    q.addRide();
    q.model.setSaveSheet(SaveSheetRequest::save());
    q.window.requestQuit();
    QPointer<Alert> alert = q.question();
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->parentWidget(), q.saveSheet());

    // The model clears the request: the sheet closes and takes the question with it.
    q.model.setSaveSheet(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !alert && !q.delegate->decision().asking(); }));
    EXPECT_EQ(q.exits, 0);
    q.window.requestQuit();
    EXPECT_TRUE(q.question());
}

TEST(QuitWindow, SignalsAndEndingSessionsEndWithoutAskingOrSaving) {
    struct Row {
        const char* name;
        bool edited;
        bool asking;                 // a quit question is already open
        std::optional<bool> mayAsk;  // none: a signal
        bool cancelsLogout;
        bool endsAtOnce;
        bool questionShows;
    };
    const Row rows[] = {
        {"SIGTERM while the save question waits", true, true, std::nullopt, false, true, true},
        {"SIGTERM with nothing unsaved", false, false, std::nullopt, false, true, false},
        {"session ending, no leave to ask", true, false, false, false, true, false},
        {"session ending, unsaved changes", true, false, true, true, false, true},
        {"session ending while the question is open", true, true, true, true, false, true},
        {"session ending, nothing to ask", false, false, true, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Quitting q;
        if (row.edited) q.addRide();
        if (row.asking) q.window.requestQuit();
        const QPointer<Alert> before = q.question();
        if (row.mayAsk) {
            EXPECT_EQ(q.delegate->sessionEnding(*row.mayAsk), row.cancelsLogout);
        } else {
            q.delegate->endWithoutAsking();
        }
        EXPECT_EQ(q.exits, row.endsAtOnce ? 1 : 0);
        EXPECT_EQ(q.question() != nullptr, row.questionShows);
        if (row.asking) {
            EXPECT_EQ(q.question(), before.data());  // no second question
        }
        EXPECT_FALSE(q.model.projectURL());
        if (row.endsAtOnce) {
            // On the way out nothing asks any more.
            q.window.requestQuit();
            EXPECT_EQ(q.question(), before.data());
            EXPECT_EQ(q.exits, 1);
        }
    }
}

TEST(QuitWindow, SIGTERMWaitsForStoppedWorkWithinItsBound) {
    for (const bool ignoresStop : {false, true}) {
        SCOPED_TRACE(ignoresStop ? "ignores its stop" : "stops");
        Quitting q;
        q.runExport(ignoresStop);
        q.delegate->endWithoutAsking();
        EXPECT_FALSE(q.question());
        q.advance(ignoresStop ? 4.9 : 0.3);
        EXPECT_EQ(q.exits, ignoresStop ? 0 : 1);
        q.advance(0.2);
        EXPECT_EQ(q.exits, 1);
    }
}

TEST(QuitWindow, TheQuitTestClosesTheWindowChoosesQuitAndAnswersOnTheReopenedWindow) {
    Quitting q({"--try-quit=dont-save", "--close-window"});
    q.addRide();
    q.advance(5.0);
    QCoreApplication::processEvents();  // the hook's last step runs on the event loop's next turn
    // Closed, then shown again for the question, which waits until the reopened window is found.
    EXPECT_TRUE(q.window.isVisible());
    EXPECT_FALSE(q.question());
    q.advance(0.1);
    ASSERT_TRUE(q.question());
    EXPECT_EQ(q.question()->parentWidget(), &q.window);
    q.advance(2.0);
    ASSERT_TRUE(waitFor([&] { return q.exits == 1; }));
    EXPECT_THAT(q.output.lines(),
                ElementsAre("try-quit: chooses Quit", "try-quit: opens the window again",
                            "try-quit: asks \u201cSave changes to \u201cUntitled Project\u201d before quitting?\u201d "
                            "[\"Save\", \"Don't Save\", \"Cancel\"]",
                            "try-quit: answers dont-save", "try-quit: quits"));
    EXPECT_FALSE(q.model.projectURL());
}

}  // namespace
}  // namespace quarrow::app
