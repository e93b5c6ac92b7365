#pragma once

#include "Platform/Foundation/Bitmap.h"

#include <cstdint>

namespace quarrow::imaging {

class Context;

/// Work on a picture a row at a time that depends on where the row lies (a vignette), run by another
/// operation in its last pass over the picture where a pass of its own would read and write every pixel
/// again.
class RowStep {
public:
    virtual ~RowStep() = default;
    /// Row `y` of `width` premultiplied BGRA pixels from `in` into `out` (which may be `in`); called from
    /// any thread.
    virtual void run(int y, const std::uint8_t* in, std::uint8_t* out, int width) const = 0;
    /// Over the whole of `source` into `destination` of the same size (which may be `source`), in a pass
    /// of its own.
    void apply(const base::ConstPixelView& source, const base::PixelView& destination, Context& context) const;

protected:
    RowStep() = default;
    RowStep(const RowStep&) = default;
    RowStep& operator=(const RowStep&) = default;
};

}  // namespace quarrow::imaging
