/*
 * Copies stretches of a ride's chapters into composition tracks and scales each copy to the time
 * it must fill. insert takes a clip cut into pieces that freeze, slow down or keep up speed;
 * insertWarped follows the knots of a time map with pictures alone. Both go through
 * copySourceRange, which walks the chapters, and both scale a copy before adding the next, since
 * scaling moves the track's end. For slowed pieces insert can also fill a second track with the
 * following source frames and report the spans they cover.
 */
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"

#include "QuarrowKit/Render/FrameDuration.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

namespace quarrow::CompositionFactory {
namespace {

constexpr double kEpsilon = 1e-6;

media::MediaTime trackEnd(const media::CompositionTrack& track) { return track.timeRange().end(); }

// Makes what was just copied at `c0` fill `c0` … `c1`, unless the track already held material after `c0`
// before the copy (its end then was later than `c0`), which must not be stretched with it.
void fit(media::CompositionTrack& track, media::MediaTime notedEnd, media::MediaTime c0, media::MediaTime c1) {
    // When the track was free after `c0`, an end past `c0` is the copy's own. One tick of slack
    // lets an old end that was rounded just past `c0` still count as free. A copy of 1 s meant to
    // fill 4 s is then scaled to four times its length.
    const media::MediaTime end = trackEnd(track);
    if (end > c0 && notedEnd <= c0 + media::MediaTime(1, kTimescale) && end - c0 != c1 - c0) {
        track.scaleTimeRange(media::TimeRange::fromStartEnd(c0, end), c1 - c0);
    }
}

// Copies a source range into one or two tracks at `c0` and fits each to `c0` … `c1`.
void copyFitted(const Ride& ride, double start, double length, media::CompositionTrack& video,
                media::CompositionTrack* audio, media::MediaTime c0, media::MediaTime c1, bool fitToLength,
                std::vector<FileWarning>* soundWarnings) {
    // Both ends are read before the copy moves them, because fit needs them to tell old material
    // from new.
    const media::MediaTime videoEnd = trackEnd(video);
    const media::MediaTime audioEnd = audio ? trackEnd(*audio) : media::MediaTime();
    detail::copySourceRange(ride, start, length, &video, audio, c0, soundWarnings);
    if (!fitToLength) return;
    fit(video, videoEnd, c0, c1);
    if (audio) fit(*audio, audioEnd, c0, c1);
}

}  // namespace

namespace detail {

// Spends `length` chapter by chapter and returns the time behind the last range, which comes early
// when the ride ends first. With chapters at 0 … 10 and 10 … 20, start 8 and length 5 take 2 s
// from the first and 3 s from the second.
media::MediaTime copySourceRange(const Ride& ride, double start, double length, media::CompositionTrack* video,
                                 media::CompositionTrack* audio, media::MediaTime cursor,
                                 std::vector<FileWarning>* soundWarnings) {
    // Checked before anything is copied; the handler below dereferences the pointer.
    if (audio && !soundWarnings) throw std::invalid_argument("sound copied without a place for its warnings");
    double s = std::max(start, 0.0);
    double remaining = length;
    for (const Ride::Chapter& chapter : ride.chapters()) {
        if (remaining <= kEpsilon) break;
        const double chapterEnd = chapter.start + chapter.duration;
        if (!(s < chapterEnd - kEpsilon)) continue;
        const double take = std::min(chapterEnd - s, remaining);
        // In the track's own ticks, so that a range starting on a frame starts on it exactly.
        const media::Track& track = chapter.videoTrack.track();
        const media::MediaTime from = track.time(s - chapter.start);
        const media::TimeRange range = media::TimeRange::fromStartEnd(from, track.time(s - chapter.start + take));
        if (video) video->insertTimeRange(range, chapter.videoTrack, cursor);
        if (audio && chapter.audioTrack) {
            try {
                const media::Track& sound = chapter.audioTrack->track();
                audio->insertTimeRange(
                    media::TimeRange::fromStartEnd(sound.time(s - chapter.start), sound.time(s - chapter.start + take)),
                    *chapter.audioTrack, cursor);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception& error) {
                // The chapter plays silent and the picture carries on; the warning says why.
                addWarning(*soundWarnings, FileWarning::of(chapter.url, error));
            }
        }
        // Advances by the range as rounded to the video's ticks, even when the sound failed or is
        // copied alone, so that the next chapter starts level in both tracks.
        cursor += range.duration;
        s += take;
        remaining -= take;
    }
    return cursor;
}

}  // namespace detail

std::optional<SlowMotionFrames> insert(const Ride& ride, const ClipWarp& warp, media::CompositionTrack& video,
                                       media::CompositionTrack* audio, media::CompositionTrack* next, double at,
                                       std::vector<FileWarning>& soundWarnings) {
    const double frame = quarrow::frameDuration(ride.frameRate(), std::nullopt).seconds();
    const double rideLength = ride.duration();
    std::vector<SlowMotionFrames::Span> spans;
    for (const ClipWarp::Piece& piece : warp.pieces()) {
        const media::MediaTime c0 = mediaTime(at + piece.at);
        const media::MediaTime c1 = mediaTime(at + piece.at + piece.length);
        if (piece.sourceLength <= 0) {
            // A freeze is one frame held, and silent.
            const double held = frame * 0.999;
            if (held > kEpsilon && c1 > c0) {
                // The held range stays just short of a whole frame, so it does not reach into the
                // following one before it is stretched.
                copyFitted(ride, ride.frameStart(piece.source), held, video, nullptr, c0, c1, true, nullptr);
            }
            continue;
        }
        // Source seconds per composition second: 2 s of source over 4 s give 0.5. An empty piece
        // counts as speed 1 and is then skipped, as its c1 is not after c0.
        const double speed = piece.length > 0 ? piece.sourceLength / piece.length : 1;
        if (speed >= 0.999) {
            if (piece.sourceLength > kEpsilon && c1 > c0) {
                copyFitted(ride, piece.source, piece.sourceLength, video, audio, c0, c1, std::abs(speed - 1) >= 1e-9,
                           &soundWarnings);
            }
            continue;
        }
        if (audio && piece.sourceLength > kEpsilon && c1 > c0) {
            const media::MediaTime audioEnd = trackEnd(*audio);
            // The sound alone, stretched over the slowed piece.
            detail::copySourceRange(ride, piece.source, piece.sourceLength, nullptr, audio, c0, &soundWarnings);
            fit(*audio, audioEnd, c0, c1);
        }
        // The pictures one source frame at a time, each held over its own stretch.
        const double end = piece.source + piece.sourceLength;
        double s = piece.source;
        while (s < end - kEpsilon) {
            // The small step forward keeps an `s` that rounding left just before a frame boundary
            // from finding the frame already done.
            const double f = ride.frameStart(s + kEpsilon);
            double e = std::min(f + frame, end);
            // Without this step a frame end at or before `s` would keep the loop from advancing.
            if (e <= s + 1e-9) e = std::min(s + frame, end);
            // Times are worked out from the piece's start, not summed, so rounding does not build
            // up; the last frame ends on c1 exactly. At speed 0.25 a frame of 0.04 s is held for
            // 0.16 s.
            const media::MediaTime t0 = mediaTime(at + piece.at + (s - piece.source) / speed);
            const media::MediaTime t1 = e >= end - 1e-9 ? c1 : mediaTime(at + piece.at + (e - piece.source) / speed);
            if (t1 > t0) {
                if (e - s > kEpsilon) copyFitted(ride, s, e - s, video, nullptr, t0, t1, true, nullptr);
                // The ride's last frame has no follower, so it gets no span.
                if (next && f + frame < rideLength - kEpsilon) {
                    const double n = std::min(rideLength - s - frame, e - s);
                    if (n > kEpsilon) copyFitted(ride, s + frame, n, *next, nullptr, t0, t1, true, nullptr);
                    spans.push_back({t0.seconds(), t1.seconds(), f, s, e});
                }
            }
            s = e;
        }
    }
    if (!next || spans.empty()) return std::nullopt;
    return SlowMotionFrames{next->trackID(), frame, std::move(spans)};
}

void insertWarped(const Ride& ride, const TimeMap& map, media::CompositionTrack& track, double frameDuration) {
    for (std::size_t i = 0; i + 1 < map.comp.size(); ++i) {
        const media::MediaTime from = mediaTime(map.comp[i]);
        const media::MediaTime length = mediaTime(map.comp[i + 1]) - from;
        if (length <= media::MediaTime()) continue;
        // At least one frame is copied, so a segment whose source stands still holds a picture:
        // source 100 … 100 over composition 10 … 14 stretches one frame to 4 s.
        const double source = std::max(frameDuration, map.src[i + 1] - map.src[i]);
        const media::MediaTime copiedEnd =
            detail::copySourceRange(ride, std::max(map.src[i], 0.0), source, &track, nullptr, from, nullptr);
        if (copiedEnd > from) track.scaleTimeRange(media::TimeRange::fromStartEnd(from, copiedEnd), length);
    }
}

}  // namespace quarrow::CompositionFactory
