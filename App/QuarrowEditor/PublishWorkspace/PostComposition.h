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
/// that timeline's overlay. Everything it is made of is read of the model here, on this thread, when it is
/// called; the rides' horizons are then read where they are levelled (adding only the horizon tracks), the
/// pair is lined up, and the builds run on `longWork`. `started` gets the handle of each step as it starts
/// (may be empty), so that stopping the render reaches it.
///
/// Fails with "Export failed: This post's ride isn't in the project any more.", "Export failed: Pick rides
/// A and B in Compare first." or "Export failed: Mark where the rides line up in Compare first.", or with
/// what the montage (for a timeline that is gone, among others), the alignment or the builder throws. GUI
/// thread; `done` is called on it, once, maybe before this returns.
void postComposition(AppModel& model, const PublishPost& post, const ExportPreset& preset,
                     std::function<void(const TaskHandle&)> started,
                     std::function<void(TaskResult<BuiltComposition>)> done);

}  // namespace quarrow::app
