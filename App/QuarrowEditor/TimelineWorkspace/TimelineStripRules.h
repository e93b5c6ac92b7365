#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Render/MontageTiming.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// The clip strip under the timeline preview, without pixels: what each card shows of the schedule and
/// the playhead, and where a dropped card lands. Every value is derived afresh from the model, the
/// schedule and the playhead; the strip keeps nothing of its own. GUI thread only.
namespace clipstrip {

/// Points per second of play length, and the narrowest and widest card.
inline constexpr double kPointsPerSecond = 4;
inline constexpr double kMinCardWidth = 130;
inline constexpr double kMaxCardWidth = 300;

/// A card's width for its play length.
double cardWidth(double plays);

/// The clip the playhead is in: the schedule's clip at that time (the last whose cut, the middle of its
/// incoming overlap, lies at or before the playhead); none for an empty schedule.
std::optional<std::size_t> playingIndex(const MontageTiming& timing, double playhead);

/// One card of the strip.
struct Card {
    std::size_t index = 0;
    base::Uuid clipID;
    /// Seconds the clip plays on the timeline: the schedule's, else the clip's own range.
    double plays = 0;
    bool selected = false;
    /// How much of the clip has played, 0 … 1, on the playing clip's card only.
    std::optional<double> progress;

    friend bool operator==(const Card&, const Card&) = default;
};

/// The cards of `clips` in timeline order. A schedule older than the clips (a rebuild not yet done) gives
/// the clips it does not cover their own range and no progress.
std::vector<Card> cards(const std::vector<TimelineClip>& clips, const MontageTiming& timing, double playhead,
                        const std::optional<base::Uuid>& selected);

/// The clip a drop moves: the first dropped text read as a clip id; none (the drop is refused) for no
/// text, a text that is not an id, or the id of the card dropped on (`target`; none for the add tile).
std::optional<base::Uuid> droppedClip(const std::vector<std::string>& texts, const std::optional<base::Uuid>& target);

/// A drop on the card of `target`, or on the add tile when none: moves the dropped clip in front of the
/// target (or last), and tells whether the drop is taken. An id of no timeline clip is taken and changes
/// nothing.
bool drop(AppModel& model, const std::vector<std::string>& texts, const std::optional<base::Uuid>& target);

/// The add tile's help text.
inline constexpr const char* kAddTileHelp = "Add clips from the Edit tab (A)";

/// A clip of a ride or photo the project keeps without its file: it stays on its timeline as a placeholder of its
/// length, where every save writes it, so that the timeline shows its timing and why it is short of it.
struct KeptCard {
    std::size_t after = 0;  // the working timeline's clips before it
    std::string name;       // its ride's or photo's
    double length = 0;      // seconds it played
    std::string caption;    // "Kept · 0:04"
    std::string help;

    friend bool operator==(const KeptCard&, const KeptCard&) = default;
};
/// The placeholders of the working timeline, in order.
std::vector<KeptCard> keptCards(const AppModel& model);

}  // namespace clipstrip

}  // namespace quarrow::app
