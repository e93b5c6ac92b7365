#include "Platform/Imaging/Gradient.h"

#include "Platform/Imaging/ImageBuffer.h"
#include "Platform/Imaging/Scratch.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quarrow::imaging {
namespace {

// Fills `mask` with value(x, y) at pixel centres.
template <typename Value>
void fillMask(FloatPlane& mask, Context& context, const char* operation, Value&& value) {
    detail::run(context, operation, [&] {
        detail::parallelRows(mask.height(), [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                float* out = mask.row(y);
                for (int x = 0; x < mask.width(); ++x) out[x] = value(x + 0.5, y + 0.5);
            }
        });
    });
}

double smoothstep(double edge0, double edge1, double x) {
    if (!(edge1 > edge0)) return x < edge1 ? 0 : 1;
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

}  // namespace

void radialGradient(FloatPlane& mask, Point center, double radius0, double radius1, float inner, float outer,
                    Context& context) {
    fillMask(mask, context, "radial gradient", [&](double x, double y) {
        const double distance = std::hypot(x - center.x, y - center.y);
        double t = 1;
        if (radius1 > radius0) {
            t = std::clamp((distance - radius0) / (radius1 - radius0), 0.0, 1.0);
        } else if (distance < radius1) {
            t = 0;
        }
        return static_cast<float>(inner + (outer - inner) * t);
    });
}

void linearGradient(FloatPlane& mask, Point point0, Point point1, float start, float end, Context& context) {
    const double dx = point1.x - point0.x, dy = point1.y - point0.y;
    const double lengthSquared = dx * dx + dy * dy;
    fillMask(mask, context, "linear gradient", [&](double x, double y) {
        const double t =
            lengthSquared > 0 ? std::clamp(((x - point0.x) * dx + (y - point0.y) * dy) / lengthSquared, 0.0, 1.0) : 1;
        return static_cast<float>(start + (end - start) * t);
    });
}

void multiply(FloatPlane& mask, const FloatPlane& other, Context& context) {
    if (mask.width() != other.width() || mask.height() != other.height()) {
        throw std::invalid_argument("multiply: masks of different sizes");
    }
    detail::run(context, "multiply", [&] {
        detail::parallelRows(mask.height(), [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                float* out = mask.row(y);
                const float* by = other.row(y);
                for (int x = 0; x < mask.width(); ++x) out[x] *= by[x];
            }
        });
    });
}

void vignette(const base::ConstPixelView& source, const base::PixelView& destination, Point center, double radius,
              double intensity, double falloff, Context& context) {
    detail::requireSameSize(source, destination, "vignette");
    const double inner = radius * (1 - falloff);
    const double outer = radius * (1 + falloff);
    detail::run(context, "vignette", [&] {
        detail::parallelRows(source.height, [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                const std::uint8_t* in = source.row(y);
                std::uint8_t* out = destination.row(y);
                for (int x = 0; x < source.width; ++x) {
                    const double distance = std::hypot(x + 0.5 - center.x, y + 0.5 - center.y);
                    const auto gain =
                        static_cast<float>(std::clamp(1 - intensity * smoothstep(inner, outer, distance), 0.0, 1.0));
                    for (int c = 0; c < 3; ++c) {
                        out[4 * x + c] = static_cast<std::uint8_t>(in[4 * x + c] * gain + 0.5F);
                    }
                    out[4 * x + 3] = in[4 * x + 3];
                }
            }
        });
    });
}

}  // namespace quarrow::imaging
