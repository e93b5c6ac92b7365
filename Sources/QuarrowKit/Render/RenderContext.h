#pragma once

#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/ImageBuffer.h"
#include "Platform/Imaging/PointProgram.h"

namespace quarrow {

/// What drawing frames needs from one frame to the next: the picture layer's context and the working
/// pictures of the transitions, the adjustment chain and the frame interpolator, kept at their size so
/// that steady rendering at one size allocates nothing. One per compositor, exporter or tool, where the
/// original held its Core Image context; used by one thread at a time (each step still spreads its pixel
/// work over the cores).
class RenderContext {
public:
    RenderContext() = default;
    explicit RenderContext(imaging::Context::Options options) : pictures_(options) {}
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    imaging::Context& pictures() { return pictures_; }

    /// Working pictures of the size asked for; their pixels are undefined. The transitions use both, the
    /// edge blur the first and the adjustment chain the second (it calls the edge blur), so no stage
    /// overwrites a picture that the stage calling it still reads.
    base::PixelView first(int width, int height) { return fitted(first_, width, height); }
    base::PixelView second(int width, int height) { return fitted(second_, width, height); }

    /// Masks of the size asked for, values undefined.
    imaging::FloatPlane& mask(int width, int height) { return fitted(mask_, width, height); }
    imaging::FloatPlane& secondMask(int width, int height) { return fitted(secondMask_, width, height); }

    /// A colour program, emptied, for one step's own use …
    imaging::PointProgram& program() { return program_.clear(); }
    /// … and the one in which the adjustment chain gathers the colour steps that run as one pass.
    imaging::PointProgram& chainProgram() { return chainProgram_.clear(); }

private:
    static base::PixelView fitted(imaging::ImageBuffer& buffer, int width, int height) {
        buffer.resize(width, height);
        return buffer.view();
    }
    static imaging::FloatPlane& fitted(imaging::FloatPlane& plane, int width, int height) {
        plane.resize(width, height);
        return plane;
    }

    imaging::Context pictures_;
    imaging::ImageBuffer first_;
    imaging::ImageBuffer second_;
    imaging::FloatPlane mask_;
    imaging::FloatPlane secondMask_;
    imaging::PointProgram program_;
    imaging::PointProgram chainProgram_;
};

}  // namespace quarrow
