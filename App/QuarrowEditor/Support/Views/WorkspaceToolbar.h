#pragma once

#include <QList>

class QAction;

namespace quarrow::app {

/// A workspace that puts its own controls into the window's toolbar, beside the workspace switch. The
/// actions belong to the workspace and go with it; the window shows them while it shows the workspace.
class WorkspaceToolbar {
public:
    virtual ~WorkspaceToolbar() = default;
    /// In the order they are shown; an action with a menu opens it at once.
    virtual QList<QAction*> toolbarActions() const = 0;
};

}  // namespace quarrow::app
