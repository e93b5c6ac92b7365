/*
 * Builds the form that edits one bike, and a window-modal dialog that wraps that form with Cancel
 * and a confirm button. The form's only model is state_: a control's handler writes its value
 * there and then calls edited(), which redraws what depends on the state and emits changed().
 * Redrawing leaves the name, RPM and gearing text fields alone, so code that changes those values
 * by other means than typing must also refill the fields. The dialog listens to changed() to
 * enable its confirm button, and passes the finished bike to a callback before it closes.
 */
#include "EngineWorkspace/Views/BikeEditor.h"

#include "EngineWorkspace/Views/BikeWidgets.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/ScreenFit.h"
#include "Support/Views/SegmentedPicker.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quarrow::app {

using bikeWidgets::caption;
using bikeWidgets::text;

namespace {

// Both the stepper's clamp and the enabling of its two buttons in refresh() use these bounds, so
// they change together.
constexpr int kMinCylinders = 1;
constexpr int kMaxCylinders = 6;

// RPMs in the locale's digits without grouping, so that "10000" is typed back as it shows.
QLocale numberLocale() {
    // Showing and reading numbers both go through this locale, so the decimal sign a field shows
    // is the one it accepts back.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString numberText(double value) { return numberLocale().toString(value, 'f', QLocale::FloatingPointShortest); }

/// The typed number, when it reads as a finite one.
std::optional<double> typedNumber(const QString& typed) {
    bool ok = false;
    const double value = numberLocale().toDouble(typed.trimmed(), &ok);
    // Empty or half-typed text fails the ok test. The locale can also read words such as "inf" and
    // "nan" as numbers, which is why the finite test is needed as well.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Starts hidden and empty; refresh() gives it its words and decides whether it shows, once it is
// listed in notes_ under its catalog part.
QLabel* orangeNote(QWidget* parent) {
    auto* note = caption({}, parent, Colors::orange());
    note->hide();
    return note;
}

}  // namespace

// The sections are built first and refresh() comes last, because it touches widgets from all four
// of them and walks notes_, which the section builders fill. It is called directly rather than
// through edited(), so opening a bike does not emit changed().
BikeEditor::BikeEditor(EngineProfile bike, UnitSystem units, QWidget* parent)
    : QWidget(parent), state_(bikes::BikeEditorState::opening(std::move(bike))), units_(units) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("BikeEditorScroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);
    column->addWidget(makeStockSection());
    column->addWidget(makeEngineSection());
    column->addWidget(makeGearingSection());
    column->addWidget(makeLearnedSection());
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    refresh();
}

// The section shows only for a bike that has a catalog entry. Its title, footer and the visibility
// of the reset row are set in refresh().
QWidget* BikeEditor::makeStockSection() {
    stock_ = new FormSection(QString(), this);
    stock_->titleLabel()->hide();
    stockTitle_ = new QLabel(stock_);
    stockTitle_->setObjectName(QStringLiteral("StockTitle"));
    stockTitle_->setWordWrap(true);
    stock_->addRow(QStringLiteral("Stock"), stockTitle_);
    reset_ = bikeWidgets::plainButton(QStringLiteral("Reset to Stock"), stock_);
    reset_->setObjectName(QStringLiteral("ResetToStock"));
    reset_->setToolTip(
        QStringLiteral("Put back the engine, RPM range and gearing the bike comes with (keeps the name)"));
    connect(reset_, &QPushButton::clicked, this, [this] {
        // The catalog entry is looked up on each click, since the bike may have been edited since
        // the section was built. Without an entry the click does nothing.
        const auto* stock = bikes::catalogBike(state_.bike);
        if (!stock) return;
        state_.resetTo(*stock);
        // refresh() does not write the gearing and RPM fields, so they are refilled here from the
        // reset state; otherwise they would go on showing the old numbers. The name field is not
        // refilled, which relies on the reset keeping the name.
        fillGearingTexts();
        {
            const QSignalBlocker idle(idle_);
            const QSignalBlocker max(max_);
            idle_->setText(numberText(state_.bike.idleRPM));
            max_->setText(numberText(state_.bike.maxRPM));
        }
        edited();
    });
    // The button keeps its own width, at the leading edge.
    auto* resetRow = new QWidget(stock_);
    auto* resetLayout = new QHBoxLayout(resetRow);
    resetLayout->setContentsMargins(0, 0, 0, 0);
    // refresh() hides this row through the button's parent widget, so the button has to sit
    // directly in resetRow.
    reset_->setParent(resetRow);
    resetLayout->addWidget(reset_);
    resetLayout->addStretch(1);
    stock_->addRow(resetRow);
    stock_->footer();
    return stock_;
}

QWidget* BikeEditor::makeEngineSection() {
    auto* section = new FormSection(QString(), this);
    section->titleLabel()->hide();

    name_ = new QLineEdit(text(state_.bike.name), section);
    name_->setObjectName(QStringLiteral("BikeName"));
    name_->setPlaceholderText(QStringLiteral("KTM 300 XC-W"));
    name_->setAccessibleName(QStringLiteral("Name"));
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // Stored just as typed, spaces included, so that typing is not disturbed;
        // BikeEditorSheet::confirm() trims the name when the bike is handed over.
        state_.bike.name = typed.toStdString();
        edited();
    });
    section->addRow(QStringLiteral("Name"), name_);

