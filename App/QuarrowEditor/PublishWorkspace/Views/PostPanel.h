#pragma once

#include "Platform/Foundation/Uuid.h"
#include "Support/KeyedTask.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quarrow::app {

class AppModel;
class CopyButton;
class Desktop;
class ElidedLabel;
class FormSection;
class GroupedForm;
class LineLimitedLabel;

/// The publish workspace's inspector column for one post: how the post will look on its platform (the
/// rendered video's frame at 2.0 s, hashtags, title, the caption cut where the platform folds it), the
/// settings to pick by hand on the platform, the upload helpers (Copy All, the platform's upload page, the
/// video in the file manager, Share Video…) and the posted state with its date and link.
///
/// The workspace makes one panel per selected post, so its own state (the frame, the open Mark as Posted
/// dialog and its link) never carries over to another post. It changes the post only through `editPost`:
/// its settings, `postedAt` and `postURL`; the window's watch saves the post. It writes no file. A post
/// that goes away leaves the panel empty. GUI thread only.
class PostPanel final : public QWidget {
    Q_OBJECT
public:
    PostPanel(AppModel& model, Desktop& desktop, base::Uuid postID, QWidget* parent = nullptr);
    ~PostPanel() override;

    const base::Uuid& postID() const { return postID_; }

    /// The frame shown in the thumbnail; null until a grab delivers one.
    const QImage& frame() const { return frame_; }
    /// The video the frame is grabbed from; none without a rendered video.
    const std::optional<std::filesystem::path>& frameSource() const { return frameSource_; }

    /// The posted link as the row shows it; hidden without a link that reads as an address.
    QLabel* linkLabel() const { return link_; }
    /// The open Mark as Posted dialog, if any.
    QDialog* markDialog() const { return markDialog_; }

    /// Copy All, as its button does.
    void copyAll();
    /// Mark as Posted…: opens the dialog with an empty link.
    void askMarkPosted();

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    void refresh();
    void refreshSettings(const std::vector<std::string>& ids);
    void grabFrame(const std::optional<std::filesystem::path>& video);

    AppModel& model_;
    Desktop& desktop_;
    base::Uuid postID_;
    QImage frame_;
    std::optional<std::filesystem::path> frameSource_;
    KeyedTask<std::optional<std::filesystem::path>> frameTask_;
    QPointer<QDialog> markDialog_;
    std::vector<std::string> settingIDs_;  // the rows built, by setting id

    GroupedForm* form_ = nullptr;
    QWidget* thumbnail_ = nullptr;
    QLabel* hashtags_ = nullptr;
    LineLimitedLabel* title_ = nullptr;
    QLabel* caption_ = nullptr;
    FormSection* settings_ = nullptr;
    QWidget* settingRows_ = nullptr;
    QPushButton* openPlatform_ = nullptr;
    QPushButton* reveal_ = nullptr;
    QPushButton* share_ = nullptr;
    QPushButton* markPosted_ = nullptr;
    QWidget* postedBox_ = nullptr;
    QLabel* postedLabel_ = nullptr;
    QWidget* linkRow_ = nullptr;
    QLabel* link_ = nullptr;
    CopyButton* copyLink_ = nullptr;
    QPushButton* notPosted_ = nullptr;
};

}  // namespace quarrow::app
