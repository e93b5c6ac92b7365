/*
 * Shows the open project at the top of the sidebar and offers its commands. Model changes lead to
 * a queued refresh, which computes one state value and hands it to the name field, dot, status
 * line, folder line and save button. Edits of the document take the same path only after a rest.
 * The status line and its colour also depend on whether the name is being edited, so they are
 * updated on their own when editing starts or ends. Menu entries are built when the menu opens,
 * and each choice goes through a single switch to the model, a library or a signal.
 */
#include "Shell/Views/ProjectHeader.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/DocumentFields.h"
#include "ApplicationModel/EditWatch.h"
#include "EngineWorkspace/EngineQueue.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "Shell/CopyMediaQuestion.h"
#include "Shell/Views/ProjectNameField.h"
#include "Support/MenuEntry.h"
#include "Support/Scheduler.h"
#include "Support/Views/Alert.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/EntryMenu.h"
#include "Support/Views/SheetPresenter.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace quarrow::app {

namespace {

// The box's outer padding, then the row's padding inside the rounded box.
constexpr QMargins kOuter(10, 4, 10, 6);
// Added to the outer margins for the layout, while painting removes only the outer ones: on the
// left the contents start at 10 + 12 = 22 pixels and the box at 10.
constexpr QMargins kInner(12, 9, 12, 9);

// The small round mark beside the name, shown or hidden by the refresh.
class EditedDot final : public QWidget {
public:
    explicit EditedDot(QWidget* parent) : QWidget(parent) {
        setFixedSize(6, 6);
        setToolTip(QStringLiteral("Edited since it was saved"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colors::orange());
        painter.drawEllipse(rect());
    }
};

}  // namespace

ProjectHeader::ProjectHeader(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    symbol_ = new QLabel(this);
    nameField_ = new ProjectNameField(model_, this);
    dot_ = new EditedDot(this);
    status_ = new ElidedLabel(Qt::ElideRight, this);
    status_->setFont(styledFont(TextStyle::caption));
    folder_ = new ElidedLabel(Qt::ElideMiddle, this);
    folder_->setFont(styledFont(TextStyle::caption2));

    // A tool button: a push button's style keeps it 80 wide, which the name needs in a narrow sidebar.
    save_ = new QToolButton(this);
    save_->setText(QStringLiteral("Save"));
    save_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    save_->setFont(styledFont(TextStyle::subheadline));
    save_->setToolTip(QStringLiteral("Save the project (Ctrl+S)"));
    // Reached with Tab but not focused by a click, so pressing it with the mouse leaves the
    // keyboard focus where it was.
    save_->setFocusPolicy(Qt::TabFocus);
    connect(save_, &QToolButton::clicked, this, [this] { ProjectSession::of(model_).saveCurrent(); });

    menu_ = new QMenu(this);
    menu_->setToolTipsVisible(true);  // a disabled entry says why
    // Filling on each opening means the entries are current without being kept up to date while
    // the menu is closed.
    connect(menu_, &QMenu::aboutToShow, this, &ProjectHeader::fillMenu);
    options_ = new QToolButton(this);
    options_->setAutoRaise(true);
    options_->setToolTip(
        QStringLiteral("Project options: rename, copy media into the project, show in folder, settings"));
    options_->setAccessibleName(QStringLiteral("Project options"));
    connect(options_, &QToolButton::clicked, this,
            [this] { menu_->popup(options_->mapToGlobal(QPoint(0, options_->height()))); });

    // Both read whether the field is being edited: one picks the text of the line, the other its
    // colour.
    connect(nameField_, &ProjectNameField::editingChanged, this, [this] {
        showStatus();
        applyColors();
    });

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(5);
    nameRow->addWidget(nameField_, 0, Qt::AlignVCenter);
    nameRow->addWidget(dot_, 0, Qt::AlignVCenter);
    // No stretch: the name keeps the dot beside it, and the field takes the row while editing.
    nameRow->setAlignment(Qt::AlignLeft);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addLayout(nameRow);
    column->addWidget(status_);
    column->addWidget(folder_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kOuter.left() + kInner.left(), kOuter.top() + kInner.top(), kOuter.right() + kInner.right(),
                            kOuter.bottom() + kInner.bottom());
    row->setSpacing(10);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addLayout(column, 1);
    row->addWidget(save_, 0, Qt::AlignVCenter);
    row->addWidget(options_, 0, Qt::AlignVCenter);
    // The height stays at what the contents ask for; the sidebar's spare height goes elsewhere.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    applyColors();

    // The unsaved test encodes the whole project: it runs at once when the file or its saved state
    // changes, and once edits of what the file holds have rested (as they become an undo step), not on every
    // change; the window's title follows the same rest.
    observe(&model_, {AppModel::Field::projectURL, AppModel::Field::savedSignature, AppModel::Field::savedAt}, this,
            [this] { scheduleRefresh(); });
    // Any edit of the document can change the unsaved state, so this one goes through the wait
    // instead of scheduling directly.
    connect(&EditWatch::of(model_), &EditWatch::documentChanged, this, [this] { refreshWhenSettled(); });
    // These decide whether entries can be chosen, and they can change while the menu is open.
    observe(&model_, {AppModel::Field::workRevision, AppModel::Field::engineJobs}, this,
            [this] { updateMenuStates(); });

    // Presented on whether a summary is held: the question is modal, so the summary cannot change under it.
    presentSheet(
        &model_, AppModel::Field::copyMediaPrompt,
        [](const AppModel& model) { return model.copyMediaPrompt().has_value(); },
        [](AppModel& model, bool) { model.setCopyMediaPrompt(std::nullopt); },
        [this](bool) -> QDialog* {
            // No prompt, no dialog: the sheet is built only from a summary that is still held.
            if (!model_.copyMediaPrompt()) return nullptr;
            const MediaSummary summary = *model_.copyMediaPrompt();
            const auto media = model_.settings().projectFolder(model_.projectURL()) / "media";
            auto* alert = new Alert(
                window(), QString::fromUtf8(CopyMediaQuestion::kTitle.data(), CopyMediaQuestion::kTitle.size()),
                QString::fromStdString(CopyMediaQuestion::message(summary, media)),
                {{QStringLiteral("Copy")}, {QStringLiteral("Cancel"), AlertButton::Role::cancel}});
            // Button 0 is Copy, by the order of the list above. With nothing to copy the question
            // still appears, but can only be cancelled.
            alert->buttonAt(0)->setEnabled(CopyMediaQuestion::canCopy(summary));
            // Any response but the first button is left without effect. The connection hangs on
            // the model, not on this header, and captures nothing of it.
            connect(alert, &Alert::responded, &model_, [model = &model_](int response) {
                if (response == Alert::kFirstButton) MediaLibrary::of(*model).copyMediaIntoProject();
            });
            return alert;
        },
        this);

    // Fills the widgets before the first paint, without waiting for a change or the event loop.
    refresh();
}

// Each call takes a new number and starts its own wait; a wait that ends and finds a newer number
// does nothing. Of three quick edits numbered 4, 5 and 6, only the wait holding 6 schedules a
// refresh, so the delay counts from the last edit.
void ProjectHeader::refreshWhenSettled() {
    const auto edit = ++edits_;
    model_.scheduler().after(kUndoSettle, this, [this, edit] {
        if (edit == edits_) scheduleRefresh();
    });
}

// Merges requests: a save that changes three observed fields in one go costs one refresh, run from
// the event loop after the fields have all been set.
void ProjectHeader::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the refresh, so that a change arriving during it can queue another.
            refreshQueued_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

// Takes a fresh state from the model and touches the widgets only when it differs from the one
// shown. The comparison saves the repainting, not the cost of computing the state, which is why
// callers limit how often this runs.
void ProjectHeader::refresh() {
    ProjectHeaderState state = ProjectHeaderState::of(model_);
    // The name is never empty once shown, so the first refresh always applies.
    if (!state_.name.empty() && state == state_) return;
    state_ = std::move(state);
    nameField_->setShown(QString::fromStdString(state_.name), QString::fromStdString(state_.nameHelp));
    dot_->setVisible(state_.editedDot);
    showStatus();
    folder_->setVisible(state_.folder.has_value());
    folder_->setText(QString::fromStdString(state_.folder.value_or(std::string())));
    save_->setVisible(state_.showsSave);
    // Has to follow the new state, whose tone decides the colour of the status line.
    applyColors();
}

void ProjectHeader::showStatus() {
    // While the name is edited, the line says what Return will do instead of how the project stands.
    status_->setText(nameField_->isEditing() ? QString::fromUtf8(kRenameSavesNote)
                                             : QString::fromStdString(state_.status));
}

void ProjectHeader::applyColors() {
    const QPalette base = palette();
    // The symbol is as tall as a line of title text, so it follows the font's size and not a fixed
    // number of pixels.
    const int side = QFontMetrics(styledFont(TextStyle::title2)).height();
    symbol_->setPixmap(Symbols::tinted("film.stack", Colors::accent(base)).pixmap(QSize(side, side)));
    options_->setIcon(Symbols::icon("ellipsis.circle"));
    // Changes only the text colour and starts from the widget's own palette, so its other roles
    // stay as they are.
    const auto tint = [&](QWidget* widget, const QColor& color) {
        QPalette shade = widget->palette();
        shade.setColor(QPalette::WindowText, color);
        widget->setPalette(shade);
    };
    // The box is lighter than the window, on which the palette's secondary shade keeps 4.5:1; the status
    // line is a little stronger here so that it keeps that ratio on the box.
    QColor secondary = Colors::primary(base);
    secondary.setAlphaF(0.6f);
    // While the name is edited the line holds the rename note, which is no warning and so stays
    // out of orange even for an edited project.
    const bool edited = state_.tone == ProjectHeaderState::Tone::edited && !nameField_->isEditing();
    tint(status_, edited ? Colors::orange() : secondary);
    tint(folder_, Colors::tertiary(base));
}

void ProjectHeader::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The tints are set on the children, so a change here is the application's or the parent's.
    if (event->type() == QEvent::PaletteChange) applyColors();
}

void ProjectHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Colors::primary(palette());
    fill.setAlphaF(0.06f);
    QPainterPath box;
    // The same outer margins as in the layout, so the box always surrounds the row with the inner
    // padding.
    box.addRoundedRect(QRectF(rect().marginsRemoved(kOuter)), 9, 9);
    painter.fillPath(box, fill);
}

// A right click opens the same menu as the options button, at the pointer; it is filled on the way
// by the same signal.
void ProjectHeader::contextMenuEvent(QContextMenuEvent* event) { menu_->popup(event->globalPos()); }

// Rebuilds the menu from the model. Clearing also deletes the actions the menu owns, so no pointer
// to an entry may be kept from one opening to the next.
void ProjectHeader::fillMenu() {
    menu_->clear();
    for (const ProjectMenuItem& item : projectMenuItems(model_)) {
        if (item.action == ProjectMenuItem::Action::separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(literalTitle(item.title));
        // An entry must be both allowed at the moment and available at all; the tooltip below
        // explains only the second case.
        action->setEnabled(item.enabled && item.available);
        if (!item.available) action->setToolTip(QString::fromUtf8(kNotAvailableYet));
        if (item.action == ProjectMenuItem::Action::rename) action->setToolTip(QString::fromUtf8(kRenameSavesNote));
        // The mark by which an open menu's entries are matched to fresh items later.
        action->setData(static_cast<int>(item.action));
        connect(action, &QAction::triggered, this, [this, which = item.action] { act(which); });
    }
}

// Switches entries on and off in place, because rebuilding would pull them from under the pointer.
// A closed menu is skipped, since it is filled again when it opens. Titles and the set of entries
// stay as they were at opening.
void ProjectHeader::updateMenuStates() {
    if (!menu_->isVisible()) return;
    const auto items = projectMenuItems(model_);
    for (QAction* action : menu_->actions()) {
        // A separator carries no data, which would read as 0 and could pass for an action with
        // that value.
        if (action->isSeparator()) continue;
        for (const ProjectMenuItem& item : items) {
            if (static_cast<int>(item.action) == action->data().toInt() && item.action != ProjectMenuItem::Action::none)
                action->setEnabled(item.enabled && item.available);
        }
    }
}

// Carries out a chosen entry. What needs another window leaves as a signal, and the rest sets a
// request on the model or calls the part that does the work.
void ProjectHeader::act(ProjectMenuItem::Action action) {
    using A = ProjectMenuItem::Action;
    switch (action) {
    case A::copyMedia:
        MediaLibrary::of(model_).askToCopyMedia();
        break;
    case A::analyzeEngine:
        askToAnalyzeEngine(model_, model_.rides());
        break;
    case A::showInFolder:
        // The project may have no file yet, in which case there is no place to show.
        if (model_.projectURL()) Q_EMIT revealRequested(*model_.projectURL());
        break;
    case A::rename:
        model_.setRenamingProject(true);
        break;
    case A::saveAs:
        model_.setSaveSheet(SaveSheetRequest::saveAs());
        break;
    case A::newProject:
        Q_EMIT newProjectRequested();
        break;
    case A::settings:
        Q_EMIT settingsRequested();
        break;
    case A::keptMedia:
        Q_EMIT keptMediaRequested();
        break;
    // Neither stands for a command; they are listed so that the switch covers them openly.
    case A::none:
    case A::separator:
        break;
    }
}

}  // namespace quarrow::app