    cycle_ = new SegmentedPicker<EngineProfile::Cycle>(
        QStringLiteral("Engine"), base::allCases<EngineProfile::Cycle>(),
        [](const EngineProfile::Cycle& cycle) { return text(base::title(cycle)); }, section);
    cycle_->setObjectName(QStringLiteral("BikeCycle"));
    cycle_->onChoose([this](const EngineProfile::Cycle& cycle) {
        state_.bike.cycle = cycle;
        edited();
    });
    section->addRow(cycle_);

    auto* stepper = new QWidget(section);
    auto* stepperRow = new QHBoxLayout(stepper);
    stepperRow->setContentsMargins(0, 0, 0, 0);
    stepperRow->setSpacing(4);
    cylinders_ = new QLabel(stepper);
    cylinders_->setObjectName(QStringLiteral("Cylinders"));
    fewer_ = new QToolButton(stepper);
    fewer_->setText(QStringLiteral("\u2212"));
    fewer_->setAccessibleName(QStringLiteral("Fewer cylinders"));
    more_ = new QToolButton(stepper);
    more_->setText(QStringLiteral("+"));
    more_->setAccessibleName(QStringLiteral("More cylinders"));
    // Both buttons keep their own copy of this lambda, so it may go out of scope when the section
    // is built.
    const auto step = [this](int by) {
        // At 6 cylinders, plus gives 7, which is clamped to 6 and equals the old count, so nothing
        // is announced. A bike that arrives with 8 goes straight to 6 on one press of minus, as 7
        // is clamped too.
        const int count = std::clamp(state_.bike.cylinders + by, kMinCylinders, kMaxCylinders);
        if (count == state_.bike.cylinders) return;
        state_.bike.cylinders = count;
        edited();
    };
    connect(fewer_, &QToolButton::clicked, this, [step] { step(-1); });
    connect(more_, &QToolButton::clicked, this, [step] { step(1); });
    stepperRow->addWidget(cylinders_, 1);
    stepperRow->addWidget(fewer_);
    stepperRow->addWidget(more_);
    section->addRow(stepper);
    auto* engineNote = orangeNote(section);
    // The pair ties the label to a catalog part; refresh() asks for that part's note and fills the
    // label, so a new note only needs an entry here and a row.
    notes_.emplace_back(BikeCatalog::Part::engine, engineNote);
    section->addRow(engineNote);

