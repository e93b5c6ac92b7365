#include "Shell/Views/ContentQuitWindow.h"

#include "Shell/Views/ContentView.h"
#include "Support/Views/Alert.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace quarrow::app {

namespace {

AlertButton::Role alertRole(QuitQuestion::Role role) {
    switch (role) {
    case QuitQuestion::Role::destructive:
        return AlertButton::Role::destructive;
    case QuitQuestion::Role::cancel:
        return AlertButton::Role::cancel;
    case QuitQuestion::Role::normal:
        break;
    }
    return AlertButton::Role::normal;
}

bool isSheet(const QWidget* widget) {
    return widget->isWindow() && widget->isVisible() && widget->windowModality() != Qt::NonModal &&
           qobject_cast<const QDialog*>(widget) != nullptr;
}

}  // namespace

ContentQuitWindow::ContentQuitWindow(ContentView& window, std::function<void()> exit, QObject* parent)
    : QObject(parent), window_(window), exit_(std::move(exit)) {
    if (!exit_) exit_ = [] { QCoreApplication::exit(0); };
}

bool ContentQuitWindow::windowAvailable() const {
    // A minimised window stays visible to Qt.
    return window_.isVisible();
}

void ContentQuitWindow::reopenWindow() { window_.show(); }

void ContentQuitWindow::bringForward(bool quietly) {
    if (window_.isMinimized()) window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    if (quietly) return;
    window_.raise();
    window_.activateWindow();
}

QWidget* ContentQuitWindow::innermostSheet(QWidget* window) {
    QWidget* innermost = window;
    for (;;) {
        QWidget* next = nullptr;
        // A workspace opens its sheets over the window from inside it (the Export sheet); of two shown side by
        // side, the one made last is on top.
        for (QWidget* child : innermost->findChildren<QWidget*>())
            if (isSheet(child) && child->parentWidget()->window() == innermost) next = child;
        if (!next) return innermost;
        innermost = next;
    }
}

void ContentQuitWindow::ask(const QuitQuestion& question, std::function<void(int)> answer) {
    std::vector<AlertButton> buttons;
    int cancel = -1;
    for (const auto& button : question.buttons) {
        if (button.role == QuitQuestion::Role::cancel && cancel < 0) cancel = static_cast<int>(buttons.size());
        buttons.push_back({QString::fromStdString(button.title), alertRole(button.role)});
    }
    // A lone button answers Escape, as a cancel button does.
    if (cancel < 0 && buttons.size() == 1) cancel = 0;
    QWidget* over = windowAvailable() ? innermostSheet(&window_) : nullptr;
    auto* alert = new Alert(over, QString::fromStdString(question.message),
                            QString::fromStdString(question.informative), std::move(buttons));
    alert->setObjectName(QStringLiteral("QuitQuestion"));
    question_ = alert;

    auto answered = std::make_shared<bool>(false);
    const auto reply = [this, answered, answer = std::move(answer)](int response) {
        if (*answered) return;
        *answered = true;
        // Once the box has gone, so that a next question is not put on it.
        QMetaObject::invokeMethod(
            this, [answer, response] { answer(response); }, Qt::QueuedConnection);
    };
    connect(alert, &Alert::responded, this, reply);
    // A box taken down with the sheet it sat on was answered by nobody: that is its Cancel, or the decision
    // would wait for ever and refuse every later quit.
    connect(alert, &QObject::destroyed, this, [reply, cancel] {
        if (cancel >= 0) reply(Alert::kFirstButton + cancel);
    });
    if (over) {
        alert->open();
    } else {
        // open() would make it window-modal on nothing.
        alert->setWindowModality(Qt::ApplicationModal);
        alert->show();
    }
}

void ContentQuitWindow::pressButton(int index) {
    if (question_) question_->press(index);
}

QAction* ContentQuitWindow::quitAction() const {
    for (QAction* item : window_.menuBar()->actions()) {
        if (!item->menu()) continue;
        for (QAction* action : item->menu()->actions())
            if (action->menuRole() == QAction::QuitRole) return action;
        return nullptr;  // only the first menu holds it
    }
    return nullptr;
}

std::optional<std::string> ContentQuitWindow::quitItemTitle() const {
    if (QAction* action = quitAction()) return Alert::withoutMnemonic(action->text()).toStdString();
    return std::nullopt;
}

void ContentQuitWindow::triggerQuitItem() {
    if (QAction* action = quitAction()) action->trigger();
}

void ContentQuitWindow::closeWindow() { window_.hide(); }

void ContentQuitWindow::terminate() { exit_(); }

}  // namespace quarrow::app
