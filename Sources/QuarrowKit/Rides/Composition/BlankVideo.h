#pragma once

#include "Platform/Media/Asset.h"
#include "Platform/Media/AssetTrack.h"
#include "Platform/Media/Composition.h"

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>

namespace quarrow {

/// Black material for the video track under a photo lane: the compositor is driven by tracks and a photo
/// lane still names one. A 2 s movie of black 160 × 90 frames at 30 per second, "QuarrowKit-blank-v1.mov",
/// written once into a folder and reused by every later run; rewritten only when it cannot be opened
/// (missing, damaged, too short, without a picture).
///
/// Thread-safe: builds on several threads at once share one loading, so the movie is written at most once
/// at a time; the lock is held only to read or change that loading, never while the file is written. A
/// failed loading leaves nothing behind, and the next caller tries again.
class BlankVideo {
public:
    /// The opened movie.
    struct Source {
        std::shared_ptr<const media::Asset> asset;
        media::AssetTrack track;  // its picture track
        double duration = 0;      // seconds of that track
    };

    static constexpr const char* kFileName = "QuarrowKit-blank-v1.mov";

    /// The movie in `folder` (made when missing).
    explicit BlankVideo(std::filesystem::path folder);

    /// The process's movie, in the user's cache folder: "$XDG_CACHE_HOME/olvara", else "~/.cache/olvara",
    /// else the temporary folder.
    static BlankVideo& shared();

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path url() const { return folder_ / kFileName; }

    /// The opened movie, written first when need be. Throws `QuarrowError::exportFailed` ("blank video has
    /// no track", "blank video is too short") when even a freshly written file will not do, and the media
    /// layer's and the file system's errors of writing unchanged.
    Source source();

    /// Fills `duration` seconds of `track` from composition second `at` with black: the 2 s movie end to end
    /// as often as needed, the last piece shortened. Nothing for a duration of 1 µs or less. Throws as
    /// `source` and as the track's insertion.
    void insert(double duration, media::CompositionTrack& track, double at);

private:
    Source load() const;
    static Source open(const std::filesystem::path& url);
    void write(const std::filesystem::path& url) const;

    const std::filesystem::path folder_;
    std::mutex lock_;
    std::shared_ptr<std::shared_future<Source>> loading_;  // guarded by lock_
};

}  // namespace quarrow
