#pragma once

#include "Platform/Foundation/Uuid.h"
#include "PublishWorkspace/PostStore.h"
#include "QuarrowKit/Publish/PublishField.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace quarrow::app {

class AppModel;
class CommitField;
class CopyButton;
class CopyableText;
class Desktop;
class FormSection;
class InsertFieldMenu;
template <class T>
class SegmentedPicker;

/// The sections of the post editor below its Video section. The editor makes each once per post and calls
/// `showPost` with the post and its resolved texts whenever either changes; a section edits the post
/// through `editPost` and never writes files. GUI thread only.
class PostSection : public QWidget {
    Q_OBJECT
public:
    PostSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);

    virtual void showPost(const PublishPost& post, const ResolvedPost& resolved) = 0;

    FormSection* form() const { return form_; }

protected:
    /// Changes the post shown through the model's binding; nothing before a post is shown.
    void edit(const std::function<void(PublishPost&)>& change);
    /// Remembers the post being shown; call first in `showPost`.
    void takePost(const PublishPost& post);
    /// Puts a field's token into a template: typed at the cursor of its focused editor, else appended.
    void insertField(PublishField field, std::string PublishPost::*templateText);

    AppModel& model_;
    Desktop& desktop_;
    FormSection* form_;
    std::optional<PublishPost> post_;
};

/// The ride facts that fill the texts, the units, the place fields and "Every field".
class PostFactsSection final : public PostSection {
    Q_OBJECT
public:
    PostFactsSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);
    void showPost(const PublishPost& post, const ResolvedPost& resolved) override;

    QStackedWidget* placeRow() const { return placeStack_; }
    QLineEdit* placeField(int part) const { return placeFields_[static_cast<std::size_t>(part)]; }
    QToolButton* everyFieldToggle() const { return fieldsToggle_; }
    QWidget* everyFieldList() const { return fieldsList_; }

private:
    void refreshLoading();
    void refreshFields(const ResolvedPost& resolved);

    SegmentedPicker<FactScope>* scope_;
    SegmentedPicker<PublishUnits>* units_;
    SegmentedPicker<PlaceDetail>* detail_;
    QProgressBar* spinner_;
    QStackedWidget* placeStack_;
    std::vector<QLineEdit*> placeFields_;
    QWidget* lookUpRow_;
    QLineEdit* sport_;
    QToolButton* fieldsToggle_;
    QWidget* fieldsList_;
    std::vector<QLabel*> fieldValues_;
};

/// The title (shown for platforms with titles).
class PostTitleSection final : public PostSection {
    Q_OBJECT
public:
    PostTitleSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);
    void showPost(const PublishPost& post, const ResolvedPost& resolved) override;

    QLineEdit* templateField() const { return template_; }
    InsertFieldMenu* insertMenu() const { return insert_; }
    CopyableText* finished() const { return finished_; }
    QLabel* unknownFields() const { return unknown_; }

private:
    QLineEdit* template_;
    InsertFieldMenu* insert_;
    CopyableText* finished_;
    QLabel* unknown_;
};

/// The description, caption or post text, with its template.
class PostTextSection final : public PostSection {
    Q_OBJECT
public:
    PostTextSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);
    void showPost(const PublishPost& post, const ResolvedPost& resolved) override;

    /// Form A (follows the template) or form B (edited by hand).
    bool showsHandText() const;
    CopyableText* finished() const { return finished_; }
    CopyableText* handCount() const { return handCount_; }
    QPushButton* editTextButton() const { return editText_; }
    QPushButton* rebuildButton() const { return rebuild_; }
    QPlainTextEdit* handEditor() const { return handEditor_; }
    QToolButton* templateToggle() const { return templateToggle_; }
    QPlainTextEdit* templateEditor() const { return templateEditor_; }
    InsertFieldMenu* insertMenu() const { return insert_; }
    QPushButton* resetButton() const { return reset_; }
    QLabel* unknownFields() const { return unknown_; }

private:
    QWidget* follows_;
    QWidget* byHand_;
    CopyableText* finished_;
    QPushButton* editText_;
    QPlainTextEdit* handEditor_;
    QPushButton* rebuild_;
    CopyableText* handCount_;
    QToolButton* templateToggle_;
    QWidget* templateGroup_;
    QPlainTextEdit* templateEditor_;
    InsertFieldMenu* insert_;
    QPushButton* reset_;
    QLabel* unknown_;
    std::string shownText_;
};

/// The chapters (a YouTube post of a timeline).
class PostChaptersSection final : public PostSection {
    Q_OBJECT
public:
    PostChaptersSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);
    void showPost(const PublishPost& post, const ResolvedPost& resolved) override;

    QLabel* start(std::size_t index) const { return starts_.at(index); }
    QLineEdit* title(std::size_t index) const { return titles_.at(index); }
    std::size_t rowCount() const { return titles_.size(); }

private:
    QVBoxLayout* rows_;
    std::vector<QWidget*> rowWidgets_;
    std::vector<QLabel*> starts_;
    std::vector<QLineEdit*> titles_;
};

/// The hashtags and the saved hashtag sets.
class PostHashtagSection final : public PostSection {
    Q_OBJECT
public:
    PostHashtagSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);
    ~PostHashtagSection() override;
    void showPost(const PublishPost& post, const ResolvedPost& resolved) override;

    CommitField* field() const { return field_; }
    QLabel* note() const { return note_; }
    /// The "Saved Sets" menu, filled from the library as it is now.
    QMenu* savedSetsMenu();

Q_SIGNALS:
    /// The user asked to keep the post's hashtags as a named set; the editor asks for the name.
    void saveSetRequested();

private:
    void fillMenu();

    CommitField* field_;
    QLabel* note_;
    QToolButton* savedSets_;
    QMenu* menu_;
};

/// The tags (platforms with tags).
class PostTagsSection final : public PostSection {
    Q_OBJECT
public:
    PostTagsSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);
    ~PostTagsSection() override;
    void showPost(const PublishPost& post, const ResolvedPost& resolved) override;

    CommitField* field() const { return field_; }
    QLabel* counter() const { return counter_; }
    CopyButton* copyButton() const { return copy_; }

private:
    CommitField* field_;
    QLabel* counter_;
    CopyButton* copy_;
};

/// The post's links and the saved links.
class PostLinksSection final : public PostSection {
    Q_OBJECT
public:
    PostLinksSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);
    void showPost(const PublishPost& post, const ResolvedPost& resolved) override;

    struct Row {
        base::Uuid id;
        QWidget* widget;
        QLineEdit* label;
        QLineEdit* url;
        QToolButton* remove;
    };
    const std::vector<Row>& rows() const { return rows_; }
    QPushButton* addButton() const { return add_; }
    /// The "Saved Links" menu, filled from the library as it is now.
    QMenu* savedLinksMenu();

private:
    void fillMenu();

    QVBoxLayout* rowsLayout_;
    std::vector<Row> rows_;
    QPushButton* add_;
    QToolButton* savedLinks_;
    QMenu* menu_;
};

}  // namespace quarrow::app
