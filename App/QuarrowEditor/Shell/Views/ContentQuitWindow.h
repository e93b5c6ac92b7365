#pragma once

#include "Shell/QuitDecision.h"

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

namespace quarrow::app {

class Alert;
class ContentView;

/// The main window as the quit decision sees it. A question is an `Alert`, window-modal on the innermost
/// sheet shown over the window (so it never hides behind an open Save sheet or file chooser), or
/// application-modal when the window is closed; it is shown with `open()`, never `exec()`. A question's
/// answer reaches the decision on the next turn of the event loop, once its box has gone, so that the next
/// question never lands on the closing box. Closing hides the window (a close would be a new quit request);
/// terminating leaves the event loop with `exit`. GUI thread only; the window must outlive it.
class ContentQuitWindow final : public QObject, public QuitWindow {
    Q_OBJECT
public:
    /// `exit` ends the application's event loop; QCoreApplication::exit(0) when empty.
    explicit ContentQuitWindow(ContentView& window, std::function<void()> exit = {}, QObject* parent = nullptr);

    bool windowAvailable() const override;
    void reopenWindow() override;
    void bringForward(bool quietly) override;
    void ask(const QuitQuestion& question, std::function<void(int response)> answer) override;
    void pressButton(int index) override;
    std::optional<std::string> quitItemTitle() const override;
    void triggerQuitItem() override;
    void closeWindow() override;
    void terminate() override;

    /// The question on screen; null when none shows.
    Alert* question() const { return question_; }
    /// File ▸ Quit: the first menu's first action with the quit role.
    QAction* quitAction() const;

    /// The window a sheet over `window` goes on: from the window down through its shown window-modal
    /// dialogs, each opened from inside the one before, the innermost; `window` itself when none shows.
    static QWidget* innermostSheet(QWidget* window);

private:
    ContentView& window_;
    std::function<void()> exit_;
    QPointer<Alert> question_;
};

}  // namespace quarrow::app
