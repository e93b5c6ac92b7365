#pragma once

#include "Inspectors/EffectEdits.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quarrow::app {

class AppModel;
class EffectEditor;
class EffectRowButton;
class FormSection;

/// The speed effects of one timeline clip in the timeline inspector: a section "Effects" with an add tile per
/// kind, the note of a refused add, a hint, a row per effect (by start; the selected one highlighted, those
/// wholly outside the clip faded), and under it, while the model-wide selection names one of this clip's
/// effects, the editor section of that effect (object name "effect-editor", which the inspector scrolls to):
/// its kind's controls, a Delete button and the kind's explanation.
///
/// Inputs, as the host gives them:
/// - `effects`: the binding to the clip's `effects` on the working timeline; the sections re-read it whenever
///   the model's timeline changes, and `refresh` makes them re-read it at any other time;
/// - `inputs`: the clip's source range start…max(start, end), the ride time under the playhead while it lies
///   in the clip (else none), and the clip's speed-blur look (where a new rush's spot starts); `setInputs`
///   gives new ones, ten times a second while playing is fine;
/// - `show`: puts the preview on a ride time of this clip (the host pauses and seeks).
/// The model's selected effect and export format are read from the model and followed. GUI thread only.
class EffectSections final : public QWidget {
    Q_OBJECT
public:
    EffectSections(AppModel& model, EffectsBinding effects, EffectInputs inputs, EffectEdits::Show show,
                   QWidget* parent = nullptr);
    ~EffectSections() override;

    void setInputs(const EffectInputs& inputs);
    /// Shows the effects as the binding now reads them.
    void refresh();

    FormSection* listSection() const { return list_; }
    /// The editor section; hidden without a selected effect of this clip.
    FormSection* editorSection() const { return editor_; }
    QAbstractButton* addTile(EffectKind kind) const;
    QLabel* noteLabel() const { return note_; }
    /// The rows in list order.
    std::vector<QAbstractButton*> rows() const;
    QPushButton* deleteButton() const { return delete_; }
    /// The open editor, for the tests that drive its controls; null without one.
    QWidget* editorBody() const;

private:
    void buildList();
    void buildEditor();
    void refreshList(const ClipEffects& effects);
    void refreshEditor(const ClipEffects& effects);

    AppModel& model_;
    EffectEdits edits_;

    FormSection* list_ = nullptr;
    std::vector<QAbstractButton*> tiles_;
    QLabel* note_ = nullptr;
    QLabel* emptyHint_ = nullptr;
    QWidget* rowBox_ = nullptr;
    QVBoxLayout* rowColumn_ = nullptr;
    std::vector<EffectRowButton*> rows_;
    std::size_t rowsInUse_ = 0;
    QLabel* dragHint_ = nullptr;

    FormSection* editor_ = nullptr;
    QVBoxLayout* editorColumn_ = nullptr;
    EffectEditor* body_ = nullptr;
    QPushButton* delete_ = nullptr;
};

}  // namespace quarrow::app
