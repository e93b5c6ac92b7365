#pragma once

#include "Platform/Media/Compositor.h"
#include "Platform/Media/RenderQueue.h"
#include "QuarrowKit/Render/FrameInterpolator.h"
#include "QuarrowKit/Rides/Composition/PhotoPreloader.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace quarrow {

struct LaneContext;
struct RenderPlan;

/// A request whose instruction is not an `OverlayInstruction` fails with this error.
class UnexpectedInstructionError : public std::runtime_error {
public:
    static constexpr const char* kDomain = "Quarrow";
    static constexpr int kCode = 1;
    UnexpectedInstructionError() : std::runtime_error("unexpected instruction") {}
};

/// The compositor of every composition the builders make, for preview and export alike: each output frame
/// is drawn from the `RenderPlan` of its `OverlayInstruction`: a black canvas, the plan's picture lanes in
/// order, the divider bars, the widget overlays, the text titles, the logo and the film's fade.
///
/// Requests are taken in the order they come and drawn by a few worker threads, several frames at once,
/// each frame's pixel work spread over the cores as well; the engine hands the frames on in order.
/// `cancelAllPending` finishes every request still waiting as cancelled, while frames being drawn are
/// completed and requests that come after it are drawn. Each worker has its own working memory; the plan
/// is only read, and the live boxes it points to (framing, adjustments, titles) are read under their own
/// locks. All members are thread-safe; the destructor cancels what waits and joins the workers.
///
/// Slow motion's in-between pictures come from the compositor's own frame interpolator, so that a preview
/// and an export drawing at once never wait for each other's; they follow `use`: a preview cross-dissolves
/// while the interpolator fails, an export fails with it rather than show a cheaper picture.
class OverlayCompositor : public media::Compositor {
public:
    /// `workers` frames drawn at once; 0 chooses by the number of cores. `interpolation` makes the frame
    /// interpolator's processors; by default, optical flow.
    explicit OverlayCompositor(int workers = 0, media::CompositorUse use = media::CompositorUse::preview,
                               FrameInterpolator::ProcessorFactory interpolation = {});
    ~OverlayCompositor() override;

    void startRequest(std::shared_ptr<media::CompositionRequest> request) override;
    void cancelAllPending() override;

    /// Decodes `photos` ahead of the frames that show them, on the compositor's own preloading thread (made
    /// on first use), in place of those it has not reached.
    void preload(std::vector<PhotoPreloader::Wanted> photos);

    /// Draws the frame of `plan` at composition second `at` into `canvas`; the request supplies the source
    /// pictures. What `render` does for each request, open for the tools that draw single frames.
    static void draw(const RenderPlan& plan, const media::CompositionRequest& request, double at,
                     const base::PixelView& canvas, LaneContext& context);

private:
    void render(media::CompositionRequest& request);
    std::unique_ptr<LaneContext> takeContext();
    void returnContext(std::unique_ptr<LaneContext> context);

    const media::CompositorUse use_;
    const std::shared_ptr<FrameInterpolator> interpolator_;  // shared by the workers' contexts
    std::mutex contextsLock_;
    std::vector<std::unique_ptr<LaneContext>> spareContexts_;  // guarded by contextsLock_
    std::mutex preloaderLock_;
    std::unique_ptr<PhotoPreloader> preloader_;  // guarded by preloaderLock_
    media::RenderQueue queue_;                   // last: its workers stop first
};

}  // namespace quarrow