    auto* range = new QWidget(section);
    auto* rangeRow = new QHBoxLayout(range);
    rangeRow->setContentsMargins(0, 0, 0, 0);
    rangeRow->setSpacing(6);
    idle_ = rpmField(state_.bike.idleRPM, 64, QStringLiteral("Idle"));
    idle_->setObjectName(QStringLiteral("IdleRPM"));
    idle_->setParent(range);
    max_ = rpmField(state_.bike.maxRPM, 72, QStringLiteral("Max"));
    max_->setObjectName(QStringLiteral("MaxRPM"));
    max_->setParent(range);
    // Text that does not read as a number leaves the bike and its listeners untouched, so the last
    // readable value stands. Deleting "9500" one digit at a time stores 950, 95 and 9; the empty
    // field stores nothing, and leaving it brings back "9".
    connect(idle_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (const auto value = typedNumber(typed)) {
            state_.bike.idleRPM = *value;
            edited();
        }
    });
    connect(max_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (const auto value = typedNumber(typed)) {
            state_.bike.maxRPM = *value;
            edited();
        }
    });
    // Leaving a field shows the number it holds, so text that never read does not linger.
    connect(idle_, &QLineEdit::editingFinished, this, [this] { idle_->setText(numberText(state_.bike.idleRPM)); });
    connect(max_, &QLineEdit::editingFinished, this, [this] { max_->setText(numberText(state_.bike.maxRPM)); });
    auto* to = new QLabel(QStringLiteral("to"), range);
    Colors::dimText(to);
    rangeRow->addWidget(idle_);
    rangeRow->addWidget(to);
    rangeRow->addWidget(max_);
    rangeRow->addStretch(1);
    section->addRow(QStringLiteral("RPM range"), range);
    auto* rpmNote = orangeNote(section);
    notes_.emplace_back(BikeCatalog::Part::rpm, rpmNote);
    section->addRow(rpmNote);
    section->footer()->setText(
        QStringLiteral("Idle to the rev limit. A realistic top keeps the sound from being read at double the real "
                       "RPM. A two-stroke fires every turn, a four-stroke every other turn."));
    return section;
}

// Makes the field only; the caller moves it into its row and connects it, since each field writes
// a different member. The title serves as placeholder, tooltip and accessible name because the two
// fields have no labels of their own.
QLineEdit* BikeEditor::rpmField(double value, int width, const QString& title) {
    auto* field = new QLineEdit(numberText(value), this);
    field->setFixedWidth(width);
    field->setAlignment(Qt::AlignRight);
    field->setPlaceholderText(title);
    field->setAccessibleName(title);
    field->setToolTip(title);
    return field;
}

QWidget* BikeEditor::makeGearingSection() {
    gearing_ = new FormSection(QStringLiteral("Gearing"), this);
    knowsGearing_ = new QCheckBox(QStringLiteral("I know the gearing"), gearing_);
    knowsGearing_->setObjectName(QStringLiteral("KnowsGearing"));
    // Set before the connection below, so the opening value does not count as an edit.
    knowsGearing_->setChecked(state_.knowsGearing);
    connect(knowsGearing_, &QCheckBox::toggled, this, [this](bool on) {
        state_.setKnowsGearing(on);
        edited();
    });
    gearing_->addRow(knowsGearing_);
    auto* gearingNote = orangeNote(gearing_);
    // This note belongs to the gearing as a whole and can show while the box is unticked, unlike
    // the notes of the four fields below.
    notes_.emplace_back(BikeCatalog::Part::gearing, gearingNote);
    gearing_->addRow(gearingNote);

    gears_ = gearingField(gearing_, QStringLiteral("Gears, 1st first"),
                          QStringLiteral("13:33, 16:30, 18:26, 22:26, 23:23, 26:22"), BikeCatalog::Part::gears);
    primary_ = gearingField(gearing_, QStringLiteral("Primary drive (crank : clutch)"), QStringLiteral("26:72"),
                            BikeCatalog::Part::primary);
    final_ = gearingField(gearing_, QStringLiteral("Sprockets (front : rear)"), QStringLiteral("13:45"),
                          BikeCatalog::Part::sprockets);
    tire_ = gearingField(gearing_, QStringLiteral("Rear tire"), QStringLiteral("140/80-18"), BikeCatalog::Part::tire);
    // Has to follow the creation of the checkbox and all four fields, as it writes to each of
    // them.
    fillGearingTexts();
    preview_ = caption({}, gearing_);
    preview_->setObjectName(QStringLiteral("GearingPreview"));
    gearing_->addRow(preview_);
    gearing_->footer()->setText(QStringLiteral(
        "Optional. It names the gears the app finds (2nd, 3rd\u2026) and checks the engine settings; RPM "
        "is read the same without it. Teeth as driving:driven (13:33), or ratios (2.357)."));
    return gearing_;
}

