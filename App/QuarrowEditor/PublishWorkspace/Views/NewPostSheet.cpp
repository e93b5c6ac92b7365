/*
 * Lets the user set up new posts in one dialog: `state_` holds the chosen video, the name and the
 * platforms, and the widgets are drawn from it. A tick or a picked video changes `state_` first
 * and then calls `refresh`, which rebuilds the picker's rows and sets the labels, ticks and
 * buttons again. A typed name goes into `state_` alone. Changes of the model reach `refresh`
 * through `observe`. `makePosts` reads `state_` and the model once more at the click, passes the
 * result to the callback and closes the dialog.
 */
#include "PublishWorkspace/Views/NewPostSheet.h"

#include "ApplicationModel/AppModel.h"
#include "PublishWorkspace/PostFacts.h"
#include "PublishWorkspace/PostPanelRules.h"
#include "PublishWorkspace/PublishViewRules.h"
#include "Support/Observable.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ScreenFit.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quarrow::app {

namespace {

// The size is passed along because a string view need not end in a null character.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

constexpr int kSheetWidth = 480;
constexpr int kPadding = 20;

std::vector<PublishPlatform> allPlatforms() {
    std::vector<PublishPlatform> platforms;
    for (const auto& entry : enumCases(PublishPlatform{})) platforms.push_back(entry.value);
    return platforms;
}

QLabel* caption(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(styledFont(TextStyle::caption, parent->font()));
    label->setWordWrap(true);
    Colors::dimText(label);
    return label;
}

QLabel* symbolLabel(std::string_view symbol, int side, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(Symbols::icon(symbol).pixmap(QSize(side, side)));
    label->setFixedSize(side, side);
    return label;
}

}  // namespace

