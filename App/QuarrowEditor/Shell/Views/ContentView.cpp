#include "Shell/Views/ContentView.h"

#include "ActivitiesWorkspace/Views/ActivityTimeSheet.h"
#include "ActivitiesWorkspace/Views/AlignSheet.h"
#include "ApplicationModel/ActivityLinks.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/DocumentFields.h"
#include "ApplicationModel/EditWatch.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/UndoTracker.h"
#include "CompareWorkspace/Views/CompareView.h"
#include "EngineWorkspace/EngineQueue.h"
#include "EngineWorkspace/Views/EngineSheet.h"
#include "Inspectors/Views/PhotoEditorView.h"
#include "ProjectFiles/ProjectSession.h"
#include "ProjectFiles/TimelineTexts.h"
#include "ProjectFiles/Views/KeptMediaSheet.h"
#include "ProjectFiles/Views/TimelinePrompts.h"
#include "PublishWorkspace/PostCreation.h"
#include "PublishWorkspace/PostStore.h"
#include "PublishWorkspace/Views/NewPostSheet.h"
#include "PublishWorkspace/Views/PublishView.h"
#include "RideEditor/Views/EditorView.h"
#include "Shell/MenuCommands.h"
#include "Shell/ProjectOpener.h"
#include "Shell/Views/DetailStack.h"
#include "Shell/Views/DropTarget.h"
#include "Shell/Views/EmptyState.h"
#include "Shell/Views/ModePicker.h"
#include "Shell/Views/RideList.h"
#include "Shell/Views/SaveProjectSheet.h"
#include "Shell/Views/SettingsWindow.h"
#include "Shell/Views/ToastOverlay.h"
#include "Shell/Views/UndoInput.h"
#include "Support/LaunchArguments.h"
#include "Support/Scheduler.h"
#include "Support/Views/Alert.h"
#include "Support/Views/BlockedCloseWatch.h"
#include "Support/Views/Colors.h"
#include "Support/Views/QtDesktop.h"
#include "Support/Views/ScreenFit.h"
#include "Support/Views/SheetPresenter.h"
#include "Support/Views/Typography.h"
#include "Support/Views/WorkspaceToolbar.h"
#include "TimelineWorkspace/Views/TimelineView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quarrow::app {

namespace {

// From this toolbar width every workspace's controls fit beside the picker at the toolbar's middle.
constexpr int kCentredFrom = 1100;

// The toolbar's stretch before the workspace's own controls. It keeps the one widget it holds at the middle
// of the toolbar, whatever the workspace adds after it, so that a segment stays under the pointer from one
// workspace to the next. On a toolbar too narrow for that in every workspace it keeps the widget at its start
// instead, in every workspace alike: giving way only to the workspace on show would move it between them.
class CentredSlot final : public QWidget {
public:
    explicit CentredSlot(QToolBar* bar) : QWidget(bar), bar_(bar) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    void hold(QWidget* widget) {
        held_ = widget;
        widget->setParent(this);
        widget->resize(widget->sizeHint());
        // As tall as the toolbar's buttons: the toolbar keeps its height, and the widget its place, whether the
        // workspace adds buttons or none (the empty Edit workspace).
        setMinimumSize(widget->width(), std::max(widget->height(), buttonHeight()));
        place();
    }

    QSize sizeHint() const override { return held_ ? held_->sizeHint() : QSize(); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        place();
    }

private:
    // The height of a button the toolbar makes for an action.
    int buttonHeight() const {
        QToolButton button;
        button.setAutoRaise(true);
        button.setIconSize(bar_->iconSize());
        button.setToolButtonStyle(bar_->toolButtonStyle());
        return button.sizeHint().height();
    }

    void place() {
        if (!held_ || !parentWidget()) return;
        const int middle =
            parentWidget()->width() >= kCentredFrom ? parentWidget()->width() / 2 - x() - held_->width() / 2 : 0;
        const int left = std::clamp(middle, 0, std::max(0, width() - held_->width()));
        held_->move(left, std::max(0, (height() - held_->height()) / 2));
    }

