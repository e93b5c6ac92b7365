#pragma once

#include <QObject>

class QMimeData;
class QWidget;

namespace quarrow::app {

class AppModel;

/// Makes a widget (the sidebar) the window's drop target for media. It accepts a drag that carries files,
/// movies or images (`DropTypes`) and offers a copy, shows a highlight over the widget while such a drag is
/// over it, and hands a drop to `MediaLibrary::importDrop`: local files as they are, other addresses as
/// unusable, and dropped movie or image data written on `longWork` to a file in a temporary folder of its
/// own ("QuarrowEditor-drop-<UUID>" under `QDir::tempPath()`), which the model keeps in "From Photos" and
/// which is removed when the drop's import ends. Nothing dragged is ever moved.
///
/// GUI thread only; the model and the widget must outlive it (the widget is its parent).
class DropTarget final : public QObject {
    Q_OBJECT
public:
    DropTarget(AppModel& model, QWidget& area);

    /// The highlight drawn over the area; visible while an accepted drag is over it.
    QWidget& highlight() const { return *highlight_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drop(const QMimeData& data);

    AppModel& model_;
    QWidget& area_;
    QWidget* highlight_ = nullptr;
};

}  // namespace quarrow::app