NewPostSheet::NewPostSheet(AppModel& model, NewPostRequest request, Make make, SaveProject saveProject, QWidget* parent)
    : QDialog(parent),
      model_(model),
      request_(std::move(request)),
      makePosts_(std::move(make)),
      saveProject_(std::move(saveProject)) {
    setObjectName(QStringLiteral("NewPostSheet"));
    setWindowTitle(QStringLiteral("New Post"));
    setWindowModality(Qt::WindowModal);
    // 480 for the content and 20 on either side make 520. Only the width is fixed, which leaves
    // the height free for `adjustSize` in `refresh`.
    setFixedWidth(kSheetWidth + 2 * kPadding);
    keepOnScreen(*this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("New Post"), this);
    QFont titleFont = styledFont(TextStyle::title2, font());
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    picker_ = new QComboBox(this);
    picker_->setObjectName(QStringLiteral("NewPostVideo"));
    // The width hint comes from the 20 characters set below and not from the longest entry, so a
    // long video name can't ask for more room than the fixed width has.
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker_->setMinimumContentsLength(20);
    // `activated` fires for the user's own pick and not for an index set by code. The index is
    // looked up in `shownChoices_`, the list the rows were built from, since a fresh `choices()`
    // could already be in another order.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(shownChoices_.size())) choose(shownChoices_[index]);
    });
    form->addRow(QStringLiteral("Video"), picker_);
    goesUnder_ = caption(this);
    goesUnder_->setObjectName(QStringLiteral("NewPostGoesUnder"));
    form->addRow(QString(), goesUnder_);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("NewPostName"));
    // `textEdited` leaves out text set by code, so the default name written by `refresh` is not
    // taken for typing. No redraw follows, as nothing else on the sheet is drawn from the name.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& typed) { state_.name = typed.toStdString(); });
    form->addRow(QStringLiteral("Name"), name_);
    column->addLayout(form);

    auto* postTo = new QLabel(QStringLiteral("Post to"), this);
    postTo->setFont(styledFont(TextStyle::headline, font()));
    column->addWidget(postTo);
    auto* platformRows = new QVBoxLayout;
    platformRows->setSpacing(8);
    for (const PublishPlatform platform : allPlatforms()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(symbolLabel(publish::platformSymbol(platform), 18, this), 0, Qt::AlignTop);
        auto* labels = new QVBoxLayout;
        labels->setSpacing(1);
        auto* name = new QLabel(text(quarrow::title(platform)), this);
        labels->addWidget(name);
        auto* note = caption(this);
        note->setObjectName(text("FormatNote-" + std::string(id(platform))));
        labels->addWidget(note);
        row->addLayout(labels, 1);
        auto* toggle = new QCheckBox(this);
        toggle->setObjectName(text("Platform-" + std::string(id(platform))));
        toggle->setAccessibleName(text(quarrow::title(platform)));
        name->setBuddy(toggle);
        // The set is changed before `refresh`, which sets the boxes from it; the other way round
        // the new tick would be undone at once.
        connect(toggle, &QCheckBox::toggled, this, [this, platform](bool on) {
            if (on) {
                state_.platforms.insert(platform);
            } else {
                state_.platforms.erase(platform);
            }
            refresh();
        });
        row->addWidget(toggle, 0, Qt::AlignVCenter);
        platformRows->addLayout(row);
        toggles_[platform] = toggle;
        notes_[platform] = note;
    }
    column->addLayout(platformRows);

    saveRow_ = new QWidget(this);
    saveRow_->setObjectName(QStringLiteral("NewPostSaveRow"));
    auto* saveLine = new QHBoxLayout(saveRow_);
    saveLine->setContentsMargins(0, 0, 0, 0);
    saveLine->setSpacing(6);
    saveLine->addWidget(symbolLabel("info.circle", 14, saveRow_));
    auto* saveFirst = new QLabel(QStringLiteral("Save the project first: posts are kept in its folder."), saveRow_);
    saveFirst->setWordWrap(true);
    Colors::dimText(saveFirst);
    saveLine->addWidget(saveFirst, 1);
    save_ = new QPushButton(QStringLiteral("Save Project\u2026"), saveRow_);
    save_->setObjectName(QStringLiteral("NewPostSaveProject"));
    // Push buttons in a dialog are auto-default, and one that has the focus would take Enter away
    // from the make button.
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, [this] {
        // Closed first: the save sheet then stands on the window, and this sheet does not come back.
        SaveProject save = saveProject_;
        // `save` is a local copy, so the call after the close reads no member of the sheet.
        reject();
        if (save) save();
    });
    saveLine->addWidget(save_);
    column->addWidget(saveRow_);

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("NewPostCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    make_ = new QPushButton(this);
    make_->setObjectName(QStringLiteral("NewPostMake"));
    make_->setDefault(true);
    {
        QPalette prominent = make_->palette();
        // The disabled group is left out, so the button still looks greyed while nothing can be
        // made.
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            prominent.setColor(group, QPalette::Button, Colors::accent(palette()));
            prominent.setColor(group, QPalette::ButtonText, Qt::white);
        }
        make_->setPalette(prominent);
    }
    connect(make_, &QPushButton::clicked, this, &NewPostSheet::makePosts);
    bar->addWidget(cancel);
    bar->addWidget(make_);
    column->addLayout(bar);

    // The sheet starts on the request's own video, with its default name and platforms.
    const auto offered = choices();
    state_.choice = newPostSheet::initialChoice(offered, request_, newPostSheet::requestTimeline(model_, request_));
    // Runs once the choice is set, the same order as in `choose`. The widgets get these values
    // from the `refresh` at the end of the constructor.
    newPostSheet::fill(model_, state_);

    observe(&model_,
            {AppModel::Field::timelines, AppModel::Field::timeline, AppModel::Field::activeTimelineID,
             AppModel::Field::rides, AppModel::Field::selectedRideID, AppModel::Field::compareAID,
             AppModel::Field::compareBID, AppModel::Field::nameA, AppModel::Field::nameB, AppModel::Field::projectURL,
             AppModel::Field::presetID},
            this, [this] { refresh(); });
    refresh();
    name_->setFocus();
}