    QToolBar* bar_;
    QWidget* held_ = nullptr;
};

constexpr int kSidebarMinimum = 240;
constexpr int kSidebarIdeal = 280;
// The size the window opens at where the screen has room.
constexpr QSize kWindowIdeal{1280, 760};
// The least size it works at, every control of every workspace whole: what an 800 × 600 screen leaves under a
// title bar. On a screen with less room, the room.
constexpr QSize kWindowLeast{798, 569};

// A workspace that a later step builds: its name, centred, in the secondary colour.
QWidget* placeholder(const QString& name) {
    auto* label = new QLabel(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(styledFont(TextStyle::title2));
    Colors::dimText(label);
    return label;
}

}  // namespace

ContentView::ContentView(AppModel& model, MenuCommands& commands, Scheduler& scheduler, QWidget* parent)
    : QMainWindow(parent), model_(model), commands_(commands), scheduler_(scheduler) {
    setObjectName(QStringLiteral("ContentView"));
    buildLayout();
    buildMenus();
    connectCommands();
    presentRequests();

    opener_ = new ProjectOpener(model_, this);

    // A sheet that takes the window's Quit (the Export sheet) takes its close button as that Quit too: Qt keeps
    // a window manager's close from a window that a sheet blocks.
    blockedClose_ = new BlockedCloseWatch(*this, [this] {
        const QWidget* sheet = QApplication::activeModalWidget();
        if (sheet && sheet->actions().contains(quitAction_)) quitAction_->trigger();
    });

    // The window's undo stack takes the project's steps; its menu items follow the history's state.
    UndoTracker::of(model_).history().attach(&undoManager_);
    UndoTracker::of(model_).history().setOnChange([this](auto) { refreshUndoActions(); });
    undoInput_ = new UndoInput(scheduler_, this);
    undoInput_->setHistory(&UndoTracker::of(model_).history());
    refreshUndoActions();

    observe(&model_,
            {AppModel::Field::mode, AppModel::Field::photos, AppModel::Field::selectedPhotoID, AppModel::Field::rides,
             AppModel::Field::selectedRideID, AppModel::Field::activeTimelineID},
            this, [this] { refreshWorkspace(); });
    refreshWorkspace();

    // The unsaved-changes test encodes the whole project, so the title's mark follows it as the project card
    // does: at once when the file or its saved state changes or a step was made, undone or redone, and once
    // edits of what the file holds have rested otherwise, never halfway through one (a timeline being
    // switched rebuilds the workspace before the timeline is whole).
    observe(&model_, {AppModel::Field::projectURL, AppModel::Field::savedSignature, AppModel::Field::savedAt}, this,
            [this] {
                refreshTitle();
                refreshEditedMark();
            });
    undoObserver_ = undoManager_.addObserver([this](UndoManaging::Event) { refreshEditedMark(); });
    connect(&EditWatch::of(model_), &EditWatch::documentChanged, this, [this] { refreshEditedMarkWhenSettled(); });
    refreshTitle();
    refreshEditedMark();

    // The activity lanes follow the unit system; other overlay changes leave them alone.
    auto units = std::make_shared<UnitSystem>(model_.overlay().units);
    observe(&model_, {AppModel::Field::overlay}, this, [this, units] {
        if (model_.overlay().units == *units) return;
        *units = model_.overlay().units;
        ActivityLinks::of(model_).refreshActivityLanes();
    });

    // The project's posts are read whenever the window is shown and whenever the project file changes
    // (New, Open, Save As, rename); a post whose value changed is saved after a pause. Posts new to the
    // list were written by whoever made them, and removed ones have nothing to save.
    auto postsFor = std::make_shared<std::optional<std::optional<std::filesystem::path>>>();
    const auto loadPosts = [this, postsFor] {
        *postsFor = model_.projectURL();
        PostStore::of(model_).loadPosts();
    };
    connect(this, &ContentView::shownByProgram, this, loadPosts);
    observe(&model_, {AppModel::Field::projectURL}, this, [this, postsFor, loadPosts] {
        if (*postsFor && **postsFor != model_.projectURL()) loadPosts();
    });
    auto postsBefore = std::make_shared<std::vector<PublishPost>>(model_.posts());
    observe(&model_, {AppModel::Field::posts}, this, [this, postsBefore] {
        std::map<base::Uuid, const PublishPost*> before;
        for (const auto& post : *postsBefore) before.emplace(post.id, &post);
        for (const auto& post : model_.posts())
            if (const auto old = before.find(post.id); old != before.end() && !(*old->second == post))
                PostStore::of(model_).scheduleSave(post.id);
        *postsBefore = model_.posts();
    });

    // The least size fits the screen with the window's frame, on whichever screen it is and however framed.
    keepOnScreen(*this, [this](QSize room) { setMinimumSize(kWindowLeast.boundedTo(room)); });
    sizeForScreen();
}

void ContentView::sizeForScreen() {
    const QSize room = roomOnScreen(*this);
    resize(kWindowIdeal.boundedTo(room));
    // On a screen narrower than the window would be, the workspace needs every point the sidebar can spare.
    const int sidebar = room.width() < kWindowIdeal.width() ? kSidebarMinimum : kSidebarIdeal;
    splitter_->setSizes({sidebar, width() - sidebar});
}

ContentView::~ContentView() {
    // The history outlives the window: it must not keep calling into it or its stack.
    UndoTracker::of(model_).history().setOnChange({});
    UndoTracker::of(model_).history().attach(nullptr);
    undoManager_.removeObserver(undoObserver_);
    undoInput_->setHistory(nullptr);
    // Sheets first, while the model they clear is still answered by this window's connections.
    for (SheetPresenter* presenter : presenters_) delete presenter;
    presenters_.clear();
}

void ContentView::buildLayout() {
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(1);

    desktop_ = new QtDesktop(this);
    sidebar_ = new RideList(model_, commands_, *desktop_, splitter_);
    sidebar_->setObjectName(QStringLiteral("Sidebar"));
    sidebar_->setMinimumWidth(kSidebarMinimum);
    connect(sidebar_, &RideList::importRequested, this, [this] { showImporter(ImportKind::media); });
    connect(sidebar_, &RideList::settingsRequested, this, &ContentView::openSettings);
    connect(sidebar_, &RideList::keptMediaRequested, &commands_, &MenuCommands::showKeptMedia);
    connect(&commands_, &MenuCommands::showKeptMedia, this, &ContentView::showKeptMedia);

    auto* column = new QWidget(splitter_);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    detail_ = new DetailStack(column);
    columnLayout->addWidget(detail_);
    toast_ = new ToastOverlay(model_, detail_);

    splitter_->addWidget(sidebar_);
    splitter_->addWidget(column);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({kSidebarIdeal, kWindowIdeal.width() - kSidebarIdeal});
    setCentralWidget(splitter_);

    toolbar_ = new QToolBar(QStringLiteral("Workspace"), this);
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->toggleViewAction()->setEnabled(false);
    auto* slot = new CentredSlot(toolbar_);
    modePicker_ = new ModePicker(model_, slot);
    slot->hold(modePicker_);
    toolbar_->addWidget(slot);
    addToolBar(Qt::TopToolBarArea, toolbar_);
}

QWidget* ContentView::workspace() const { return detail_->content(); }

void ContentView::refreshWorkspace() {
    const HostedWorkspace hosted = hostedWorkspace(model_);
    // Another identity is another view: the old one goes with all its state.
    if (hosted_ == hosted && detail_->content()) return;
    hosted_ = hosted;
    // The old workspace's controls leave the toolbar with it; the new one's join it after the picker.
    for (QAction* action : workspaceActions_)
        if (action) toolbar_->removeAction(action);
    workspaceActions_.clear();
    QWidget* made = makeWorkspace(hosted);
    detail_->setContent(made);
    if (const auto* tools = dynamic_cast<const WorkspaceToolbar*>(made)) {
        for (QAction* action : tools->toolbarActions()) {
            toolbar_->addAction(action);
            workspaceActions_.push_back(action);
            if (action->menu()) {
                if (auto* button = qobject_cast<QToolButton*>(toolbar_->widgetForAction(action)))
                    button->setPopupMode(QToolButton::InstantPopup);
            }
        }
    }
    // A workspace names itself through its window title (the ride being edited); the window's follows it.
    made->installEventFilter(this);
    refreshTitle();
    toast_->raise();
}

bool ContentView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowTitleChange && watched == detail_->content()) refreshTitle();
    return QMainWindow::eventFilter(watched, event);
}

