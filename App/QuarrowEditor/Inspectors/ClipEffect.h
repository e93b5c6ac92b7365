#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Render/ClipEffects.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quarrow::app {

/// The five kinds of effect a clip can be given, in the order of the effects list's add tiles. A speed change
/// is slow motion below speed 1, fast-forward from 1 up.
enum class EffectKind { slowMotion, fastForward, freezeFrame, punchIn, speedRush };

/// The named colours the effect kinds are drawn in; the views turn them into their palette's colours.
enum class EffectColor { orange, teal, cyan, purple, pink };

/// How one kind shows wherever effects appear (the effects list, its editors, clip cards, the trim strip).
struct EffectKindLook {
    std::string_view name;    // "Slow Motion"
    std::string_view symbol;  // a symbol name of Support/Views/Symbols
    EffectColor color;
    std::string_view addHelp;  // the help text of the kind's add tile
};
const EffectKindLook& lookOf(EffectKind kind);
constexpr std::array<EffectKind, 5> kEffectKinds = {EffectKind::slowMotion, EffectKind::fastForward,
                                                    EffectKind::freezeFrame, EffectKind::punchIn,
                                                    EffectKind::speedRush};

/// One effect's bar in the trim strip's effect lanes. `range` is ride seconds; an instant has lower = upper
/// and is drawn as a badge (`resizable` false), a stretch as a bar with end handles.
struct EffectMark {
    base::Uuid id;
    ClosedRange range;
    std::string label;  // drawn inside wide bars; may be empty
    std::string symbol;
    EffectColor color = EffectColor::orange;
    bool resizable = false;
    std::string title;  // the effect's name, for the help text and accessibility

    friend bool operator==(const EffectMark&, const EffectMark&) = default;
};

/// One effect of a clip, whichever of the four lists it sits in: the uniform view the effects list, its
/// editors, the clip cards and the trim strip read. A value: it copies the record.
class ClipEffect {
public:
    using Record = std::variant<SpeedChange, FreezeFrame, PunchIn, SpeedRush>;

    explicit ClipEffect(Record record) : record_(std::move(record)) {}

    const Record& record() const { return record_; }
    const base::Uuid& id() const;
    EffectKind kind() const;
    /// The time that sorting, selection and seeking use: a range's start, an instant's time.
    double start() const;
    /// Start to end for speed changes and rushes; at…at for freezes and punch-ins (a punch-in lasts a while,
    /// but on the source it is an instant).
    ClosedRange range() const;
    bool isRange() const {
        return kind() == EffectKind::slowMotion || kind() == EffectKind::fastForward || kind() == EffectKind::speedRush;
    }

    /// "Slow motion ½×", "Freeze 1.5 s", "Punch-in 1.6×", "Speed rush 80%".
    std::string title() const;
    /// "0:12.0–0:14.0" for a range, "at 0:12.5" for an instant.
    std::string when() const;
    EffectMark mark() const;

    friend bool operator==(const ClipEffect&, const ClipEffect&) = default;

private:
    Record record_;
};

/// The operations on one clip's effects that the effects list, the clip cards, the clip trimmer and the
/// launch options share. Free functions, as `ClipEffects` is the library's record.
namespace clipEffects {

/// Every effect: speed changes, freezes, punch-ins, rushes, each list in its stored order, then stably
/// sorted by start, so equal starts keep that kind order.
std::vector<ClipEffect> all(const ClipEffects& effects);
/// The first effect with that id, in the order of `all`.
std::optional<ClipEffect> find(const ClipEffects& effects, const base::Uuid& id);
/// Takes out every effect with that id, from all four lists.
void remove(ClipEffects& effects, const base::Uuid& id);
/// Moves the first effect with that id (lists searched speeds, freezes, punch-ins, rushes): a range gets
/// `range` as its start and end, an instant its lower bound. Nothing is clamped; an unknown id changes
/// nothing.
void move(ClipEffects& effects, const base::Uuid& id, ClosedRange range);
/// Where a new speed change of `length` seconds fits, starting at `at` within `clip`: pushed past the
/// changes it starts in, cut short by the next one or the clip's end, grown backwards when cut short. None
/// when less than 0.3 s is left. Only speed changes take room.
std::optional<ClosedRange> roomForSpeed(const ClipEffects& effects, double at, ClosedRange clip, double length);

}  // namespace clipEffects

}  // namespace quarrow::app
