#pragma once

#include <QComboBox>

namespace quarrow::app {

/// A menu whose closed button shortens its choice with "…" at the end to the width it has, the whole text its
/// tooltip while shortened; its list shows every entry whole. For choices named by the rider (a ride's name and
/// date), which no column can promise room for: a plain menu cuts them off in mid-letter. GUI thread only.
class ElidingMenu final : public QComboBox {
    Q_OBJECT
public:
    explicit ElidingMenu(QWidget* parent = nullptr);

    /// The choice as the button draws it at its current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateTip();
    /// The width the button gives its choice's text.
    int textWidth() const;
};

}  // namespace quarrow::app
