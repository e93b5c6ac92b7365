/*
 * Builds the whole menu once, in the constructor: an outer pass over the groups adds a heading for
 * each, an inner pass over the fields adds the actions, and a triggered action hands its field to
 * the callback.
 */
#include "PublishWorkspace/Views/InsertFieldMenu.h"

#include "Platform/Foundation/StoredEnum.h"
#include "Support/Views/Symbols.h"

#include <QMenu>

namespace quarrow::app {

InsertFieldMenu::InsertFieldMenu(Insert insert, QWidget* parent)
    : QToolButton(parent), insert_(std::move(insert)), menu_(new QMenu(this)) {
    setObjectName(QStringLiteral("InsertFieldMenu"));
    setText(QStringLiteral("Insert Field"));
    setIcon(Symbols::icon("curlybraces"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setToolTip(QStringLiteral("Add a field (it's filled in from the ride) at the cursor"));
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (const auto g : base::allCases<PublishFieldGroup>()) {
        menu_->addSection(QString::fromUtf8(base::storedText(g)));
        for (const auto field : base::allCases<PublishField>()) {
            // The fields are scanned again for each group, so the order is that of the groups
            // first and of the enum within a group.
            if (quarrow::group(field) != g) continue;
            auto* action = menu_->addAction(QString::fromUtf8(base::title(field)) + QStringLiteral("  ") +
                                            QString::fromStdString(token(field)));
            // `field` is captured by value because the action outlives the loop.
            connect(action, &QAction::triggered, this, [this, field] {
                if (insert_) insert_(field);
            });
        }
    }
    setMenu(menu_);
}

}  // namespace quarrow::app
