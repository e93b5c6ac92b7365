#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Core/ClosedRange.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quarrow {

/// The kinds of cut between two montage clips, in the order the pickers list them; the stored text is
/// the raw value ("dip-to-black" for `dipToBlack`).
enum class TransitionKind { cut, dissolve, dipToBlack, flash, whip, zoom };

constexpr std::array<base::EnumCase<TransitionKind>, 6> enumCases(TransitionKind) {
    return {{{TransitionKind::cut, "cut", "Cut"},
             {TransitionKind::dissolve, "dissolve", "Dissolve"},
             {TransitionKind::dipToBlack, "dip-to-black", "Dip to Black"},
             {TransitionKind::flash, "flash", "Flash"},
             {TransitionKind::whip, "whip", "Whip"},
             {TransitionKind::zoom, "zoom", "Zoom"}}};
}

/// The lengths a transition other than a cut can have, in seconds.
inline constexpr ClosedRange kTransitionDurationRange{0.2, 2.0};

/// One sentence on when to use the kind.
std::string_view help(TransitionKind kind);
/// The name of the kind's symbol in the icon set.
std::string_view symbol(TransitionKind kind);
/// Seconds; 0 for a cut.
double defaultDuration(TransitionKind kind);
/// A kind from a loosely typed name ("Dip To Black", "crossfade", "whip pan"): lower-cased, "_" and blanks
/// as "-", then compared exactly with the kind's accepted words; nothing otherwise.
std::optional<TransitionKind> transitionKindFromCliName(std::string_view name);

/// How strongly the outgoing and the incoming clip's widget overlays show during a transition.
struct OverlayOpacity {
    double out = 1;
    double in = 0;

    friend bool operator==(const OverlayOpacity&, const OverlayOpacity&) = default;
};

/// The overlays' opacities at a transition progress (0 all outgoing … 1 all incoming); the progress is
/// limited to 0 … 1.
OverlayOpacity overlayOpacity(TransitionKind kind, double progress);

/// The curves that shape a transition's picture over its progress p (0 … 1, limited by each function).
/// `width` is the width in pixels of the area the transition fills.
namespace TransitionCurve {

/// A dip to black: how far the picture has gone into black (p < 0.5, from the outgoing picture) or come
/// back out of it (p ≥ 0.5, into the incoming picture); fully black at p = 0.5.
double dipMix(double p);
/// A flash: the strength of the white, 0 at both ends and 1 at p = 0.5, where the picture is pure white.
double flashLevel(double p);
/// A whip: how far the pictures have slid, as a fraction of the width.
double whipShift(double p);
/// A whip: the horizontal motion blur's radius in pixels; worth drawing above 0.5.
double whipBlurRadius(double p, double width);
/// A zoom: the enlargement of the outgoing picture (1 → 2.6) and of the incoming one (2.6 → 1).
std::pair<double, double> zoomScales(double p);
/// A zoom: how much of the incoming picture shows; the change happens between p = 0.35 and 0.65.
double zoomMix(double p);
/// A zoom: the zoom blur's amount; worth drawing above 0.5.
double zoomBlurAmount(double p, double width);

}  // namespace TransitionCurve

/// The transition into a clip. A cut lasts 0 s; every other kind lasts 0.2 … 2.0 s, which its one
/// constructor and its reader keep.
class ClipTransition {
public:
    /// The plain cut.
    ClipTransition() = default;
    /// A cut gets 0 whatever was given; another kind without a length gets its default, and a length
    /// is limited to 0.2 … 2.0 s (a length that is not a number to 0.2 s).
    explicit ClipTransition(TransitionKind kind, std::optional<double> duration = std::nullopt);

    static ClipTransition cut() { return {}; }

    TransitionKind kind() const { return kind_; }
    double duration() const { return duration_; }
    bool isCut() const { return kind_ == TransitionKind::cut; }

    /// "Cut", or the title and the length: "Dissolve 0.8 s".
    std::string summary() const;

    /// A transition typed as "whip:0.3s", "Dip to black", "zoom : 1": a kind's name, and optionally ":"
    /// and a length in seconds above 0 (an "s" may follow the number); nothing for anything else.
    static std::optional<ClipTransition> parse(std::string_view text);

    /// "kind" is always written and "duration" unless the kind is a cut. Both are optional when read (a
    /// missing kind is a cut) and the length is limited as by the constructor; an unknown kind or a value
    /// of the wrong type throws `base::DataError`.
    static ClipTransition fromJson(const base::Json& object);
    base::Json toJson() const;

    friend bool operator==(const ClipTransition&, const ClipTransition&) = default;

private:
    TransitionKind kind_ = TransitionKind::cut;
    double duration_ = 0;  // seconds
};

/// The fade in from black at a film's start and out to black at its end. The two fades never overlap:
/// each lasts at most half the film.
class FrameFade {
public:
    /// Lengths and the film's duration in seconds; each length is limited to 0 … total / 2.
    FrameFade(double start, double end, double total);

    double start() const { return start_; }
    double end() const { return end_; }

    bool isNone() const { return start_ <= 0 && end_ <= 0; }
    /// The brightness factor of the frame at film time t: 0 black … 1 untouched.
    double level(double t) const;

    friend bool operator==(const FrameFade&, const FrameFade&) = default;

private:
    double start_;
    double end_;
    double total_;
};

}  // namespace quarrow
