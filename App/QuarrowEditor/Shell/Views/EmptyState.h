#pragma once

#include <QWidget>

class QPushButton;

namespace quarrow::app {

class MenuCommands;

/// The edit workspace with nothing to edit: an invitation to import a ride, with "Import…" (the window's
/// media chooser, through `importRequested`) and "From Photos…" (the Photos request of the menus).
class EmptyState final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(MenuCommands& commands, QWidget* parent = nullptr);

    QPushButton* importButton() const { return import_; }
    QPushButton* photosButton() const { return photos_; }

Q_SIGNALS:
    void importRequested();

private:
    QPushButton* import_;
    QPushButton* photos_;
};

}  // namespace quarrow::app