QWidget* ContentView::makeWorkspace(const HostedWorkspace& hosted) {
    using Kind = HostedWorkspace::Kind;
    QWidget* made = nullptr;
    switch (hosted.kind) {
    case Kind::emptyState: {
        auto* empty = new EmptyState(commands_);
        connect(empty, &EmptyState::importRequested, this, [this] { showImporter(importKind_); });
        new DropTarget(model_, *empty);  // it asks for drops in so many words
        made = empty;
        break;
    }
    case Kind::photoEditor:
        if (auto photo = model_.photo(hosted.identity)) {
            made = new PhotoEditorView(model_, std::move(photo), [this](const std::function<void(base::Uuid)>& add) {
                return addToOtherTimelines(model_, add);
            });
        } else {
            made = placeholder(QStringLiteral("Photo editor"));
        }
        break;
    case Kind::rideEditor:
        made = new EditorView(model_, model_.item(hosted.identity));
        break;
    case Kind::timeline: {
        auto* timeline = new TimelineView(model_);
        connect(timeline, &TimelineView::chooseMusic, this, [this] { showImporter(ImportKind::music); });
        made = timeline;
        break;
    }
    case Kind::compare:
        made = new CompareView(model_);
        break;
    case Kind::publish:
        made = new PublishView(model_, *desktop_);
        break;
    }
    made->setObjectName(QStringLiteral("Workspace"));
    return made;
}