// Adds a labelled field with its orange note in the row beneath. All the fields made here share
// textsEdited(), which reads the four together, so it does not matter which one was typed in.
QLineEdit* BikeEditor::gearingField(FormSection* section, const QString& title, const QString& prompt,
                                    BikeCatalog::Part part) {
    auto* field = new QLineEdit(section);
    field->setPlaceholderText(prompt);
    field->setAccessibleName(title);
    connect(field, &QLineEdit::textEdited, this, &BikeEditor::textsEdited);
    section->addRow(title, field);
    auto* note = orangeNote(section);
    notes_.emplace_back(part, note);
    section->addRow(note);
    return field;
}

// Copies the gearing texts and the checkbox from state_ to the widgets, at construction and after
// a reset. It neither changes the state nor announces an edit.
void BikeEditor::fillGearingTexts() {
    const auto& texts = state_.texts;
    // The pairs hold pointers to the strings in state_.texts, which avoids copying them into the
    // list.
    for (const auto& [field, value] : {std::pair{gears_, &texts.gears}, std::pair{primary_, &texts.primary},
                                       std::pair{final_, &texts.final}, std::pair{tire_, &texts.tire}}) {
        const QSignalBlocker blocker(field);
        field->setText(text(*value));
    }
    // setChecked() emits toggled when the value changes. Unblocked, that would run the checkbox's
    // handler in the middle of a reset, writing to the state again and announcing an extra edit.
    const QSignalBlocker blocker(knowsGearing_);
    knowsGearing_->setChecked(state_.knowsGearing);
}

void BikeEditor::textsEdited() {
    // The four strings are matched by position: gears, primary, final, tire. They share one type,
    // so the compiler would not notice two of them swapped.
    state_.setTexts({gears_->text().toStdString(), primary_->text().toStdString(), final_->text().toStdString(),
                     tire_->text().toStdString()});
    edited();
}

