#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/FileGate.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/Media/VideoFrame.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quarrow::media {

enum class TrackKind {
    video,
    audio,
    data,  ///< timed metadata: "gpmd" telemetry, "tmcd" time code and the like
    subtitle,
    other,  ///< cover art and anything else that is no picture or sound over time
};

/// A frame rate as an exact fraction (30000/1001); 0/1 when unknown.
struct Rational {
    std::int32_t numerator = 0;
    std::int32_t denominator = 1;
    double value() const { return denominator != 0 ? static_cast<double>(numerator) / denominator : 0; }
    friend bool operator==(const Rational&, const Rational&) = default;
};

/// The 2 × 3 display matrix of a video track ((a, b, c, d, tx, ty) as in the MP4 track header): a
/// stored point (x, y) is shown at (a·x + c·y + tx, b·x + d·y + ty). The identity for most files;
/// (0, 1, −1, 0) for a picture shown turned a quarter clockwise.
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    friend bool operator==(const Transform&, const Transform&) = default;
};

/// The colour description of a video track, in FFmpeg's names ("bt709", "smpte170m", "bt2020nc"),
/// "unknown" where the file does not say.
struct ColorDescription {
    std::string primaries;
    std::string transfer;
    std::string matrix;
    bool fullRange = false;
    friend bool operator==(const ColorDescription&, const ColorDescription&) = default;
};

struct VideoTrackInfo {
    Size codedSize;    ///< the stored picture, before rotation
    Size displaySize;  ///< as shown, after rotation
    int rotation = 0;  ///< clockwise quarter turns applied for display: 0, 90, 180 or 270
    Transform preferredTransform;
    Rational nominalFrameRate;    ///< the stated constant rate; the average for a variable-rate track
    Rational averageFrameRate;    ///< frame count over duration
    std::int64_t frameCount = 0;  ///< the frames the container's index lists; 0 when it does not count them
    std::string pixelFormat;      ///< "yuv420p", "yuv420p10le", …
    ColorDescription color;
};

struct AudioTrackInfo {
    int sampleRate = 0;
    int channels = 0;
};

/// The most bytes of a sample that `SampleDigest` reads: enough to tell any two pictures, sounds or telemetry
/// payloads apart, and one small read per track where a camera's first picture may run to megabytes.
constexpr std::int64_t kSampleDigestBytes = 64 * 1024;

/// A compressed sample as the file holds it: its size by the index, and `base::digestHex` of its first
/// `kSampleDigestBytes` bytes (all of them for a smaller one).
struct SampleDigest {
    std::int64_t bytes = 0;
    std::string digest;
    friend bool operator==(const SampleDigest&, const SampleDigest&) = default;
};

/// How many of a track's first samples `SampleSizes` is made of: some two seconds of a camera's picture, a second
/// of its sound, past the black frames or the silence two recordings may begin with alike.
constexpr int kSampleSizesCount = 64;

/// The sizes of a track's first samples in decoding order, as its index lists them: what two recordings that begin
/// alike (on black, without sound or in silence) do not share, and what a remux or a copy keeps, since the index
/// states them whatever the file holds. `base::digestHex` of the sizes as decimal text, each followed by a newline.
struct SampleSizes {
    int count = 0;  ///< `kSampleSizesCount`, or every sample of a track that has fewer
    std::string digest;
    friend bool operator==(const SampleSizes&, const SampleSizes&) = default;
};