std::vector<newPostSheet::Choice> NewPostSheet::choices() const { return newPostSheet::choices(model_, request_); }

void NewPostSheet::choose(const newPostSheet::Choice& choice) {
    // Picking the video already chosen changes nothing; filling again would put the default
    // platforms back over the user's ticks.
    if (state_.choice == choice) return;
    // `choice` can refer to an element of `shownChoices_`, which `refresh` replaces. It is copied
    // here first and must not be read after that call.
    state_.choice = choice;
    newPostSheet::fill(model_, state_);
    refresh();
}

// `at` throws for a platform without a row; the constructor adds one for each platform the enum
// lists.
QCheckBox* NewPostSheet::platformToggle(PublishPlatform platform) const { return toggles_.at(platform); }

QLabel* NewPostSheet::formatNoteLabel(PublishPlatform platform) const { return notes_.at(platform); }

void NewPostSheet::makePosts() {
    // The same two conditions that enable the make button, checked again because this method is
    // public and can be called without the button.
    if (state_.platforms.empty() || !model_.projectURL()) return;
    const auto offered = choices();
    const newPostSheet::Choice choice = state_.choice.value_or(offered.front());
    const std::string name = newPostSheet::postName(state_.name, newPostSheet::defaultName(model_, choice));
    const std::vector<PublishPlatform> platforms(state_.platforms.begin(), state_.platforms.end());
    if (makePosts_) makePosts_(platforms, choice.source, name, choice.timelineID);
    accept();
}

// Brings the widgets in line with `state_` and the model. It changes neither of them, so it can
// run after any change.
void NewPostSheet::refresh() {
    shownChoices_ = choices();
    {
        // Clearing and refilling moves the current index several times, and none of these moves is
        // a choice of the user's.
        const QSignalBlocker blocker(picker_);
        picker_->clear();
        for (const auto& choice : shownChoices_) {
            picker_->addItem(text(sourceText(model_, choice.source, choice.timelineID)));
        }
        const auto found =
            state_.choice ? std::find(shownChoices_.begin(), shownChoices_.end(), *state_.choice) : shownChoices_.end();
        // The third row gives index 2. A choice that is no longer offered gives -1, which shows no
        // selection, while `state_` keeps the choice.
        picker_->setCurrentIndex(found == shownChoices_.end() ? -1 : static_cast<int>(found - shownChoices_.begin()));
    }
    const auto goesUnder = newPostSheet::goesUnderNote(model_, state_.choice);
    goesUnder_->setText(text(goesUnder.value_or(std::string())));
    goesUnder_->setVisible(goesUnder.has_value());
    // Written only when it differs, because `setText` moves the cursor to the end and would
    // disturb someone typing in the middle of the name.
    if (name_->text().toStdString() != state_.name) name_->setText(text(state_.name));

    const bool timeline = state_.choice && state_.choice->source.kind == PublishPost::Source::Kind::timeline;
    // Only a timeline has a preset to take the shape from; for the other kinds of source
    // `formatNote` gets no shape.
    const std::optional<ExportPreset> shape =
        timeline ? std::optional(newPostSheet::choicePreset(model_, *state_.choice)) : std::nullopt;
    for (const auto& [platform, toggle] : toggles_) {
        // Without the blocker a changed tick would emit `toggled`, whose handler calls `refresh`
        // again from inside this loop.
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(state_.platforms.count(platform) > 0);
        notes_.at(platform)->setText(text(newPostSheet::formatNote(platform, shape)));
    }

    const bool saved = model_.projectURL().has_value();
    saveRow_->setVisible(!saved);
    make_->setText(text(newPostSheet::makeTitle(state_.platforms.size())));
    // Two ticked platforms in a project without a file still leave the button disabled, and so
    // does a saved project with no platform ticked.
    make_->setEnabled(saved && !state_.platforms.empty());
    // The height follows the rows shown; the width stays.
    adjustSize();
}

}  // namespace quarrow::app