// Builds the frame of the section: the gear count picker and an empty container. refreshLearned()
// fills the container anew on each refresh.
QWidget* BikeEditor::makeLearnedSection() {
    learned_ = new FormSection(QStringLiteral("Learned from rides"), this);
    learned_->setObjectName(QStringLiteral("LearnedGears"));
    gearCount_ = new QComboBox(learned_);
    gearCount_->setObjectName(QStringLiteral("GearCount"));
    for (const auto& count : bikes::gearCountChoices()) {
        // The item's data is the count itself, with 0 standing for "Not set"; the handler below
        // and refreshLearned() both rely on that.
        gearCount_->addItem(count ? QString::number(*count) : QStringLiteral("Not set"), count ? *count : 0);
    }
    // activated comes only from the user's choice, not from setCurrentIndex(), so a refresh does
    // not come back here as an edit.
    connect(gearCount_, &QComboBox::activated, this, [this](int index) {
        const int count = gearCount_->itemData(index).toInt();
        state_.bike.gearCount = count > 0 ? std::optional(count) : std::nullopt;
        edited();
    });
    learned_->addRow(QStringLiteral("Number of gears"), gearCount_);
    learnedRows_ = new QWidget(learned_);
    auto* rows = new QVBoxLayout(learnedRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    learned_->addRow(learnedRows_);
    learned_->footer();
    return learned_;
}

// The common end of every edit. Callers update state_ first; the form is then redrawn before
// listeners hear of it, so they find the form and the bike in step.
void BikeEditor::edited() {
    refresh();
    Q_EMIT changed();
}

// Redraws from state_ and can be called at any time. The text fields are left out on purpose:
// setText() on a field being typed in would move the cursor to the end and drop its undo history.
void BikeEditor::refresh() {
    const EngineProfile& bike = state_.bike;
    const auto* stock = bikes::catalogBike(bike);
    stock_->setVisible(stock != nullptr);
    if (stock) {
        stockTitle_->setText(text(stock->title()));
        // The reset row shows only while the bike differs from its catalog entry.
        stock_->setRowVisible(reset_->parentWidget(), !stock->changes(bike).empty());
        stock_->footer()->setText(text(bikes::stockFooter(bike, *stock)));
    }
    for (const auto& [part, note] : notes_) {
        const auto shown = bikes::stockNote(bike, part);
        // The text is cleared when there is no note, because the loop further down takes an empty
        // label to mean that nothing is to be shown.
        note->setText(shown ? text(*shown) : QString());
        note->setVisible(shown.has_value());
    }

    cycle_->setValue(bike.cycle);
    cylinders_->setText(QStringLiteral("Cylinders: %1").arg(bike.cylinders));
    fewer_->setEnabled(bike.cylinders > kMinCylinders);
    more_->setEnabled(bike.cylinders < kMaxCylinders);

    for (QWidget* field : {gears_, primary_, final_, tire_}) gearing_->setRowVisible(field, state_.knowsGearing);
    gearing_->setRowVisible(preview_, state_.knowsGearing);
    // The preview is worked out from the texts, so it follows each keystroke. When they do not
    // yield a gearing, its line turns orange.
    const auto typed = bikes::gearingFrom(state_.texts);
    preview_->setText(text(bikes::gearingPreview(typed, units_)));
    bikeWidgets::tint(preview_, typed ? Colors::secondary(palette()) : Colors::orange());
    // Notes of the fields stay hidden with their fields.
    for (const auto& [part, note] : notes_) {
        if (part == BikeCatalog::Part::gears || part == BikeCatalog::Part::primary ||
            part == BikeCatalog::Part::sprockets || part == BikeCatalog::Part::tire) {
            // The first loop showed notes by their text alone; this one also requires the ticked
            // box, so it must run after it. With the box unticked, a tire note that has text is
            // shown by the first loop and hidden again here.
            note->setVisible(state_.knowsGearing && !note->text().isEmpty());
        }
    }
    refreshLearned();
}

// Brings the gear count in line with the bike and rebuilds the learned rows from nothing, rather
// than matching old rows to new ones.
void BikeEditor::refreshLearned() {
    const EngineProfile& bike = state_.bike;
    // The count is asked for only while the bike has no gearing set.
    learned_->setRowVisible(gearCount_, !bike.gearing);
    {
        const QSignalBlocker blocker(gearCount_);
        // An unset count looks for 0 and finds "Not set". A count that is not among the choices
        // gives -1, which leaves the box without a selection.
        const int index = gearCount_->findData(bike.gearCount.value_or(0));
        gearCount_->setCurrentIndex(index);
    }
    auto* rows = static_cast<QVBoxLayout*>(learnedRows_->layout());
    // takeAt() returns null once the layout is empty, which ends the loop. It hands over the
    // layout item but not the widget, so the two are disposed of separately.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            row->hide();  // gone at once, though deleted later
            // Deletion has to wait for the event loop: a click on a row's forget button leads
            // through edited() to this very loop, while that button is still emitting its signal.
            row->deleteLater();
        }
        delete item;
    }
    const auto gears = bike.learnedGears();
    learned_->footer()->setText(text(bikes::learnedFooter(bike, gears)));
    // Without learned gears the single line stands alone; the return skips the ride rows as well.
    if (gears.empty()) {
        auto* none = caption(text(bikes::kNoneLearned), learnedRows_);
        none->setObjectName(QStringLiteral("NoneLearned"));
        rows->addWidget(none);
        return;
    }
    const QFont callout = styledFont(TextStyle::callout);
    // Digits of equal width keep the numbers from shifting sideways between rows.
    const QFont digits = monospacedDigits(callout);
    for (const auto& row : bikes::learnedGearRows(bike)) {
        auto* line = new QWidget(learnedRows_);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto* label = new QLabel(text(row.label), line);
        label->setMinimumWidth(36);
        auto* speed = new QLabel(text(row.speed), line);
        speed->setFont(digits);
        layout->addWidget(label);
        layout->addWidget(speed);
        if (row.versus) {
            auto* versus = new QLabel(text(*row.versus), line);
            versus->setFont(digits);
            Colors::dimText(versus);
            layout->addWidget(versus);
        }
        layout->addStretch(1);
        auto* count = new QLabel(text(row.count), line);
        count->setFont(callout);
        count->setMinimumWidth(52);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Orange marks a row whose gear was guessed.
        bikeWidgets::tint(count, row.guessed ? Colors::orange() : Colors::secondary(palette()));
        layout->addWidget(count);
        rows->addWidget(line);
    }
    const QFont captionFont = styledFont(TextStyle::caption);
    for (const auto& ride : bikes::learnedRideRows(bike)) {
        auto* line = new QWidget(learnedRows_);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto* name = new QLabel(text(ride.name), line);
        name->setFont(captionFont);
        auto* gearsText = new QLabel(text(ride.gears), line);
        gearsText->setFont(captionFont);
        Colors::dimText(gearsText);
        auto* forget = new QToolButton(line);
        forget->setAutoRaise(true);
        forget->setIcon(Symbols::tinted("xmark.circle.fill", Colors::secondary(palette())));
        forget->setToolTip(QStringLiteral("Forget this ride's gears"));
        forget->setAccessibleName(QStringLiteral("Forget this ride's gears"));
        // The lambda keeps its own copy of the id, as the loop's row is out of scope by the time
        // of a click. Forgetting changes the bike, and edited() then rebuilds these rows, the
        // clicked one included.
        connect(forget, &QToolButton::clicked, this, [this, id = ride.id] {
            bikes::forget(state_.bike, id);
            edited();
        });
        layout->addWidget(name);
        layout->addWidget(gearsText);
        layout->addStretch(1);
        layout->addWidget(forget);
        rows->addWidget(line);
    }
}

