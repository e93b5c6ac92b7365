/*
 * Reads the model into two comparable values and derives the preview's size and the export's
 * length and caption. The align key is nested in the build key, so whatever calls for a new
 * alignment also makes the build key differ.
 */
#include "CompareWorkspace/CompareKeys.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Export/PreviewSize.h"
#include "Platform/Foundation/StoredEnum.h"

#include <algorithm>

namespace quarrow::app {

AlignKey alignKey(const AppModel& model) {
    AlignKey key;
    key.a = model.compareAID();
    key.b = model.compareBID();
    const auto a = model.item(key.a);
    const auto b = model.item(key.b);
    // With A missing, B's ride sits at index 0; the ids above still tell the two cases apart.
    if (a) key.rides.push_back(a->ride());
    if (b) key.rides.push_back(b->ride());
    if (a) {
        key.aStart = a->clipStart();
        key.aEnd = a->clipEnd();
    }
    key.sync = model.compareSync();
    // Left empty for other methods, so editing marks there leaves the key equal.
    if (key.sync == RideAlignment::Method::manual) key.marks = model.compareMarks();
    return key;
}

BuildKey buildKey(const AppModel& model, bool aligned) {
    BuildKey key;
    key.align = alignKey(model);
    key.aligned = aligned;
    key.mode = model.compareMode();
    key.layout = model.compareLayout();
    key.audio = model.compareAudio();
    key.names = {model.nameA(), model.nameB()};
    key.overlay = model.overlay();
    key.presetID = model.presetID();
    const TimelineSet& set = TimelineSet::of(model);
    for (const auto& id : {model.compareAID(), model.compareBID()}) {
        const auto item = model.item(id);
        // A missing item still takes its slot, which keeps A at 0 and B at 1.
        key.adjust.push_back(item ? set.adjustments(*item) : ImageAdjustments::identity());
    }
    return key;
}

base::Size compareRenderSize(const ExportPreset& preset) { return previewRenderSize(preset.width, preset.height); }

double exportDuration(const RideAlignment& alignment, CompareMode mode) {
    const double section = alignment.aEnd - alignment.aStart;
    if (mode == CompareMode::positionLocked) return section;
    // A section of 10 to 70 s gives 60; with B starting at 5 and available to 25, the result is
    // 20.
    return std::max(0.0, std::min(section, alignment.bAvailableEnd - alignment.bStart));
}

std::string exportTitle(const std::string& nameA, const std::string& nameB, CompareMode mode) {
    return nameA + " vs " + nameB + " · " + std::string(base::title(mode));
}

}  // namespace quarrow::app
