/*
 * Turns the ride editor's clip into an export subject or a request for new posts. `clipExport`
 * copies what the build needs out of the model and the item, and its closure later passes that
 * copy to `buildClipExport` with the preset it is given, so the build itself reads neither of
 * them.
 */
#include "RideEditor/EditorExport.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "PublishWorkspace/PostBinding.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"

#include <utility>

namespace quarrow::app {

ClipExportValues clipExportValues(const AppModel& model, const RideItem& item) {
    return {item.ride(), item.clip(), model.overlay(), item.framings(), TimelineSet::of(model).adjustments(item),
            item.texts()};
}

BuiltComposition buildClipExport(const ClipExportValues& values, const ExportPreset& preset) {
    const base::Size size = preset.size();
    // The builder takes a start and a length, not an end: a clip from 65 s to 220 s goes in as 65
    // and 155. Where `EditorPreview::build` passes the range of the whole ride and a text key,
    // both stay empty here.
    return CompositionFactory::single(values.ride, values.clip.lower, values.clip.upper - values.clip.lower,
                                      values.overlay, size, preset.maxFPS, preset.safeInsets, values.framings[size],
                                      values.adjust, std::nullopt, values.texts, std::nullopt);
}

std::string clipExportTitle(const RideItem& item) {
    return item.ride()->name() + " \u00b7 clip " + TimeFormat::clock(item.clipStart()) + "\u2013" +
           TimeFormat::clock(item.clipEnd());
}

ExportSubject clipExport(const AppModel& model, const RideItem& item) {
    ExportSubject subject;
    subject.title = clipExportTitle(item);
    subject.duration = item.clipEnd() - item.clipStart();
    subject.baseName = item.ride()->name();
    subject.make = [values = clipExportValues(model, item)](const ExportPreset& preset, std::stop_token) {
        return buildClipExport(values, preset);
    };
    subject.sources = {item.id()};
    return subject;
}

bool requestClipPosts(AppModel& model, const RideItem& item) {
    auto source = clipSourceOf(item);
    if (!source) return false;
    // The random id keeps two requests for the same clip distinguishable.
    model.setNewPostRequest(NewPostRequest{base::Uuid::random(), std::move(*source), std::nullopt});
    return true;
}

}  // namespace quarrow::app
