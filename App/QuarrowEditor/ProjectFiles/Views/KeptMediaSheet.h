#pragma once

#include "Platform/Foundation/Uuid.h"
#include "ProjectFiles/KeptMedia.h"

#include <QDialog>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quarrow::app {

class Alert;
class AppModel;

/// Kept Media: what the project keeps without showing it (`keptItems`), each with its name, where it was and why,
/// in the rider's words, and the ways back: Locate… (a file chooser at the nearest folder that exists), Use the File
/// at Its Place, Locate Folder… and Remove from Project. A file judged another asks "Use “X” for “Ride”?" with Use
/// It and Cancel, Cancel on Return and Escape; removing asks too. Done closes it, on Return and Escape; its rows
/// scroll where the screen is small, its buttons stay in view. Its rows follow the model; a row goes, later, once
/// what it shows is back. A window-modal sheet, deleted on close. GUI thread only.
class KeptMediaSheet final : public QDialog {
    Q_OBJECT
public:
    KeptMediaSheet(AppModel& model, QWidget* parent);
    ~KeptMediaSheet() override;

    /// The ways back a row offers.
    enum class Way { locate, useAtPlace, locateFolder, remove };
    /// The button of `way` on the row of `id`; none where the row offers no such way.
    QPushButton* button(const base::Uuid& id, Way way) const;
    /// The text of the row of `id`: name, kind and place, and why, one line each.
    QString rowText(const base::Uuid& id) const;
    int rowCount() const;
    /// The question asked now (a file another, a removal); none.
    Alert* question() const { return question_; }
    QPushButton* doneButton() const { return done_; }

    /// Tests pick in place of the file chooser: given the item and whether a folder is asked for, it answers with
    /// a path, or none for a cancelled pick.
    using Pick = std::function<std::optional<std::filesystem::path>(const KeptItem& item, bool folder)>;
    void setPickForTesting(Pick pick) { pick_ = std::move(pick); }

private:
    void rebuild();
    void act(const KeptItem& item, Way way);
    /// The file chooser at the nearest folder of the item that exists, looked up off the GUI thread.
    void choose(const KeptItem& item, bool folder);
    void chosen(const KeptItem& item, bool folder, const std::filesystem::path& path);
    void answer(const KeptMedia::Located& located);
    void ask(Alert* alert);

    struct Row {
        QPointer<QWidget> widget;
        QPointer<QLabel> text;
        std::map<Way, QPointer<QPushButton>> buttons;
    };

    AppModel& model_;
    std::map<base::Uuid, Row> shown_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* rows_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* done_ = nullptr;
    QPointer<Alert> question_;
    Pick pick_;
    bool rebuildQueued_ = false;
};

}  // namespace quarrow::app
