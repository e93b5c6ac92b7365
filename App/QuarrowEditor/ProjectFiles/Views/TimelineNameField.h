#pragma once

#include "ProjectFiles/TimelineTexts.h"

#include <QLineEdit>

namespace quarrow::app {

class AppModel;

/// The inline field that names the active timeline where the timeline workspace's inspector shows it. It
/// takes the timeline and the project when it appears; an edit is committed once when it ends (Return, or
/// the focus leaving, or the field going away while focused), and only as a real change of that timeline
/// in that project (`TimelineNameEdit`); Escape drops the edit. GUI thread only.
class TimelineNameField final : public QLineEdit {
    Q_OBJECT
public:
    explicit TimelineNameField(AppModel& model, QWidget* parent = nullptr);

    const TimelineNameEdit& edit() const { return edit_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void finish();
    void showDraft();

    AppModel& model_;
    TimelineNameEdit edit_;
    bool editing_ = false;  // focused since the last commit or cancel
};

}  // namespace quarrow::app
