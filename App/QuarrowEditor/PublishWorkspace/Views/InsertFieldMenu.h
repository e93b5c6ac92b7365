#pragma once

#include "QuarrowKit/Publish/PublishField.h"

#include <QToolButton>

#include <functional>

class QMenu;

namespace quarrow::app {

/// The "Insert Field" pull-down: every template field under its group's heading, each titled with its
/// name and its token ("Distance  {distance}"). It only reports the field chosen; the owner puts it into
/// its template. It never takes the focus, so the template being typed keeps it. GUI thread only.
class InsertFieldMenu final : public QToolButton {
    Q_OBJECT
public:
    using Insert = std::function<void(PublishField)>;

    explicit InsertFieldMenu(Insert insert, QWidget* parent = nullptr);

    QMenu* fieldMenu() const { return menu_; }

private:
    Insert insert_;
    QMenu* menu_;
};

}  // namespace quarrow::app
