/*
 * Gives a clip's four separate effect lists one common face, and finds, removes, moves and places
 * effects in them. Each ClipEffect holds a copy of one record in a variant; kind, range and title
 * are worked out from it on each call, and the time text and strip mark build on those. The
 * clipEffects functions work on the lists themselves: `all` merges them into sorted copies and
 * `find` searches that, while `remove` and `move` change the caller's ClipEffects in place. A
 * ClipEffect taken before such a change keeps the old record.
 */
#include "Inspectors/ClipEffect.h"

#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarrow::app {

namespace {

// Joins one lambda per record type into a single visitor. A record type added to the variant
// without a matching lambda stops the build.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// `lookOf` indexes this table by the enum's numeric value, so the rows must stay in the order of
// EffectKind.
constexpr std::array<EffectKindLook, 5> kLooks = {{
    {"Slow Motion", "tortoise.fill", EffectColor::orange,
     "Slow the next 2 seconds to half speed (or less), from the playhead"},
    {"Fast-Forward", "hare.fill", EffectColor::teal, "Speed the next 2 seconds up, from the playhead"},
    {"Freeze Frame", "snowflake", EffectColor::cyan, "Hold the frame at the playhead for a moment"},
    {"Punch-In", "plus.magnifyingglass", EffectColor::purple, "Zoom in quickly at the playhead, and back out"},
    {"Speed Rush", "wind", EffectColor::pink,
     "Blur the edges for the next 2 seconds, as if rushing past, from the playhead"},
}};

// Tolerance of the room search: a change that starts where the search point lies counts as reached.
constexpr double kTouch = 1e-9;
// A new speed change is worth adding only from this length.
constexpr double kShortestSpeed = 0.3;

// Swaps the first record with this id for the one `moved` builds from it. The result tells `move`
// whether to go on to the next list.
template <class Effect>
bool moveIn(std::vector<Effect>& list, const base::Uuid& id, const auto& moved) {
    const auto found = std::ranges::find(list, id, &Effect::id);
    if (found == list.end()) return false;
    *found = moved(*found);
    return true;
}

}  // namespace

const EffectKindLook& lookOf(EffectKind kind) { return kLooks[static_cast<std::size_t>(kind)]; }

const base::Uuid& ClipEffect::id() const {
    // The spelled-out return type keeps this a reference into record_; a deduced one would return
    // a copy and leave id() referring to a dead temporary.
    return std::visit([](const auto& effect) -> const base::Uuid& { return effect.id(); }, record_);
}

// A speed change's kind is not stored but follows its speed, so an edit of the speed can also
// change its symbol and colour.
EffectKind ClipEffect::kind() const {
    return std::visit(
        Overloaded{
            [](const SpeedChange& c) { return c.isSlow() ? EffectKind::slowMotion : EffectKind::fastForward; },
            [](const FreezeFrame&) { return EffectKind::freezeFrame; },
            [](const PunchIn&) { return EffectKind::punchIn; },
            [](const SpeedRush&) { return EffectKind::speedRush; },
        },
        record_);
}

double ClipEffect::start() const { return range().lower; }

ClosedRange ClipEffect::range() const {
    return std::visit(Overloaded{
                          [](const SpeedChange& c) {
                              return ClosedRange{c.start(), c.end()};
                          },
                          [](const FreezeFrame& f) {
                              return ClosedRange{f.at(), f.at()};
                          },
                          [](const PunchIn& p) {
                              return ClosedRange{p.at(), p.at()};
                          },
                          [](const SpeedRush& r) {
                              return ClosedRange{r.start(), r.end()};
                          },
                      },
                      record_);
}

// std::visit needs the same return type from each lambda, here std::string. The rush percentage is
// rounded, not cut off: a strength of 0.29 times 100 comes out just under 29 and still reads 29%.
std::string ClipEffect::title() const {
    return std::visit(
        Overloaded{
            [](const SpeedChange& c) {
                return (c.isSlow() ? "Slow motion " : "Fast-forward ") + SpeedChange::format(c.speed());
            },
            [](const FreezeFrame& f) { return base::formatted("Freeze %.1f s", f.hold()); },
            [](const PunchIn& p) { return base::formatted("Punch-in %.1f\u00d7", p.zoom()); },
            [](const SpeedRush& r) { return "Speed rush " + std::to_string(std::lround(r.strength() * 100)) + "%"; },
        },
        record_);
}

