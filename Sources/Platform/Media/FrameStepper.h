#pragma once

#include "Platform/Media/Composition.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/Media/VideoComposition.h"

#include <map>
#include <memory>
#include <stop_token>
#include <utility>
#include <vector>

namespace quarrow::media {

class VideoFrameReader;

/// Works out where a step of whole pictures lands in a composition: on the start of the picture of the
/// source that plays there, as the source's own time stamps place it, so that a step is one picture at
/// 29.97 and 59.94 fps and in a variable-rate file alike (frame-duration arithmetic would drift off the
/// 1001-denominator rates and cannot know a variable rate). The source is the video track that times the
/// pictures (the video composition's `sourceTrackIDForFrameTiming`, else the first video track).
///
/// A player shows the picture of the output frame grid (`VideoComposition::frameDuration`) that holds its
/// time, so a step lands on the first grid time that still shows the picture stepped to; a picture too short
/// to hold a grid time cannot be shown and is stepped over. Across the end of a source stretch the step
/// moves to the first (or, going back, the last) picture of the next (previous) stretch; gaps are stepped
/// through by the grid's frames.
///
/// It learns the source's picture times by decoding (the container's index gives decoding order, not
/// presentation times), keeping the runs of consecutive times it has seen, so that steps that follow each
/// other decode one picture each. Not thread-safe: one thread at a time.
class FrameStepper {
public:
    FrameStepper(std::shared_ptr<const Composition> composition,
                 std::shared_ptr<const VideoComposition> videoComposition);
    ~FrameStepper();
    FrameStepper(const FrameStepper&) = delete;
    FrameStepper& operator=(const FrameStepper&) = delete;

    /// The composition time reached from `time` by `count` pictures (back for a negative count), within
    /// 0 … the end of the pictures; `time` itself when there is no picture to go to. Throws `MediaError`
    /// when a source cannot be read, `base::CancellationError` when `stop` is asked.
    MediaTime step(MediaTime time, int count, std::stop_token stop = {});

private:
    struct Source;
    struct Landing {
        MediaTime time;     // the start of the picture, in composition time
        bool shown = true;  // whether a grid time shows that picture
    };

    std::optional<Landing> stepOnce(MediaTime time, int direction);
    Source& source(const CompositionSegment::Source& segmentSource);
    MediaTime onGrid(MediaTime time) const;
    bool showsOnGrid(const CompositionSegment& segment, MediaTime start, MediaTime gridTime);

    std::shared_ptr<const Composition> composition_;
    std::shared_ptr<const VideoComposition> videoComposition_;
    const CompositionTrack* track_ = nullptr;
    std::map<std::pair<const Asset*, int>, std::unique_ptr<Source>> sources_;
    std::stop_token stop_;
};

}  // namespace quarrow::media
