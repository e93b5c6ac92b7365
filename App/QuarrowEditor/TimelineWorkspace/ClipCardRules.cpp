/*
 * Works out the plain values that a clip's card displays and carries out the card's jump to the
 * edit workspace. The card's text is put together from fresh lookups in the model, with three
 * helpers that each return a badge or nothing; the ones returned are kept in call order. Where a
 * source's kind matters, its id is looked up among the photos first and then among the rides. The
 * thumbnail's key and time come from the clip alone, so they need no model.
 */
#include "TimelineWorkspace/ClipCardRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Inspectors/ClipEffect.h"
#include "Platform/Foundation/CheckedCast.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app::clipcard {

namespace {

std::optional<Badge> adjustedBadge(const AppModel& model, const TimelineClip& clip) {
    // The source's own settings only: the project look is on every clip alike.
    const ImageAdjustments* adjust = nullptr;
    if (const auto photo = model.photo(clip.sourceID))
        adjust = &photo->adjust();
    else if (const auto ride = model.item(clip.sourceID))
        adjust = &ride->adjust();
    // A null pointer means the source is neither a photo nor a ride of the project; it gets no
    // badge, just like untouched settings.
    if (!adjust || adjust->isIdentity()) return std::nullopt;
    return Badge{Badge::Kind::adjusted, "slider.horizontal.3", "Picture adjusted: " + adjust->summary()};
}

std::optional<Badge> effectsBadge(const TimelineClip& clip) {
    const auto all = clipEffects::all(clip.effects);
    if (all.empty()) return std::nullopt;
    std::string titles;
    for (const ClipEffect& effect : all) titles += (titles.empty() ? "" : ", ") + effect.title();
    // The first effect lends the badge its symbol, while the help text names them all; front()
    // relies on the empty check above.
    return Badge{Badge::Kind::effects, std::string(lookOf(all.front().kind()).symbol), titles};
}

std::optional<Badge> beatBadge(const AppModel& model, const TimelineClip& clip, double plays) {
    const double own = TimelineSet::of(model).playLength(clip);
    // Playing 3.5 s instead of 3.2 s earns the badge, 3.52 s instead of 3.5 s does not. Written as
    // a negation, the test also gives no badge for a NaN difference.
    if (!(std::abs(plays - own) > kBeatSlack)) return std::nullopt;
    return Badge{Badge::Kind::beat, "music.note",
                 "Trimmed to the beat: plays " + TimeFormat::clock(plays, true) + " (" + TimeFormat::clock(own, true) +
                     " as it is)"};
}

}  // namespace

Content content(const AppModel& model, const TimelineClip& clip, std::size_t index, double plays) {
    Content result;
    result.number = std::to_string(index + 1);
    result.photo = model.photo(clip.sourceID) != nullptr;
    const auto name = TimelineSet::of(model).sourceName(clip);
    result.missing = !name;
    result.name = name.value_or("Missing");
    // Elements of an initializer list are const, so each badge is taken by value to have a copy
    // that can be moved from.
    for (auto badge : {adjustedBadge(model, clip), effectsBadge(clip), beatBadge(model, clip, plays)})
        if (badge) result.badges.push_back(std::move(*badge));
    result.length = TimeFormat::clock(plays);
    return result;
}

ThumbKey thumbKey(const TimelineClip& clip) { return {clip.sourceID, base::clampedCast<int>(clip.start)}; }

// A clip from 20 to 30 shows second 21; one from 20 to 21 shows 20.5.
double thumbTime(const TimelineClip& clip) { return clip.start + std::min((clip.end - clip.start) * 0.5, 1.0); }

void openInEdit(AppModel& model, const TimelineClip& clip) {
    if (const auto photo = model.photo(clip.sourceID)) {
        model.setSelectedPhotoID(photo->id());
    } else {
        // The selection is set even if the lookup below finds no ride; only the range is skipped
        // then. A clip from 4.0 to 4.2 opens as 4.0 to 4.5.
        model.setListSelection(clip.sourceID);
        if (const auto ride = model.item(clip.sourceID))
            ride->setClip(clip.start, std::max(clip.end, clip.start + 0.5));
    }
    // The mode changes last, so whatever reacts to the switch finds the selection and range
    // already in place.
    if (model.mode() != WorkspaceMode::edit) model.setMode(WorkspaceMode::edit);
}

}  // namespace quarrow::app::clipcard
