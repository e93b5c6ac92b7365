#pragma once

#include "Inspectors/TextTitleEdits.h"

#include <QString>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace quarrow::app {

class AppModel;
class FormSection;
class TextRowButton;
class TimeStepper;
template <class T>
class SegmentedPicker;

/// The text titles of one piece of footage in an inspector: a section listing them (in the order of their
/// starts) with an "Add Text" button, and under it the editor of the selected one, shown while the
/// model-wide selection names a title of this footage. The titles are read and written through the host's
/// binding; the host calls `refresh` when they change and `setFootage` when the used span, the playhead or
/// the footage's length does. `noun` ("clip" or "photo") names the footage in the hint and the "Whole"
/// button. GUI thread only.
class TextSections final : public QWidget {
    Q_OBJECT
public:
    TextSections(AppModel& model, TextsBinding texts, TextFootage footage, QString noun, TextTitleEdits::Show show = {},
                 QWidget* parent = nullptr);
    ~TextSections() override;

    void setFootage(const TextFootage& footage);
    /// Shows the titles as the binding now reads them.
    void refresh();

    FormSection* listSection() const { return list_; }
    FormSection* editorSection() const { return editor_; }
    QToolButton* addButton() const { return add_; }
    /// The rows in list order; only the first `rowCount()` are in use.
    std::vector<QAbstractButton*> rows() const;
    QLineEdit* textField() const { return text_; }
    QLineEdit* subtitleField() const { return subtitle_; }
    QPushButton* startHereButton() const { return startHere_; }
    QPushButton* endHereButton() const { return endHere_; }
    QPushButton* wholeButton() const { return whole_; }
    QPushButton* deleteButton() const { return delete_; }
    /// Says so while the selected title lies wholly outside the clip.
    QLabel* outsideNote() const { return outside_; }

private:
    void buildList();
    void buildEditor();
    void refreshList(const std::vector<TextOverlay>& texts);
    void refreshEditor(const std::vector<TextOverlay>& texts);

    AppModel& model_;
    TextFootage footage_;
    TextTitleEdits edits_;
    QString noun_;

    FormSection* list_ = nullptr;
    QToolButton* add_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* rowBox_ = nullptr;
    QVBoxLayout* rowColumn_ = nullptr;
    std::vector<TextRowButton*> rows_;
    std::size_t rowsInUse_ = 0;

    FormSection* editor_ = nullptr;
    QLineEdit* text_ = nullptr;
    QLineEdit* subtitle_ = nullptr;
    QComboBox* style_ = nullptr;
    SegmentedPicker<TextOverlay::Tint>* tint_ = nullptr;
    QSlider* size_ = nullptr;
    QPushButton* position_ = nullptr;
    TimeStepper* starts_ = nullptr;
    TimeStepper* ends_ = nullptr;
    QPushButton* startHere_ = nullptr;
    QPushButton* endHere_ = nullptr;
    QPushButton* whole_ = nullptr;
    QLabel* outside_ = nullptr;
    QPushButton* delete_ = nullptr;
};

}  // namespace quarrow::app
