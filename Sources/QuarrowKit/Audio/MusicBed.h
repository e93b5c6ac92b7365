#pragma once

#include "Platform/Media/AssetTrack.h"
#include "QuarrowKit/Audio/MusicAnalysis.h"
#include "QuarrowKit/Audio/MusicSettings.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

class ClipTransition;

/// A loaded song under a timeline: the file, its opened asset and audio track, its length and its beat
/// analysis, with the beat grid, the start offset and the cut grid derived from them. Made only by
/// `load`, never changed, never stored (the project keeps the path and the `MusicSettings`); safe to read
/// from any thread.
struct MusicBed {
    std::filesystem::path url;
    std::shared_ptr<const media::Asset> asset;
    media::AssetTrack track;  // the song's audio track, as compositions take it
    double duration = 0;      // seconds; finite and above 1 for a loaded song
    MusicAnalysis analysis;

    /// The file extensions of songs, lower case: the files of sound alone that the media engine decodes and
    /// people keep songs in (Ogg and Opus too, common on Linux). A song is whatever `load` takes; these name
    /// the songs before any file is opened, for sorting an import and for the file dialogs' filters.
    static constexpr std::array<std::string_view, 12> fileExtensions = {"mp3", "m4a",  "aac",  "wav", "aif", "aiff",
                                                                        "caf", "flac", "alac", "ogg", "oga", "opus"};

    /// Whether the path's extension, in any case, is one of `fileExtensions`.
    static bool isAudioFile(const std::filesystem::path& url);

    /// The kinds of song most people have, as the music section's note names them.
    static constexpr std::string_view kSongKinds = "MP3, M4A, WAV or AIFF (not copy-protected downloads).";

    /// Opens, checks, decodes and analyses a song, never holding its decoded sound whole; the long part
    /// is the decoding, which `stop` ends (`base::CancellationError`), as it ends a slow open, and `progress`
    /// follows (0 … 1).
    /// Throws `QuarrowError::invalidFile` naming the file when its audio tracks cannot be decoded
    /// (copy-protected or of an unknown kind), it has no audio track, or it lasts 1 s or less; the media
    /// engine's `MediaError` when it cannot be opened; and the decoding failures of
    /// `BeatDetector::analyze(track)`.
    static MusicBed load(const std::filesystem::path& url, std::stop_token stop = {},
                         const std::function<void(double)>& progress = {});

    /// The file name without its extension.
    std::string name() const;

    /// The beat grid in song seconds: the beats or the bar starts, empty when the song has no beat or the
    /// choice is `off`.
    std::vector<double> grid(BeatSnap snap) const;
    /// The song second where the music starts: the user's offset kept at least 1 s before the song's
    /// end, then moved to the nearest grid point (the earlier of two equally near).
    double startOffset(const MusicSettings& settings) const;
    /// The grid in montage seconds (song seconds less the start offset), only the points more than
    /// 0.05 s after the music starts.
    std::vector<double> cutGrid(const MusicSettings& settings) const;
    /// How long the music plays under a montage of `videoDuration` seconds.
    double playLength(double videoDuration, const MusicSettings& settings) const;

    /// The montage clips' play lengths snapped to this song's cut grid (`BeatSnapper::snap` with a
    /// minimum of 0.5 s), or unchanged when snapping is off. Clips are given by their play lengths, the
    /// longest each source allows (infinite for a photo) and their incoming transitions.
    std::vector<double> snap(const std::vector<double>& durations, const std::vector<double>& available,
                             const std::vector<ClipTransition>& transitions, const MusicSettings& settings) const;
};

}  // namespace quarrow
