/*
 * Builds the title, detail, beat note and buttons for one clip twice, as a one-row and a stacked
 * layout, and lets a FittingRow decide which is shown. Both copies are kept current together, so a
 * switch between them needs no update. Model changes arrive through the observer and run
 * `refresh`, while the detail line comes in separately through `setDetail`. Button clicks go
 * straight to the model by clip id, and the display follows when the model reports the change.
 */
#include "TimelineWorkspace/Views/ClipHeader.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"
#include "Support/Observable.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/FittingRow.h"
#include "Support/Views/ShortcutAction.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"
#include "TimelineWorkspace/ClipControlRules.h"
#include "TimelineWorkspace/TimelineMapping.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quarrow::app {
namespace {

// The help text doubles as the accessible name, since a button with only an icon has no text for a
// screen reader to announce.
QPushButton* iconButton(const char* symbol, const QString& help, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(Symbols::icon(symbol));
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

}  // namespace

ClipHeader::ClipHeader(AppModel& model, base::Uuid clipID, QWidget* parent)
    : QWidget(parent), model_(model), clipID_(clipID) {
    row_ = new FittingRow(this);
    // The order matters: index 0 must be the wide layout, because `isWide` and `shown` read the
    // row's current index that way.
    variants_.push_back(makeVariant(true));
    variants_.push_back(makeVariant(false));
    for (const auto& variant : variants_) row_->addVariant(variant.widget);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row_);

    // The beat note follows everything the play lengths hang on.
    observe(&model_,
            {AppModel::Field::timeline, AppModel::Field::rides, AppModel::Field::photos, AppModel::Field::music,
             AppModel::Field::musicSettings, AppModel::Field::defaultTransition},
            this, [this] { refresh(); });
    // Fills in the texts and button states once, as the observer reports only later changes.
    refresh();
}

