#pragma once

#include "Platform/Media/Asset.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/Media/VideoFrame.h"

#include <memory>
#include <mutex>
#include <optional>

namespace quarrow::media {

/// Decodes the pictures of one video track as BGRA frames of a chosen size, by time or in order.
///
/// `frame(at:)` is frame-accurate: it returns the picture shown at that time, seeking to the keyframe
/// before it and decoding forward, unless the reader already stands just before it; then it decodes
/// forward without seeking, so one reader per played track never seeks during steady playback.
/// Decoding runs on the decoder's own threads; the reader itself is used from one thread at a time.
/// A damaged or truncated file ends early rather than failing: the last picture that could be decoded
/// stays on screen until the track's end. A file that cannot be read (an I/O error) throws `MediaError`
/// from `frame` and `next`.
class VideoFrameReader {
public:
    struct Options {
        int trackID = 0;           ///< the track to decode; 0: the file's first video track
        std::optional<Size> size;  ///< output size as shown (after rotation); default the display size
        bool rotate = true;        ///< turn pictures as the track asks; off: stored orientation
        int threads = 0;           ///< decoder threads; 0: as many as suit the machine
        /// For pictures asked for one at a time and far apart (thumbnails): where the keyframe before the
        /// time asked for starts within the tolerance, it is decoded alone, without the pictures that a
        /// decoder which reorders them would decode before giving it out; the next picture seeks again.
        bool keyframesAlone = false;
    };

    /// Throws `MediaError` when the file has no such video track or its codec cannot be decoded.
    explicit VideoFrameReader(std::shared_ptr<const Asset> asset);
    VideoFrameReader(std::shared_ptr<const Asset> asset, Options options);
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader&) = delete;
    VideoFrameReader& operator=(const VideoFrameReader&) = delete;

    const Track& track() const;
    /// The size of the frames returned.
    Size size() const;
    /// Returns frames of `size` from now on (as shown, like `Options::size`): a preview that draws small
    /// takes its pictures scaled once, as they are converted. Frames already returned keep their size; the
    /// current picture is converted again when it is asked for again. Throws std::invalid_argument for an
    /// empty size.
    void setSize(Size size);

    /// The picture shown at `at` on the track's time line: the last one that starts at or before it (the
    /// first picture for a time before it). With a `tolerance`, any picture starting within it of `at`
    /// will do, and the one that is quickest to reach is taken. Null past the end of the track.
    std::shared_ptr<const VideoFrame> frame(MediaTime at, MediaTime tolerance = {});
    /// `frame(at)` for a time in seconds, taken to the track's own ticks by `Track::time`.
    std::shared_ptr<const VideoFrame> frame(double seconds);

    /// The picture after the one returned last (the first picture of the track before any); null at the
    /// end of the track.
    std::shared_ptr<const VideoFrame> next();

    /// A decoded picture whose conversion to BGRA is still to come: `get()` converts it once, on the thread
    /// that calls it first, and hands the same frame to every later call. A caller that decodes on one
    /// thread and converts on another has both run at once. Thread-safe; it may outlive the reader.
    class Deferred {
    public:
        ~Deferred();
        std::shared_ptr<const VideoFrame> get();

    private:
        friend class VideoFrameReader;
        struct Conversion;
        struct Picture;
        Deferred(std::shared_ptr<Conversion> conversion, std::unique_ptr<Picture> picture);

        const std::shared_ptr<Conversion> conversion_;
        std::mutex mutex_;
        std::unique_ptr<Picture> picture_;         // guarded by mutex_; gone once converted
        std::shared_ptr<const VideoFrame> frame_;  // guarded by mutex_
    };

    /// `frame(at, tolerance)` with the conversion left to the caller: null past the end of the track.
    std::shared_ptr<Deferred> deferredFrame(MediaTime at, MediaTime tolerance = {});

    /// Where `moveToKeyframe` went: the pictures the decoder had under way, which `frame` and `deferredFrame`
    /// hand out for times before `keptUntil`, and then the keyframe's picture, which starts at `keyframe`.
    struct KeyframeMove {
        MediaTime keptUntil;
        MediaTime keyframe;
    };

    /// For a preview that fell behind its clock: when the first keyframe at or after `from` starts by
    /// `until`, and further ahead of where the reader stands than the few pictures it would rather decode its
    /// way through, moves to that keyframe, leaving out the pictures between. The pictures the decoder has
    /// decoded or has under way by then (a frame-threaded decoder works on several) are kept and handed out
    /// first, rather than thrown away: `frame` and `deferredFrame` at times in order from `from` give them,
    /// then the keyframe's and those after it. None, with nothing changed, when no such keyframe is known or
    /// the file lacks its bytes (a copy that broke off keeps its whole index). None too when its bytes do not
    /// decode: the pictures under way are handed out up to the first left out, and later times are read as a
    /// fresh reader reads them. `next` after a move starts from the keyframe.
    std::optional<KeyframeMove> moveToKeyframe(MediaTime from, MediaTime until);

    /// How often the reader has repositioned in the file.
    int seekCountForTesting() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quarrow::media
