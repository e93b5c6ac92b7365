/*
 * Works out what the clip strip shows and what a drop on it does. Clips and schedule are matched
 * by position, so `cards` checks each index against the schedule before reading it. Kept clips
 * come as a list of their own, whose `after` tells how many working clips stand before each
 * placeholder. Only `drop` changes the model, and only once `droppedClip` has accepted the text.
 */
#include "TimelineWorkspace/TimelineStripRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app::clipstrip {

// At 4 points a second, 50 s gives 200 points; 32.5 s or less gives 130, and 75 s or more gives
// 300.
double cardWidth(double plays) {
    const double width = plays * kPointsPerSecond;
    // NaN (a clip of no length on a broken schedule) falls to the narrowest card.
    return std::min(std::max(std::isnan(width) ? kMinCardWidth : width, kMinCardWidth), kMaxCardWidth);
}

std::optional<std::size_t> playingIndex(const MontageTiming& timing, double playhead) { return timing.index(playhead); }

std::vector<Card> cards(const std::vector<TimelineClip>& clips, const MontageTiming& timing, double playhead,
                        const std::optional<base::Uuid>& selected) {
    const auto playing = playingIndex(timing, playhead);
    std::vector<Card> result;
    result.reserve(clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const TimelineClip& clip = clips[i];
        Card card;
        card.index = i;
        card.clipID = clip.id;
        // With two durations for three clips, the third falls back to its own range: 12 s to 20 s
        // plays 8 s.
        card.plays = i < timing.durations.size() ? timing.durations[i] : clip.end - clip.start;
        card.selected = selected == clip.id;
        // A clip that starts at 10 s and plays 4 s shows 0.25 with the playhead at 11 s. The clamp
        // holds a playhead outside the clip's span to the ends, and a zero length gives 0 instead
        // of a division by zero.
        if (playing == i && i < timing.starts.size() && i < timing.durations.size()) {
            const double length = timing.durations[i];
            card.progress = length > 0 ? std::clamp((playhead - timing.starts[i]) / length, 0.0, 1.0) : 0.0;
        }
        result.push_back(card);
    }
    return result;
}

std::optional<base::Uuid> droppedClip(const std::vector<std::string>& texts, const std::optional<base::Uuid>& target) {
    if (texts.empty()) return std::nullopt;
    const auto id = base::Uuid::parse(texts.front());
    // Without a target the comparison is false for a parsed id, so the add tile takes any id.
    if (!id || id == target) return std::nullopt;
    return id;
}

bool drop(AppModel& model, const std::vector<std::string>& texts, const std::optional<base::Uuid>& target) {
    const auto id = droppedClip(texts, target);
    if (!id) return false;
    TimelineSet::of(model).moveClip(*id, target);
    return true;
}

std::vector<KeptCard> keptCards(const AppModel& model) {
    const auto& left = ProjectSession::of(model).leftOut();
    const auto& opened = left.opened();
    std::vector<KeptCard> cards;
    // The photo and ride numbers index the opened project's lists. Each is checked for below zero
    // before the cast to an unsigned type, then against the list's size; when neither fits, the
    // name stays empty.
    for (const auto& kept : left.keptClips(model.activeTimelineID(), model.timeline().size(), model.leftOutIDs())) {
        KeptCard card;
        card.after = kept.after;
        if (kept.clip.photo && *kept.clip.photo >= 0 &&
            static_cast<std::size_t>(*kept.clip.photo) < opened.photos.size())
            card.name = opened.photos[static_cast<std::size_t>(*kept.clip.photo)].url().stem().string();
        else if (kept.clip.ride && *kept.clip.ride >= 0 &&
                 static_cast<std::size_t>(*kept.clip.ride) < opened.rides.size() &&
                 !opened.rides[static_cast<std::size_t>(*kept.clip.ride)].paths.empty())
            card.name = opened.rides[static_cast<std::size_t>(*kept.clip.ride)].urls().front().stem().string();
        const double length = kept.clip.end - kept.clip.start;
        // A NaN, infinite or negative range becomes 0, so the caption's clock gets a finite
        // number.
        card.length = std::isfinite(length) && length > 0 ? length : 0;
        card.caption = "Kept \u00b7 " + TimeFormat::clock(card.length);
        card.help = "The project keeps this clip while it hasn't \u201c" + card.name +
                    "\u201d's file: Kept Media shows where it was and how it comes back. Exports leave it out.";
        cards.push_back(std::move(card));
    }
    return cards;
}

}  // namespace quarrow::app::clipstrip
