/*
 * Does arithmetic on times held as integer ticks, without floating point except in the conversion
 * from seconds. Products are formed in 128 bits, divided once with the asked rounding, and
 * narrowed back to 64 bits, where a value out of range throws instead of wrapping. Sums first
 * bring both times to a common timescale, and differences are sums with the second time negated.
 * Comparison cross-multiplies, so it needs no rounding.
 */
#include "Platform/Media/MediaTime.h"

#include "Platform/Foundation/CheckedCast.h"

#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace quarrow::media {
namespace {

using Wide = __int128;

std::int64_t narrowed(Wide value) {
    if (value > std::numeric_limits<std::int64_t>::max() || value < std::numeric_limits<std::int64_t>::min()) {
        throw std::overflow_error("media time out of range");
    }
    return static_cast<std::int64_t>(value);
}

// Division of a wide numerator by a positive denominator with the asked rounding.
Wide dividedRounded(Wide numerator, Wide denominator, Rounding rounding) {
    // Integer division truncates toward zero and the remainder takes the numerator's sign, so each
    // rounding only corrects one side. For -7 / 2 the quotient is -3 and the remainder -1: down
    // gives -4, up keeps -3, and nearest, a tie here, goes away from zero to -4.
    Wide quotient = numerator / denominator;
    const Wide remainder = numerator % denominator;
    if (remainder == 0) return quotient;
    switch (rounding) {
    case Rounding::down:
        if (remainder < 0) --quotient;
        break;
    case Rounding::up:
        if (remainder > 0) ++quotient;
        break;
    case Rounding::nearest: {
        const Wide twice = remainder < 0 ? -2 * remainder : 2 * remainder;
        if (twice >= denominator) quotient += remainder < 0 ? -1 : 1;
        break;
    }
    }
    return quotient;
}

// std::gcd does not take 128-bit integers in strict standard mode.
Wide greatestCommonDivisor(Wide a, Wide b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) a = std::exchange(b, a % b);
    // Two zeros give 1, so the result can be used as a divisor.
    return a == 0 ? 1 : a;
}

// The timescale two times share: their least common multiple when it fits, else the finer of the two
// (the other time is then rounded, which only happens for timescales no media file uses together).
std::int32_t commonTimescale(std::int32_t a, std::int32_t b) {
    const std::int64_t lcm = std::lcm(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b));
    // Timescales 600 and 90000 share 90000; 24 and 30 share 120.
    return lcm <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(lcm) : std::max(a, b);
}

}  // namespace

MediaTime::MediaTime(std::int64_t value, std::int32_t timescale) : value(value), timescale(timescale) {
    if (timescale <= 0) throw std::invalid_argument("media timescale must be positive");
}

MediaTime MediaTime::fromSeconds(double seconds, std::int32_t timescale) {
    return MediaTime(base::clampedRound<std::int64_t>(seconds * timescale), timescale);
}

MediaTime MediaTime::convertedTo(std::int32_t newTimescale, Rounding rounding) const {
    if (newTimescale == timescale) return *this;
    // 1001/30000 in ticks of 1/600 is 20.02, which gives 20 with nearest and 21 with up.
    return MediaTime(narrowed(dividedRounded(Wide(value) * newTimescale, timescale, rounding)), newTimescale);
}

// Time 1/2 with step 1001/30000 gives 30000 / 2002, so frame 14. A time just before zero gives -1,
// not 0.
std::int64_t MediaTime::floorDivided(MediaTime step) const {
    if (step.value <= 0) throw std::invalid_argument("media time step must be positive");
    // value/timescale ÷ step.value/step.timescale
    return narrowed(dividedRounded(Wide(value) * step.timescale, Wide(step.value) * timescale, Rounding::down));
}

MediaTime MediaTime::scaled(MediaTime numerator, MediaTime denominator, std::int32_t newTimescale,
                            Rounding rounding) const {
    if (denominator.value == 0) throw std::invalid_argument("media time scaled by a zero length");
    if (newTimescale <= 0) throw std::invalid_argument("media timescale must be positive");
    // value/timescale × (n.value/n.timescale) ÷ (d.value/d.timescale) × newTimescale, with the ratio
    // reduced first so that the products stay within 128 bits for any times a file can hold.
    Wide ratioTop = Wide(numerator.value) * denominator.timescale;
    Wide ratioBottom = Wide(denominator.value) * numerator.timescale;
    const Wide divisor = greatestCommonDivisor(ratioTop, ratioBottom);
    ratioTop /= divisor;
    ratioBottom /= divisor;
    // dividedRounded needs a positive denominator, so the sign of the ratio moves to its top.
    if (ratioBottom < 0) ratioTop = -ratioTop, ratioBottom = -ratioBottom;
    Wide top = 0, bottom = 0;
    // A 64-bit value times a 32-bit timescale fits in 128 bits; only the products with the ratio
    // can overflow. Scaling 90/30 by 1/1 ÷ 2/1 to timescale 600 gives top 54000 and bottom 60,
    // hence 900/600.
    if (__builtin_mul_overflow(Wide(value) * newTimescale, ratioTop, &top) ||
        __builtin_mul_overflow(Wide(timescale), ratioBottom, &bottom)) {
        throw std::overflow_error("media time out of range");
    }
    return MediaTime(narrowed(dividedRounded(top, bottom, rounding)), newTimescale);
}

std::string MediaTime::text() const { return std::to_string(value) + "/" + std::to_string(timescale); }

MediaTime operator+(MediaTime a, MediaTime b) {
    const std::int32_t scale = commonTimescale(a.timescale, b.timescale);
    // Adding in 128 bits lets narrowed see an overflow. 1/2 + 1/3 becomes 3/6 + 2/6 = 5/6.
    return MediaTime(narrowed(Wide(a.convertedTo(scale).value) + b.convertedTo(scale).value), scale);
}

MediaTime operator-(MediaTime a, MediaTime b) { return a + (-b); }

MediaTime operator*(MediaTime a, std::int64_t factor) {
    return MediaTime(narrowed(Wide(a.value) * factor), a.timescale);
}

// The smallest 64-bit value has no positive counterpart; widening first makes that case throw.
MediaTime MediaTime::operator-() const { return MediaTime(narrowed(-Wide(value)), timescale); }

std::strong_ordering operator<=>(MediaTime a, MediaTime b) {
    return Wide(a.value) * b.timescale <=> Wide(b.value) * a.timescale;
}

}  // namespace quarrow::media
