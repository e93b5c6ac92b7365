#include "Platform/Imaging/WhitePoint.h"

#include <algorithm>
#include <cmath>

namespace quarrow::imaging {
namespace {

struct UV {
    double u;
    double v;
};

// Krystek (1985): the Planckian locus in CIE 1960 UCS, within 1000 … 15000 K.
UV planckian(double kelvin) {
    const double t = kelvin;
    const double u =
        (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) / (1 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
    const double v =
        (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) / (1 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
    return {u, v};
}

constexpr double kMinKelvin = 1000;
constexpr double kMaxKelvin = 15000;
constexpr double kTintScale = 3000;

}  // namespace

std::array<double, 3> linearRgb(const WhitePoint& white) {
    const double kelvin = std::isfinite(white.kelvin) ? std::clamp(white.kelvin, kMinKelvin, kMaxKelvin) : 6500;
    const double tint = std::isfinite(white.tint) ? white.tint : 0;
    UV point = planckian(kelvin);
    // The normal of the curve, turned towards larger v (green).
    constexpr double kStep = 1;
    const UV ahead = planckian(kelvin + kStep);
    const UV behind = planckian(kelvin - kStep);
    double nu = -(ahead.v - behind.v);
    double nv = ahead.u - behind.u;
    if (nv < 0) {
        nu = -nu;
        nv = -nv;
    }
    const double length = std::hypot(nu, nv);
    point.u += tint / kTintScale * nu / length;
    point.v += tint / kTintScale * nv / length;

    const double denominator = 2 * point.u - 8 * point.v + 4;
    const double x = 3 * point.u / denominator;
    const double y = 2 * point.v / denominator;
    const double capitalX = x / y;
    const double capitalZ = (1 - x - y) / y;
    // Whites below about 1600 K lie outside sRGB (no blue at all): they are held just inside, so that
    // gains stay finite.
    constexpr double kLeast = 1e-3;
    return {std::max(3.2404542 * capitalX - 1.5371385 - 0.4985314 * capitalZ, kLeast),
            std::max(-0.9692660 * capitalX + 1.8760108 + 0.0415560 * capitalZ, kLeast),
            std::max(0.0556434 * capitalX - 0.2040259 + 1.0572252 * capitalZ, kLeast)};
}

std::array<double, 3> whiteBalanceGains(const WhitePoint& neutral, const WhitePoint& target) {
    const auto from = linearRgb(neutral);
    const auto to = linearRgb(target);
    return {to[0] / from[0], to[1] / from[1], to[2] / from[2]};
}

}  // namespace quarrow::imaging