void ContentView::refreshTitle() {
    const QWidget* shown = detail_->content();
    const QString title =
        QString::fromStdString(app::windowTitle(model_, shown ? shown->windowTitle().toStdString() : std::string()));
    if (windowTitle() != title) setWindowTitle(title);
}

void ContentView::refreshEditedMark() { setWindowModified(app::windowModified(model_)); }

void ContentView::refreshEditedMarkWhenSettled() {
    const auto edit = ++edits_;
    scheduler_.after(kUndoSettle, this, [this, edit] {
        if (edit == edits_) refreshEditedMark();
    });
}

void ContentView::presentRequests() {
    // One sheet per kind of request: a new count of files waiting to be imported keeps the sheet up.
    presenters_.push_back(presentSheet(
        &model_, AppModel::Field::saveSheet,
        [](const AppModel& model) -> std::optional<std::string> {
            if (!model.saveSheet()) return std::nullopt;
            return model.saveSheet()->identity();
        },
        [](AppModel& model, const std::optional<std::string>&) { model.setSaveSheet(std::nullopt); },
        [this](const std::string&) -> QDialog* {
            auto* sheet = new SaveProjectSheet(model_, *model_.saveSheet(), this);
            sheet->setObjectName(QStringLiteral("SaveProjectSheet"));
            return sheet;
        },
        this));
    // The New Post sheet, keyed by the request's id: every request starts a fresh sheet.
    presenters_.push_back(presentSheet(
        &model_, AppModel::Field::newPostRequest,
        [](const AppModel& model) -> std::optional<base::Uuid> {
            if (!model.newPostRequest()) return std::nullopt;
            return model.newPostRequest()->id;
        },
        [](AppModel& model, const std::optional<base::Uuid>&) { model.setNewPostRequest(std::nullopt); },
        [this](const base::Uuid&) -> QDialog* {
            NewPostSheet::Make make = [this](const std::vector<PublishPlatform>& platforms,
                                             const PublishPost::Source& source, const std::string& name,
                                             const std::optional<base::Uuid>& timelineID) {
                createPosts(model_, platforms, source, name, timelineID);
            };
            NewPostSheet::SaveProject save = [this] { ProjectSession::of(model_).saveCurrent(); };
            return new NewPostSheet(model_, *model_.newPostRequest(), std::move(make), std::move(save), this);
        },
        this));
    timelinePrompts_ = new TimelinePrompts(model_, this);
    // The Align Data sheet for the clip alignRideID names; an empty sheet when no ride has the id.
    presenters_.push_back(presentSheet(
        &model_, AppModel::Field::alignRideID, &AppModel::alignRideID, &AppModel::setAlignRideID,
        [this](const base::Uuid& id) -> QDialog* {
            auto* sheet = new AlignSheet(model_, model_.item(id), this);
            sheet->setObjectName(QStringLiteral("AlignSheet"));
            return sheet;
        },
        this));
    // The activity time sheet, for an activity the project still has.
    presenters_.push_back(presentSheet(
        &model_, AppModel::Field::adjustTimeActivityID, &AppModel::adjustTimeActivityID,
        &AppModel::setAdjustTimeActivityID,
        [this](const base::Uuid& id) -> QDialog* {
            const auto item = model_.activity(id);
            if (!item) return nullptr;
            auto* sheet = new ActivityTimeSheet(model_, item, this);
            sheet->setObjectName(QStringLiteral("ActivityTimeSheet"));
            return sheet;
        },
        this));
    // The Analyze Engine Sound sheet, keyed by the request's id: asking again shows a fresh sheet.
    presenters_.push_back(presentSheet(
        &model_, AppModel::Field::engineSheet,
        [](const AppModel& model) -> std::optional<base::Uuid> {
            if (!model.engineSheet()) return std::nullopt;
            return model.engineSheet()->id;
        },
        [](AppModel& model, const std::optional<base::Uuid>&) { model.setEngineSheet(std::nullopt); },
        [this](const base::Uuid&) -> QDialog* {
            EngineSheet::Choices choices = [this] { return bikeChoices(model_); };
            EngineSheet::Start start = [this](const std::vector<base::Uuid>& rides, const EngineProfile& bike) {
                EngineQueue::of(model_).analyzeEngine(rides, bike);
            };
            return new EngineSheet(model_, *model_.engineSheet(), std::move(choices), std::move(start),
                                   LaunchArguments::fromApplication(), this);
        },
        this));

    // A project whose holder this editor cannot see opens only when asked to.
    presenters_.push_back(presentSheet(
        &model_, AppModel::Field::openAnywayQuestion, &AppModel::openAnywayQuestion, &AppModel::setOpenAnywayQuestion,
        [this](const OpenAnywayQuestion& question) -> QDialog* {
            auto* alert =
                new Alert(this, QString::fromStdString(question.title), QString::fromStdString(question.message),
                          // Saves there and here would replace each other: Return keeps out.
                          {{QStringLiteral("Open Anyway"), AlertButton::Role::destructive},
                           {QStringLiteral("Cancel"), AlertButton::Role::cancel}});
            alert->setObjectName(QStringLiteral("OpenAnywayAlert"));
            connect(alert, &Alert::responded, &model_, [model = &model_](int response) {
                if (response == Alert::kFirstButton) ProjectSession::of(*model).openAnyway();
            });
            return alert;
        },
        this));
    // A save where another file of the project's name stands writes nothing unasked: Return keeps both.
    presenters_.push_back(presentSheet(
        &model_, AppModel::Field::saveOverQuestion, &AppModel::saveOverQuestion,
        [](AppModel& model, const std::optional<SaveOverQuestion>&) {
            ProjectSession::of(model).answerSaveOver(ProjectSession::SaveOverAnswer::cancel);
        },
        [this](const SaveOverQuestion& question) -> QDialog* {
            auto* alert =
                new Alert(this, QString::fromStdString(question.title), QString::fromStdString(question.message),
                          {{QStringLiteral("Keep Both")},
                           {QStringLiteral("Replace"), AlertButton::Role::destructive},
                           {QStringLiteral("Cancel"), AlertButton::Role::cancel}});
            alert->setObjectName(QStringLiteral("SaveOverAlert"));
            connect(alert, &Alert::responded, &model_, [model = &model_](int response) {
                using Answer = ProjectSession::SaveOverAnswer;
                const Answer answer = response == Alert::kFirstButton       ? Answer::keepBoth
                                      : response == Alert::kFirstButton + 1 ? Answer::replace
                                                                            : Answer::cancel;
                ProjectSession::of(*model).answerSaveOver(answer);
            });
            return alert;
        },
        this));
    // A bike saved here that another editor removed meanwhile comes back only when the rider says so.
    presenters_.push_back(presentSheet(
        &model_.settings(), AppSettings::Field::removedBike, &AppSettings::removedBike, &AppSettings::setRemovedBike,
        [this](const AppSettings::RemovedBike& bike) -> QDialog* {
            auto* alert = new Alert(
                alertWindow(), QString::fromStdString("Add \u201c" + bike.to.name + "\u201d back to your bikes?"),
                QStringLiteral("Another window removed it while this one still listed it, so what was just saved "
                               "to it was left out."),
                {{QStringLiteral("Add Back")}, {QStringLiteral("Cancel"), AlertButton::Role::cancel}});
            alert->setObjectName(QStringLiteral("RemovedBikeAlert"));
            connect(alert, &Alert::responded, &model_, [model = &model_, bike](int response) {
                if (response == Alert::kFirstButton) model->settings().addBikeBack(bike);
            });
            return alert;
        },
        this));
    // Every error of the program ends in this one alert, titled by the operation that failed.
    errorPresenter_ = presentSheet(
        &model_, AppModel::Field::errorMessage, &AppModel::errorMessage, &AppModel::setErrorMessage,
        [this](const std::string& message) -> QDialog* {
            // Each failure names what failed; a message set without a title is the program's own word.
            const std::string title = model_.errorTitle().value_or("Olvara");
            // The open's word on what it left out leads to it: OK stays the answer to Return and Escape.
            const bool offersKept = ProjectSession::of(model_).isOpenAlert(message) && !model_.leftOutIDs().empty();
            std::vector<AlertButton> buttons{
                {QStringLiteral("OK"), offersKept ? AlertButton::Role::cancel : AlertButton::Role::normal}};
            if (offersKept) buttons.push_back({QStringLiteral("Kept Media\u2026"), AlertButton::Role::normal});
            auto* alert = new Alert(alertWindow(), QString::fromStdString(title), QString::fromStdString(message),
                                    std::move(buttons));
            alert->setObjectName(QStringLiteral("ErrorAlert"));
            // A sheet the rider works in (the export sheet, saying what it lost) has the keyboard back once the
            // alert is answered, so that Return goes on where it was.
            connect(alert, &Alert::responded, this, [sheet = QPointer<QWidget>(QApplication::activeModalWidget())] {
                if (sheet && sheet->isVisible()) sheet->activateWindow();
            });
            if (offersKept)
                connect(alert, &Alert::responded, this, [this](int response) {
                    // After the alert has gone: the sheet opens over the window, not over the alert.
                    if (response == Alert::kFirstButton + 1)
                        QMetaObject::invokeMethod(
                            this, [this] { showKeptMedia(); }, Qt::QueuedConnection);
                });
            return alert;
        },
        this);
    presenters_.push_back(errorPresenter_);
}

