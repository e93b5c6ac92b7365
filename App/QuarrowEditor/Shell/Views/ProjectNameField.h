#pragma once

#include "Shell/ProjectNameEdit.h"

#include <QWidget>

#include <filesystem>
#include <optional>

class QLineEdit;
class QStackedLayout;

namespace quarrow::app {

class AppModel;
class ElidedLabel;

/// The project's name in the header, renamed in place: a click on the name (or the model's rename request)
/// swaps it for a text field; Return and the focus leaving commit once through `ProjectSession::renameProject`,
/// Escape and another project file drop the edit. The rules are `ProjectNameEdit`'s; this holds the widgets.
/// GUI thread only.
class ProjectNameField final : public QWidget {
    Q_OBJECT
public:
    explicit ProjectNameField(AppModel& model, QWidget* parent = nullptr);

    /// The name and help text shown while not editing.
    void setShown(const QString& name, const QString& help);
    /// Starts editing, unless already editing.
    void start();
    bool isEditing() const { return edit_.editing(); }

Q_SIGNALS:
    /// A rename to `name` was asked of the model (which reports how it went itself).
    void renameStarted(const QString& name);
    /// The field started or ended an edit of the name.
    void editingChanged(bool editing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(bool renaming);

    AppModel& model_;
    ProjectNameEdit edit_;
    std::optional<std::filesystem::path> seenURL_;
    QStackedLayout* stack_;
    ElidedLabel* label_;
    QLineEdit* field_;
};

}  // namespace quarrow::app
