#pragma once

#include "Platform/Foundation/Uuid.h"
#include "PublishWorkspace/PostFactsKey.h"
#include "PublishWorkspace/PostStore.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace quarrow::app {

class AppModel;
class Desktop;
class ElidedLabel;
class FormSection;
class GroupedForm;
class PostChaptersSection;
class PostFactsSection;
class PostHashtagSection;
class PostLinksSection;
class PostTagsSection;
class PostTextSection;
class PostTitleSection;
class StatusBadge;

/// Fills the button with the accent colour: the action the user is expected to take next.
void makeProminent(QPushButton* button);

/// The name asked for when the post's hashtags are kept as a set: a small window-modal prompt with a
/// "Name" field, "Save" and "Cancel".
class HashtagSetPrompt final : public QDialog {
    Q_OBJECT
public:
    explicit HashtagSetPrompt(QWidget* parent);
    QLineEdit* nameField() const { return name_; }
    QPushButton* saveButton() const { return save_; }

private:
    QLineEdit* name_;
    QPushButton* save_;
};

/// The form that edits one post, made afresh for each selected post: its header (name, platform and
/// date, status), the Video section (timeline, what the video shows, format, notes on cropping and length,
/// and the render row), the sections below it (facts, title, text, chapters, hashtags, tags, links; each
/// shown as the post's platform and source call for) and its notes. Every control edits the post through
/// `editPost` at once; the store saves it. A post that is gone leaves the editor showing its last state,
/// its edits dropped. While on screen it refreshes the post's facts whenever the post's source or fact
/// scope changes. GUI thread only.
class PostEditor final : public QWidget {
    Q_OBJECT
public:
    PostEditor(AppModel& model, Desktop& desktop, const base::Uuid& postID, QWidget* parent = nullptr);
    ~PostEditor() override;

    const base::Uuid& postID() const { return postID_; }

    QLineEdit* nameField() const { return name_; }
    QLabel* caption() const { return caption_; }
    StatusBadge* badge() const { return badge_; }
    FormSection* videoSection() const { return video_; }
    QComboBox* timelinePicker() const { return timeline_; }
    ElidedLabel* showsText() const { return shows_; }
    QPushButton* useCurrentInOut() const { return useInOut_; }
    QLabel* stravaNote() const { return strava_; }
    QComboBox* formatPicker() const { return format_; }
    QWidget* cropNote() const { return cropNote_; }
    QWidget* lengthWarning() const { return lengthWarning_; }
    /// The render row's two forms: the progress page while rendering, else the video page.
    QStackedWidget* renderRow() const { return renderRow_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* percentLabel() const { return percent_; }
    QPushButton* cancelButton() const { return cancel_; }
    ElidedLabel* videoLabel() const { return videoText_; }
    QPushButton* showInFolderButton() const { return showInFolder_; }
    QPushButton* renderButton() const { return render_; }
    QWidget* renderError() const { return renderError_; }
    QWidget* outOfDate() const { return outOfDate_; }
    PostFactsSection* factsSection() const { return facts_; }
    PostTitleSection* titleSection() const { return title_; }
    PostTextSection* textSection() const { return text_; }
    PostChaptersSection* chaptersSection() const { return chapters_; }
    PostHashtagSection* hashtagSection() const { return hashtags_; }
    PostTagsSection* tagsSection() const { return tags_; }
    PostLinksSection* linksSection() const { return links_; }
    QPlainTextEdit* notesField() const { return notes_; }
    /// The "Save Hashtag Set" prompt while it is open.
    HashtagSetPrompt* hashtagSetPrompt() const { return prompt_; }

    /// Asks for a name and keeps the post's hashtags under it, as the hashtag section's button does.
    void askHashtagSetName();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildHeader();
    void buildVideoSection();
    QWidget* buildRenderRow();
    void buildSections();
    void buildNotes();
    void refresh();
    void refreshVideo();
    void refreshRenderRow();
    void refreshFacts();
    void watchRides();
    void edit(const std::function<void(PublishPost&)>& change);

    AppModel& model_;
    Desktop& desktop_;
    base::Uuid postID_;
    PublishPost post_;  // as the model holds it, or as it was last seen once it is gone
    std::optional<ResolvedPost> shownResolved_;
    std::optional<PublishPost> shownPost_;
    std::optional<PostFactsKey> factsKey_;
    std::vector<QMetaObject::Connection> rideWatches_;

    GroupedForm* form_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* symbol_ = nullptr;
    QLabel* caption_ = nullptr;
    StatusBadge* badge_ = nullptr;
    FormSection* video_ = nullptr;
    QComboBox* timeline_ = nullptr;
    QWidget* showsRow_ = nullptr;
    ElidedLabel* shows_ = nullptr;
    QPushButton* useInOut_ = nullptr;
    QLabel* strava_ = nullptr;
    QComboBox* format_ = nullptr;
    QWidget* cropNote_ = nullptr;
    QWidget* lengthWarning_ = nullptr;
    QStackedWidget* renderRow_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* percent_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QWidget* videoRow_ = nullptr;
    QLabel* film_ = nullptr;
    ElidedLabel* videoText_ = nullptr;
    QLabel* notRendered_ = nullptr;
    QPushButton* showInFolder_ = nullptr;
    QPushButton* render_ = nullptr;
    QWidget* renderError_ = nullptr;
    QWidget* outOfDate_ = nullptr;
    PostFactsSection* facts_ = nullptr;
    PostTitleSection* title_ = nullptr;
    PostTextSection* text_ = nullptr;
    PostChaptersSection* chapters_ = nullptr;
    PostHashtagSection* hashtags_ = nullptr;
    PostTagsSection* tags_ = nullptr;
    PostLinksSection* links_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QPointer<HashtagSetPrompt> prompt_;
};

}  // namespace quarrow::app