/// One track of a media file.
struct Track {
    int id = 0;  ///< the container's track id (MP4 track_ID); unique within the file
    TrackKind kind = TrackKind::other;
    std::string codec;           ///< "h264", "hevc", "aac", "mp3", "pcm_s16le", "none" for unknown data
    std::string formatTag;       ///< the four-character sample format ("avc1", "hvc1", "mp4a", "gpmd"), or empty
    std::int32_t timescale = 1;  ///< ticks per second of the track's own time line
    MediaTime start;             ///< when the track's first sample plays
    MediaTime duration;          ///< how long it plays; zero when the file does not say
    /// How much of `duration` the file's bytes hold: less when a copy broke off and samples that the index
    /// lists lie past the file's end. It runs up to the decoding time of the first sample lost, so every
    /// picture shown before it is held (none is shown before it is decoded); a track whose pictures are
    /// reordered gives up at most its reordering delay more. `duration` where the container lists no samples.
    MediaTime readableDuration;
    std::optional<VideoTrackInfo> video;
    std::optional<AudioTrackInfo> audio;
    /// Whether this program can decode the track: FFmpeg has a decoder for its codec and its samples are
    /// not encrypted (copy-protected purchases, common-encryption streams).
    bool decodable = false;
    /// The first compressed sample the track's index lists, as the file holds it: its size by the index and a
    /// digest of at most its first `kSampleDigestBytes` bytes. What tells a recording from another whatever a tool
    /// does to its metadata, name or length: a remux (`-c copy`), a title or creation time rewritten, a copy cut
    /// short or made whole keep it. None where the index lists no sample or the file does not hold those bytes,
    /// and for tracks other than video, audio and data (every data track: "gpmd" telemetry, "tmcd" time code and
    /// the like). "First" is in decoding order: the sample with the lowest decoding time, the one a remux keeps
    /// first whatever edit list shifts when it plays.
    std::optional<SampleDigest> firstSample;
    /// The sizes of the track's first samples by the index (`SampleSizes`), read and kept with `firstSample`, for
    /// the same tracks; none where the index lists no sample.
    std::optional<SampleSizes> firstSizes;

    /// `seconds` on this track's time line in ticks of its own timescale, to the nearest tick: the one
    /// place where a time held in seconds (a double, as the library's records hold times) becomes media
    /// time. Going through any other timescale first (90000, 600) and then down to the track's ticks puts
    /// the start of a frame a tick early for some frames (3.5 % of an hour at 59.94 fps): that frame's
    /// predecessor would be shown.
    MediaTime time(double seconds) const { return MediaTime::fromSeconds(seconds, timescale); }
};

/// An opened media file (MP4, MOV, M4A, MP3, AAC, WAV, AIFF, CAF, FLAC, …): its tracks and facts.
///
/// Opening reads the container's header and probes only the start of the streams, so it is cheap even
/// for long files; nothing is decoded. An asset is immutable and shared between threads; the readers
/// made from it open the file again on their own, so any number can work at once, each through the asset's
/// `gate`: a file another recording replaced is never read as this one.
class Asset {
public:
    /// Throws `MediaError` naming the file when it is missing, unreadable, no regular file or no media
    /// file; `base::CancellationError` when `stop` ends a slow open.
    /// Reads, beside the header, at most `kSampleDigestBytes` of each track's first sample (`Track::firstSample`),
    /// and takes its first samples' sizes from the index (`Track::firstSizes`).
    static std::shared_ptr<const Asset> open(const std::filesystem::path& path, std::stop_token stop = {});
    /// `open` without reading any track's first sample or sizes, for the benchmark that measures what they cost.
    static std::shared_ptr<const Asset> openWithoutSampleDigestsForTesting(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return path_; }
    /// The longest track's end (container duration when no track states one).
    MediaTime duration() const { return duration_; }
    const std::vector<Track>& tracks() const { return tracks_; }
    /// When the recording was made, from the file's metadata.
    std::optional<base::Date> creationDate() const { return creationDate_; }
    /// The file's size in bytes when it was opened; none for an input that cannot tell (a pipe).
    std::optional<std::int64_t> bytes() const { return bytes_; }
    /// The file as it was on disk when it was opened: the same stamp at its path later is this file, unchanged.
    const std::optional<base::FileStamp>& stamp() const { return stamp_; }
    /// What every reader of this asset opens the file through. Its judge is set by whoever tells the recording
    /// (a ride's chapter); an asset nobody judges (a song) is read as it comes.
    const std::shared_ptr<base::FileGate>& gate() const { return gate_; }

    /// The first track of a kind, or none.
    const Track* firstTrack(TrackKind kind) const;
    /// The track with this id; throws `MediaError` when the file has none.
    const Track& track(int id) const;
    /// The track with this id, or the first track of the kind for id 0; throws `MediaError` when there is
    /// none or it is of another kind.
    const Track& track(int id, TrackKind kind) const;

private:
    Asset() = default;
    static std::shared_ptr<const Asset> openFile(const std::filesystem::path& path, std::stop_token stop,
                                                 bool sampleDigests);

    std::filesystem::path path_;
    MediaTime duration_;
    std::vector<Track> tracks_;
    std::optional<base::Date> creationDate_;
    std::optional<std::int64_t> bytes_;
    std::optional<base::FileStamp> stamp_;
    std::shared_ptr<base::FileGate> gate_;
};

}  // namespace quarrow::media
