/*
 * Turns a transition's kind, length and progress into numbers and text; it draws nothing. Constant
 * tables supply the wording and default lengths, and free functions map a progress to overlay
 * opacities, mixes, scales and blur sizes. A typed text and a stored object both end in the
 * ClipTransition constructor, so the length limits are kept in one place. FrameFade works apart
 * from these, on film time rather than on a transition's progress.
 */
#include "QuarrowKit/Render/Transition.h"

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Core/CliName.h"
#include "QuarrowKit/Render/Easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace quarrow {
namespace {

struct KindInfo {
    std::string_view symbol;
    double defaultDuration;
    std::string_view help;
};

// In case order.
constexpr std::array<KindInfo, 6> kKinds = {{
    {"scissors", 0, "Straight to the next clip. Best on the beat."},
    {"circle.lefthalf.filled", 0.8, "Blends one clip into the next. For slow, scenic stretches."},
    {"moon.fill", 1.0, "Fades to black, then up on the next clip. For a jump to another ride or day."},
    {"bolt.fill", 0.4, "A quick white flash. For impact and beat drops."},
    {"wind", 0.4, "A fast blurred slide sideways. High energy."},
    {"arrow.up.left.and.arrow.down.right", 0.5, "A blurred zoom through the middle. For speed."},
}};

// The enum value is the row index, so a kind moved within TransitionKind needs its row moved too;
// the compiler does not notice rows in the wrong order.
const KindInfo& info(TransitionKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

// Accepted after lower-casing, with "_" and blanks read as "-". A dip to black has more names than one row
// holds.
constexpr std::array<CliNames<TransitionKind>, 7> kCliNames = {{
    {TransitionKind::cut, {"cut", "none"}},
    {TransitionKind::dissolve, {"dissolve", "crossfade", "fade", "mix"}},
    {TransitionKind::dipToBlack, {"dip-to-black", "dip", "black", "dip-black"}},
    {TransitionKind::dipToBlack, {"diptoblack"}},
    {TransitionKind::flash, {"flash", "white", "dip-to-white"}},
    {TransitionKind::whip, {"whip", "whip-pan", "swipe"}},
    {TransitionKind::zoom, {"zoom", "punch", "cross-zoom"}},
}};

// Above the range gives its top, like any other long length, and NaN its bottom.
double limitedDuration(double seconds) {
    // std::clamp hands NaN back, since its comparisons with NaN are false, so NaN has to be caught
    // first.
    if (std::isnan(seconds)) return kTransitionDurationRange.lower;
    return std::clamp(seconds, kTransitionDurationRange.lower, kTransitionDurationRange.upper);
}

// A smooth bump: 0 at p = 0, 1 at 0.5 and back to 0 at 1, so a blur scaled by it starts and ends
// without a jump.
double sineSquared(double p) {
    const double s = std::sin(std::numbers::pi * p);
    return s * s;
}

}  // namespace

std::string_view help(TransitionKind kind) { return info(kind).help; }

std::string_view symbol(TransitionKind kind) { return info(kind).symbol; }

double defaultDuration(TransitionKind kind) { return info(kind).defaultDuration; }

std::optional<TransitionKind> transitionKindFromCliName(std::string_view name) {
    std::string dashed(name);
    std::replace(dashed.begin(), dashed.end(), ' ', '-');
    return fromCliName(dashed, kCliNames, Underscores::asDashes);
}

OverlayOpacity overlayOpacity(TransitionKind kind, double progress) {
    using namespace Easing;
    const double p = clamp01(progress);
    switch (kind) {
    case TransitionKind::dissolve:
    case TransitionKind::whip:
    case TransitionKind::zoom: {
        // The overlays swap between progress 0.3 and 0.7, and at 0.5 both show at one half.
        const double in = smoothstep(clamp01((p - 0.3) / 0.4));
        return {1 - in, in};
    }
    case TransitionKind::dipToBlack:
        // The outgoing overlay is gone at 0.5 and the incoming one starts there, so neither shows
        // over the black middle; at 0.25 the pair is 0.5 and 0.
        return {1 - smoothstep(clamp01(2 * p)), smoothstep(clamp01(2 * p - 1))};
    case TransitionKind::cut:
    case TransitionKind::flash:
        break;
    }
    return p < 0.5 ? OverlayOpacity{1, 0} : OverlayOpacity{0, 1};
}

namespace TransitionCurve {

using namespace Easing;

double dipMix(double p) {
    p = clamp01(p);
    // Jumps from nearly 1 back to 0 at p = 0.5, because the second half measures the way out of
    // black. A caller has to turn the value round there, as render does with 1 - amount.
    return p < 0.5 ? smoothstep(clamp01(2 * p)) : smoothstep(clamp01(2 * p - 1));
}

// A triangle raised to the power 1.5, which holds the light back at first: p = 0.25 gives 0.5^1.5,
// about 0.35. Limiting p keeps the base from going negative, where pow would give NaN.
double flashLevel(double p) { return std::pow(1 - std::abs(2 * clamp01(p) - 1), 1.5); }

double whipShift(double p) { return quintic(clamp01(p)); }

// Peaks at 3% of the width: 57.6 pixels for a width of 1920.
double whipBlurRadius(double p, double width) { return sineSquared(clamp01(p)) * width * 0.03; }

std::pair<double, double> zoomScales(double p) {
    const double e = quintic(clamp01(p));
    // One eased value drives both scales, so their sum stays 3.6; with e = 0.5 both pictures are
    // enlarged 1.8 times.
    return {1 + 1.6 * e, 1 + 1.6 * (1 - e)};
}

double zoomMix(double p) { return smoothstep(clamp01((clamp01(p) - 0.35) / 0.3)); }

double zoomBlurAmount(double p, double width) { return sineSquared(clamp01(p)) * width * 0.02; }

}  // namespace TransitionCurve

ClipTransition::ClipTransition(TransitionKind kind, std::optional<double> duration) : kind_(kind) {
    // Leaves duration_ at its initial 0, so two cuts compare equal whatever length was passed.
    if (kind == TransitionKind::cut) return;
    duration_ = limitedDuration(duration.value_or(defaultDuration(kind)));
}

std::string ClipTransition::summary() const {
    if (isCut()) return "Cut";
    return std::string(base::title(kind_)) + " " + base::formatted("%.1f", duration_) + " s";
}

std::optional<ClipTransition> ClipTransition::parse(std::string_view text) {
    std::vector<std::string_view> pieces;
    const auto colon = text.find(':');
    for (const auto piece :
         {text.substr(0, colon), colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1)}) {
        // An empty piece is dropped, so "whip:" means whip with its default length.
        if (!piece.empty()) pieces.push_back(base::trimmingSpaces(piece));
    }
    if (pieces.empty()) return std::nullopt;
    const auto kind = transitionKindFromCliName(pieces[0]);
    if (!kind) return std::nullopt;
    if (pieces.size() == 1) return ClipTransition(*kind);
    std::string number(pieces[1]);
    std::erase(number, 's');
    const auto seconds = base::parseNumber(number);
    // Zero, negative lengths and NaN are refused here, while a small positive length passes and is
    // raised by the constructor: "whip:0.05" becomes 0.2 s.
    if (!seconds || !(*seconds > 0)) return std::nullopt;
    return ClipTransition(*kind, *seconds);
}

