#pragma once

// Picture settings for the tests and the benchmark of the adjustment chain.

#include "QuarrowKit/Render/ImageAdjustments.h"

namespace quarrow::testing {

/// Every setting on: highlights below 0 (above 0 they are a tone curve folded into the colour pass), the
/// speed blur at any speed and off centre.
inline ImageAdjustments everySettingOn() {
    using Key = ImageAdjustments::Key;
    return ImageAdjustments::fromKeys({{Key::exposure, 0.3},
                                       {Key::contrast, 20},
                                       {Key::highlights, -30},
                                       {Key::shadows, 25},
                                       {Key::temperature, 15},
                                       {Key::tint, -10},
                                       {Key::saturation, 10},
                                       {Key::vibrance, 20},
                                       {Key::sharpness, 40},
                                       {Key::dehaze, 30},
                                       {Key::vignette, 40},
                                       {Key::speedBlur, 60},
                                       {Key::speedBlurAlways, 1},
                                       {Key::speedBlurMiddle, 10},
                                       {Key::speedBlurBottom, 20},
                                       {Key::speedBlurX, 5},
                                       {Key::speedBlurY, -5},
                                       {Key::straighten, 2},
                                       {Key::horizon, 50}});
}

}  // namespace quarrow::testing
