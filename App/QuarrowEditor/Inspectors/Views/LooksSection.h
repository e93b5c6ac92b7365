#pragma once

#include "Inspectors/LookThumbnails.h"
#include "Inspectors/LooksGallery.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Render/ImageAdjustments.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QPushButton;

namespace quarrow::app {

class AppModel;
class FormSection;

/// One look in the gallery: its picture 42 pixels high, filled and cut to a rounded rectangle (a quiet fill
/// while there is none), outlined in the accent colour while selected, over its name in the caption style.
/// The whole tile is the button. GUI thread only.
class LookTile final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kPictureHeight = 42;
    static constexpr int kMinimumWidth = 72;

    explicit LookTile(QWidget* parent = nullptr);

    void setPicture(QPixmap picture);
    const QPixmap& picture() const { return picture_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    bool selected_ = false;
};

/// The "Looks" section of the Adjust panel: a grid of the Original tile, the built-in looks and the user's
/// saved looks, each drawn on a small picture of the shown source, and "Save as Look…" under it. A click puts
/// the look's colour settings into the set the panel edits, keeping that set's levelling and speed blur; a
/// saved look's tile offers "Delete Look". The saved looks are the program's settings (`AppSettings`), so
/// every section shows a look saved in any of them.
///
/// The panel hands it the set it edits through `Host` and tells it of changes: `refresh()` whenever the
/// edited set changes (the selection and the button follow it), `setSource` when another source shows
/// (the thumbnails are drawn again, off the GUI thread; a superseded drawing is dropped). GUI thread only.
class LooksSection final : public QWidget {
    Q_OBJECT
public:
    /// What the hosting panel gives: all writes go through `set`, so in "This clip" a look sets the source's
    /// own adjustments and in "All clips" the project look.
    struct Host {
        /// The set the panel edits.
        std::function<ImageAdjustments()> values;
        /// Writes a whole set where `values` reads it.
        std::function<void(const ImageAdjustments&)> set;
        /// The panel's note line under its actions; nothing clears it.
        std::function<void(std::optional<QString>)> setNote;
    };

    LooksSection(AppModel& model, Host host, QWidget* parent = nullptr);
    ~LooksSection() override;

    /// Reads the edited set again: which tiles are selected and whether it can be saved as a look.
    void refresh();
    /// The source shown (a ride's or a photo's id) and where its picture comes from; the thumbnails are
    /// drawn again when the id differs from the last one (the poster is run on `interactiveWork`).
    void setSource(const base::Uuid& source, LookPoster poster);

    /// The tiles in order: Original, the built-in looks, the saved looks.
    const std::vector<LookTile*>& tiles() const { return tiles_; }
    /// The context menu of the tile at `index`, made afresh; null for Original and the built-in looks.
    QMenu* makeContextMenu(int index);
    QPushButton* saveButton() const { return saveButton_; }
    /// The save prompt on screen, if any.
    QDialog* savePrompt() const { return prompt_; }
    const LookThumbs& thumbs() const { return thumbs_; }
    bool isDrawingThumbs() const { return thumbnailer_.isRunning(); }

private:
    void rebuildTiles();
    void requestThumbs();
    void showThumbs();
    void openSavePrompt();
    void pick(int index);

    AppModel& model_;
    Host host_;
    FormSection* form_;
    QWidget* grid_;
    QPushButton* saveButton_;
    QPointer<QDialog> prompt_;
    std::vector<LookTile*> tiles_;
    std::vector<LookTileState> states_;  // what `tiles_` show, in the same order
    std::optional<base::Uuid> source_;
    LookPoster poster_;
    LookThumbs thumbs_;
    LookThumbnailer thumbnailer_;
};

}  // namespace quarrow::app
