#pragma once

#include "Inspectors/LogoEdit.h"
#include "Support/KeyedTask.h"
#include "Support/Views/FormSection.h"

#include <QImage>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <string>

class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace quarrow::app {

class AppModel;
class LogoThumbnail;

/// The last section of the widget overlay inspector: the logo stamped on every clip and photo of the
/// output (the active timeline's overlay), its image, place, size and opacity. A chosen file is tested as
/// an image off the GUI thread before it replaces the logo; the thumbnail loads off the GUI thread too,
/// again only when the logo's file changes. GUI thread only.
class LogoSection final : public QWidget {
    Q_OBJECT
public:
    explicit LogoSection(AppModel& model, QWidget* parent = nullptr);
    ~LogoSection() override;

    /// The open file chooser, or null.
    QFileDialog* chooser() const;
    /// Takes `file` as the chooser's answer: tested as an image, it becomes the logo keeping the current
    /// place, size and opacity; otherwise the model's error message names it and the logo stays.
    void choose(const std::filesystem::path& file);
    /// The loaded thumbnail image; null while none is loaded (the row then says "File not found").
    const QImage& preview() const { return preview_; }
    /// Whether the thumbnail's image is still being loaded.
    bool isLoadingPreview() const { return previewTask_.isRunning(); }
    /// Whether a chosen file is still being tested.
    bool isTestingImage() const { return imageTest_.isRunning(); }

private:
    void refresh();
    void loadPreview();
    void openChooser();
    QSlider* makeSlider(const QString& name, double LogoOverlay::*field, const SliderScale& scale);

    AppModel& model_;
    FormSection* form_;
    QPushButton* chooseButton_;
    QWidget* logoRow_;
    LogoThumbnail* thumbnail_;
    QLabel* name_;
    QWidget* missing_;
    QToolButton* folderButton_;
    QToolButton* trashButton_;
    QComboBox* position_;
    QSlider* size_;
    QSlider* opacity_;
    QPointer<QFileDialog> chooser_;

    QImage preview_;
    KeyedTask<std::string> previewTask_;  // keyed by the logo's path
    TaskHandle imageTest_;
    std::uint64_t choice_ = 0;  // the latest choice; an older test's answer is dropped
};

}  // namespace quarrow::app
