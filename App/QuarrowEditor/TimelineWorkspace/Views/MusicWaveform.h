#pragma once

#include "TimelineWorkspace/MusicWaveformStrip.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace quarrow::app {

class WaveformCanvas;

/// The song's loudness as a strip of bars with an outlined window over the part that plays, and under it
/// where that part starts and how long the song is. Dragging on the strip asks for a new start: a press on
/// the window moves it with the pointer, a press beside it puts its start there. The host shows the values
/// with the setters, which announce nothing, and writes what `startChosen` says; the window moves when the
/// host sets the start it derives from that. GUI thread only.
class MusicWaveform final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStripHeight = 36;

    explicit MusicWaveform(QWidget* parent = nullptr);

    /// The song's loudness envelope (0 … 1) and length in seconds.
    void setSong(std::vector<float> envelope, double duration);
    /// The part that plays, in song seconds.
    void setWindow(double start, double length);

    QWidget* strip() const;
    QLabel* startLabel() const { return startLabel_; }
    QLabel* durationLabel() const { return durationLabel_; }

Q_SIGNALS:
    /// A new start in song seconds, on every step of a drag.
    void startChosen(double start);

private:
    void showTimes();

    WaveformCanvas* canvas_;
    QLabel* startLabel_;
    QLabel* durationLabel_;
};

}  // namespace quarrow::app