ClipTransition ClipTransition::fromJson(const base::Json& object) {
    const auto kind = base::json::value<TransitionKind>(object, "kind", TransitionKind::cut);
    // A length stored beside a cut is read but then dropped by the constructor.
    return ClipTransition(kind, base::json::optional<double>(object, "duration"));
}

base::Json ClipTransition::toJson() const {
    base::Json object = base::Json::object();
    base::json::put(object, "kind", kind_);
    if (!isCut()) base::json::put(object, "duration", duration_);
    return object;
}

FrameFade::FrameFade(double start, double end, double total) : total_(total) {
    const double half = total / 2;
    const auto limited = [half](double length) {
        // The outer max comes last, so a negative length or a negative total gives 0. With a total
        // of 4, a fade of 3 becomes 2.
        return std::isnan(length) ? 0 : std::max(std::min(length, half), 0.0);
    };
    start_ = limited(start);
    end_ = limited(end);
}

double FrameFade::level(double t) const {
    const double in = start_ > 0 ? Easing::clamp01(t / start_) : 1;
    if (!(end_ > 0)) return in;
    // Needs no upper limit of its own, because `in` is at most 1. With a total of 10 and an end
    // fade of 2, t = 9.5 gives 0.25; past the end it stays 0.
    return std::min(in, std::max((total_ - t) / end_, 0.0));
}

}  // namespace quarrow
