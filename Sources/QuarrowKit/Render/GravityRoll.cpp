/*
 * Reads each gravity row as a roll angle, first turning the vector by the orientation quaternion
 * of the same row where there is one. The factory checks columns and row counts once, so that
 * reading a row can index both streams directly; the caller keeps the row below the count.
 */
#include "QuarrowKit/Render/GravityRoll.h"

#include "QuarrowKit/Telemetry/SensorData.h"

#include <array>
#include <cmath>
#include <numbers>

namespace quarrow {
namespace {

using Vector = std::array<double, 3>;

Vector cross(const Vector& a, const Vector& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The vector turned by the unit quaternion (w, q).
Vector rotated(const Vector& g, double w, const Vector& q) {
    // Computes g + w·t + q × t with t = 2(q × g), which needs no matrix but relies on unit length.
    // With w = 0 and q = (0, 0, 1), a half turn, (1, 0, 0) becomes (−1, 0, 0).
    const Vector c = cross(q, g);
    const Vector tv = {2 * c[0], 2 * c[1], 2 * c[2]};
    const Vector d = cross(q, tv);
    return {g[0] + w * tv[0] + d[0], g[1] + w * tv[1] + d[1], g[2] + w * tv[2] + d[2]};
}

bool allFinite(const Vector& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

std::optional<GravityRoll> GravityRoll::of(const SensorData& sensors) {
    const SensorStream* gravity = sensors["GRAV"];
    if (!gravity || gravity->columns.size() < 3 || gravity->count() == 0) return std::nullopt;
    const SensorStream* orientation = sensors["IORI"];
    // Rows are paired by index, so an orientation stream of another length cannot be matched and
    // gravity is used alone.
    if (orientation && (orientation->columns.size() < 4 || orientation->count() != gravity->count())) {
        orientation = nullptr;
    }
    return GravityRoll(*gravity, orientation);
}

std::size_t GravityRoll::count() const { return gravity_->count(); }

double GravityRoll::time(std::size_t row) const { return gravity_->times[row]; }

std::optional<GravityRoll::Reading> GravityRoll::at(std::size_t row) const {
    Vector g = {gravity_->value(row, 0), gravity_->value(row, 1), gravity_->value(row, 2)};
    if (!allFinite(g)) return std::nullopt;
    if (orientation_) {
        const double w = orientation_->value(row, 0);
        const Vector q = {orientation_->value(row, 1), orientation_->value(row, 2), orientation_->value(row, 3)};
        if (std::isfinite(w) && allFinite(q)) g = rotated(g, w, q);
        // Absurd orientation values can overflow the turn; such a row says nothing about the roll.
        if (!allFinite(g)) return std::nullopt;
    }
    // The root is not negative, so the angle stays within −90 … 90 whatever the vector's length.
    // Both (1, 1, 0) and (1, −1, 0) give 45, which is why y is returned as well.
    return Reading{std::atan2(g[0], std::sqrt(g[1] * g[1] + g[2] * g[2])) * 180 / std::numbers::pi, g[1]};
}

}  // namespace quarrow
