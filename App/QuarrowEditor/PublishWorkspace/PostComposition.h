#pragma once

#include "QuarrowKit/Publish/PublishPost.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "Support/BackgroundTask.h"

#include <functional>

namespace quarrow::app {

class AppModel;

/// The post's video as a composition at the preset's size, built from the post's timeline (the first one
/// when it names none): the montage of that timeline; the clip alone, as the ride editor exports it, with
/// that timeline's overlay and titles; or the comparison of the pair, lined up as Compare lines it up, with
/// that timeline's overlay. The rides' horizons are read first where they are levelled. What is read of the
/// model is read on this thread; the builds run on `longWork`, and `started` gets the handle of each as it
/// starts (may be empty), so that stopping the render reaches it.
///
/// Fails with "Export failed: This post's ride isn't in the project any more.", "Export failed: Pick rides
/// A and B in Compare first." or "Export failed: Mark where the rides line up in Compare first.", or with
/// what the montage, the alignment or the builder throws. GUI thread; `done` is called on it, once, maybe
/// before this returns.
void postComposition(AppModel& model, const PublishPost& post, const ExportPreset& preset,
                     std::function<void(const TaskHandle&)> started,
                     std::function<void(TaskResult<BuiltComposition>)> done);

}  // namespace quarrow::app
