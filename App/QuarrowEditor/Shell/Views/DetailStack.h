#pragma once

#include <QPointer>
#include <QWidget>

namespace quarrow::app {

/// The frame of the split view's detail column: it shows its content as it is, filling the column. A new
/// content replaces the old one, which goes off screen at once and is deleted once the event that replaced it
/// has returned, so a workspace with a new identity starts from fresh state. GUI thread only.
class DetailStack final : public QWidget {
    Q_OBJECT
public:
    explicit DetailStack(QWidget* parent = nullptr);

    /// Shows `content` (taken over; null shows nothing) in place of the current one, which is deleted after the
    /// event.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

private:
    QPointer<QWidget> content_;
};

}  // namespace quarrow::app
