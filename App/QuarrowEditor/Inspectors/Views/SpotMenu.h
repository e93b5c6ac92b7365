#pragma once

#include "QuarrowKit/Widgets/WidgetKind.h"

#include <QToolButton>

#include <optional>

class QActionGroup;

namespace quarrow::app {

class AppModel;

/// The icon button beside a widget's switch: its face shows the spot the widget sits in, its menu moves the
/// widget to another spot (after the widgets already there). Follows the model's overlay. GUI thread only.
class SpotMenu final : public QToolButton {
    Q_OBJECT
public:
    SpotMenu(AppModel& model, WidgetKind kind, QWidget* parent = nullptr);

    WidgetKind kind() const { return kind_; }

private:
    void refresh();

    AppModel& model_;
    WidgetKind kind_;
    QActionGroup* spots_;
    std::optional<WidgetSlot> shown_;  // the slot the face shows, so other overlay edits redraw nothing
};

}  // namespace quarrow::app
