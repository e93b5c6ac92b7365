#pragma once

#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/ImageBuffer.h"
#include "Platform/Imaging/PointProgram.h"

#include <array>

namespace quarrow {

/// A mask with what it was made from, so that a mask that stays the same from frame to frame (an edge
/// blur's shape over a clip) is made once.
class KeptMask {
public:
    using Parameters = std::array<double, 6>;

    /// The mask of `width` × `height` made from `parameters`; `make(plane)` fills it again when it was
    /// made from anything else.
    template <typename Make>
    const imaging::FloatPlane& get(int width, int height, const Parameters& parameters, Make&& make) {
        if (!made_ || plane_.width() != width || plane_.height() != height || parameters_ != parameters) {
            made_ = false;
            plane_.resize(width, height);
            make(plane_);
            parameters_ = parameters;
            made_ = true;
        }
        return plane_;
    }

private:
    imaging::FloatPlane plane_;
    Parameters parameters_{};
    bool made_ = false;
};

/// What drawing frames needs from one frame to the next: the picture layer's context and the working
/// pictures of the transitions, the adjustment chain and the frame interpolator, kept at their size so
/// that steady rendering at one size allocates nothing. One per compositor, exporter or tool, since each
/// draws on its own thread at its own size and sharing one would resize its pictures back and forth; used
/// by one thread at a time (each step still spreads its pixel work over the cores).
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

    /// The edge blur's masks: where the effect shows, and where the blur shows (less the sharp bottom band).
    KeptMask& edgeMask() { return edgeMask_; }
    KeptMask& blurMask() { return blurMask_; }

    /// A colour program, emptied, for one step's own use …
    imaging::PointProgram& program() { return program_.clear(); }
    /// … and those in which the adjustment chain gathers the colour steps that run as one pass, one for
    /// each stretch between the steps that look at neighbouring pixels (0 … kChainStretches − 1), so that
    /// each stretch finds the tables it made in the frame before.
    static constexpr int kChainStretches = 4;
    imaging::PointProgram& chainProgram(int stretch) {
        return chainPrograms_.at(static_cast<std::size_t>(stretch)).clear();
    }

private:
    static base::PixelView fitted(imaging::ImageBuffer& buffer, int width, int height) {
        buffer.resize(width, height);
        return buffer.view();
    }

    imaging::Context pictures_;
    imaging::ImageBuffer first_;
    imaging::ImageBuffer second_;
    KeptMask edgeMask_;
    KeptMask blurMask_;
    imaging::PointProgram program_;
    std::array<imaging::PointProgram, kChainStretches> chainPrograms_;
};

}  // namespace quarrow
