/*
 * Turns a post's timeline into video chapters in two steps. The first reads the model for clip
 * starts, total length and default titles; the second needs only that result and the post, so it
 * can run later, when the post's titles or unit have changed. Starts and titles are matched by
 * clip index throughout, so both lists must stay in clip order.
 */
#include "PublishWorkspace/PostChapters.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Render/MontageTiming.h"

#include <set>

namespace quarrow::app {
namespace {

// Closer to the ride's start than this, a clip's distance reads as the start itself.
constexpr double kStartDistance = 80;
constexpr double kMetresPerMile = 1609.344;

std::string distanceLabel(double metres, PublishUnits units) {
    // At 12345 m the label is "Km 12.3" or "Mile 7.7"; at 79 m it is "Start" in either unit.
    if (metres < kStartDistance) return "Start";
    if (units == PublishUnits::metric) return base::formatted("Km %.1f", metres / 1000);
    return base::formatted("Mile %.1f", metres / kMetresPerMile);
}

}  // namespace

std::optional<ChapterBasis> chapterBasis(const AppModel& model, const PublishPost& post) {
    const auto& timelines = TimelineSet::of(model);
    // A post whose timeline can't be found is given the current timeline instead.
    const auto timeline = timelines.timelineState(timelines.timelineID(post)).value_or(timelines.currentTimeline());
    if (timeline.clips.empty()) return std::nullopt;
    MontageTiming schedule;
    if (timeline.id == model.activeTimelineID()) {
        // The active timeline is timed from the set's working durations and transitions, another
        // one from the clips, transitions and music in its own state.
        schedule = MontageTiming(timelines.timelineDurations(), timelines.workingTransitions());
    } else {
        const auto transitions = timeline.transitions();
        schedule = MontageTiming(
            timelines.durations(timeline.clips, transitions, timeline.music, timeline.musicSettings), transitions);
    }
    // Without exactly one start per clip, the titles made below would pair with the wrong times.
    if (schedule.starts.size() != timeline.clips.size()) return std::nullopt;
    ChapterBasis basis{schedule.starts, schedule.duration, {}, {}};
    // Both units are prepared because chaptersFrom has no model to ask when the post's unit
    // differs.
    for (std::size_t i = 0; i < timeline.clips.size(); ++i) {
        basis.metricTitles.push_back(defaultChapterTitle(model, i, timeline.clips, PublishUnits::metric));
        basis.imperialTitles.push_back(defaultChapterTitle(model, i, timeline.clips, PublishUnits::imperial));
    }
    return basis;
}

std::optional<std::vector<VideoChapter>> chaptersFrom(const ChapterBasis& basis, const PublishPost& post) {
    // Titles belong to places on the timeline, not to clips: a clip moved into second place takes the title
    // stored under "2".
    const auto& defaults = post.units == PublishUnits::metric ? basis.metricTitles : basis.imperialTitles;
    std::vector<std::string> titles;
    titles.reserve(defaults.size());
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        // Keys count from 1 as text, so index 0 looks up "1". A stored entry wins even when it is
        // empty.
        const auto stored = post.chapterTitles.find(std::to_string(i + 1));
        titles.push_back(stored != post.chapterTitles.end() ? stored->second : defaults[i]);
    }
    return YouTubeChapters::make(basis.starts, titles, basis.duration);
}

std::optional<std::vector<VideoChapter>> timelineChapters(const AppModel& model, const PublishPost& post) {
    const auto basis = chapterBasis(model, post);
    if (!basis) return std::nullopt;
    return chaptersFrom(*basis, post);
}

std::string defaultChapterTitle(const AppModel& model, std::size_t index, const std::vector<TimelineClip>& clips,
                                PublishUnits units) {
    // An index outside `clips` throws here. After that a photo's name is tried first, then the
    // ride distance at the clip's start, and "Part 3" for index 2 when neither is to be had.
    const TimelineClip& clip = clips.at(index);
    if (const auto photo = model.photo(clip.sourceID)) return photo->photo()->name();
    if (const auto item = model.item(clip.sourceID)) {
        const auto& series = item->ride()->series();
        if (series && series->isValid()) {
            const std::string label = distanceLabel(series->state(clip.start).distance, units);
            // Distinct rides are counted, not clips: three clips of one ride keep the bare
            // distance label, while clips of two rides put the ride's name in front.
            std::set<base::Uuid> rides;
            for (const auto& other : clips) {
                if (const auto ride = model.item(other.sourceID)) rides.insert(ride->id());
            }
            if (rides.size() < 2) return label;
            return item->ride()->name() + " · " + label;
        }
    }
    return "Part " + std::to_string(index + 1);
}

}  // namespace quarrow::app
