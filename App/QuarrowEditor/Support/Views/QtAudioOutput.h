#pragma once

#include "Platform/Media/AudioOutput.h"
#include "Platform/Media/PlaybackClock.h"

#include <QAudioDevice>
#include <QAudioFormat>

#include <memory>

class QThread;

namespace quarrow::app {

class AudioRing;

/// A player's sound to a sound device through Qt Multimedia's QAudioSink: 48 kHz stereo float, or signed
/// 16-bit where the device refuses float. The player's sound thread writes into a ring; a thread of the
/// output's own moves the ring on into the sink every 10 ms, as much as the sink takes, so that neither the
/// player nor the device waits for the other and the player's clock leads. What the device holds and has
/// not played yet counts as queued, so the player can keep its sound in step with its picture.
///
/// `write`, `queuedFrames` and `flush` may be called from any thread (the player's sound thread calls them)
/// and never block beyond a short lock. Make and destroy it on the GUI thread.
class QtAudioOutput final : public media::AudioOutput {
public:
    /// The format it plays to `device`: float if the device takes it, else 16-bit; none when it takes
    /// neither at 48 kHz stereo.
    static std::optional<QAudioFormat> formatFor(const QAudioDevice& device);

    /// Starts playing to `device` in `format` (one of `formatFor`'s).
    QtAudioOutput(const QAudioDevice& device, const QAudioFormat& format);
    ~QtAudioOutput() override;

    std::size_t write(std::span<const float> samples) override;
    std::size_t queuedFrames() const override;
    void flush() override;

private:
    std::shared_ptr<AudioRing> ring_;
    std::unique_ptr<QThread> thread_;
};

/// The sound output for a new player: the default sound device through `QtAudioOutput`; without one (CI
/// has none), or when it takes neither format, the media engine's `SilentAudioOutput`, which lets the sound
/// go at real-time pace by `clock`, so that playback behaves the same. GUI thread.
std::shared_ptr<media::AudioOutput> makeAudioOutput(std::shared_ptr<const media::PlaybackClock> clock);
/// The same for a given device; a null device gives the silent output.
std::shared_ptr<media::AudioOutput> makeAudioOutput(const QAudioDevice& device,
                                                    std::shared_ptr<const media::PlaybackClock> clock);

}  // namespace quarrow::app
