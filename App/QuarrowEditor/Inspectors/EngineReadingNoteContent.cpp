/*
 * Builds the engine note as a plain value from the rides and the engine queue, keeping nothing
 * between calls. The queue is first narrowed to the jobs whose id is that of a given ride. The
 * checks then run in a fixed order and the first that applies returns, so the fields that belong
 * to a later kind keep their defaults.
 */
#include "Inspectors/EngineReadingNoteContent.h"

#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/CheckedCast.h"
#include "QuarrowKit/Core/CountText.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app {

namespace {

// NaN is caught first because `std::clamp` would pass it through: its comparisons are all false
// for NaN.
double held(double progress) { return std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0); }

}  // namespace

int progressPercent(double progress) { return base::clampedRound<int>(held(progress) * 100); }

EngineReadingNoteContent EngineReadingNoteContent::make(const std::vector<std::shared_ptr<RideItem>>& rides,
                                                        const std::vector<EngineJob>& jobs) {
    const auto isOneOfRides = [&](const base::Uuid& id) {
        // Null entries in `rides` are passed over here and in the checks below.
        return std::any_of(rides.begin(), rides.end(), [&](const auto& ride) { return ride && ride->id() == id; });
    };
    std::vector<const EngineJob*> ours;
    for (const EngineJob& job : jobs) {
        // These point into `jobs`, which must stay unchanged while they are in use.
        if (isOneOfRides(job.id)) ours.push_back(&job);
    }

    EngineReadingNoteContent note;
    if (!ours.empty()) {
        // With several matching jobs, the first in queue order is shown.
        const EngineJob& job = *ours.front();
        note.kind = Kind::progress;
        note.progress = held(job.progress);
        note.text =
            "Reading the engine sound of " + job.name + "… " + std::to_string(progressPercent(job.progress)) + "%";
        return note;
    }

    for (const auto& ride : rides) {
        if (ride && !ride->engine()) note.missing.push_back(ride);
    }
    if (!note.missing.empty()) {
        note.kind = Kind::missing;
        // The verb agrees with the number missing, not with the total: 1 of 3 takes "has", 2 of 3
        // takes "have".
        note.text = rides.size() == 1 ? "This ride has no engine reading yet."
                                      : std::to_string(note.missing.size()) + " of " + countText(rides.size(), "ride") +
                                            (note.missing.size() == 1 ? " has" : " have") + " no engine reading yet.";
        return note;
    }

    // By now every non-null ride has a reading; a single one with unnamed gears is enough for the
    // note.
    if (std::any_of(rides.begin(), rides.end(),
                    [](const auto& ride) { return ride && ride->engine() && !ride->engine()->gearsNamed(); })) {
        note.kind = Kind::gearsUnnamed;
        note.text =
            "Gears are numbered in the order they were found (1 = lowest used). Say which gear you were in somewhere "
            "(Engine tab ▸ Gear Here Is), or add the bike's gearing in Settings ▸ Bikes and analyze again, to show "
            "its real gears.";
    }
    return note;
}

}  // namespace quarrow::app