// isNew changes only the window title and the confirm button's words; adding and editing otherwise
// run the same way. What becomes of the bike is up to onSave.
BikeEditorSheet::BikeEditorSheet(EngineProfile bike, UnitSystem units, bool isNew,
                                 std::function<void(EngineProfile)> onSave, QWidget* parent)
    : QDialog(parent), onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("BikeEditorSheet"));
    setWindowTitle(isNew ? QStringLiteral("Add Bike") : QStringLiteral("Edit Bike"));
    setWindowModality(Qt::WindowModal);
    // As tall as the screen allows up to its usual height: the catalog's list and the editor's form scroll.
    setFixedWidth(500);
    // With 540 points of room the dialog opens 540 high; with 900 it stops at 600.
    resize(500, std::min(600, roomOnScreen(*this).height()));
    keepOnScreen(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    editor_ = new BikeEditor(std::move(bike), units, this);
    // The stretch gives the editor all the spare height, so the button bar keeps its own.
    layout->addWidget(editor_, 1);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(14, 14, 14, 14);
    bar->addStretch(1);
    auto* cancel = bikeWidgets::plainButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    confirm_ = bikeWidgets::prominentButton(isNew ? QStringLiteral("Add Bike") : QStringLiteral("Save"), this);
    confirm_->setObjectName(QStringLiteral("ConfirmBike"));
    connect(confirm_, &QPushButton::clicked, this, &BikeEditorSheet::confirm);
    bar->addWidget(cancel);
    bar->addWidget(confirm_);
    layout->addLayout(bar);
    const auto refresh = [this] { confirm_->setEnabled(bikes::canSave(editor_->bike())); };
    connect(editor_, &BikeEditor::changed, this, refresh);
    // The editor emits changed() only for later edits, so the button's first state has to be set
    // by hand.
    refresh();
}

void BikeEditorSheet::confirm() {
    // Checked again here, so that the method does not depend on the button being disabled.
    if (!bikes::canSave(editor_->bike())) return;
    EngineProfile bike = editor_->bike();
    bike.name = bikes::trimmedName(bike.name);
    // The callback gets its own trimmed copy, while the editor's bike stays as typed. It runs
    // before accept(), so the dialog is still open during the call. An empty callback is allowed
    // and skipped; Cancel goes to reject() and does not reach this point.
    if (onSave_) onSave_(std::move(bike));
    accept();
}

}  // namespace quarrow::app
