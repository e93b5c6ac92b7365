#pragma once

#include <QLineEdit>

namespace quarrow::app {

/// A field for a value the program shows as well as the rider types (a place's name, a title template): while
/// it is not being edited and its text is wider than the field, it shows the text's start shortened with "…",
/// and the whole text is its tooltip; a hint wider than the empty field is its tooltip the same way. A plain
/// field shows the end of a value it was given, where its cursor was left. Being edited, it scrolls as any
/// field does. The tooltip is the field's own: the help given with `setHelp`, under the whole text while that
/// is shortened. GUI thread only.
class ElidingLineEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit ElidingLineEdit(QWidget* parent = nullptr);

    /// The text as the field draws it now: whole, or its start with "…" while shortened.
    QString shownText() const;
    /// Whether the field shows its text shortened now.
    bool shortened() const;
    void setHelp(const QString& help);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// Where the field draws its line of text.
    QRect lineRect() const;
    void updateTip();

    QString help_;
};

}  // namespace quarrow::app
