#include "Shell/Views/AppDelegate.h"

#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/RunningWork.h"
#include "Export/UnsavedExports.h"
#include "PublishWorkspace/PostStore.h"
#include "Shell/QuitDecision.h"
#include "Shell/Views/ContentQuitWindow.h"
#include "Shell/Views/ContentView.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>

#include <cstdio>

namespace quarrow::app {

AppDelegate::AppDelegate(AppModel& model, ContentView& window, Scheduler& scheduler, Output& output,
                         LaunchArguments arguments, std::function<void()> exit, QObject* parent)
    : QObject(parent), model_(model), window_(window), exit_(std::move(exit)) {
    if (!exit_) exit_ = [] { QCoreApplication::exit(0); };
    // The decision's own ending (its "terminate") goes the same way as a decided quit.
    QPointer<AppDelegate> self(this);
    quitWindow_ = std::make_unique<ContentQuitWindow>(window_, [self] {
        if (self) self->end();
    });
    decision_ = std::make_unique<QuitDecision>(model_, *quitWindow_, scheduler, output, std::move(arguments));

    window_.setQuitHandler([this] { requestQuit(); });
    connect(&window_, &ContentView::shownByProgram, decision_.get(), &QuitDecision::startQuitTest);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // Direct: the manager is only valid during the emission.
        connect(application, &QGuiApplication::commitDataRequest, this, &AppDelegate::commitData, Qt::DirectConnection);
    }
}

AppDelegate::~AppDelegate() { window_.setQuitHandler({}); }

void AppDelegate::requestQuit() {
    if (ending_) return;
    QPointer<AppDelegate> self(this);
    const auto reply = decision_->shouldTerminate([self](bool quit) {
        if (self && quit) self->end();
    });
    if (reply == QuitDecision::Reply::terminateNow) end();
}

void AppDelegate::endWithoutAsking() {
    if (ending_) return;
    ending_ = true;
    RunningWork::of(model_).savePendingPosts();
    RunningWork::of(model_).finishPending();
    QPointer<AppDelegate> self(this);
    RunningWork::of(model_).stopRunningWork([self] {
        if (!self) return;
        // Nobody can be asked: a retune still on its way to its file is named where a session's end is told.
        for (const auto& reading : ReadingFiles::of(self->model_).readingsWaiting())
            std::fprintf(stderr, "Olvara: the engine reading of %s was not saved before the session ended\n",
                         reading.c_str());
        for (const auto& post : RunningWork::of(self->model_).postsUnwritten())
            std::fprintf(stderr, "Olvara: the last changes to the post %s were not saved before the session ended\n",
                         post.name.c_str());
        // The settings store says its own as it gives them up.
        if (PostStore::of(self->model_).changingPublishLibrary())
            std::fprintf(stderr, "Olvara: the hashtag sets and links were not saved before the session ended\n");
        // Unsaved, the project ends with the session: what it exported goes aside, as quitting puts it.
        UnsavedExports::of(self->model_).discard();
        self->exit_();
    });
}

bool AppDelegate::sessionEnding(bool mayAsk) {
    if (ending_) return false;
    if (!mayAsk) {
        endWithoutAsking();
        return false;
    }
    // A decision already asking refuses this request and goes on waiting for its answer.
    requestQuit();
    // Nothing to ask: the program ends with the session.
    return !ending_;
}

void AppDelegate::commitData(QSessionManager& manager) {
    // Asking the manager for leave to interact is the protocol's own wait, not one of ours.
    const bool mayAsk = !ending_ && manager.allowsInteraction();
    if (sessionEnding(mayAsk)) {
        manager.cancel();
    } else if (mayAsk) {
        manager.release();
    }
}

void AppDelegate::end() {
    ending_ = true;
    exit_();
}

}  // namespace quarrow::app
