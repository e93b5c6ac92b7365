#include "TimelineWorkspace/TimelineStripRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app::clipstrip {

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
        card.plays = i < timing.durations.size() ? timing.durations[i] : clip.end - clip.start;
        card.selected = selected == clip.id;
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
    if (!id || id == target) return std::nullopt;
    return id;
}

bool drop(AppModel& model, const std::vector<std::string>& texts, const std::optional<base::Uuid>& target) {
    const auto id = droppedClip(texts, target);
    if (!id) return false;
    TimelineSet::of(model).moveClip(*id, target);
    return true;
}

}  // namespace quarrow::app::clipstrip
