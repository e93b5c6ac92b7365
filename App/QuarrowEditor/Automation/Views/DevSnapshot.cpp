#include "Automation/Views/DevSnapshot.h"

#include <QDialog>
#include <QPixmap>
#include <QString>

#include <algorithm>
#include <string>

namespace quarrow::app {

namespace {

// The last shown of the visible window-modal dialogs whose parent is `window`: a sheet opened over another
// sheet is that sheet's child, so going down from the main window reaches the innermost.
QDialog* sheetOver(QWidget* window) {
    QDialog* found = nullptr;
    for (QObject* child : window->children()) {
        auto* dialog = qobject_cast<QDialog*>(child);
        if (dialog && dialog->isWindow() && dialog->isVisible() && dialog->windowModality() == Qt::WindowModal)
            found = dialog;
    }
    return found;
}

}  // namespace

QWidget* DevSnapshot::front(const std::vector<QWidget*>& windows) {
    const auto first = std::find_if(windows.begin(), windows.end(),
                                    [](const QWidget* window) { return window && window->isVisible(); });
    if (first == windows.end()) return nullptr;
    QWidget* shown = *first;
    while (QDialog* sheet = sheetOver(shown)) shown = sheet;
    return shown;
}

std::string DevSnapshot::write(const std::vector<QWidget*>& windows, const std::filesystem::path& path) {
    QWidget* shown = front(windows);
    if (!shown) {
        const auto existing = std::count_if(windows.begin(), windows.end(), [](const QWidget* w) { return w; });
        return "snapshot: no visible window (" + std::to_string(existing) + " windows)";
    }
    const std::filesystem::path file = std::filesystem::absolute(path);
    // The picture has device pixels; the line gives the widget's logical size. A write that fails still
    // prints the line, as a script then finds the file missing.
    shown->grab().save(QString::fromStdString(file.string()), "PNG");
    return "snapshot: wrote " + file.string() + " " + std::to_string(shown->width()) + "x" +
           std::to_string(shown->height());
}

}  // namespace quarrow::app
