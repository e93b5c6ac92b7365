#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "Inspectors/AdjustEditing.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Render/ImageAdjustments.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <stop_token>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace quarrow::app {

class AdjustSlider;
class AppModel;
class FormSection;
class GroupedForm;
class LooksSection;
class SpotPad;
template <class T>
class SegmentedPicker;

/// The inspector of one source's picture settings (a ride's In–Out clip or a photo) and of the project look:
/// the scope picker, Auto, the before/after switch, Reset, one section of sliders per group with its notes,
/// the speed-blur options, and Copy and Paste. It writes model state only (the source's own set through the
/// binding, the look, the adjustment clipboard, the before/after flag); the host pushes the picture to its
/// preview and the project's history makes the undo steps. The inputs are fixed for one panel: a new source
/// gets a new panel. GUI thread only.
class AdjustPanel final : public QWidget {
    Q_OBJECT
public:
    /// One picture of the source at most a few hundred pixels on a side, for the looks' thumbnails; null when
    /// none can be made. Runs on a worker of `interactiveWork` (it may block while it decodes) and stops
    /// early when asked. The ride editor gives its clip's middle frame; the photo editor a picture of the
    /// photo of at most 400 pixels.
    using PosterSource = std::function<Image(std::stop_token)>;
    /// Proposes automatic settings for the source and calls `done` once, on the GUI thread, with them or
    /// with none when its pictures can't be read; it never writes the model. The ride editor gives
    /// `autoAdjust` of its item; the photo editor `AutoAdjust::adjustments` of a picture of the photo of at
    /// most 320 pixels, made on `interactiveWork`.
    using AutoSource = std::function<void(std::function<void(std::optional<ImageAdjustments>)> done)>;

    struct Inputs {
        AdjustBinding own;
        QString noun;  // "clip" or "photo", inside messages
        base::Uuid sourceID;
        PosterSource poster;
        AutoSource autoAdjust;
        std::optional<FootageData> footage;  // present for videos
    };

    AdjustPanel(AppModel& model, Inputs inputs, QWidget* parent = nullptr);

    /// New footage facts (the sensors were read, In or Out moved).
    void setFootage(std::optional<FootageData> footage);
    /// Shows the model and the source's own set again; the host calls it when the own set changes.
    void refresh();

    // What the looks section uses.
    /// The set the panel edits in the current scope, and a whole set written there.
    ImageAdjustments values() const;
    void set(const ImageAdjustments& values);
    /// The line under the actions; none hides it.
    void setNote(std::optional<QString> note);
    const base::Uuid& sourceID() const { return inputs_.sourceID; }
    const PosterSource& poster() const { return inputs_.poster; }
    LooksSection* looks() const { return looks_; }

    GroupedForm* form() const { return form_; }
    AdjustSlider* slider(ImageAdjustments::Key key) const;
    FormSection* section(ImageAdjustments::Group group) const;
    QPushButton* autoButton() const { return auto_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* pasteButton() const { return paste_; }
    QToolButton* beforeAfterButton() const { return beforeAfter_; }
    QLabel* noteLabel() const { return note_; }
    QWidget* speedBlurOptions() const { return blurOptions_; }
    SpotPad* spotPad() const { return pad_; }
    QLabel* notesLabel(ImageAdjustments::Group group) const;
    /// Scrolls the form so the section named `group` ("Light", "Color", "Detail", "Level") is at the top;
    /// any other text scrolls nowhere.
    void scrollToGroup(const QString& group);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    FormSection* makeScopeSection();
    FormSection* makeGroupSection(ImageAdjustments::Group group);
    QWidget* makeSpeedBlurOptions();
    FormSection* makeCopySection();
    AdjustSlider* makeSlider(ImageAdjustments::Key key);
    void runAuto();

    AppModel& model_;
    Inputs inputs_;
    bool autoRunning_ = false;
    std::optional<QString> noteText_;

    GroupedForm* form_ = nullptr;
    SegmentedPicker<AdjustScope>* scope_ = nullptr;
    QLabel* scopeNote_ = nullptr;
    QPushButton* auto_ = nullptr;
    QProgressBar* autoBusy_ = nullptr;
    QToolButton* beforeAfter_ = nullptr;
    QPushButton* reset_ = nullptr;
    QLabel* note_ = nullptr;
    LooksSection* looks_ = nullptr;
    std::map<ImageAdjustments::Key, AdjustSlider*> sliders_;
    std::map<ImageAdjustments::Group, FormSection*> sections_;
    std::map<ImageAdjustments::Group, QLabel*> notes_;
    QWidget* blurOptions_ = nullptr;
    SegmentedPicker<bool>* blurMode_ = nullptr;
    SpotPad* pad_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* paste_ = nullptr;
};

}  // namespace quarrow::app
