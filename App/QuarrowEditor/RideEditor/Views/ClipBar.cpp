/*
 * Builds the clip's controls and readouts in three layouts and hands them to a row that shows one
 * at a time. The buttons act on the session, its ride item or the timelines and change no label
 * themselves. Changes in the item or the model come back through the observers to refresh(), which
 * rewrites the readouts of all the layouts from the current state. Building must therefore be
 * complete before the first refresh().
 */
#include "RideEditor/Views/ClipBar.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "RideEditor/ClipActions.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/Views/YellowButtonStyle.h"
#include "Support/Views/BarButton.h"
#include "Support/Views/Colors.h"
#include "Support/Views/EntryMenu.h"
#include "Support/Views/FittingRow.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace quarrow::app {

namespace {

QLabel* secondaryLabel(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(styledFont(style));
    Colors::dimText(label);
    return label;
}

QString number(int value) { return QString::number(value); }

}  // namespace

// The order matters: variants_ gets its size before makeVariant() indexes it, and each variant is
// built before refresh() follows the pointers stored there.
ClipBar::ClipBar(EditorSession& session, QWidget* parent)
    : QWidget(parent), session_(session), row_(new FittingRow(this)) {
    auto* outer = new QVBoxLayout(this);
    const int side = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    outer->setContentsMargins(side, 8, side, 8);
    outer->addWidget(row_);
    variants_.resize(3);
    std::array<QWidget*, 3> made{};
    for (int kind = 0; kind < 3; ++kind) made[static_cast<std::size_t>(kind)] = makeVariant(kind);
    // The readouts take their texts before the row measures the variants: a variant that was never shown
    // does not pass its labels' new widths on, and the row would keep too small a minimum.
    refresh();
    // They go in by kind: one row with titles, one row of icons, then two rows.
    for (QWidget* variant : made) row_->addVariant(variant);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    AppModel& model = session_.model();
    // The ride is watched along with the clip's ends because its length decides whether the clip
    // covers the whole ride.
    observe(session_.item().get(), {RideItem::Field::ride, RideItem::Field::clipStart, RideItem::Field::clipEnd}, this,
            [this] { refresh(); });
    // The overlay is in this list because refresh() formats the clip's statistics with its units,
    // and the timelines because their number shows or hides the menu of other timelines.
    observe(&model,
            {AppModel::Field::timeline, AppModel::Field::selectedClipID, AppModel::Field::timelines,
             AppModel::Field::activeTimelineID, AppModel::Field::overlay},
            this, [this] { refresh(); });
}

int ClipBar::variant() const { return row_->currentIndex(); }

// Hands back two widgets: the column as the result, to be placed in a layout, and through `time`
// the label that refresh() fills. The fixed size policy leaves spare width to the flexible gaps
// around the column.
QWidget* ClipBar::timeColumn(const QString& caption, QLabel*& time, Qt::Alignment alignment, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    lines->addWidget(secondaryLabel(caption, TextStyle::caption2, column), 0, alignment);
    time = new QLabel(column);
    time->setAlignment(alignment);
    lines->addWidget(time, 0, alignment);
    column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return column;
}

// Fills in the badge and the length of `parts`, and the distance only for a one-row variant. It
// reads `parts.twoRows`, so that must be set before the call.
QWidget* ClipBar::centreColumn(Variant& parts, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(secondaryLabel(tr("CLIP"), TextStyle::caption2, column));
    parts.badge = new QToolButton(column);
    parts.badge->setIcon(Symbols::tinted("checkmark.circle.fill", Colors::accent()));
    parts.badge->setIconSize({12, 12});
    parts.badge->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    parts.badge->setAutoRaise(true);
    // Clicking the badge leaves the keyboard focus where it was.
    parts.badge->setFocusPolicy(Qt::NoFocus);
    parts.badge->setFont(styledFont(TextStyle::caption2));
    QPalette palette = parts.badge->palette();
    palette.setColor(QPalette::ButtonText, Colors::accent());
    parts.badge->setPalette(palette);
    connect(parts.badge, &QToolButton::clicked, this, [this] {
        // Looks the use up again at the click instead of keeping the one refresh() found, so the
        // jump goes by the timeline as it is now; with no match the click does nothing.
        if (const auto use = clips::matchingUse(session_.model(), *session_.item()))
            TimelineSet::of(session_.model()).showInTimeline(use->id);
    });
    first->addWidget(parts.badge);
    lines->addLayout(first);
    lines->setAlignment(first, Qt::AlignHCenter);
    auto* second = new QHBoxLayout;
    second->setSpacing(6);
    parts.length = new QLabel(column);
    second->addWidget(parts.length);
    // With two rows the distance goes in the lower row, where makeVariant() creates it. Either way
    // `parts.distance` is set, which refresh() relies on.
    if (!parts.twoRows) {
        parts.distance = secondaryLabel({}, TextStyle::body, column);
        second->addWidget(parts.distance);
    }
    lines->addLayout(second);
    lines->setAlignment(second, Qt::AlignHCenter);
    column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return column;
}

