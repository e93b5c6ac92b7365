#pragma once

#include "Platform/Foundation/Uuid.h"

#include <QWidget>

#include <vector>

class QAbstractButton;
class QLabel;

namespace quarrow::app {

class AppModel;
class ElidedLabel;
class FittingRow;

/// The header over the selected timeline clip's trimmer or photo timing: "Clip N", the detail line its
/// host gives, the beat note when the song's beat moved the clip's length, and the buttons Adjust, Move
/// left, Move right, Duplicate and Delete clip. Wide on one row when that fits, else narrow: a column of the
/// name and detail, the note and the buttons.
///
/// It follows its clip by id, so its number and the Move buttons stay right after a reorder. Every button
/// acts on the model at once (its undo history names the step). Delete and Backspace delete the clip while
/// the header is on screen in the active window, except when a text field has the keys.
///
/// Host: `new ClipHeader(model, clipID)`, then `setDetail` whenever the detail changes. GUI thread only;
/// the model must outlive the header.
class ClipHeader final : public QWidget {
    Q_OBJECT
public:
    ClipHeader(AppModel& model, base::Uuid clipID, QWidget* parent = nullptr);

    /// The line after "Clip N": the trimmer's or the photo clip editor's. The same line again changes nothing.
    void setDetail(const QString& detail);

    /// The layout shown now: true for the one-row layout.
    bool isWide() const;
    /// The buttons of the layout shown now.
    QAbstractButton* adjustButton() const;
    QAbstractButton* moveLeftButton() const;
    QAbstractButton* moveRightButton() const;
    QAbstractButton* duplicateButton() const;
    QAbstractButton* deleteButton() const;

private:
    // One of the two layouts, with controls of its own: a widget sits in one layout only.
    struct Variant {
        QWidget* widget = nullptr;
        QLabel* title = nullptr;
        QWidget* detail = nullptr;  // a QLabel wide, an ElidedLabel narrow
        QWidget* note = nullptr;
        QLabel* noteText = nullptr;
        QAbstractButton* adjust = nullptr;
        QAbstractButton* moveLeft = nullptr;
        QAbstractButton* moveRight = nullptr;
        QAbstractButton* duplicate = nullptr;
        QAbstractButton* remove = nullptr;
    };

    Variant makeVariant(bool wide);
    const Variant& shown() const;
    void refresh();

    AppModel& model_;
    base::Uuid clipID_;
    FittingRow* row_;
    std::vector<Variant> variants_;
    QString detail_;
};

}  // namespace quarrow::app
