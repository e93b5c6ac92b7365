/*
 * Keeps a tool button's icon, tooltip and menu check marks in step with the slot the model's
 * overlay gives one widget kind. Picking an entry only calls moveWidget; the face changes in
 * refresh(), which reads the slot back from the model and runs once at construction and then from
 * the overlay observer.
 */
#include "Inspectors/Views/SpotMenu.h"

#include "ApplicationModel/AppModel.h"
#include "Inspectors/OverlayEdits.h"
#include "Inspectors/OverlayWidgetRows.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Support/Views/Symbols.h"

#include <QActionGroup>
#include <QMenu>

namespace quarrow::app {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

SpotMenu::SpotMenu(AppModel& model, WidgetKind kind, QWidget* parent)
    : QToolButton(parent), model_(model), kind_(kind), spots_(new QActionGroup(this)) {
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    setIconSize(QSize(16, 16));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("SpotMenu"));

    auto* menu = new QMenu(this);
    spots_->setExclusive(true);
    for (const WidgetSlot slot : base::allCases<WidgetSlot>()) {
        QAction* action = menu->addAction(Symbols::icon(spotSymbol(slot)), qs(base::title(slot)));
        action->setCheckable(true);
        action->setData(static_cast<int>(slot));
        spots_->addAction(action);
        // Uses triggered, which setChecked does not emit, so marking the current slot in refresh()
        // cannot start another move.
        connect(action, &QAction::triggered, this, [this, slot] { moveWidget(model_, kind_, slot); });
    }
    setMenu(menu);

    observe(&model_, {AppModel::Field::overlay}, this, [this] { refresh(); });
    refresh();
}

void SpotMenu::refresh() {
    const WidgetSlot slot = model_.overlay().slot(kind_);
    // shown_ starts empty, so the constructor's call gets past this test and fills in the face.
    if (shown_ == slot) return;
    shown_ = slot;
    setIcon(Symbols::icon(spotSymbol(slot)));
    setToolTip(QString::fromStdString(spotHelp(kind_, slot)));
    for (QAction* action : spots_->actions()) {
        const QSignalBlocker quiet(action);
        action->setChecked(action->data().toInt() == static_cast<int>(slot));
    }
}

}  // namespace quarrow::app
