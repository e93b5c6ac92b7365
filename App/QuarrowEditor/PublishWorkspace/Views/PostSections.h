#pragma once

#include "PublishWorkspace/PostStore.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <QWidget>

namespace quarrow::app {

class AppModel;
class Desktop;

/// The sections of the post editor below its Video section. The editor makes each once per post and calls
/// `show` with the post and its resolved texts whenever either changes; a section edits the post through
/// `editPost` and never writes files. GUI thread only.
class PostSection : public QWidget {
    Q_OBJECT
public:
    PostSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);

    virtual void showPost(const PublishPost& post, const ResolvedPost& resolved) = 0;

protected:
    AppModel& model_;
    Desktop& desktop_;
};

/// The ride facts that fill the texts, the units, the place fields and "Every field".
class PostFactsSection final : public PostSection {
    Q_OBJECT
public:
    PostFactsSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);
    void showPost(const PublishPost& post, const ResolvedPost& resolved) override;
};

/// The title (shown for platforms with titles).
class PostTitleSection final : public PostSection {
    Q_OBJECT
public:
    PostTitleSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);
    void showPost(const PublishPost& post, const ResolvedPost& resolved) override;
};

/// The description, caption or post text, with its template.
class PostTextSection final : public PostSection {
    Q_OBJECT
public:
    PostTextSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);
    void showPost(const PublishPost& post, const ResolvedPost& resolved) override;
};

/// The chapters (a YouTube post of a timeline).
class PostChaptersSection final : public PostSection {
    Q_OBJECT
public:
    PostChaptersSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);
    void showPost(const PublishPost& post, const ResolvedPost& resolved) override;
};

/// The hashtags and the saved hashtag sets.
class PostHashtagSection final : public PostSection {
    Q_OBJECT
public:
    PostHashtagSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);
    void showPost(const PublishPost& post, const ResolvedPost& resolved) override;

Q_SIGNALS:
    /// The user asked to keep the post's hashtags as a named set; the editor asks for the name.
    void saveSetRequested();
};

/// The tags (platforms with tags).
class PostTagsSection final : public PostSection {
    Q_OBJECT
public:
    PostTagsSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);
    void showPost(const PublishPost& post, const ResolvedPost& resolved) override;
};

/// The post's links and the saved links.
class PostLinksSection final : public PostSection {
    Q_OBJECT
public:
    PostLinksSection(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);
    void showPost(const PublishPost& post, const ResolvedPost& resolved) override;
};

}  // namespace quarrow::app