std::string ClipEffect::when() const {
    const ClosedRange span = range();
    if (isRange()) return TimeFormat::clock(span.lower, true) + "\u2013" + TimeFormat::clock(span.upper, true);
    return "at " + TimeFormat::clock(span.lower, true);
}

// The label stays empty for freezes and punch-ins. The returned values must follow the field order
// of EffectMark.
EffectMark ClipEffect::mark() const {
    const EffectKindLook& look = lookOf(kind());
    std::string label;
    if (const auto* change = std::get_if<SpeedChange>(&record_)) label = SpeedChange::format(change->speed());
    if (std::holds_alternative<SpeedRush>(record_)) label = "Rush";
    return {id(), range(), std::move(label), std::string(look.symbol), look.color, isRange(), title()};
}

namespace clipEffects {

std::vector<ClipEffect> all(const ClipEffects& effects) {
    std::vector<ClipEffect> list;
    list.reserve(effects.count());
    for (const auto& e : effects.speeds) list.emplace_back(e);
    for (const auto& e : effects.freezes) list.emplace_back(e);
    for (const auto& e : effects.punches) list.emplace_back(e);
    for (const auto& e : effects.rushes) list.emplace_back(e);
    std::ranges::stable_sort(list, {}, &ClipEffect::start);
    return list;
}

std::optional<ClipEffect> find(const ClipEffects& effects, const base::Uuid& id) {
    // The list is a temporary made of copies, so the match can be moved out without touching
    // `effects`.
    for (auto& effect : all(effects))
        if (effect.id() == id) return std::move(effect);
    return std::nullopt;
}

void remove(ClipEffects& effects, const base::Uuid& id) {
    const auto drop = [&](auto& list) { std::erase_if(list, [&](const auto& e) { return e.id() == id; }); };
    drop(effects.speeds);
    drop(effects.freezes);
    drop(effects.punches);
    drop(effects.rushes);
}

// Records are rebuilt rather than changed, so each constructor call must hand over the old id and
// the fields that do not move. The search stops at the first list that has the id.
void move(ClipEffects& effects, const base::Uuid& id, ClosedRange range) {
    if (moveIn(effects.speeds, id, [&](const SpeedChange& c) {
            return SpeedChange(c.id(), range.lower, range.upper, c.speed(), c.ease());
        }))
        return;
    if (moveIn(effects.freezes, id,
               [&](const FreezeFrame& f) { return FreezeFrame(f.id(), range.lower, f.hold(), f.flash()); }))
        return;
    if (moveIn(effects.punches, id,
               [&](const PunchIn& p) { return PunchIn(p.id(), range.lower, p.length(), p.zoom(), p.x(), p.y()); }))
        return;
    moveIn(effects.rushes, id, [&](const SpeedRush& r) {
        return SpeedRush(r.id(), range.lower, range.upper, r.strength(), r.zoom(), r.darken(), r.x(), r.y(),
                         r.bottom());
    });
}

std::optional<ClosedRange> roomForSpeed(const ClipEffects& effects, double at, ClosedRange clip, double length) {
    double s = std::clamp(at, clip.lower, clip.upper);
    std::vector<SpeedChange> sorted = effects.speeds;
    std::ranges::stable_sort(sorted, {}, &SpeedChange::start);
    // One pass is enough only because the copy is sorted: with changes at 2–4 and 4–6, a start of
    // 3 goes to 4 and then on to 6.
    for (const auto& change : sorted)
        if (change.start() <= s + kTouch) s = std::max(s, change.end());
    double next = clip.upper;
    for (const auto& change : effects.speeds)
        if (change.start() > s + kTouch) next = std::min(next, change.start());
    // A change that runs past the clip's end can leave s beyond this end; the length is then
    // negative and the last test refuses it.
    const double end = std::min({clip.upper, next, s + length});
    if (end - s < length) {
        // The clip's start bounds it anyway, so the latest end before s needs no "none" case of its own.
        double previous = clip.lower;
        for (const auto& change : effects.speeds)
            if (change.end() <= s + kTouch) previous = std::max(previous, change.end());
        s = std::max(previous, end - length);
    }
    if (end - s >= kShortestSpeed) return ClosedRange{s, end};
    return std::nullopt;
}

}  // namespace clipEffects

}  // namespace quarrow::app
