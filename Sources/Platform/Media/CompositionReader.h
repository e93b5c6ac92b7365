#pragma once

#include "Platform/Media/AudioMix.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/TimeRange.h"
#include "Platform/Media/VideoComposition.h"
#include "Platform/Media/VideoFrame.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace quarrow::media {

/// Reads a composition out for export: its output frames in order, one every frame duration, drawn by the
/// video composition's compositor, and its mixed sound (48 kHz stereo float) in chunks.
///
/// Work runs ahead of the caller on the reader's own threads: source decoding (a thread per video track),
/// compositing (the compositor's threads, several frames at once) and mixing (one thread) overlap with
/// the caller's encoding, each bounded so that memory stays flat when the caller is slower. Pictures and
/// sound may be taken on two threads at once (one video pump, one sound pump), each by one thread at a
/// time. The destructor stops everything; requests still waiting in the compositor are cancelled.
class CompositionReader {
public:
    struct Options {
        /// The stretch to read; by default zero to the composition's end.
        std::optional<TimeRange> timeRange;
        /// Output frames under way at most; 0 chooses by the render size and the number of cores.
        int framesInFlight = 0;
        /// Frames of sound per chunk.
        int audioChunkFrames = 4096;
    };

    /// Without a video composition the reader gives no pictures; without audio tracks, no sound. Throws
    /// std::invalid_argument for an invalid video composition.
    CompositionReader(std::shared_ptr<const Composition> composition,
                      std::shared_ptr<const VideoComposition> videoComposition,
                      std::shared_ptr<const AudioMix> audioMix, Options options);
    CompositionReader(std::shared_ptr<const Composition> composition,
                      std::shared_ptr<const VideoComposition> videoComposition,
                      std::shared_ptr<const AudioMix> audioMix = nullptr);
    ~CompositionReader();
    CompositionReader(const CompositionReader&) = delete;
    CompositionReader& operator=(const CompositionReader&) = delete;

    const TimeRange& timeRange() const;
    bool hasAudio() const;
    /// The number of output frames: those starting within the time range.
    std::int64_t frameCount() const;

    /// The next output frame, timed on the composition's time line; null after the last. Throws what the
    /// compositor failed a frame with, `MediaError` when a source cannot be decoded, and
    /// `base::CancellationError` when `stop` or `cancel` stops it or the compositor cancelled the frame.
    std::shared_ptr<const VideoFrame> nextVideoFrame(std::stop_token stop = {});

    /// The next chunk of sound, interleaved left, right; empty after the last. The chunks together last
    /// exactly the time range, rounded to whole frames. Throws as `nextVideoFrame`.
    std::vector<float> nextAudio(std::stop_token stop = {});

    /// Stops all work; waiting and later calls throw `base::CancellationError`. Thread-safe.
    void cancel();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quarrow::media
