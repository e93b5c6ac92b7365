#pragma once

#include <QToolButton>

namespace quarrow::app {

class AppModel;

/// The timeline workspace's pull-down of timelines: its label names the active timeline with the shape of
/// the working preset; its menu, built afresh each time it opens, switches to another timeline and makes,
/// duplicates, renames or deletes one. It never changes the workspace. GUI thread only.
class TimelineSwitcher final : public QToolButton {
    Q_OBJECT
public:
    explicit TimelineSwitcher(AppModel& model, QWidget* parent = nullptr);

private:
    void refresh();

    AppModel& model_;
};

}  // namespace quarrow::app
