#pragma once

#include "Platform/Media/MediaTime.h"
#include "Platform/Media/TimeRange.h"
#include "Platform/Media/VideoFrame.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quarrow::media {

class Compositor;

/// What one stretch of a video composition shows: its time range and the composition tracks whose
/// pictures the compositor needs there, in the compositor's order. The engine knows nothing more of it: a
/// compositor derives its own instruction type holding its plan for the stretch and recognises it with
/// dynamic_cast. Immutable; shared between threads.
class VideoCompositionInstruction {
public:
    VideoCompositionInstruction(TimeRange timeRange, std::vector<int> requiredSourceTrackIDs)
        : timeRange_(timeRange), requiredSourceTrackIDs_(std::move(requiredSourceTrackIDs)) {}
    virtual ~VideoCompositionInstruction() = default;

    const TimeRange& timeRange() const { return timeRange_; }
    /// Duplicates are allowed and harmless.
    const std::vector<int>& requiredSourceTrackIDs() const { return requiredSourceTrackIDs_; }

    /// The size at which a preview wants the pictures of track `trackID` at composition time `time`, given
    /// their stored size (before any turn): the engine then scales them once as it converts them, so that a
    /// 4K source feeds a small preview without full-size pictures on the way. None: as stored, which is
    /// also what an export always gets. Called from the engine's threads for every frame, so it must be
    /// quick; by default none.
    virtual std::optional<Size> previewPictureSize(int /*trackID*/, Size /*stored*/, MediaTime /*time*/) const {
        return std::nullopt;
    }

private:
    TimeRange timeRange_;
    std::vector<int> requiredSourceTrackIDs_;
};

/// Who a compositor draws for: a preview may show a cheaper picture rather than keep the player waiting,
/// an export must get the exact one or fail.
enum class CompositorUse { preview, exporting };

/// The processors a compositor's work may keep busy: a preview's leave the interface its own
/// (`base::interactiveProcessors`), an export's take the machine.
int processorsFor(CompositorUse use);

/// How the pictures of a composition become output frames: one frame every `frameDuration` from time
/// zero, each `renderSize` pixels, drawn by the compositor that `customCompositor` makes from the source
/// pictures that the instruction covering the frame's time asks for.
///
/// Frames always lie on that grid, for preview and export alike, since an exported file has a constant
/// frame rate; `sourceTrackIDForFrameTiming` is carried for the callers that set it and changes no frame
/// time. A frame whose time no instruction covers is black. Shared as
/// `std::shared_ptr<const VideoComposition>` once built.
struct VideoComposition {
    MediaTime frameDuration;
    Size renderSize;
    /// In time order, not overlapping.
    std::vector<std::shared_ptr<const VideoCompositionInstruction>> instructions;
    int sourceTrackIDForFrameTiming = 0;
    /// Makes the compositor; every player item (for a preview) and every reader (for an export) makes its own.
    std::function<std::shared_ptr<Compositor>(CompositorUse)> customCompositor;

    /// The instruction covering `time`, or null.
    std::shared_ptr<const VideoCompositionInstruction> instruction(MediaTime time) const;

    /// Throws std::invalid_argument naming what is wrong: a frame duration or render size that is not
    /// positive, instructions out of order or overlapping, no compositor.
    void validate() const;
};

}  // namespace quarrow::media
