/*
 * Turns the effects list's clicks and control values into writes of the clip's effects. Each write
 * takes a copy through the binding's getter, changes it and hands the whole value to the setter,
 * so nothing reaches the clip before that last step. The add methods end in `added`, which stores,
 * selects and shows the new effect, or in `refuse`, which leaves only a note; a freeze close to an
 * existing one selects that instead. The editor setters go through `edit`, which finds the record
 * by type and id and rebuilds it with the changed field.
 */
#include "Inspectors/EffectEdits.h"

#include "ApplicationModel/AppModel.h"
#include "Inspectors/EffectRules.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app {

namespace {

using effectRules::kFreezeMargin;
using effectRules::kNewLength;
using effectRules::kShortestRange;
using effectRules::rounded;

// Picks the list by record type at compile time. The last branch takes whatever type is left, so a
// fifth record type would need a branch of its own.
template <class Effect>
std::vector<Effect>& listOf(ClipEffects& effects) {
    if constexpr (std::is_same_v<Effect, SpeedChange>) {
        return effects.speeds;
    } else if constexpr (std::is_same_v<Effect, FreezeFrame>) {
        return effects.freezes;
    } else if constexpr (std::is_same_v<Effect, PunchIn>) {
        return effects.punches;
    } else {
        return effects.rushes;
    }
}

// The records keep their fields private and check them in their constructors, so a change is a new record
// made from the old one with one field replaced.
struct SpeedFields {
    double start, end, speed, ease;
    static SpeedFields of(const SpeedChange& c) { return {c.start(), c.end(), c.speed(), c.ease()}; }
    // Start, end, speed and ease are all doubles, so a swapped pair here or in `of` would still
    // compile. The same holds for the other field structs, and the id is handed in so that the new
    // record keeps the old one's identity.
    SpeedChange make(const base::Uuid& id) const { return {id, start, end, speed, ease}; }
};
struct FreezeFields {
    double at, hold;
    bool flash;
    static FreezeFields of(const FreezeFrame& f) { return {f.at(), f.hold(), f.flash()}; }
    FreezeFrame make(const base::Uuid& id) const { return {id, at, hold, flash}; }
};
struct PunchFields {
    double at, length, zoom, x, y;
    static PunchFields of(const PunchIn& p) { return {p.at(), p.length(), p.zoom(), p.x(), p.y()}; }
    PunchIn make(const base::Uuid& id) const { return {id, at, length, zoom, x, y}; }
};
struct RushFields {
    double start, end, strength, zoom, darken, x, y, bottom;
    static RushFields of(const SpeedRush& r) {
        return {r.start(), r.end(), r.strength(), r.zoom(), r.darken(), r.x(), r.y(), r.bottom()};
    }
    SpeedRush make(const base::Uuid& id) const { return {id, start, end, strength, zoom, darken, x, y, bottom}; }
};

// Each record type gives a different return type; this works because `if constexpr` drops the
// other branches before `auto` is deduced.
template <class Effect>
auto fieldsOf(const Effect& effect) {
    if constexpr (std::is_same_v<Effect, SpeedChange>) {
        return SpeedFields::of(effect);
    } else if constexpr (std::is_same_v<Effect, FreezeFrame>) {
        return FreezeFields::of(effect);
    } else if constexpr (std::is_same_v<Effect, PunchIn>) {
        return PunchFields::of(effect);
    } else {
        return RushFields::of(effect);
    }
}

}  // namespace

// The model is kept by reference and must outlive this object. The binding's get and set are
// called unchecked and must both be filled; only `show` may be empty.
EffectEdits::EffectEdits(AppModel& model, EffectsBinding effects, EffectInputs inputs, Show show)
    : model_(model), effects_(std::move(effects)), inputs_(std::move(inputs)), show_(std::move(show)) {}

void EffectEdits::setInputs(const EffectInputs& inputs) {
    // This compares with the old inputs, so it has to come before the assignment. A playhead that
    // merely moves within the clip keeps the note.
    if (inputs.playhead.has_value() != inputs_.playhead.has_value()) note_.reset();
    inputs_ = inputs;
}

// The selection is shared by the whole model, so its id may belong to another clip; the search
// then finds nothing and the result is empty.
std::optional<ClipEffect> EffectEdits::selected() const {
    const auto& id = model_.selectedEffectID();
    if (!id) return std::nullopt;
    return clipEffects::find(effects_.get(), *id);
}

// For a clip of 10–20 this gives 10 without a playhead. The clamp holds a new effect inside the
// clip even if the playhead handed in lies outside it.
double EffectEdits::addPoint() const {
    const ClosedRange clip = inputs_.clip;
    return std::clamp(inputs_.playhead.value_or(clip.lower), clip.lower, clip.upper);
}

// The effects are written before the selection, so that the id already names a stored effect when
// the model selects it. `show_` is tested because calling an empty std::function throws.
void EffectEdits::added(ClipEffects effects, const base::Uuid& id, double showAt) {
    effects_.set(std::move(effects));
    model_.setSelectedEffectID(id);
    note_.reset();
    if (show_) show_(showAt);
}