QToolButton* ClipBar::othersMenu(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(Symbols::icon("chevron.down"));
    button->setIconSize({12, 12});
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setPopupMode(QToolButton::InstantPopup);
    // Hides the small arrow Qt draws on a button with a menu, since the icon is a chevron already.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    button->setToolTip(tr("Add it to another timeline (you stay on this one)"));
    auto* menu = new QMenu(button);
    // Built when it opens, from the timelines as they are then.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Drops the entries of the previous opening, which would otherwise pile up.
        menu->clear();
        // Not to a timeline that already holds this clip.
        const auto others = clips::otherTimelines(session_.model(), *session_.item());
        // The id is copied into each action, because `others` is gone by the time an entry is
        // chosen.
        for (const auto& other : others) {
            menu->addAction(
                literalTitle(tr("Add to %1").arg(QString::fromStdString(other.name))), this,
                [this, id = other.id] { TimelineSet::of(session_.model()).addToTimeline(session_.item(), id); });
        }
        // A disabled line explains why there is nothing to choose.
        if (others.empty()) menu->addAction(tr("On every other timeline already"))->setEnabled(false);
    });
    button->setMenu(menu);
    return button;
}

// Builds one layout and stores its changing widgets in `variants_[kind]`: 0 has titled buttons in
// one row, 1 has icons in one row, 2 has two rows. It runs once per kind, so each button,
// connection and key binding below exists once in every variant. The carrier has no parent until
// the row receives it.
QWidget* ClipBar::makeVariant(int kind) {
    auto* carrier = new QWidget;
    Variant& parts = variants_[static_cast<std::size_t>(kind)];
    // Set before the columns are made, since their alignment and contents depend on it.
    parts.twoRows = kind == 2;
    const bool titled = kind == 0;
    EditorSession* session = &session_;

    auto* setIn = bars::titledButton("arrow.right.to.line", tr("Set In"), titled,
                                     tr("Start the clip at the playhead (I)"), carrier);
    connect(setIn, &QToolButton::clicked, this, [session] { session->setIn(); });
    bars::bindKeys(setIn, QKeySequence(Qt::Key_I), this);
    auto* setOut = bars::titledButton("arrow.left.to.line", tr("Set Out"), titled,
                                      tr("End the clip at the playhead (O)"), carrier);
    connect(setOut, &QToolButton::clicked, this, [session] { session->setOut(); });
    bars::bindKeys(setOut, QKeySequence(Qt::Key_O), this);
    auto* play =
        bars::titledButton("play.fill", tr("Play clip"), titled, tr("Play from the in point (Shift+Space)"), carrier);
    connect(play, &QToolButton::clicked, this, [session] { session->playClip(); });
    bars::bindKeys(play, QKeySequence(Qt::SHIFT | Qt::Key_Space), this);
    parts.clear =
        bars::titledButton("xmark.circle", tr("Clear"), titled, tr("Clear the clip (use the whole ride)"), carrier);
    // Clearing stores a clip from 0 to the ride's full length, not an absent one. refresh() finds
    // that state with isWholeRide and disables this button.
    connect(parts.clear, &QToolButton::clicked, this,
            [session] { session->item()->setClip(0, session->item()->ride()->duration()); });
    // The title and tooltip stay empty here because refresh() supplies both. Unlike the other
    // buttons, this one is titled in the two-row variant too.
    parts.add = bars::titledButton("plus", {}, titled || parts.twoRows, {}, carrier);
    applyYellowButtonStyle(*parts.add);
    parts.add->setIcon(Symbols::tinted("plus", yellowButtonText()));
    connect(parts.add, &QToolButton::clicked, this,
            [session] { TimelineSet::of(session->model()).addToTimeline(session->item(), false); });
    bars::bindKeys(parts.add, QKeySequence(Qt::Key_A), this);
    parts.others = othersMenu(carrier);
    // Shift+A has no control; it follows the variant on screen and needs a selected timeline clip.
    bars::bindHiddenKeys(carrier, QKeySequence(Qt::SHIFT | Qt::Key_A), this, [session] {
        // The selection is checked when the key is pressed, so without a selected clip the key
        // does nothing.
        if (clips::selectedNumber(session->model()))
            TimelineSet::of(session->model()).addToTimeline(session->item(), true);
    });

    QWidget* inColumn = timeColumn(tr("IN"), parts.in, Qt::AlignLeft, carrier);
    QWidget* outColumn = timeColumn(tr("OUT"), parts.out, parts.twoRows ? Qt::AlignRight : Qt::AlignLeft, carrier);
    QWidget* centre = centreColumn(parts, carrier);

    if (!parts.twoRows) {
        auto* line = new QHBoxLayout(carrier);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(setIn);
        line->addWidget(inColumn);
        // This gap and its twin before the OUT column share the spare width, which holds the In
        // controls at the left, the Out controls at the right and the rest between them.
        bars::addFlexibleSpace(line, 0);
        line->addWidget(centre);
        line->addWidget(play);
        line->addWidget(parts.clear);
        line->addWidget(parts.add);
        line->addWidget(parts.others);
        bars::addFlexibleSpace(line, 0);
        line->addWidget(outColumn);
        line->addWidget(setOut);
        return carrier;
    }
    // The upper row has the times and the buttons that set them, the lower one the actions and the
    // distance.
    auto* rows = new QVBoxLayout(carrier);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    first->addWidget(setIn);
    first->addWidget(inColumn);
    bars::addFlexibleSpace(first, 4);
    first->addWidget(centre);
    bars::addFlexibleSpace(first, 4);
    first->addWidget(outColumn);
    first->addWidget(setOut);
    rows->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(14);
    second->addWidget(play);
    second->addWidget(parts.clear);
    // Takes the place of the label that centreColumn() leaves out for two rows.
    parts.distance = secondaryLabel({}, TextStyle::caption, carrier);
    second->addWidget(parts.distance);
    bars::addFlexibleSpace(second, 4);
    second->addWidget(parts.add);
    second->addWidget(parts.others);
    rows->addLayout(second);
    return carrier;
}

