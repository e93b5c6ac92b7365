#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <vector>

namespace quarrow::app {

/// One button of an alert, as the alert's description lists it.
struct AlertButton {
    enum class Role { normal, destructive, cancel };
    QString title;
    Role role = Role::normal;
};

/// An alert or confirmation: a window-modal message box, shown with `open()`, whose buttons are kept as the
/// ordered list they were given in. QMessageBox lays its buttons out by role (and differently per style),
/// so the printed button list and the response codes come from that list, never from the box's layout:
/// the button at position i answers `kFirstButton + i` (1000, 1001, 1002, …).
///
/// Text is the alert's title or message, and the window's title; informative text its informative text. A run of either
/// with nowhere to break a line (a long path, a name without spaces) gives way in its middle to the text's width, so
/// the box keeps a desktop dialog's width and shows both ends of it. The first button that is not destructive is the
/// default (Return), so that Return never discards, stops or removes; the cancel button, or a lone button, answers
/// Escape and the window's close button; without either, the box closes only by a button. It deletes itself when it
/// closes. GUI thread only.
class Alert final : public QMessageBox {
    Q_OBJECT
public:
    static constexpr int kFirstButton = 1000;
    /// The width its text takes before it wraps, as a desktop dialog's.
    static constexpr int kTextWidth = 380;

    Alert(QWidget* window, const QString& text, const QString& informativeText, std::vector<AlertButton> buttons);

    const std::vector<AlertButton>& buttonList() const { return buttons_; }
    /// The box's button for position `index` of the list.
    QAbstractButton* buttonAt(int index) const;
    /// The titles in list order, without mnemonic marks: "&Quit" gives "Quit", "&&" gives "&".
    QStringList printedTitles() const;
    /// Presses the button at `index` as a click would (the automation answers questions this way).
    void press(int index);

    /// `title` without its mnemonic marks.
    static QString withoutMnemonic(const QString& title);

Q_SIGNALS:
    /// A button was chosen: `kFirstButton` + its position in the list. Not emitted when the box is closed
    /// by its owner (`done()`), since nobody answered.
    void responded(int response);

protected:
    /// The window's close button answers as Escape does, so a close always has a response.
    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<AlertButton> buttons_;
    std::vector<QAbstractButton*> made_;  // in list order
};

}  // namespace quarrow::app
