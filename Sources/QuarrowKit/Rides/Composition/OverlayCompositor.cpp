/*
 * Draws composition frames on the workers of a render queue, each from the plan carried by its
 * request's instruction. A request enters through `startRequest`, waits in the queue and reaches
 * `render` on a worker, which borrows a `LaneContext`, has `draw` paint into the output frame and
 * finishes the request. `draw` paints from back to front straight into the canvas, so the order of
 * its steps is the stacking order. Workers share the pool of spare contexts and one interpolator,
 * while photo preloading goes its own way under a separate lock.
 */
#include "QuarrowKit/Rides/Composition/OverlayCompositor.h"

#include "Platform/Imaging/Blend.h"
#include "QuarrowKit/Rides/Composition/LanePipeline.h"
#include "QuarrowKit/Rides/Composition/OverlayInstruction.h"
#include "QuarrowKit/Widgets/OverlayRenderer.h"

#include <algorithm>

namespace quarrow {
namespace {

// Frames drawn at once by default: each frame's steps already spread over the cores, so a few frames in
// flight keep them busy through the steps that do not. A preview's leave the interface its processor.
int defaultWorkers(media::CompositorUse use) { return std::clamp(media::processorsFor(use) / 2, 1, 4); }

}  // namespace

// The queue is initialised last, as it is declared last, so a worker finds the other members
// ready. With 6 usable processors, `workers` = 0 gives clamp(6 / 2, 1, 4) = 3; a negative count
// falls back in the same way.
OverlayCompositor::OverlayCompositor(int workers, media::CompositorUse use,
                                     FrameInterpolator::ProcessorFactory interpolation)
    : use_(use),
      interpolator_(std::make_shared<FrameInterpolator>(std::move(interpolation))),
      queue_([this](media::CompositionRequest& request) { render(request); },
             workers > 0 ? workers : defaultWorkers(use)) {}

OverlayCompositor::~OverlayCompositor() = default;

void OverlayCompositor::startRequest(std::shared_ptr<media::CompositionRequest> request) {
    queue_.submit(std::move(request));
}

void OverlayCompositor::cancelAllPending() { queue_.cancelAllPending(); }

void OverlayCompositor::preload(std::vector<PhotoPreloader::Wanted> photos) {
    // The lock covers both the creation and the hand-over, so two first calls at once still make a
    // single preloader.
    const std::lock_guard guard(preloaderLock_);
    if (!preloader_) preloader_ = std::make_unique<PhotoPreloader>();
    preloader_->preload(std::move(photos));
}

std::unique_ptr<LaneContext> OverlayCompositor::takeContext() {
    std::lock_guard guard(contextsLock_);
    // A context is made only when no spare is left, so there are never more of them than frames
    // that were being drawn at once.
    if (spareContexts_.empty()) {
        auto context = std::make_unique<LaneContext>();
        context->use = use_;
        context->interpolator = interpolator_;
        return context;
    }
    std::unique_ptr<LaneContext> context = std::move(spareContexts_.back());
    spareContexts_.pop_back();
    return context;
}

void OverlayCompositor::returnContext(std::unique_ptr<LaneContext> context) {
    std::lock_guard guard(contextsLock_);
    spareContexts_.push_back(std::move(context));
}

void OverlayCompositor::render(media::CompositionRequest& request) {
    const auto* instruction = dynamic_cast<const OverlayInstruction*>(&request.instruction());
    // Checked before a frame or a context is taken, so there is nothing to give back here.
    if (!instruction) throw UnexpectedInstructionError();
    const std::shared_ptr<media::VideoFrame> output = request.newOutputFrame();
    std::unique_ptr<LaneContext> context = takeContext();
    try {
        draw(instruction->plan(), request, request.compositionTime().seconds(), output->mutablePixels(), *context);
    } catch (...) {
        // The context returns to the pool on failure too; the request is not finished here, and
        // the exception goes on to the queue.
        returnContext(std::move(context));
        throw;
    }
    returnContext(std::move(context));
    request.finish(std::shared_ptr<const media::VideoFrame>(output));
}

void OverlayCompositor::draw(const RenderPlan& plan, const media::CompositionRequest& request, double at,
                             const base::PixelView& canvas, LaneContext& context) {
    imaging::Context& pictures = context.render.pictures();
    // The size the first lane is measured against below; the test for an empty plan must stay in
    // front of it, since `front()` needs a lane.
    const base::Size size{static_cast<double>(canvas.width), static_cast<double>(canvas.height)};

    // The black canvas, unless the first lane covers it whole.
    if (plan.lanes.empty() || !LanePipeline::coversCanvas(request, plan.lanes.front(), size)) {
        imaging::fill(canvas, imaging::Colour::black(), pictures);
    }
    for (const RenderPlan::Lane& lane : plan.lanes) LanePipeline::draw(request, lane, at, canvas, context);

    // Divider bars darken what lies below them to 15 %.
    for (const base::Rect& divider : plan.dividers) {
        const imaging::PixelRect bar = LanePipeline::pixelRect(divider, canvas.width, canvas.height);
        // A thin or outlying divider can come out without a pixel.
        if (bar.width == 0 || bar.height == 0) continue;
        // The amount is black's share: 0.85 leaves 0.15 of the picture, so a channel at 0.6 ends
        // at 0.09.
        context.render.program().mix(imaging::Colour::black(), 0.85).apply(imaging::subview(canvas, bar), pictures);
    }

    // Widget overlays, each faded with its clip through a transition; one that would not show is not asked.
    for (const RenderPlan::TimedOverlay& overlay : plan.overlays) {
        const double opacity = overlay.opacity(at);
        if (opacity <= 0.001 || !overlay.renderer) continue;
        for (const OverlayImage& piece : overlay.renderer->render(at)) {
            if (!piece.image) continue;
            // From 0.999 upwards the piece is drawn at exactly 1, so 0.9995 counts as opaque.
            imaging::compositeOver(piece.image->view(), piece.rect.origin(), opacity < 0.999 ? opacity : 1, canvas,
                                   pictures);
        }
    }

    if (plan.texts) {
        for (const PlacedText& item : plan.texts->items(at)) {
            if (!item.image) continue;
            imaging::compositeOver(item.image->view(), item.rect.origin(), plan.texts->opacity(item, at), canvas,
                                   pictures);
        }
    }
    if (plan.logo && plan.logo->image) {
        imaging::compositeOver(plan.logo->image->view(), plan.logo->rect.origin(), 1, canvas, pictures);
    }
    if (plan.fade) {
        // Comes last so that titles and logo fade with the picture. A level of 1 is the full
        // picture; 0.25 mixes in 0.75 black.
        const double level = plan.fade->level(at);
        if (level < 0.999) context.render.program().mix(imaging::Colour::black(), 1 - level).apply(canvas, pictures);
    }
}

}  // namespace quarrow
