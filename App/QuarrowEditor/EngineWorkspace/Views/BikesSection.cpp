/*
 * Builds the settings list of saved bikes and runs the sheets opened from it. Changes to the saved
 * bikes go to the settings model, and the rows are then rebuilt through the observer, so no
 * handler touches a row itself. A row's buttons carry the position the bike had when the row was
 * made; edit and remove check it again and take their own copies, as the list may change while a
 * sheet is open. The tracked sheet pointers stop a second sheet from opening over the first.
 */
#include "EngineWorkspace/Views/BikesSection.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "EngineWorkspace/BikeListing.h"
#include "EngineWorkspace/Views/AddBikeSheet.h"
#include "EngineWorkspace/Views/BikeEditor.h"
#include "EngineWorkspace/Views/BikeWidgets.h"
#include "Support/LaunchArguments.h"
#include "Support/Views/Alert.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quarrow::app {

using bikeWidgets::text;

BikesSection::BikesSection(AppModel& model, QWidget* parent)
    : QGroupBox(QStringLiteral("Bikes"), parent), model_(model) {
    setObjectName(QStringLiteral("BikesSection"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    auto* list = new QWidget(this);
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(10);
    column->addWidget(list);
    auto* add = bikeWidgets::plainButton(QStringLiteral("Add Bike\u2026"), this);
    add->setObjectName(QStringLiteral("AddBikeButton"));
    connect(add, &QPushButton::clicked, this, &BikesSection::addBike);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    column->addLayout(addRow);
    column->addWidget(bikeWidgets::caption(
        QStringLiteral("For reading engine RPM and the gear from a ride's sound: right-click a ride \u25B8 Analyze "
                       "Engine Sound\u2026"),
        this));
    observe(&model_.settings(), {AppSettings::Field::bikes}, this, [this] { refresh(); });
    // The first fill is made by hand; later ones come through the observer.
    refresh();
}

// Rebuilds every row rather than patching the list, because each row's buttons hold a position
// that is right only for the list they were built from: with three bikes, removing the one at 1
// moves the last from 2 to 1.
void BikesSection::refresh() {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            row->hide();  // gone at once, though deleted later
            // Deletion waits for the event loop, so a row is not destroyed while a signal from one
            // of its buttons is still being handled.
            row->deleteLater();
        }
        // takeAt hands the layout item to the caller, and the item does not own its widget, so the
        // two are freed separately.
        delete item;
    }
    const auto& bikes = model_.settings().bikes();
    for (std::size_t index = 0; index < bikes.size(); ++index) {
        const auto& bike = bikes[index];
        auto* row = new QWidget(rows_->parentWidget());
        row->setObjectName(QStringLiteral("BikeRow"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        auto* name = new QLabel(text(bike.name), row);
        name->setObjectName(QStringLiteral("BikeName"));
        const auto& unread = model_.settings().unreadBikeKeys(index);
        auto* details = bikeWidgets::caption(text(bikes::details(bike, unread)), row);
        details->setObjectName(QStringLiteral("BikeDetails"));
        lines->addWidget(name);
        lines->addWidget(details);
        layout->addLayout(lines, 1);
        auto* edit = bikeWidgets::plainButton(QStringLiteral("Edit\u2026"), row);
        edit->setObjectName(QStringLiteral("EditBikeButton"));
        // The position is copied into the handler, so each button keeps its own row's number after
        // the loop has moved on.
        connect(edit, &QPushButton::clicked, this, [this, index] { this->edit(index); });
        // The editor would show, and could save, what this version made up for the keys it cannot read.
        edit->setEnabled(unread.empty());
        if (!unread.empty())
            edit->setToolTip(QStringLiteral("A newer version of Olvara changed this bike: edit it there"));
        auto* trash = new QToolButton(row);
        trash->setAutoRaise(true);
        trash->setIcon(Symbols::tinted("trash", Colors::red()));
        trash->setToolTip(QStringLiteral("Remove this bike (readings made with it keep their settings)"));
        trash->setAccessibleName(QStringLiteral("Remove this bike"));
        connect(trash, &QToolButton::clicked, this, [this, index] { remove(index); });
        layout->addWidget(edit, 0, Qt::AlignVCenter);
        layout->addWidget(trash, 0, Qt::AlignVCenter);
        rows_->addWidget(row);
    }
    // A hidden widget takes no room in a box layout, so with no bikes saved the Add button moves
    // up to the top.
    rows_->parentWidget()->setVisible(!bikes.empty());
}

// The range check catches a position that went stale since the row was drawn. The test for unread
// keys repeats the button's disabled state, because this method can also be called without the
// button.
void BikesSection::edit(std::size_t index) {
    const auto& settings = model_.settings();
    const auto& bikes = settings.bikes();
    if (index >= bikes.size() || !settings.unreadBikeKeys(index).empty() || editing_ || adding_) return;
    // The bike and its copy number are taken now, by value: the saved list can change before Save,
    // and a position kept in the callback could then mean another bike.
    editing_ = new BikeEditorSheet(
        bikes[index], model_.overlay().units, false,
        [this, opened = bikes[index], copy = settings.copyOf(index)](EngineProfile saved) {
            // What was edited here, in the bike as stored: another editor's changes to it stay.
            model_.settings().saveBikeChanges(opened, saved, copy);
            // The project holds a bike of its own, so it is replaced only when its id matches the
            // saved one; a project with another bike, or none, is left as it is.
            if (const auto& project = model_.projectBike(); project && project->id == saved.id) {
                model_.setProjectBike(std::move(saved));
            }
        },
        window());
    editing_->setAttribute(Qt::WA_DeleteOnClose);
    // Closed is done with, though it is deleted later: another sheet may open at once.
    connect(editing_, &QDialog::finished, this, [this] { editing_ = nullptr; });
    // open() returns at once, so the work after Save has to live in the callback above.
    editing_->open();
}

// Only a question already on screen blocks this one; an open edit or add sheet is not tested here.
void BikesSection::remove(std::size_t index) {
    const auto& bikes = model_.settings().bikes();
    if (index >= bikes.size() || removing_) return;
    const auto question = bikes::removeQuestion(bikes[index]);
    // Cancel first: the default answer keeps the bike.
    removing_ = new Alert(window(), text(question.title), text(question.message),
                          {{QStringLiteral("Cancel"), AlertButton::Role::cancel},
                           {QStringLiteral("Remove"), AlertButton::Role::destructive}});
    removing_->setObjectName(QStringLiteral("RemoveBikeAlert"));
    // Answered is done with, though it is deleted later: the next bin asks at once.
    connect(removing_, &QDialog::finished, this, [this] { removing_ = nullptr; });
    // The answer counts from kFirstButton in the order of the button list: Cancel is +0 and Remove
    // is +1. Any other answer keeps the bike, and reordering the buttons means changing the number
    // tested here. The bike asked about is a copy, so the answer applies to it even if the list
    // has shifted meanwhile.
    connect(removing_, &Alert::responded, this,
            [this, asked = bikes[index], copy = model_.settings().copyOf(index)](int response) {
                // The project's bike and the bike inside earlier readings stay as they are.
                if (response == Alert::kFirstButton + 1) model_.settings().removeBike(asked, copy);
            });
    removing_->open();
}

// Shares its guard with edit, so at most one of the two sheets is up at a time. The list is not
// touched here: the saved bike appears when the settings report the change.
void BikesSection::addBike() {
    if (editing_ || adding_) return;
    adding_ = new AddBikeSheet(
        model_.overlay().units, [this](EngineProfile added) { model_.settings().saveBike(added); },
        LaunchArguments::fromApplication(), window());
    adding_->setAttribute(Qt::WA_DeleteOnClose);
    connect(adding_, &QDialog::finished, this, [this] { adding_ = nullptr; });
    adding_->open();
}

BikeEditorSheet* BikesSection::editorSheet() const { return editing_; }

AddBikeSheet* BikesSection::addSheet() const { return adding_; }

Alert* BikesSection::removeQuestion() const { return removing_; }

}  // namespace quarrow::app
