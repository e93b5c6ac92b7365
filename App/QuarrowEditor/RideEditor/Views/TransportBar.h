#pragma once

#include <QWidget>

#include <vector>

class QLabel;
class QSlider;
class QToolButton;

namespace quarrow::app {

class EditorSession;
class FittingRow;

/// The top row of the ride editor's bottom panel: the playhead readout, the transport (In, back 1 s,
/// previous frame, play or pause, next frame, forward 1 s, Out, and Alt+Left / Alt+Right for 10 s) and
/// the filmstrip's zoom on the session's `TrimViewport` (out, log slider, in, the clip, the whole ride).
/// Three layouts, the first that fits: one wide row with the slider, one row without it, two rows; each
/// carries every command and key. It keeps no state: everything comes from the session. GUI thread only.
class TransportBar final : public QWidget {
    Q_OBJECT
public:
    explicit TransportBar(EditorSession& session, QWidget* parent = nullptr);

    /// The layout variant shown: 0 wide, 1 without the slider, 2 two rows.
    int variant() const;

private:
    struct Variant {
        QLabel* clock = nullptr;
        QLabel* frame = nullptr;
        QWidget* readout = nullptr;
        QToolButton* play = nullptr;
        QToolButton* zoomOut = nullptr;
        QToolButton* zoomIn = nullptr;
        QToolButton* wholeRide = nullptr;
        QSlider* slider = nullptr;
    };

    QWidget* makeVariant(int kind);
    QWidget* makeReadout(Variant& parts, QWidget* parent);
    QWidget* makeTransport(Variant& parts, QWidget* carrier);
    QWidget* makeZoom(Variant& parts, bool slider, QWidget* parent);
    void refresh();
    void zoomBy(double factor);
    double anchor() const;

    EditorSession& session_;
    FittingRow* row_;
    std::vector<Variant> variants_;
};

}  // namespace quarrow::app
