#pragma once

#include <QString>
#include <QWidget>

#include <string_view>

class QHBoxLayout;
class QPushButton;

namespace quarrow::app {

class ElidedLabel;

/// The bar under a preview while one of its editing modes is on (cropping, moving widgets): the mode's
/// symbol, a hint in the callout style that gives up its room first, the mode's own controls, then a
/// prominent Done, on a shade lighter than the window.
///
/// Return presses Done while the bar is on screen and enabled (a `ShortcutAction` on `window`). Other
/// holders of Return (the trim strip's Trim) must be off meanwhile, or Qt finds the key ambiguous and
/// neither fires. GUI thread only.
class PreviewBar : public QWidget {
    Q_OBJECT
public:
    PreviewBar(std::string_view symbol, const QString& hint, QWidget* window, QWidget* parent = nullptr);

    ElidedLabel* hint() const { return hint_; }
    QPushButton* doneButton() const { return done_; }

Q_SIGNALS:
    void done();

protected:
    /// Where a bar puts its controls: after the hint, before Done.
    QHBoxLayout* controls() const { return controls_; }
    void paintEvent(QPaintEvent* event) override;

private:
    ElidedLabel* hint_;
    QHBoxLayout* controls_;
    QPushButton* done_;
};

}  // namespace quarrow::app
