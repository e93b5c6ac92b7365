#pragma once

#include <QFrame>
#include <QPointer>

class QGraphicsOpacityEffect;
class QLabel;
class QParallelAnimationGroup;
class QToolButton;

namespace quarrow::app {

class AppModel;

/// The model's toast as a capsule floating 24 pixels above the bottom of its parent, centred, over
/// whatever the parent shows; it slides up and fades in when the toast is set and leaves the same way
/// when the model clears it. It takes no clicks, but for its Undo button while the model offers Undo beside
/// the text (`AppModel::toastUndo`). GUI thread only; the model must outlive it.
class ToastOverlay final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kBottomGap = 24;

    ToastOverlay(AppModel& model, QWidget* parent);

    QLabel* textLabel() const { return text_; }
    QToolButton* undoButton() const { return undo_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void place();
    QPoint restingPlace() const;
    QPoint hiddenPlace() const;
    void animate(bool in);

    AppModel& model_;
    QLabel* text_;
    QToolButton* undo_;
    QGraphicsOpacityEffect* opacity_;
    QPointer<QParallelAnimationGroup> animation_;
    bool shown_ = false;
};

}  // namespace quarrow::app
