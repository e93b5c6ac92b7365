/*
 * Builds the rename dialog and the delete confirmation, and ties each to an optional timeline id
 * in the model. Each presentSheet() call gets the model field, its getter and setter, and a
 * function that builds the dialog for an id. On confirmation the handlers read the id from the
 * model again instead of using the one the dialog was built for, and TimelineSet carries out the
 * change.
 */
#include "ProjectFiles/Views/TimelinePrompts.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"
#include "ProjectFiles/TimelineTexts.h"
#include "Support/Views/Alert.h"
#include "Support/Views/SheetPresenter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarrow::app {
namespace {

QDialog* makeRenamePrompt(AppModel& model, QWidget* window, base::Uuid id) {
    auto* dialog = new QDialog(window);
    dialog->setWindowTitle("Rename Timeline");
    dialog->setObjectName("renameTimeline");
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel("Rename Timeline", dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* form = new QFormLayout;
    auto* name = new QLineEdit(QString::fromStdString(timelineName(model, id)), dialog);
    name->setObjectName("name");
    // A timeline the list no longer has starts with an empty field rather than "Timeline".
    if (!TimelineSet::of(model).timelineState(id)) name->clear();
    // With the whole name selected, the first key typed replaces it.
    name->selectAll();
    form->addRow("Name", name);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* rename = buttons->addButton("Rename", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    // Makes Return in the name field confirm the rename.
    rename->setDefault(true);
    layout->addWidget(buttons);
    AppModel* m = &model;
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [m, dialog, name] {
        // Runs before accept(), because closing the prompt sets `timelineToRename` back to none
        // and the id would be lost. With no id set, the dialog just closes.
        if (const auto id = m->timelineToRename()) TimelineSet::of(*m).renameTimeline(*id, name->text().toStdString());
        dialog->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return dialog;
}

QDialog* makeDeletePrompt(AppModel& model, QWidget* window, base::Uuid id) {
    // This is the free function that words the prompt, not the member of the same name below,
    // which returns the dialog on screen.
    const auto prompt = deletePrompt(model, id);
    auto* alert = new Alert(window, QString::fromStdString(prompt.title), QString::fromStdString(prompt.message),
                            {{QString::fromStdString(prompt.button), AlertButton::Role::destructive},
                             {"Cancel", AlertButton::Role::cancel}});
    alert->setObjectName("deleteTimeline");
    AppModel* m = &model;
    QObject::connect(alert, &Alert::responded, alert, [m](int response) {
        // Only the first button, the destructive one in the list above, goes on to delete; Cancel
        // and other responses end here.
        if (response != Alert::kFirstButton) return;
        if (const auto id = m->timelineToDelete()) TimelineSet::of(*m).deleteTimeline(*id);
    });
    return alert;
}

}  // namespace

TimelinePrompts::TimelinePrompts(AppModel& model, QWidget* window) : QObject(window), model_(model), window_(window) {
    // The builder runs later, each time a prompt is needed, so it captures `this` and reads
    // `window_` then. As a QPointer, `window_` is null once the window is destroyed.
    rename_ = presentSheet(
        &model_, AppModel::Field::timelineToRename, &AppModel::timelineToRename, &AppModel::setTimelineToRename,
        [this](const base::Uuid& id) { return makeRenamePrompt(model_, window_, id); }, this);
    delete_ = presentSheet(
        &model_, AppModel::Field::timelineToDelete, &AppModel::timelineToDelete, &AppModel::setTimelineToDelete,
        [this](const base::Uuid& id) { return makeDeletePrompt(model_, window_, id); }, this);
}

QDialog* TimelinePrompts::renamePrompt() const { return rename_->sheet(); }
QDialog* TimelinePrompts::deletePrompt() const { return delete_->sheet(); }

}  // namespace quarrow::app
