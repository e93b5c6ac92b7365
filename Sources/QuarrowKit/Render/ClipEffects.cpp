/*
 * Prepares, compares and stores the effect lists of a clip. Effects are matched by id when an edit
 * is named, so their order plays no part there. Nothing here alters an existing value: sorting
 * works on a copy, and reading builds a new object. `fromJson` and `toJson` must use the same four
 * keys, or stored effects would be lost on reading.
 */
#include "QuarrowKit/Render/ClipEffects.h"

#include "Platform/Foundation/Json.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace quarrow {
namespace {

// The title for one list when it changed: the first added, else the first removed, else the first
// changed element, labelled by `label` of that element.
template <class Effect, class Label>
std::optional<std::string> listChange(const std::vector<Effect>& old, const std::vector<Effect>& now, Label label) {
    const auto findIn = [](const std::vector<Effect>& list, const base::Uuid& id) {
        return std::find_if(list.begin(), list.end(), [&](const Effect& effect) { return effect.id() == id; });
    };
    // When several effects were added, only the first in list order is named. If every id is
    // already in `old`, as with duplicates, the search falls through to the comparison below.
    if (now.size() > old.size()) {
        for (const auto& effect : now) {
            if (findIn(old, effect.id()) == old.end()) return "Add " + std::string(label(effect));
        }
    }
    if (now.size() < old.size()) {
        for (const auto& effect : old) {
            if (findIn(now, effect.id()) == now.end()) return "Remove " + std::string(label(effect));
        }
    }
    // Lists of equal length get here directly, so an effect replaced by one with another id is
    // titled as a change.
    for (const auto& effect : now) {
        const auto before = findIn(old, effect.id());
        if (before == old.end() || !(*before == effect)) return "Change " + std::string(label(effect));
    }
    return std::nullopt;
}

// The readable elements of one stored list; an element that cannot be read is left out on its own.
template <class Effect>
std::vector<Effect> readableEffects(const base::Json& object, std::string_view key) {
    std::vector<Effect> effects;
    const base::Json* list = base::json::member(object, key);
    if (!list || !list->is_array()) return effects;
    for (const auto& element : *list) {
        // The `try` sits inside the loop so that reading goes on after a bad element. Exceptions
        // other than `base::DataError` still end the whole read.
        try {
            effects.push_back(base::json::as<Effect>(element));
        } catch (const base::DataError&) {
            // Dropped alone: the rest of the user's effects are still good.
        }
    }
    return effects;
}

// A missing key reads back as an empty list, so leaving it out loses nothing.
template <class Effect>
void putList(base::Json& object, const std::string& key, const std::vector<Effect>& list) {
    if (!list.empty()) base::json::put(object, key, list);
}

}  // namespace

bool ClipEffects::isEmpty() const { return speeds.empty() && freezes.empty() && punches.empty() && rushes.empty(); }

bool ClipEffects::changesTime() const { return !speeds.empty() || !freezes.empty(); }

std::size_t ClipEffects::count() const { return speeds.size() + freezes.size() + punches.size() + rushes.size(); }

std::vector<SpeedChange> ClipEffects::orderedSpeeds(double limit) const {
    std::vector<SpeedChange> sorted = speeds;
    // Stable, so of two changes with the same start the one added first keeps its place and the
    // other is cut.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SpeedChange& a, const SpeedChange& b) { return a.start() < b.start(); });
    std::vector<SpeedChange> kept;
    for (const auto& change : sorted) {
        // Changes at 2–5 and 4–8 become 2–5 and 5–8. One lying wholly inside the kept one before
        // it, such as 4–6 within 2–8, gets a negative length and fails the test below. A dropped
        // change never moves the boundary, as only `kept` is consulted.
        const double start = std::max({0.0, kept.empty() ? 0.0 : kept.back().end(), change.start()});
        const double end = std::min(limit, change.end());
        if (end - start >= 0.05 && std::abs(change.speed() - 1) > 0.001) {
            kept.emplace_back(change.id(), start, end, change.speed(), change.ease());
        }
    }
    return kept;
}

std::string ClipEffects::changeName(const ClipEffects& old) const {
    // The label comes from the effect `listChange` picks: the old one for a removal, the new one
    // otherwise. Slow motion turned into fast-forward is therefore "Change Fast-Forward".
    const auto speedLabel = [](const SpeedChange& change) {
        return change.isSlow() ? std::string_view("Slow Motion") : std::string_view("Fast-Forward");
    };
    // Builds a labeller that ignores its argument, so one lambda serves three effect types. The
    // views it holds point at string literals, which outlive it.
    const auto fixedLabel = [](std::string_view label) { return [label](const auto&) { return label; }; };
    if (auto title = listChange(old.speeds, speeds, speedLabel)) return *title;
    if (auto title = listChange(old.freezes, freezes, fixedLabel("Freeze Frame"))) return *title;
    if (auto title = listChange(old.punches, punches, fixedLabel("Punch-In"))) return *title;
    if (auto title = listChange(old.rushes, rushes, fixedLabel("Speed Rush"))) return *title;
    return "Change Effects";
}

ClipEffects ClipEffects::fromJson(const base::Json& object) {
    if (!object.is_object()) base::json::fail("an object", object);
    // The values fill the members in the order of their declaration, so this order must follow the
    // struct's.
    return {readableEffects<SpeedChange>(object, "speeds"), readableEffects<FreezeFrame>(object, "freezes"),
            readableEffects<PunchIn>(object, "punches"), readableEffects<SpeedRush>(object, "rushes")};
}

base::Json ClipEffects::toJson() const {
    base::Json object = base::Json::object();
    putList(object, "speeds", speeds);
    putList(object, "freezes", freezes);
    putList(object, "punches", punches);
    putList(object, "rushes", rushes);
    return object;
}

}  // namespace quarrow
