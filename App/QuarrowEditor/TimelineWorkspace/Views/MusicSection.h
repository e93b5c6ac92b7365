#pragma once

#include <QWidget>

#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QToolButton;

namespace quarrow::app {

class AppModel;
class ElidedLabel;
class FormSection;
class MusicWaveform;

/// The timeline inspector's "Music" section: the active timeline's song and how it plays. Without a song it
/// offers "Add Music…", or says it is finding the beat while one loads; where the project keeps a song whose file
/// was not there when it opened, it names that song and says how it comes back, with Replace…; with a song (kept
/// on show while a replacement loads) it shows the song's name, length and tempo with Replace… and Remove, the
/// waveform with the window of the part that plays, the Cuts choice, the music and ride-audio levels, the
/// fade-out, and a note when the song ends before the montage. It keeps no state of its own: every control reads and
/// writes the model's music settings, and the history records the changes once they settle.
///
/// Choosing a file is the main window's: the section asks for it with `chooseMusic`, which the host connects
/// to the menus' request of the same name. GUI thread only.
class MusicSection final : public QWidget {
    Q_OBJECT
public:
    explicit MusicSection(AppModel& model, QWidget* parent = nullptr);

    FormSection* form() const { return form_; }
    QWidget* loadingRow() const { return loadingRow_; }
    QPushButton* addButton() const { return addButton_; }
    /// The kept song whose file was missing, and its name.
    QWidget* missingRow() const { return missingRow_; }
    ElidedLabel* missingName() const { return missingName_; }
    QWidget* songRow() const { return songRow_; }
    ElidedLabel* nameLabel() const { return name_; }
    QLabel* detailsLabel() const { return details_; }
    QToolButton* menuButton() const { return menuButton_; }
    QMenu* menu() const { return menu_; }
    MusicWaveform* waveform() const { return waveform_; }
    QComboBox* cutsPicker() const { return cuts_; }
    QSlider* musicSlider() const { return volume_; }
    QSlider* rideAudioSlider() const { return rideVolume_; }
    QSlider* fadeOutSlider() const { return fadeOut_; }
    QLabel* musicLevelText() const { return volumeLabel_; }
    QLabel* rideAudioText() const { return rideVolumeLabel_; }
    QLabel* fadeOutText() const { return fadeOutLabel_; }
    /// The caption under the box: the kinds of song taken while there is none, the note that the song runs
    /// out before the montage ends (with an info icon) while there is one; hidden otherwise.
    QLabel* note() const { return note_; }
    QWidget* noteIcon() const { return noteIcon_; }

Q_SIGNALS:
    /// "Add Music…" or "Replace…": the host opens the chooser for one song, which loads as the active
    /// timeline's music from its beginning.
    void chooseMusic();

private:
    void refresh();
    void showNote(const std::optional<std::string>& text, bool icon);
    QWidget* sliderRow(QLabel*& label, QSlider*& slider, const QString& name);

    AppModel& model_;
    FormSection* form_;
    QWidget* loadingRow_;
    QPushButton* addButton_;
    QWidget* missingRow_;
    ElidedLabel* missingName_;
    QWidget* songRow_;
    ElidedLabel* name_;
    QLabel* details_;
    QToolButton* menuButton_;
    QMenu* menu_;
    MusicWaveform* waveform_;
    QComboBox* cuts_;
    QWidget* volumeRow_;
    QLabel* volumeLabel_ = nullptr;
    QSlider* volume_ = nullptr;
    QWidget* rideVolumeRow_;
    QLabel* rideVolumeLabel_ = nullptr;
    QSlider* rideVolume_ = nullptr;
    QWidget* fadeOutRow_;
    QLabel* fadeOutLabel_ = nullptr;
    QSlider* fadeOut_ = nullptr;
    QLabel* note_;
    QWidget* noteIcon_;
};

}  // namespace quarrow::app