void EffectEdits::add(EffectKind kind) {
    switch (kind) {
    case EffectKind::slowMotion:
        return addSpeed(true);
    case EffectKind::fastForward:
        return addSpeed(false);
    case EffectKind::freezeFrame:
        return addFreeze();
    case EffectKind::punchIn:
        return addPunch();
    case EffectKind::speedRush:
        return addRush();
    }
}

// The new change may start away from the playhead when other changes are in the way, so the
// preview goes to the start of the room found. A slow change gets speed 0.5 and ease 0.4, a fast
// one speed 4 and ease 0.5.
void EffectEdits::addSpeed(bool slow) {
    auto effects = effects_.get();
    const auto room = clipEffects::roomForSpeed(effects, addPoint(), inputs_.clip, kNewLength);
    if (!room) return refuse(effectRules::kNoRoomNote);
    const SpeedChange change(base::Uuid::random(), room->lower, room->upper, slow ? 0.5 : 4.0, slow ? 0.4 : 0.5);
    effects.speeds.push_back(change);
    added(std::move(effects), change.id(), room->lower);
}

void EffectEdits::addFreeze() {
    const double p = addPoint();
    // In a clip no longer than the margin each point is this close to the end, so such a clip
    // takes no freeze.
    if (p >= inputs_.clip.upper - kFreezeMargin) return refuse(effectRules::kFreezeAtEndNote);
    auto effects = effects_.get();
    const auto near = std::ranges::find_if(effects.freezes,
                                           [&](const FreezeFrame& f) { return std::abs(f.at() - p) < kFreezeMargin; });
    // A freeze closer than the margin is selected instead of adding a second one beside it; the
    // effects are not written and the preview stays where it is.
    if (near != effects.freezes.end()) {
        model_.setSelectedEffectID(near->id());
        return;
    }
    const FreezeFrame freeze(base::Uuid::random(), std::max(p, 0.0), 1.5, true);
    effects.freezes.push_back(freeze);
    added(std::move(effects), freeze.id(), p);
}

// There is no refusal here: punch-ins are not checked against each other or against the clip's
// end. A new one has length 1.5, zoom 1.6 and its spot at 0, 0.
void EffectEdits::addPunch() {
    auto effects = effects_.get();
    const PunchIn punch(base::Uuid::random(), addPoint(), 1.5, 1.6, 0, 0);
    effects.punches.push_back(punch);
    added(std::move(effects), punch.id(), punch.at());
}

// With a new length of 2 and a clip of 0–10, a playhead at 9 gives an end of 10 and a start of 8.
// In a clip of 0–1 the start stops at 0 and the rush fills the clip. Other rushes are not looked
// at, so rushes may overlap.
void EffectEdits::addRush() {
    const double p = addPoint();
    const ClosedRange clip = inputs_.clip;
    const double end = std::min(clip.upper, p + kNewLength);
    // Near the clip's end the rush moves back to keep its two seconds.
    const double start = std::max(clip.lower, std::min(p, end - kNewLength));
    // As the start has already moved back as far as the clip allows, this refuses only when the
    // clip itself is too short.
    if (end - start < kShortestRange) return refuse(effectRules::kShortClipNote);
    auto effects = effects_.get();
    // Only the spot's x, y and bottom come from the clip's blur look; strength, zoom and darken
    // start at the fixed values below.
    const EdgeBlur& spot = inputs_.blurStart;
    const SpeedRush rush(base::Uuid::random(), start, end, 0.8, 1.06, 0.3, spot.x(), spot.y(), spot.bottom());
    effects.rushes.push_back(rush);
    added(std::move(effects), rush.id(), start);
}

void EffectEdits::click(const base::Uuid& id) {
    if (model_.selectedEffectID() == id) {
        model_.setSelectedEffectID(std::nullopt);
        return;
    }
    const auto effect = clipEffects::find(effects_.get(), id);
    // An id that this clip does not have leaves the current selection as it is.
    if (!effect) return;
    model_.setSelectedEffectID(id);
    if (show_) show_(effect->start());
}

// The caller names the record type, and only that type's list is searched, so the id of another
// kind of effect changes nothing. In that case the setter is not called at all. Rebuilding through
// `make` sends each edit through the record's constructor and its checks.
template <class Effect, class Change>
void EffectEdits::edit(const base::Uuid& id, Change change) {
    auto effects = effects_.get();
    auto& list = listOf<Effect>(effects);
    const auto found = std::ranges::find(list, id, &Effect::id);
    if (found == list.end()) return;
    auto fields = fieldsOf(*found);
    change(fields);
    *found = fields.make(id);
    effects_.set(std::move(effects));
}

void EffectEdits::setSpeed(const base::Uuid& id, double speed) {
    edit<SpeedChange>(id, [&](SpeedFields& f) { f.speed = speed; });
}

void EffectEdits::setEase(const base::Uuid& id, double ease) {
    edit<SpeedChange>(id, [&](SpeedFields& f) { f.ease = rounded(ease, 10); });
}

