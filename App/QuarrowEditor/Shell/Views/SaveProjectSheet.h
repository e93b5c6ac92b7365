#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "Shell/SaveSheetForm.h"

#include <QDialog>
#include <QPointer>

#include <filesystem>
#include <optional>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quarrow::app {

class AppModel;
class ElidedLabel;

/// The sheet that names a project and picks the folder it is saved in, for one `SaveSheetRequest`: the
/// window presents it while `AppModel::saveSheet` asks, and clears the request when it finishes. It ends
/// only by Cancel (or Escape), "Don't Copy" (before an import) or a save that worked; a failed save leaves
/// it open as it was, the model having said why. What follows (the delayed copy question, the waiting
/// import) runs on the model after the sheet has gone (`runSaveSheetFollowUp`). Closed by the window
/// (`done()`), it runs nothing. GUI thread only.
class SaveProjectSheet final : public QDialog {
    Q_OBJECT
public:
    SaveProjectSheet(AppModel& model, SaveSheetRequest request, QWidget* parent);

    const SaveSheetForm& form() const { return form_; }
    /// Makes `folder` the location, as choosing it in the folder chooser does.
    void setLocation(std::filesystem::path folder);
    /// Saves under the typed name (Return, Save, Replace); nothing for a blank name.
    void save();
    /// The folder chooser while it is open.
    QFileDialog* folderChooser() const;

    /// Escape, Cancel and the window's close button.
    void reject() override;

private:
    void finish(bool saved, std::optional<bool> copy);
    void chooseFolder();
    void refresh();

    AppModel& model_;
    SaveSheetForm form_;
    bool finished_ = false;

    QLineEdit* name_;
    ElidedLabel* location_;
    QLabel* caption_;
    QWidget* warning_;
    QLabel* warningText_;
    QPushButton* dontCopy_ = nullptr;
    QPushButton* cancel_;
    QPushButton* save_;
    QPointer<QFileDialog> chooser_;
};

}  // namespace quarrow::app