QDialog* ContentView::errorAlert() const { return errorPresenter_ ? errorPresenter_->sheet() : nullptr; }

QWidget* ContentView::alertWindow() {
    // Over the settings window while the rider works in it (or in a sheet of it), where the change it tells of
    // was made: shown over this window, the alert would raise it over the settings and leave them behind it.
    if (settingsWindow_ && settingsWindow_->isVisible())
        for (QWidget* active = QApplication::activeWindow(); active; active = active->parentWidget())
            if (active == settingsWindow_) return settingsWindow_;
    return this;
}

void ContentView::openSettings() {
    // One settings window for the program: asked again, the same one comes to the front as it was left.
    if (!settingsWindow_) {
        settingsWindow_ = new SettingsWindow(model_, *desktop_, this);
        // First where a sheet opens: over the middle of this window, on its screen.
        settingsWindow_->move(frameGeometry().center() -
                              QPoint(settingsWindow_->width() / 2, settingsWindow_->height() / 2));
    }
    settingsWindow_->setWindowState(settingsWindow_->windowState() & ~Qt::WindowMinimized);
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

QWidget* ContentView::settingsWindow() const { return settingsWindow_; }

void ContentView::showKeptMedia() {
    if (keptMediaSheet_) {
        keptMediaSheet_->raise();
        keptMediaSheet_->activateWindow();
        return;
    }
    auto* sheet = new KeptMediaSheet(model_, this);
    sheet->setObjectName(QStringLiteral("KeptMediaSheet"));
    keptMediaSheet_ = sheet;
    sheet->open();
}

QDialog* ContentView::keptMediaSheet() const { return keptMediaSheet_; }

void ContentView::requestQuit() {
    if (quitHandler_)
        quitHandler_();
    else
        QCoreApplication::quit();
}

void ContentView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) return;
    // Sized before it had a screen: the one it shows on first may have more room, or less.
    if (!shown_) sizeForScreen();
    shown_ = true;
    Q_EMIT shownByProgram();
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    const int narrowed = event->oldSize().width() - event->size().width();
    if (narrowed <= 0 || event->size().width() >= kWindowIdeal.width()) return;
    // Narrowed below the size it opens at, the sidebar gives way first, down to its least width: the workspace
    // needs every point it can spare, as on a small screen. Given once the splitter has its new width, and given
    // anew in any case: the splitter lays out again from the widths it was last given, not from those it shows.
    QMetaObject::invokeMethod(
        this,
        [this, narrowed] {
            const QList<int> sizes = splitter_->sizes();
            if (sizes.size() != 2) return;
            const int given = std::clamp(sizes[0] - kSidebarMinimum, 0, narrowed);
            splitter_->setSizes({sizes[0] - given, sizes[1] + given});
        },
        Qt::QueuedConnection);
}

void ContentView::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    if (!event->spontaneous()) Q_EMIT hiddenByProgram();
}

void ContentView::closeEvent(QCloseEvent* event) {
    // One window holds the one project: closing it is a quit request, and the window stays until the
    // request is granted (the application then ends without closing it).
    if (quitHandler_) {
        event->ignore();
        quitHandler_();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

}  // namespace quarrow::app
