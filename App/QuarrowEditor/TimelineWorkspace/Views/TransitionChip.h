#pragma once

#include "QuarrowKit/Render/Transition.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>

#include <cstddef>
#include <optional>

namespace quarrow::app {

class AppModel;
class Popover;
class TransitionPopover;

/// The round button between two cards of the strip for the cut into clip `index` (≥ 1): the symbol of
/// the cut's transition, accent-coloured when the cut has one of its own, grey for the default. A click
/// opens the cut's popover under it. Reads the model on every change; GUI thread only.
class TransitionChip final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 26;
    static constexpr int kSpaceAbove = 18;

    TransitionChip(AppModel& model, std::size_t index, QWidget* parent = nullptr);

    std::size_t index() const { return index_; }
    /// The popover while it is open; null otherwise.
    TransitionPopover* popover() const;
    void openPopover();

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    /// Draws the circle and symbol of the cut into `face_`.
    void drawFace(qreal ratio);

    /// What the chip draws of its cut.
    struct Look {
        bool own = false;
        TransitionKind kind = TransitionKind::cut;
        friend bool operator==(const Look&, const Look&) = default;
    };

    AppModel& model_;
    std::size_t index_;
    std::optional<Look> shown_;
    QPixmap face_;  // null until drawn, and again once the look changes
    QPointer<Popover> popover_;
    QPointer<TransitionPopover> content_;
};

}  // namespace quarrow::app
