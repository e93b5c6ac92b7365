#pragma once

#include "RideEditor/SensorExport.h"
#include "Support/Views/Alert.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quarrow::app {

class EditorSession;

/// The "Data" tab of the ride editor's inspector: every sensor stream of the ride's camera files, grouped
/// by what it measures, each with its rate, its sample count and its value at the playhead, and their export
/// as CSV files, one per stream. The streams are read once per ride, the first time the tab shows.
///
/// Export: one stream asks where to save its file, several ask for a folder; files that are there already
/// are asked about once before they are replaced; the files are written whole on `longWork` and confirmed
/// with a toast. A failed write is shown in an alert naming the file. GUI thread only.
class SensorInspector final : public QWidget {
    Q_OBJECT
public:
    explicit SensorInspector(EditorSession& session, QWidget* parent = nullptr);
    ~SensorInspector() override;

    /// Offers `streams` (of the item's sensor data) as CSV files.
    void exportStreams(const std::vector<const SensorStream*>& streams);
    /// The files of the latest export, as offered.
    const std::vector<CSVFile>& exportFiles() const { return exportFiles_; }
    /// The file or folder chooser, and the question about files already there, while on screen.
    QFileDialog* fileDialog() const { return dialog_; }
    Alert* replaceAlert() const { return alert_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        const SensorStream* stream = nullptr;
        QLabel* value = nullptr;
    };

    void rebuild();
    QWidget* streamRow(const SensorStream& stream, QWidget* parent);
    void refreshValues();
    void chosen(std::vector<CSVTarget> targets);
    void write(std::vector<CSVTarget> targets);

    EditorSession& session_;
    QScrollArea* scroll_;
    std::shared_ptr<const SensorData> shown_;  // the data the rows point into
    std::vector<Row> rows_;
    bool readAsked_ = false;
    std::vector<CSVFile> exportFiles_;
    QPointer<QFileDialog> dialog_;
    QPointer<Alert> alert_;
};

}  // namespace quarrow::app
