/*
 * Offers the export format, the comparison layout, the sync method and, under manual sync, the
 * mark or preview switch with the count of marks. The controls are built three times, for a wide,
 * a narrow and a narrowest arrangement, and given to one FittingRow in that order. The copies
 * never talk to each other: a choice in one is written to the model, and the model's change notice
 * refreshes each copy through its own observer. That keeps them equal whichever is on show.
 */
#include "CompareWorkspace/Views/SyncBar.h"

#include "ApplicationModel/AppModel.h"
#include "CompareWorkspace/CompareViewRules.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "Support/Observable.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FittingRow.h"
#include "Support/Views/SegmentedPicker.h"
#include "Support/Views/Typography.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quarrow::app {

namespace {

// A string_view need not end in a null character, so its length is passed along.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QHBoxLayout* rowOf(QWidget* holder, int spacing) {
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

}  // namespace

SyncBar::SyncBar(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("SyncBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    row_ = new FittingRow(this);
    layout->addWidget(row_);

    // Wide: format, a divider, sync, all in one row.
    auto* wide = new QWidget;
    wide->setObjectName(QStringLiteral("SyncBarWide"));
    auto* wideRow = rowOf(wide, 12);
    wideRow->addWidget(formatControls(wide));
    auto* divider = new QFrame(wide);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(18);
    wideRow->addWidget(divider);
    wideRow->addWidget(syncControls(wide));
    wideRow->addStretch(1);
    row_->addVariant(wide);

    // Narrow: the format controls over the sync controls.
    auto* narrow = new QWidget;
    narrow->setObjectName(QStringLiteral("SyncBarNarrow"));
    auto* column = new QVBoxLayout(narrow);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* top = new QWidget(narrow);
    auto* topRow = rowOf(top, 12);
    topRow->addWidget(formatControls(top));
    topRow->addStretch(1);
    auto* bottom = new QWidget(narrow);
    auto* bottomRow = rowOf(bottom, 12);
    bottomRow->addWidget(syncControls(bottom));
    bottomRow->addStretch(1);
    column->addWidget(top);
    column->addWidget(bottom);
    row_->addVariant(narrow);

    // Narrowest: the format and the layout each on a line of their own, over the sync method, over the marks'
    // view and count.
    auto* narrowest = new QWidget;
    narrowest->setObjectName(QStringLiteral("SyncBarNarrowest"));
    auto* lines = new QVBoxLayout(narrowest);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    // The left alignment keeps the group at its own width; without it the column would stretch it
    // across the bar.
    lines->addWidget(formatControls(narrowest, true), 0, Qt::AlignLeft);
    auto* syncLine = new QWidget(narrowest);
    auto* syncRow = rowOf(syncLine, 12);
    syncRow->addWidget(syncControls(syncLine, true));
    syncRow->addStretch(1);
    lines->addWidget(syncLine);
    row_->addVariant(narrowest);
}

// Builds a new, self-contained set of format and layout boxes on each call, since a widget can sit
// under one parent at a time. The refresh and the handlers capture this set's own boxes.
QWidget* SyncBar::formatControls(QWidget* parent, bool stacked) {
    auto* holder = new QWidget(parent);
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    grid->addWidget(new QLabel(QStringLiteral("Format"), holder), 0, 0);
    auto* format = new QComboBox(holder);
    format->setObjectName(QStringLiteral("CompareFormat"));
    format->setToolTip(QStringLiteral("Export format — the preview and cropping follow it"));
    format->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const ExportPreset& preset : ExportPreset::all())
        format->addItem(QString::fromStdString(preset.title()), QString::fromStdString(preset.id));
    // The signal stands for a user's choice, not for setCurrentIndex in refresh. The comparison
    // also spares the model a write when the same entry is picked again.
    connect(format, &QComboBox::activated, this, [this, format](int index) {
        const std::string id = format->itemData(index).toString().toStdString();
        if (model_.presetID() != id) model_.setPresetID(id);
    });
    grid->addWidget(format, 0, 1);

    // Side by side, the layout label and box take columns 2 and 3 of row 0; stacked, they take
    // columns 0 and 1 of row 1, under the format.
    const int layoutRow = stacked ? 1 : 0;
    const int layoutColumn = stacked ? 0 : 2;
    grid->addWidget(new QLabel(QStringLiteral("Layout"), holder), layoutRow, layoutColumn);
    auto* layout = new QComboBox(holder);
    layout->setObjectName(QStringLiteral("CompareBarLayout"));
    layout->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const auto& choice : enumCases(LayoutChoice{}))
        layout->addItem(text(choice.title), static_cast<int>(choice.value));
    connect(layout, &QComboBox::activated, this, [this, layout](int index) {
        const auto value = static_cast<LayoutChoice>(layout->itemData(index).toInt());
        if (model_.compareLayout() != value) model_.setCompareLayout(value);
    });
    grid->addWidget(layout, layoutRow, layoutColumn + 1, Qt::AlignLeft);

    const auto refresh = [this, format, layout] {
        const QSignalBlocker blockFormat(format);
        // findData gives -1 for a preset id that is not in the list, and the box then shows no
        // entry.
        format->setCurrentIndex(format->findData(QString::fromStdString(model_.presetID())));
        const QSignalBlocker blockLayout(layout);
        layout->setCurrentIndex(layout->findData(static_cast<int>(model_.compareLayout())));
    };
    // The refresh uses boxes that live under holder, so the observation is given holder and not
    // the bar.
    observe(&model_, {AppModel::Field::presetID, AppModel::Field::compareLayout}, holder, refresh);
    refresh();
    return holder;
}

