#pragma once

#include <QLabel>

namespace quarrow::app {

/// A plain text that wraps to at most `lines` lines at the width it is given. A longer text shows its start,
/// its last line ending in "…", and is whole in its tooltip; it is never cut through a line. Its height is that
/// of the lines it shows at its width (`heightForWidth`), so its layout gives it neither more nor less.
/// `setFullText` takes the text (not `setText`, which shows what fits). GUI thread only.
class LineLimitedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit LineLimitedLabel(int lines, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    /// Whether the text shown at the current width is shortened.
    bool isShortened() const { return text() != full_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// The text as shown in `width`: whole where it fits in the lines, else its lines up to the last one
    /// with that line shortened.
    QString fitted(int width) const;
    void fit();
    /// Has the layouts around work out its height again when they gave it less than its lines need.
    void claimHeight();

    int lines_;
    QString full_;
};

}  // namespace quarrow::app
