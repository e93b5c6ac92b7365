#pragma once

#include "Support/Views/CompactWidth.h"

#include <QAction>

namespace quarrow::app {

/// Whether a workspace's inspector column shows: a checkable action for the workspace's toolbar, checked
/// (shown) until the user hides it. The choice lives as long as the workspace widget that owns the action
/// and is saved nowhere, so a new workspace widget shows its inspector again. GUI thread only.
class InspectorVisibility final : public QAction {
    Q_OBJECT
public:
    /// `title` is the toolbar label the workspace gives it ("Inspector", "Settings", "Preview").
    explicit InspectorVisibility(QObject* parent, const QString& title = tr("Inspector"));

    bool shown() const { return isChecked(); }
    const CompactWidth& compact() const { return compact_; }

private:
    CompactWidth compact_;
};

}  // namespace quarrow::app