void EffectEdits::setHold(const base::Uuid& id, double hold) {
    edit<FreezeFrame>(id, [&](FreezeFields& f) { f.hold = rounded(hold, 10); });
}

void EffectEdits::setFlash(const base::Uuid& id, bool flash) {
    edit<FreezeFrame>(id, [&](FreezeFields& f) { f.flash = flash; });
}

void EffectEdits::setPunchZoom(const base::Uuid& id, double zoom) {
    edit<PunchIn>(id, [&](PunchFields& f) { f.zoom = rounded(zoom, 20); });
}

void EffectEdits::setPunchLength(const base::Uuid& id, double length) {
    edit<PunchIn>(id, [&](PunchFields& f) { f.length = rounded(length, 10); });
}

// These are two edits, so the binding's setter runs twice, and the second edit reads back what the
// first one wrote.
void EffectEdits::setPunchSpot(const base::Uuid& id, double x, double y) {
    edit<PunchIn>(id, [&](PunchFields& f) { f.x = x; });
    edit<PunchIn>(id, [&](PunchFields& f) { f.y = y; });
}

void EffectEdits::setRushStrength(const base::Uuid& id, double strength) {
    edit<SpeedRush>(id, [&](RushFields& f) { f.strength = rounded(strength, 20); });
}

void EffectEdits::setRushZoom(const base::Uuid& id, double zoom) {
    edit<SpeedRush>(id, [&](RushFields& f) { f.zoom = rounded(zoom, 100); });
}

void EffectEdits::setRushDarken(const base::Uuid& id, double darken) {
    edit<SpeedRush>(id, [&](RushFields& f) { f.darken = rounded(darken, 20); });
}

void EffectEdits::setRushBottom(const base::Uuid& id, double bottom) {
    edit<SpeedRush>(id, [&](RushFields& f) { f.bottom = rounded(bottom, 20); });
}

void EffectEdits::setRushSpot(const base::Uuid& id, double x, double y) {
    edit<SpeedRush>(id, [&](RushFields& f) { f.x = x; });
    edit<SpeedRush>(id, [&](RushFields& f) { f.y = y; });
}

// Each bound is its own edit and its own write. Both callers pass one bound unchanged and keep the
// other at least kShortestRange away from it, so the start stays before the end between the two
// writes. An id that is not a speed change's is tried as a rush's.
void EffectEdits::setRange(const base::Uuid& id, double start, double end) {
    // Binding a reference to a member of the returned temporary keeps the whole temporary alive
    // until the function ends.
    const auto& speeds = effects_.get().speeds;
    if (std::ranges::find(speeds, id, &SpeedChange::id) != speeds.end()) {
        edit<SpeedChange>(id, [&](SpeedFields& f) { f.start = start; });
        edit<SpeedChange>(id, [&](SpeedFields& f) { f.end = end; });
        return;
    }
    edit<SpeedRush>(id, [&](RushFields& f) { f.start = start; });
    edit<SpeedRush>(id, [&](RushFields& f) { f.end = end; });
}

// For a range of 4–6 and a playhead at 5.9, the 0.3 s minimum puts the start at 5.7, while the
// preview still goes to 5.9. A playhead at 3 stretches the range to 3–6.
void EffectEdits::startHere(const base::Uuid& id) {
    const auto effect = clipEffects::find(effects_.get(), id);
    if (!inputs_.playhead || !effect || !effect->isRange()) return;
    const double p = *inputs_.playhead;
    const ClosedRange span = effect->range();
    setRange(id, std::min(span.upper - kShortestRange, p), span.upper);
    if (show_) show_(p);
}

// For a range of 4–6, a playhead at 4.1, or anywhere before the start, puts the end at 4.3.
void EffectEdits::endHere(const base::Uuid& id) {
    const auto effect = clipEffects::find(effects_.get(), id);
    if (!inputs_.playhead || !effect || !effect->isRange()) return;
    const ClosedRange span = effect->range();
    setRange(id, span.lower, std::max(span.lower + kShortestRange, *inputs_.playhead));
    if (show_) show_(span.lower);
}

// The kind is looked up first because `edit` does not report a miss; without this, a range effect
// or an unknown id would still move the preview.
void EffectEdits::moveHere(const base::Uuid& id) {
    if (!inputs_.playhead) return;
    const double p = *inputs_.playhead;
    const auto effects = effects_.get();
    if (std::ranges::find(effects.freezes, id, &FreezeFrame::id) != effects.freezes.end()) {
        edit<FreezeFrame>(id, [&](FreezeFields& f) { f.at = p; });
    } else if (std::ranges::find(effects.punches, id, &PunchIn::id) != effects.punches.end()) {
        edit<PunchIn>(id, [&](PunchFields& f) { f.at = p; });
    } else {
        return;
    }
    if (show_) show_(p);
}

// The selection is cleared whichever effect it named, and the write takes place even when the clip
// has no effect with this id.
void EffectEdits::remove(const base::Uuid& id) {
    auto effects = effects_.get();
    clipEffects::remove(effects, id);
    effects_.set(std::move(effects));
    model_.setSelectedEffectID(std::nullopt);
}

}  // namespace quarrow::app
