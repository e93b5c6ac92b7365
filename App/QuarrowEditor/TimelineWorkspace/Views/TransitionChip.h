#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <cstddef>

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
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    std::size_t index_;
    QPointer<Popover> popover_;
    QPointer<TransitionPopover> content_;
};

}  // namespace quarrow::app
