/*
 * Lets the user pick a bike and start an engine analysis for the requested rides. The choice is
 * held as an id, not as a profile: the bikes are asked for again at each refresh and the id is
 * looked up among them, so a bike edited or removed elsewhere is noticed. Picks, saved bikes and
 * model changes lead to one refresh, which sets texts, visibility and enabled buttons together.
 * Adding and editing run in child sheets, one at a time, which hand their result back through
 * callbacks. Analyze passes the readable rides and the bike to the start function, then closes the
 * dialog.
 */
#include "EngineWorkspace/Views/EngineSheet.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "EngineWorkspace/EngineSheetRules.h"
#include "EngineWorkspace/Views/AddBikeSheet.h"
#include "EngineWorkspace/Views/BikeEditor.h"
#include "EngineWorkspace/Views/BikeWidgets.h"
#include "Support/LaunchArguments.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ScreenFit.h"
#include "Support/Views/Typography.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quarrow::app {

using bikeWidgets::text;

// Builds the widgets once, then picks the default bike, and only then observes the model and
// refreshes, since a refresh touches the labels, picker and buttons made here.
EngineSheet::EngineSheet(AppModel& model, EngineSheetRequest request, Choices choices, Start start,
                         const LaunchArguments& arguments, QWidget* parent)
    : QDialog(parent),
      model_(model),
      request_(std::move(request)),
      choices_(std::move(choices)),
      start_(std::move(start)) {
    setObjectName(QStringLiteral("EngineSheet"));
    setWindowTitle(QStringLiteral("Analyze Engine Sound"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(480 + 40);
    keepOnScreen(*this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    // The dialog follows its layout's size hint, so it shrinks and grows as refresh hides and
    // shows rows.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(bikeWidgets::sheetTitle(QStringLiteral("Analyze Engine Sound"), this));
    rides_ = new QLabel(this);
    rides_->setObjectName(QStringLiteral("EngineSheetRides"));
    rides_->setWordWrap(true);
    Colors::dimText(rides_);
    header->addWidget(rides_);
    column->addLayout(header);

    noSound_ = new QLabel(this);
    noSound_->setObjectName(QStringLiteral("EngineSheetNoSound"));
    noSound_->setWordWrap(true);
    column->addWidget(noSound_);

    empty_ = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->setSpacing(8);
    auto* addFirst = new QLabel(text(engineSheet::kAddFirst), empty_);
    addFirst->setWordWrap(true);
    auto* addButton = bikeWidgets::plainButton(QStringLiteral("Add Bike\u2026"), empty_);
    addButton->setObjectName(QStringLiteral("AddBikeButton"));
    connect(addButton, &QPushButton::clicked, this, &EngineSheet::addBike);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(addButton);
    addRow->addStretch(1);
    emptyColumn->addWidget(addFirst);
    emptyColumn->addLayout(addRow);
    column->addWidget(empty_);

    pickerRow_ = new QWidget(this);
    auto* pickerLayout = new QHBoxLayout(pickerRow_);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->setSpacing(8);
    auto* bikeLabel = new QLabel(QStringLiteral("Bike"), pickerRow_);
    picker_ = new QComboBox(pickerRow_);
    picker_->setObjectName(QStringLiteral("BikePicker"));
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker_->setMinimumContentsLength(16);
    bikeLabel->setBuddy(picker_);
    // activated comes from the user's picks alone, not from index changes made in code, so
    // refilling the picker cannot change the chosen bike.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const QString id = picker_->itemData(index).toString();
        choose(base::Uuid::parse(id.toStdString()));
    });
    edit_ = bikeWidgets::plainButton(QStringLiteral("Edit\u2026"), pickerRow_);
    edit_->setObjectName(QStringLiteral("EditBike"));
    connect(edit_, &QPushButton::clicked, this, [this] {
        if (const auto chosen = bike()) editBike(*chosen);
    });
    auto* newBike = bikeWidgets::plainButton(QStringLiteral("New\u2026"), pickerRow_);
    newBike->setObjectName(QStringLiteral("NewBike"));
    connect(newBike, &QPushButton::clicked, this, &EngineSheet::addBike);
    pickerLayout->addWidget(bikeLabel);
    pickerLayout->addWidget(picker_, 1);
    pickerLayout->addWidget(edit_);
    pickerLayout->addWidget(newBike);
    column->addWidget(pickerRow_);

    grid_ = new QWidget(this);
    grid_->setObjectName(QStringLiteral("BikeGrid"));
    auto* grid = new QGridLayout(grid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    const QFont callout = styledFont(TextStyle::callout);
    int row = 0;
    // Each pair carries the address of a member pointer, so the loop can create the value label
    // and store it in engine_, gears_ or gps_, on grid rows 0, 1 and 2.
    for (auto [title, value] : {std::pair{QStringLiteral("Engine"), &engine_},
                                std::pair{QStringLiteral("Gears"), &gears_}, std::pair{QStringLiteral("GPS"), &gps_}}) {
        auto* label = new QLabel(title, grid_);
        label->setFont(callout);
        Colors::dimText(label);
        *value = new QLabel(grid_);
        (*value)->setFont(callout);
        (*value)->setWordWrap(true);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(*value, row, 1);
        ++row;
    }
    gps_->setObjectName(QStringLiteral("EngineSheetGPS"));
    column->addWidget(grid_);

    estimate_ = bikeWidgets::caption({}, this);
    estimate_->setObjectName(QStringLiteral("EngineSheetEstimate"));
    // 480 for the text plus the column's margins of 20 on either side gives the dialog's 520.
    estimate_->setFixedWidth(480);
    column->addWidget(estimate_);

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    auto* cancel = bikeWidgets::plainButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    analyze_ = bikeWidgets::prominentButton(QStringLiteral("Analyze"), this);
    analyze_->setObjectName(QStringLiteral("Analyze"));
    connect(analyze_, &QPushButton::clicked, this, &EngineSheet::analyze);
    bar->addWidget(cancel);
    bar->addWidget(analyze_);
    column->addLayout(bar);

    const auto choicesNow = choices_ ? choices_() : std::vector<EngineProfile>{};
    bikeID_ = engineSheet::defaultBike(engineSheet::sheetRides(model_, request_), model_.projectBike(), choicesNow);
    const auto options = engineSheet::launchOptions(arguments, choicesNow);
    // Only noted here: the sheets these ask for open on top of this one, so they wait for the
    // first showEvent.
    pendingAdd_ = options.addBike;
    pendingEdit_ = options.editBike;

    observe(&model_.settings(), {AppSettings::Field::bikes}, this, [this] { refresh(); });
    observe(&model_, {AppModel::Field::projectBike, AppModel::Field::rides}, this, [this] { refresh(); });
    refresh();
}

// Looks the id up afresh, so the caller gets the profile as it is now, or nothing when the id is
// unset or no longer offered.
std::optional<EngineProfile> EngineSheet::bike() const {
    return engineSheet::chosen(bikeID_, choices_ ? choices_() : std::vector<EngineProfile>{});
}

void EngineSheet::choose(const std::optional<base::Uuid>& id) {
    bikeID_ = id;
    refresh();
}

// Rebuilds what the dialog shows from the model and bikeID_ and leaves bikeID_ alone, so it can be
// called after any change, in any order.
void EngineSheet::refresh() {
    const auto rides = engineSheet::sheetRides(model_, request_);
    const auto choices = choices_ ? choices_() : std::vector<EngineProfile>{};
    const auto chosen = engineSheet::chosen(bikeID_, choices);
    rides_->setText(text(engineSheet::ridesText(rides)));
    // Said first, before any bike is asked for: a video without sound has no engine to hear.
    const auto noSound = engineSheet::noSoundText(rides);
    // One ride with sound is enough: of two rides where one is silent, the picker still shows and
    // Analyze can be enabled. With no rides this is false, and the bike rows and the estimate are
    // hidden.
    const bool anySound = std::any_of(rides.begin(), rides.end(), [](const auto& ride) { return ride.sound; });
    noSound_->setText(noSound ? text(*noSound) : QString());
    noSound_->setVisible(noSound.has_value());
    empty_->setVisible(anySound && choices.empty());
    pickerRow_->setVisible(anySound && !choices.empty());
    {
        // clear() moves the current index to -1 and the first addItem to 0; with signals blocked,
        // those passing values are not announced.
        const QSignalBlocker blocker(picker_);
        picker_->clear();
        for (const auto& choice : choices) picker_->addItem(text(choice.name), text(choice.id.text()));
        // A chosen id no longer offered shows no bike at all.
        picker_->setCurrentIndex(chosen ? picker_->findData(text(chosen->id.text())) : -1);
    }
    edit_->setEnabled(chosen.has_value());
    grid_->setVisible(anySound && chosen.has_value());
    // Without a bike the old engine and gear texts stay in the labels, unseen because the grid is
    // hidden.
    if (chosen) {
        engine_->setText(text(engineSheet::engineLine(*chosen)));
        gears_->setText(text(engineSheet::gearsLine(*chosen)));
    }
    gps_->setText(text(engineSheet::gpsText(rides)));
    estimate_->setText(text(engineSheet::takesAboutText(rides)));
    estimate_->setVisible(anySound);
    analyze_->setEnabled(chosen.has_value() && anySound);
}

void EngineSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown again after being hidden; the launch options apply to the first
    // showing only.
    if (shown_) return;
    shown_ = true;
    // After the sheet is up, so that the launch options' sheets stand on it.
    QTimer::singleShot(0, this, [this] {
        // Add wins when both are pending: addBike sets adding_, the edit is skipped, and both
        // requests are then dropped.
        if (pendingAdd_) addBike();
        if (pendingEdit_ && !adding_) editBike(*pendingEdit_);
        pendingAdd_ = false;
        pendingEdit_.reset();
    });
}

// Returns at once; the result arrives through the callback, which keeps its own copy of the bike
// as opened, because the reference may not outlive this call.
void EngineSheet::editBike(const EngineProfile& bike) {
    if (editing_ || adding_) return;
    editing_ = new BikeEditorSheet(
        bike, model_.overlay().units, false,
        [this, opened = bike](EngineProfile saved) {
            // What was edited here, in the bike as stored: another editor's changes to it stay.
            model_.settings().saveBikeChanges(opened, saved);
            // The project's bike is set separately from the settings, so when it has the same id
            // it must be given the saved values too.
            if (const auto& project = model_.projectBike(); project && project->id == saved.id) {
                model_.setProjectBike(saved);
            }
            choose(saved.id);
        },
        this);
    editing_->setAttribute(Qt::WA_DeleteOnClose);
    // Closed is done with, though it is deleted later: another sheet may open at once.
    connect(editing_, &QDialog::finished, this, [this] { editing_ = nullptr; });
    editing_->open();
}

void EngineSheet::addBike() {
    if (editing_ || adding_) return;
    adding_ = new AddBikeSheet(
        model_.overlay().units,
        [this](EngineProfile added) {
            // Saved before it is chosen, because choose refreshes at once and looks the new id up
            // among the bikes on offer.
            model_.settings().saveBike(added);
            choose(added.id);
        },
        LaunchArguments::fromApplication(), this);
    adding_->setAttribute(Qt::WA_DeleteOnClose);
    connect(adding_, &QDialog::finished, this, [this] { adding_ = nullptr; });
    adding_->open();
}

// Rides and bike are read again at the click. The start function runs before accept, and the
// dialog closes even when nothing could be started.
void EngineSheet::analyze() {
    const auto readable = engineSheet::readableRides(model_, request_);
    if (const auto chosen = bike(); chosen && start_ && !readable.empty()) start_(readable, *chosen);
    accept();
}

// Null while no editor is open, as the finished handler clears the pointer before the sheet itself
// is deleted.
BikeEditorSheet* EngineSheet::editorSheet() const { return editing_; }

AddBikeSheet* EngineSheet::addSheet() const { return adding_; }

}  // namespace quarrow::app
