// The main window's flows: the menu requests, the file choosers, opening a project and New Project with
// their unsaved-changes questions.

#include "ApplicationModel/AppModel.h"

#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "Shell/MenuCommands.h"
#include "Shell/ProjectOpener.h"
#include "Shell/Views/ContentView.h"
#include "Support/Views/Alert.h"
#include "Support/Views/LocalPath.h"

#include <QFileDialog>
#include <QPointer>

namespace quarrow::app {

namespace {

// The switch has no default, so a compiler can warn when a new role is added. The normal role
// breaks out to the final return, which also gives any unlisted value a result.
AlertButton::Role alertRole(QuestionButton::Role role) {
    switch (role) {
    case QuestionButton::Role::destructive:
        return AlertButton::Role::destructive;
    case QuestionButton::Role::cancel:
        return AlertButton::Role::cancel;
    case QuestionButton::Role::normal:
        break;
    }
    return AlertButton::Role::normal;
}

// Keeps the question's button order. The handlers in askToOpen and newProject turn an alert's
// response back into an index into question.buttons, so sorting or skipping a button here would
// attach answers to the wrong titles.
std::vector<AlertButton> alertButtons(const Question& question) {
    std::vector<AlertButton> buttons;
    for (const auto& button : question.buttons)
        buttons.push_back({QString::fromStdString(button.title), alertRole(button.role)});
    return buttons;
}

// Leaves the project as the rider answered: once saved, at once, or not. A save that fails says why itself, and a
// Save sheet closed without saving leaves nothing.
void leaveAsAnswered(AppModel& model, QuestionButton::Answer answer, std::function<void()> leave) {
    switch (answer) {
    case QuestionButton::Answer::saveFirst:
        // The leave step is moved into the callback because the save may report after this
        // function has returned. It runs only on a true result, so a save that did not happen
        // leaves the project open.
        ProjectSession::of(model).saveBeforeLeaving([leave = std::move(leave)](bool saved) {
            if (saved) leave();
        });
        break;
    case QuestionButton::Answer::discard:
        leave();
        break;
    case QuestionButton::Answer::cancel:
        break;
    }
}

// Qt separates name filters with two semicolons: "A (*.a)" and "B (*.b)" become "A (*.a);;B
// (*.b)", shown as two choices.
QString qtFilters(const std::vector<std::string>& filters) {
    QStringList list;
    for (const auto& filter : filters) list.append(QString::fromStdString(filter));
    return list.join(QStringLiteral(";;"));
}

}  // namespace

// Meant to run once per window, since a second call would connect every request again and run it
// twice. Requests that need files go through showImporter and come back through chosen, while Save
// As only sets a request on the model.
void ContentView::connectCommands() {
    connect(&commands_, &MenuCommands::newProject, this, &ContentView::newProject);
    connect(&commands_, &MenuCommands::openProject, this, [this] { showImporter(ImportKind::project); });
    connect(&commands_, &MenuCommands::openRecentProject, this,
            [this](const std::filesystem::path& url) { requestOpen(url); });
    connect(&commands_, &MenuCommands::importRides, this, [this] { showImporter(ImportKind::media); });
    connect(&commands_, &MenuCommands::chooseMusic, this, [this] { showImporter(ImportKind::music); });
    connect(&commands_, &MenuCommands::saveProject, this, [this] { ProjectSession::of(model_).saveCurrent(); });
    connect(&commands_, &MenuCommands::saveProjectAs, this,
            [this] { model_.setSaveSheet(SaveSheetRequest::saveAs()); });
    connect(&commands_, &MenuCommands::importFromPhotos, this, [this] { showImporter(ImportKind::photos); });
}

void ContentView::showImporter(ImportKind kind) {
    importKind_ = kind;
    // At most one chooser per kind: a repeated request raises the one already there. Indexing adds
    // a null entry for a kind not seen before, and the QPointer goes null again once the dialog is
    // deleted.
    if (QFileDialog* shown = choosers_[kind]) {
        shown->raise();
        return;
    }
    const FileChoice choice = fileChoice(kind, model_.settings());
    auto* dialog = new QFileDialog(this);
    dialog->setObjectName(QStringLiteral("FileChooser"));
    // Closing deletes the dialog later, from the event loop, so the finished handler can still
    // read the chosen paths from it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(choice.several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(qtFilters(choice.filters));
    if (choice.startIn) dialog->setDirectory(QString::fromStdString(choice.startIn->string()));
    // The dialog is opened without blocking, so its result arrives here. The kind is captured by
    // value because importKind_ may have changed by then.
    connect(dialog, &QFileDialog::finished, this, [this, kind, dialog](int result) {
        // Whatever the result, the next chooser opened without a kind is the media chooser.
        importKind_ = ImportKind::media;
        chosen(kind, result == QDialog::Accepted ? chosenPaths(*dialog) : std::vector<std::filesystem::path>());
    });
    choosers_[kind] = dialog;
    dialog->open();
}

QFileDialog* ContentView::fileChooser(ImportKind kind) const {
    // Uses find rather than indexing, which would insert an entry and is not possible in a const
    // method.
    const auto found = choosers_.find(kind);
    return found == choosers_.end() ? nullptr : found->second.data();
}

void ContentView::chosen(ImportKind kind, std::vector<std::filesystem::path> urls) {
    // A cancelled chooser arrives as an empty list, and this return is what makes the front()
    // calls below valid.
    if (urls.empty()) return;
    switch (kind) {
    case ImportKind::media:
        MediaLibrary::of(model_).importURLs(std::move(urls), true);
        break;
    case ImportKind::project:
        // Goes through requestOpen, not openProject, so a chosen project gets the same
        // unsaved-changes decision as a recent one. Only the first path counts for projects and
        // music.
        requestOpen(urls.front());
        break;
    case ImportKind::music:
        MediaLibrary::of(model_).useChosenSong(urls.front());
        break;
    case ImportKind::photos:
        MediaLibrary::of(model_).importFromPhotos(std::move(urls));
        break;
    }
}

void ContentView::requestOpen(const std::filesystem::path& url) {
    switch (openDecision(model_, url)) {
    case OpenDecision::open:
        openProject(url);
        break;
    case OpenDecision::ask:
        askToOpen(url);
        break;
    case OpenDecision::nothing:
        break;
    }
}

void ContentView::openProject(const std::filesystem::path& url, std::function<void(bool)> done) {
    opener_->open(url, std::move(done));
}

void ContentView::askToOpen(const std::filesystem::path& url) {
    // A second request while the question is up asks about the newer file instead.
    if (question_) question_->done(QDialog::Rejected);
    // Set only after the old question is closed: done() emits finished at once, while question_ is
    // still the old alert, and that handler clears pendingOpen_.
    pendingOpen_ = url;
    const Question asked = openQuestion(model_, url);
    auto* alert = new Alert(this, QString::fromStdString(asked.title), QString::fromStdString(asked.message),
                            alertButtons(asked));
    alert->setObjectName(QStringLiteral("OpenQuestion"));
    // A copy for the handler to keep, since the question itself is a local that is gone when the
    // alert is answered.
    const auto answers = asked.buttons;
    connect(alert, &Alert::responded, this, [this, alert, answers, url](int response) {
        // Responses count up from kFirstButton, so kFirstButton + 1 is index 1. A response below
        // kFirstButton goes negative and wraps to a huge unsigned value, which the size check then
        // rejects together with any other code that is not a button.
        const auto index = static_cast<std::size_t>(response - Alert::kFirstButton);
        // The comparison keeps a late signal from a replaced alert from clearing the file that a
        // newer question asks about.
        if (alert == question_) pendingOpen_.reset();
        if (index < answers.size()) answerOpen(url, answers[index].answer);
    });
    // Covers an alert that finishes without a button's response. Clearing twice does no harm.
    connect(alert, &QDialog::finished, this, [this, alert] {
        if (alert == question_) pendingOpen_.reset();
    });
    question_ = alert;
    alert->open();
}

void ContentView::answerOpen(const std::filesystem::path& url, QuestionButton::Answer answer) {
    // The step may run after a save has finished, when the window could be gone, so it holds a
    // guarded pointer and its own copy of the path.
    leaveAsAnswered(model_, answer, [self = QPointer<ContentView>(this), url] {
        if (self) self->openProject(url);
    });
}

void ContentView::newProject() {
    // With nothing to ask, the new project starts at once and any question on screen is left
    // alone.
    if (!newProjectAsks(model_)) {
        ProjectSession::of(model_).newProject();
        return;
    }
    if (question_) question_->done(QDialog::Rejected);
    // The question to come concerns no file, so pendingOpen() must be empty while it shows.
    pendingOpen_.reset();
    const Question asked = newProjectQuestion(model_);
    auto* alert = new Alert(this, QString::fromStdString(asked.title), QString::fromStdString(asked.message),
                            alertButtons(asked));
    alert->setObjectName(QStringLiteral("NewProjectQuestion"));
    const auto answers = asked.buttons;
    connect(alert, &Alert::responded, this, [this, answers](int response) {
        const auto index = static_cast<std::size_t>(response - Alert::kFirstButton);
        if (index >= answers.size()) return;
        // Guards the model rather than the window, because starting a new project needs nothing
        // else and the save before it may finish later.
        leaveAsAnswered(model_, answers[index].answer, [model = QPointer<AppModel>(&model_)] {
            if (model) ProjectSession::of(*model).newProject();
        });
    });
    question_ = alert;
    alert->open();
}

}  // namespace quarrow::app