// Reads everything once, then writes the same values to each variant. It follows the label and
// button pointers without testing them, so a new variant must set them all.
void ClipBar::refresh() {
    AppModel& model = session_.model();
    const RideItem& item = *session_.item();
    const double start = item.clipStart();
    const double end = item.clipEnd();
    // Empty when no timeline clip matches; it decides the badge below and the add button's
    // tooltip.
    const auto use = clips::matchingUse(model, item);
    const auto stats = item.clipStats(model.overlay().units);
    const QString in = QString::fromStdString(TimeFormat::clock(start, true));
    const QString out = QString::fromStdString(TimeFormat::clock(end, true));
    const QString length = QString::fromStdString(TimeFormat::clock(end - start, true));
    const QString distance = stats ? QString::fromStdString(*stats) : QString();
    const bool whole = clips::isWholeRide(start, end, session_.duration());
    const QString addTitle = QString::fromStdString(TimelineSet::of(model).addToTimelineTitle());
    const QString addHelp = QString::fromStdString(clips::addHelp(use));
    // Only from two timelines on is there another one to add to.
    const bool severalTimelines = model.timelines().size() >= 2;

    // Hidden variants are updated as well, so that none shows old values when the row switches to
    // it.
    for (Variant& parts : variants_) {
        bars::setSteadyText(parts.in, in);
        bars::setSteadyText(parts.out, out);
        bars::setSteadyText(parts.length, length);
        // The dot separates the distance from the length beside it; in two rows the distance
        // stands apart and goes without.
        parts.distance->setText(parts.twoRows || distance.isEmpty() ? distance : QStringLiteral("· ") + distance);
        parts.distance->setVisible(!distance.isEmpty());
        parts.clear->setEnabled(!whole);
        parts.add->setText(addTitle);
        parts.add->setToolTip(addHelp);
        // The icon-only variant shows no title, so screen readers need the name set here.
        parts.add->setAccessibleName(addTitle);
        parts.others->setVisible(severalTimelines);
        parts.badge->setVisible(use.has_value());
        // Without a match the badge is hidden, so its old text can stay.
        if (use) {
            // For clip 3 the two-row badge reads just "3", with the full sentence as its
            // accessible name; the others read "ON TIMELINE · 3".
            if (parts.twoRows) {
                parts.badge->setText(number(use->number));
                parts.badge->setToolTip({});
                parts.badge->setAccessibleName(tr("On the timeline as clip %1").arg(use->number));
            } else {
                parts.badge->setText(tr("ON TIMELINE · %1").arg(use->number));
                parts.badge->setToolTip(
                    tr("This clip is clip %1 on the timeline. Click to go there.").arg(use->number));
            }
        }
    }
}

}  // namespace quarrow::app
