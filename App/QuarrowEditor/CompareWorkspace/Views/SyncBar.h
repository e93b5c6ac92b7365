#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

namespace quarrow::app {

class AppModel;
class FittingRow;

/// The bar of comparison settings over the preview: the export format (which also shapes the preview) and
/// the layout, then the sync method and, with manual marks, the Mark/Preview switch and the mark count. One
/// row while it fits, else the format controls over the sync controls. It reads and writes the model
/// only. GUI thread only.
class SyncBar final : public QWidget {
    Q_OBJECT
public:
    explicit SyncBar(AppModel& model, QWidget* parent = nullptr);

    FittingRow* row() const { return row_; }

private:
    QWidget* formatControls(QWidget* parent);
    QWidget* syncControls(QWidget* parent);

    AppModel& model_;
    FittingRow* row_;
};

}  // namespace quarrow::app
