#pragma once

#include <QLabel>

namespace quarrow::app {

/// `text` as it fits in `lines` lines of `width` pixels when wrapped at word boundaries (a path breaks after
/// its "/" and "-"): the whole text when it fits, else with its middle cut out and "…" in its place, keeping
/// as much of both ends as fits. A word wider than a line counts as not fitting.
QString elidedToLines(const QString& text, const QFont& font, int width, int lines);

/// A path shown on at most two lines, cut in the middle when longer, that the user can select and copy;
/// the whole path is the tooltip while it is cut. Aligned to the trailing edge. GUI thread only.
class PathLines final : public QLabel {
    Q_OBJECT
public:
    explicit PathLines(QWidget* parent = nullptr);

    void setPath(const QString& path);
    const QString& path() const { return path_; }

    static constexpr int kMaximumLines = 2;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fit();

    QString path_;
};

}  // namespace quarrow::app
