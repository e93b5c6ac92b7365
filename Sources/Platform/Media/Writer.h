#pragma once

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/Media/VideoFrame.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace quarrow::media {

enum class VideoCodec { h264, hevc };

/// Encodes BGRA frames and float sound into an MP4 file: H.264 (High profile, CABAC) or HEVC (tagged
/// "hvc1" for QuickTime players), with an exact frame rate, an average bit rate, a longest keyframe
/// interval and BT.709 colour tags, plus AAC sound at 48 kHz stereo; the index is put at the front of
/// the file so that players can start before it is fully read.
///
/// The file is written to a part file of its own beside the target ("<name>.<random>.part", see
/// `base::PartFile`) and moved into place by `finish()`: a writer dropped before (a failure, a
/// cancellation) leaves no partial file and any earlier file at the target untouched, and two writers of
/// one target each make a whole file: the one that finishes last staying, or, finished with numbered
/// names, both. The file keeps the permissions of the one it replaces. `appendVideo` and `appendAudio` may run at the
/// same time on two threads (one video pump, one sound pump); each of them one call at a time, and `finish` once both
/// have stopped. Every failure of FFmpeg, the encoders or the disk throws `MediaError` naming the file and the reason.
class Writer {
public:
    struct Settings {
        VideoCodec codec = VideoCodec::h264;
        Size size;                      ///< picture size; even numbers of pixels
        MediaTime frameDuration;        ///< exactly one frame: 1001/30000 for 29.97 frames per second
        std::int64_t videoBitRate = 0;  ///< average, bits per second
        int keyframeInterval = 0;       ///< most frames from one keyframe to the next
        std::int64_t audioBitRate = 0;  ///< AAC bits per second; 0: no sound track
    };

    static constexpr int kAudioSampleRate = 48000;
    static constexpr int kAudioChannels = 2;
    /// The encoders' speed presets (libx264's and libx265's names).
    static constexpr const char* kH264Preset = "fast";
    static constexpr const char* kHevcPreset = "fast";

    /// Starts the part file. Throws `MediaError` naming the file when it cannot be created or the
    /// encoder refuses the settings, and std::invalid_argument for settings that make no file.
    Writer(std::filesystem::path target, Settings settings);
    /// Without `finish()`, stops encoding and removes the part file.
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    /// Encodes one picture of the settings' size, shown from `frame.time()` (a whole number of frame
    /// durations, later than the previous frame's). Throws `MediaError` when encoding or writing fails,
    /// and std::logic_error once `finish()` has been called.
    void appendVideo(const VideoFrame& frame);

    /// Encodes sound that follows what came before: interleaved left, right samples at 48 kHz, in spans
    /// of any length. Throws as `appendVideo`.
    void appendAudio(std::span<const float> samples);

    /// Encodes what the encoders still hold, completes the file and moves it to the target, replacing
    /// what was there; with `numbered`, never over another file: where the target is taken, under the first
    /// free `numbered(2)`, `numbered(3)`, … (`base::PartFile::commitUnderFreeName`). Returns where the file
    /// went. Throws `MediaError`; the target is then untouched. Called once: a second call, also after a
    /// failure, throws std::logic_error.
    std::filesystem::path finish(const base::NumberedName& numbered = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quarrow::media
