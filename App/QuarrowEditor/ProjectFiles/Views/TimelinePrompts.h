#pragma once

#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

namespace quarrow::app {

class AppModel;
class SheetPresenter;

/// The two timeline prompts of the main window: the rename prompt while `timelineToRename` is set and the
/// delete confirmation while `timelineToDelete` is set, whoever set them (a row's menu, the switcher, the
/// menu bar); however a prompt closes, its field goes back to none. Made once with the window, which it
/// lives with. GUI thread only.
class TimelinePrompts final : public QObject {
    Q_OBJECT
public:
    TimelinePrompts(AppModel& model, QWidget* window);

    /// The prompt on screen, if any.
    QDialog* renamePrompt() const;
    QDialog* deletePrompt() const;

private:
    AppModel& model_;
    QPointer<QWidget> window_;
    SheetPresenter* rename_ = nullptr;
    SheetPresenter* delete_ = nullptr;
};

}  // namespace quarrow::app
