#pragma once

#include "Export/ExportJob.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "Support/Views/Alert.h"

#include <QDialog>
#include <QPointer>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace quarrow::app {

class AppModel;
class Desktop;
class ElidedLabel;

/// The one dialog through which videos leave the program: the built-in presets as cards per platform, the
/// chosen one's format, size estimate and length warning, then the export with its progress and time left,
/// its failure in red, or the written file with Show in Folder and Share…. The file goes to the project's
/// or the common exports folder under a name no file holds yet.
///
/// A window-modal sheet, deleted when closed. While an export runs the sheet stays and its cards are locked:
/// "Cancel export" stops the export; Escape and the sheet's close button ask whether to stop it ("Keep Exporting" on
/// Return); Ctrl+Q is the window's quit request, which asks to stop the export before quitting. The export itself is
/// the model's (`startExport`): it runs on after the sheet has gone and removes itself from the model's table when it
/// ends. GUI thread only.
class ExportSheet final : public QDialog {
    Q_OBJECT
public:
    /// `subject` is what to export, its builder holding the values of the moment the sheet opens; `desktop`
    /// reveals and hands on the file (the session's own when null).
    ExportSheet(AppModel& model, ExportSubject subject, Desktop* desktop, QWidget* parent);
    ~ExportSheet() override;

    /// The chosen preset's id (the timeline's when the sheet opened, until a card is clicked).
    const std::string& presetID() const { return presetID_; }
    /// Chooses a preset, unless an export runs.
    void choose(const std::string& presetID);
    /// Exports with the chosen preset to the next free name; does nothing while an export runs.
    void start();
    /// Asks the running export to stop; the sheet shows the end when it comes.
    void cancelExport();

    bool isExporting() const { return run_.has_value(); }
    /// The fraction done of the running or last export; none when idle, failed or cancelled.
    std::optional<double> progress() const { return progress_; }
    const std::optional<std::filesystem::path>& outputFile() const { return output_; }
    const std::optional<std::string>& error() const { return error_; }
    /// The question Escape or the close button opened, while it is open.
    Alert* stopQuestion() const { return stopQuestion_; }
    /// Where exports go now.
    std::filesystem::path folder() const;
    /// What the sheet says of the sources that left the project since it opened; none while none did.
    std::optional<std::string> lostText() const;
    /// The caption: what the video shows and how long it is.
    QString caption() const;

    /// How the sheet makes its video again once one of its sources has left the project; without one, it exports
    /// nothing once one has.
    void setRemake(ExportRemake remake) { remake_ = std::move(remake); }

    /// Stands in for the exporter.
    void setWriterForTesting(ExportWriter writer) { writer_ = std::move(writer); }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void askToStop();
    void received(double fraction);
    void ended(const ExportEnd& end);
    void refresh();
    void refreshProgress();
    void fitHeight();
    void sourcesChanged();
    void remake();

    AppModel& model_;
    ExportSubject subject_;
    Desktop* desktop_;
    ExportWriter writer_;
    ExportRemake remake_;

    std::string presetID_;
    std::optional<double> progress_;
    std::optional<std::filesystem::path> output_;
    std::optional<std::string> writtenWith_;  // the preset of `output_`
    std::optional<std::string> error_;
    std::optional<ExportRun> run_;
    std::optional<double> started_;  // the scheduler's seconds
    // The names of the sources as the sheet opened, and those that left the project since (set aside as kept).
    std::map<base::Uuid, std::string> sourceNames_;
    std::vector<std::string> lost_;
    bool remakeAfterRun_ = false;
    bool nothingLeft_ = false;

    std::map<std::string, QAbstractButton*> cards_;
    QLabel* caption_ = nullptr;
    QWidget* lostRow_ = nullptr;
    QLabel* lostText_ = nullptr;
    QLabel* format_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* notes_ = nullptr;
    QWidget* warning_ = nullptr;
    QLabel* warningText_ = nullptr;
    QWidget* progressRow_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* progressText_ = nullptr;
    QWidget* errorRow_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* resultRow_ = nullptr;
    ElidedLabel* resultName_ = nullptr;
    ElidedLabel* folder_ = nullptr;
    QPushButton* cancelExport_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* export_ = nullptr;
    QPointer<Alert> stopQuestion_;
};

/// Opens the export sheet for `subject` over `parent`'s window (window-modal, `open()`) and returns it.
ExportSheet* openExportSheet(QWidget* parent, AppModel& model, ExportSubject subject, Desktop* desktop = nullptr);

}  // namespace quarrow::app
