#pragma once

#include "Support/LaunchArguments.h"

#include <QObject>

#include <functional>
#include <memory>

class QSessionManager;

namespace quarrow::app {

class AppModel;
class ContentQuitWindow;
class ContentView;
class Output;
class QuitDecision;
class Scheduler;

/// Where every way of ending the application meets. File ▸ Quit and the window's close button are quit
/// requests that the quit decision answers (asking first when work would be lost); SIGTERM, SIGINT and a
/// session that ends without letting the program ask end it without a question, after the pending post
/// saves are written and the running work is stopped within its bound; a session manager that lets the
/// program ask gets its logout cancelled while the decision asks. The quit test starts when the program
/// shows the window. With one window per process the application stays up while the window is closed
/// (`setQuitOnLastWindowClosed(false)`), so that the decision can open it again for its question.
///
/// One per process, made after the window and destroyed before it; the model, scheduler and output must
/// outlive it. GUI thread only.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    /// `exit` ends the event loop once the application may end; QCoreApplication::exit(0) when empty.
    AppDelegate(AppModel& model, ContentView& window, Scheduler& scheduler, Output& output, LaunchArguments arguments,
                std::function<void()> exit = {}, QObject* parent = nullptr);
    ~AppDelegate() override;

    /// A quit request: the decision may end the application at once, later, or not at all.
    void requestQuit();
    /// Writes the pending post saves, stops the running work (waiting at most its bound) and ends the
    /// application, asking nothing and saving nothing else. Once begun, every later request is ignored.
    void endWithoutAsking();
    /// The session is ending. Without leave to ask, as `endWithoutAsking`; else a quit request. True when
    /// the logout must be cancelled because the decision waits for an answer (or is already asking).
    bool sessionEnding(bool mayAsk);

    QuitDecision& decision() const { return *decision_; }
    ContentQuitWindow& quitWindow() const { return *quitWindow_; }
    /// The application is on its way out; nothing asks any more.
    bool ending() const { return ending_; }

private:
    void commitData(QSessionManager& manager);
    void end();

    AppModel& model_;
    ContentView& window_;
    std::function<void()> exit_;
    std::unique_ptr<ContentQuitWindow> quitWindow_;
    std::unique_ptr<QuitDecision> decision_;
    bool ending_ = false;
};

}  // namespace quarrow::app