// Creates a full set of controls with their connections. The two sets differ only in the detail
// label's class and in the arrangement at the end.
ClipHeader::Variant ClipHeader::makeVariant(bool wide) {
    Variant v;
    v.widget = new QWidget;
    v.title = new QLabel(v.widget);
    v.title->setFont(styledFont(TextStyle::headline));
    if (wide) {
        auto* detail = new QLabel(v.widget);
        // Plain text keeps Qt from reading markup in the detail, which QLabel would otherwise
        // detect by itself.
        detail->setTextFormat(Qt::PlainText);
        Colors::dimText(detail);
        v.detail = detail;
    } else {
        // The narrow layout may shorten its detail in the middle, so the beginning and the end
        // stay readable.
        auto* detail = new ElidedLabel(Qt::ElideMiddle, v.widget);
        Colors::dimText(detail);
        v.detail = detail;
    }

    v.note = new QWidget(v.widget);
    auto* noteRow = new QHBoxLayout(v.note);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(4);
    const QFont callout = styledFont(TextStyle::callout);
    auto* noteIcon = new QLabel(v.note);
    // The icon is as tall as a line of the note's font, so both sit evenly in the row.
    const int iconSide = QFontMetrics(callout).height();
    noteIcon->setPixmap(Symbols::tinted("music.note", Colors::accent()).pixmap(iconSide, iconSide));
    v.noteText = new QLabel(v.note);
    v.noteText->setFont(callout);
    QPalette accent = v.noteText->palette();
    accent.setColor(QPalette::WindowText, Colors::accent());
    v.noteText->setPalette(accent);
    noteRow->addWidget(noteIcon);
    noteRow->addWidget(v.noteText);

    auto* adjust = new QPushButton(Symbols::icon("slider.horizontal.3"), tr("Adjust"), v.widget);
    v.adjust = adjust;
    v.moveLeft = iconButton("arrow.left", tr("Move left"), v.widget);
    v.moveRight = iconButton("arrow.right", tr("Move right"), v.widget);
    v.duplicate = iconButton("plus.square.on.square", tr("Duplicate"), v.widget);
    auto* remove = iconButton("trash", tr("Delete clip"), v.widget);
    // Replaces the plain icon set by `iconButton` with a red one.
    remove->setIcon(Symbols::tinted("trash", Colors::red()));
    v.remove = remove;

    connect(v.adjust, &QAbstractButton::clicked, this, [this] {
        // The position is looked up at the click, since the clip may have moved since the header
        // was built. If it is gone, the click does nothing.
        if (const auto index = timeline::clipIndex(model_, clipID_)) {
            TimelineSet::of(model_).editAdjustments(model_.timeline()[*index].sourceID);
        }
    });
    // The second argument is the step: -1 is one place to the left, 1 one place to the right.
    connect(v.moveLeft, &QAbstractButton::clicked, this, [this] { TimelineSet::of(model_).moveClip(clipID_, -1); });
    connect(v.moveRight, &QAbstractButton::clicked, this, [this] { TimelineSet::of(model_).moveClip(clipID_, 1); });
    connect(v.duplicate, &QAbstractButton::clicked, this, [this] { TimelineSet::of(model_).duplicateClip(clipID_); });
    connect(v.remove, &QAbstractButton::clicked, this, [this] { TimelineSet::of(model_).deleteClip(clipID_); });
    // Only the shown layout's keys answer: a shortcut follows its button's visibility.
    ShortcutAction::clicking(QKeySequence(Qt::Key_Delete), v.remove, this);
    ShortcutAction::clicking(QKeySequence(Qt::Key_Backspace), v.remove, this);

    if (wide) {
        auto* row = new QHBoxLayout(v.widget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(v.title, 0, Qt::AlignVCenter);
        row->addWidget(v.detail, 0, Qt::AlignVCenter);
        row->addWidget(v.note, 0, Qt::AlignVCenter);
        // The stretch takes the spare width, which pushes the buttons to the right edge.
        row->addStretch(1);
        for (auto* button : {v.adjust, v.moveLeft, v.moveRight, v.duplicate, v.remove}) {
            row->addWidget(button, 0, Qt::AlignVCenter);
        }
    } else {
        auto* column = new QVBoxLayout(v.widget);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto* names = new QHBoxLayout;
        names->setSpacing(10);
        names->addWidget(v.title);
        // The detail gets all the width the title leaves, and elides within it.
        names->addWidget(v.detail, 1);
        column->addLayout(names);
        // Left alignment keeps the note at its own width instead of stretching it across the
        // column.
        column->addWidget(v.note, 0, Qt::AlignLeft);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(18);
        for (auto* button : {v.adjust, v.moveLeft, v.moveRight, v.duplicate, v.remove}) buttons->addWidget(button);
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    return v;
}

void ClipHeader::setDetail(const QString& detail) {
    // Its hosts pass it at every edit of the timeline; eliding it again costs a text layout.
    if (detail == detail_) return;
    // Remembered once for both layouts, because the elided label and the plain one always receive
    // the same full text.
    detail_ = detail;
    for (const auto& variant : variants_) {
        // The two label classes are told apart at run time, since the variant stores its detail as
        // a plain QWidget.
        if (auto* label = qobject_cast<QLabel*>(variant.detail)) {
            label->setText(detail);
        } else if (auto* elided = qobject_cast<ElidedLabel*>(variant.detail)) {
            elided->setText(detail);
        }
    }
}

void ClipHeader::refresh() {
    // The clip is found by id each time, because a reorder changes its index but not its id.
    const auto index = timeline::clipIndex(model_, clipID_);
    // A clip deleted under the header keeps its last texts until the host takes the header away.
    if (!index) {
        for (const auto& variant : variants_) variant.widget->setEnabled(false);
        return;
    }
    const TimelineClip& clip = model_.timeline()[*index];
    const auto moves = clipcontrols::moveButtons(*index, model_.timeline().size());
    const auto note = clipcontrols::beatNote(model_, *index);
    // Indexes start at 0 and the shown numbers at 1, so index 2 reads "Clip 3".
    const QString title = tr("Clip %1").arg(*index + 1);
    const QString adjustHelp = QString::fromStdString(clipcontrols::adjustHelp(model_, clip));
    for (const auto& variant : variants_) {
        // Undoes the disabling above in case the clip is back in the timeline, for example after
        // an undo.
        variant.widget->setEnabled(true);
        variant.title->setText(title);
        variant.note->setVisible(note.has_value());
        // Without a note the old text stays in the label, hidden along with its row.
        if (note) variant.noteText->setText(QString::fromStdString(*note));
        variant.adjust->setToolTip(adjustHelp);
        // These flags come from the clip's index and the clip count, so they must be set again
        // after other clips are added, removed or moved.
        variant.moveLeft->setEnabled(moves.left);
        variant.moveRight->setEnabled(moves.right);
    }
}

bool ClipHeader::isWide() const { return row_->currentIndex() == 0; }

const ClipHeader::Variant& ClipHeader::shown() const {
    // A negative index, meaning no current layout, is raised to 0 and so yields the wide one. The
    // constructor has added both variants by then, so the lookup stays in range.
    return variants_[static_cast<std::size_t>(std::max(row_->currentIndex(), 0))];
}

// These accessors return the button of the current layout, so a pointer kept by the caller may
// belong to the hidden one after a resize.
QAbstractButton* ClipHeader::adjustButton() const { return shown().adjust; }
QAbstractButton* ClipHeader::moveLeftButton() const { return shown().moveLeft; }
QAbstractButton* ClipHeader::moveRightButton() const { return shown().moveRight; }
QAbstractButton* ClipHeader::duplicateButton() const { return shown().duplicate; }
QAbstractButton* ClipHeader::deleteButton() const { return shown().remove; }

}  // namespace quarrow::app
