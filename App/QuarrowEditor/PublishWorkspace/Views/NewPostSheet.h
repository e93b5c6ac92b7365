#pragma once

#include "ApplicationModel/NewPostRequest.h"
#include "Platform/Foundation/Uuid.h"
#include "PublishWorkspace/NewPostSheetRules.h"
#include "QuarrowKit/Publish/PublishPlatform.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <QDialog>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quarrow::app {

class AppModel;

/// The New Post sheet of one request: which video the posts show (each timeline with clips, the selected
/// ride's In–Out, the request's clip, the comparison), their name and the platforms, each with the shape
/// its post will get. The make button hands the ticked platforms, the choice and the name (its default when
/// left blank) to `make` and closes; Cancel (Escape) closes. A project never saved can't hold posts: the
/// sheet says so, offers Save Project… (closes, then `saveProject`) and makes nothing.
///
/// It starts on the choice that matches the request and fills in the default name and platforms; picking
/// another video fills them again, keeping a name the user typed. Redraws when the project's timelines,
/// rides, selection, comparison or file change. GUI thread only.
class NewPostSheet final : public QDialog {
    Q_OBJECT
public:
    /// Makes the posts: platforms in any order, the source, the name and the timeline.
    using Make = std::function<void(const std::vector<PublishPlatform>& platforms, const PublishPost::Source& source,
                                    const std::string& name, const std::optional<base::Uuid>& timelineID)>;
    using SaveProject = std::function<void()>;

    NewPostSheet(AppModel& model, NewPostRequest request, Make make, SaveProject saveProject, QWidget* parent);

    const newPostSheet::SheetState& state() const { return state_; }
    /// The videos offered now, in the picker's order.
    std::vector<newPostSheet::Choice> choices() const;
    /// Picks a video, as the picker does.
    void choose(const newPostSheet::Choice& choice);

    QComboBox* videoPicker() const { return picker_; }
    QLabel* goesUnderLabel() const { return goesUnder_; }
    QLineEdit* nameField() const { return name_; }
    QCheckBox* platformToggle(PublishPlatform platform) const;
    QLabel* formatNoteLabel(PublishPlatform platform) const;
    QWidget* saveRow() const { return saveRow_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* makeButton() const { return make_; }

    /// The make button's action: posts of the choice (the first offered when none is chosen) with the typed
    /// name, trimmed, or the default name; then closes.
    void makePosts();

private:
    void refresh();

    AppModel& model_;
    NewPostRequest request_;
    Make makePosts_;
    SaveProject saveProject_;
    newPostSheet::SheetState state_;
    std::vector<newPostSheet::Choice> shownChoices_;  // the picker's rows

    QComboBox* picker_;
    QLabel* goesUnder_;
    QLineEdit* name_;
    std::map<PublishPlatform, QCheckBox*> toggles_;
    std::map<PublishPlatform, QLabel*> notes_;
    QWidget* saveRow_;
    QPushButton* save_;
    QPushButton* make_;
};

}  // namespace quarrow::app
