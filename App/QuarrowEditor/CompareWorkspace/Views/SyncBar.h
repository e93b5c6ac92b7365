#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

namespace quarrow::app {

class AppModel;
class FittingRow;

/// The bar of comparison settings over the preview: the export format (which also shapes the preview) and
/// the layout, then the sync method and, with manual marks, the Mark/Preview switch and the mark count. One
/// row while it fits, else the format controls over the sync controls, and narrower still the format and the
/// layout on lines of their own. It reads and writes the model
/// only. GUI thread only.
class SyncBar final : public QWidget {
    Q_OBJECT
public:
    explicit SyncBar(AppModel& model, QWidget* parent = nullptr);

    FittingRow* row() const { return row_; }

private:
    /// The format and layout menus, side by side or, `stacked`, one over the other.
    QWidget* formatControls(QWidget* parent, bool stacked = false);
    /// The sync method, the marks' view and their count in a row or, `stacked`, the method over the other two.
    QWidget* syncControls(QWidget* parent, bool stacked = false);

    AppModel& model_;
    FittingRow* row_;
};

}  // namespace quarrow::app