// Builds the sync method picker, the mark or preview switch and the mark count; like
// formatControls, each call makes its own set with its own observer.
QWidget* SyncBar::syncControls(QWidget* parent, bool stacked) {
    auto* holder = new QWidget(parent);
    // Stacked: the method on a line of its own, the marks' view and count on the next.
    QBoxLayout* row = stacked ? static_cast<QBoxLayout*>(new QVBoxLayout(holder)) : rowOf(holder, 10);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(stacked ? 6 : 10);
    // Unstacked, this is the same row, so the switch and the count follow the method picker on one
    // line.
    QBoxLayout* marksRow = row;
    if (stacked) {
        // Made without a parent because holder already has its layout; addLayout below hands it
        // over to row.
        marksRow = new QHBoxLayout;
        marksRow->setSpacing(10);
    }
    using Method = RideAlignment::Method;
    auto* sync = new SegmentedPicker<Method>(QStringLiteral("Sync"), {Method::gps, Method::manual}, [](Method m) {
        return m == Method::gps ? QStringLiteral("GPS") : QStringLiteral("Manual marks");
    });
    sync->setParent(holder);
    sync->setObjectName(QStringLiteral("CompareSync"));
    Colors::dimText(sync->titleLabel());
    sync->onChoose([this](Method m) {
        if (model_.compareSync() != m) model_.setCompareSync(m);
    });
    row->addWidget(sync);

    auto* view = new SegmentedPicker<bool>(QStringLiteral("View"), {true, false}, [](bool marking) {
        return marking ? QStringLiteral("Mark") : QStringLiteral("Preview");
    });
    view->setParent(holder);
    view->setObjectName(QStringLiteral("CompareViewMode"));
    view->titleLabel()->hide();
    view->onChoose([this](bool marking) {
        if (model_.compareMarking() != marking) model_.setCompareMarking(marking);
    });
    marksRow->addWidget(view);

    auto* count = new QLabel(holder);
    count->setObjectName(QStringLiteral("CompareMarkCount"));
    count->setFont(monospacedDigits(count->font()));
    Colors::dimText(count);
    marksRow->addWidget(count);
    if (stacked) {
        marksRow->addStretch(1);
        row->addLayout(marksRow);
    }

    // Under GPS sync the switch and the count are hidden, but the model's marking choice is left
    // as it is, so it shows again on a return to manual marks.
    const auto refresh = [this, sync, view, count] {
        sync->setValue(model_.compareSync());
        view->setValue(model_.compareMarking());
        const bool manual = model_.compareSync() == Method::manual;
        view->setVisible(manual);
        count->setVisible(manual);
        count->setText(QString::fromStdString(compare::markCountText(model_.compareMarks().size())));
    };
    using M = AppModel::Field;
    // The count is that of the current pair, so a change of ride A or ride B has to refresh it
    // just as an edit of the marks does.
    observe(&model_, {M::compareSync, M::compareMarking, M::syncMarksByPair, M::compareAID, M::compareBID}, holder,
            refresh);
    refresh();
    return holder;
}

}  // namespace quarrow::app
