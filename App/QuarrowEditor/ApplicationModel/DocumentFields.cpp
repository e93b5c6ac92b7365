#include "ApplicationModel/DocumentFields.h"

#include <array>
#include <cstddef>
#include <utility>

namespace quarrow::app {

namespace {

constexpr FieldRole kView{false, false};     // the window's state, progress, requests, caches
constexpr FieldRole kDocument{true, true};   // in the project file and in undo steps
constexpr FieldRole kUndoOnly{false, true};  // kept elsewhere than the project file, undone all the same
constexpr FieldRole kFileOnly{true, false};  // in the project file, following an undone field

template <class Field, std::size_t N>
using Table = std::array<std::pair<Field, FieldRole>, N>;

/// Every row in the enumeration's order, so that a field is found by its value and none is left out.
template <class Field, std::size_t N>
constexpr bool inOrder(const Table<Field, N>& table) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(table[i].first) != i) return false;
    return true;
}

template <class Field, std::size_t N>
FieldRole roleIn(const Table<Field, N>& table, Field field) {
    const auto index = static_cast<std::size_t>(field);
    return index < N ? table[index].second : kView;
}

using F = AppModel::Field;
constexpr Table<F, 76> kModel{{
    {F::rides, kDocument},
    {F::selectedRideID, kView},
    {F::photos, kDocument},
    {F::activities, kDocument},
    {F::aligning, kView},
    {F::alignRideID, kView},
    {F::adjustTimeActivityID, kView},
    {F::selectedPhotoID, kView},
    {F::mode, kView},
    {F::showingDetail, kView},
    {F::overlay, kDocument},
    {F::look, kDocument},
    {F::adjustScope, kView},
    {F::adjustClipboard, kView},
    {F::beforeAfter, kView},
    {F::presetID, kDocument},
    {F::importing, kView},
    {F::photosCopying, kView},
    {F::photosProgress, kView},
    {F::errorMessage, kView},
    {F::compareAID, kDocument},
    {F::compareBID, kDocument},
    {F::compareMode, kDocument},
    {F::compareLayout, kDocument},
    {F::compareAudio, kView},  // a choice of the comparison's player, not saved
    {F::nameA, kDocument},
    {F::nameB, kDocument},
    {F::compareSync, kDocument},
    {F::syncMarksByPair, kDocument},
    {F::compareMarking, kView},
    {F::framingsByPair, kDocument},
    {F::timelines, kDocument},
    {F::activeTimelineID, kDocument},
    {F::timelineToRename, kView},
    {F::timelineToDelete, kView},
    {F::renamingProject, kView},
    {F::timeline, kDocument},
    {F::defaultTransition, kDocument},
    {F::startFade, kDocument},
    {F::endFade, kDocument},
    {F::montageMetrics, kDocument},
    {F::selectedClipID, kView},
    {F::toast, kView},
    {F::toastUndo, kView},
    {F::music, kDocument},
    {F::musicSettings, kDocument},
    {F::musicLoading, kView},
    {F::visibleLanes, kView},
    {F::editorInspectorTab, kView},
    {F::projectURL, kView},
    {F::savedSignature, kView},
    {F::savedAt, kView},
    {F::saveSheet, kView},
    {F::pendingImport, kView},
    {F::copyStatus, kView},
    {F::workRevision, kView},
    {F::copyMediaPrompt, kView},
    {F::openAnywayQuestion, kView},
    {F::saveOverQuestion, kView},
    {F::posts, kUndoOnly},  // kept in the post folders
    {F::selectedPostID, kView},
    {F::postFolders, kView},
    {F::postFacts, kView},
    {F::postFactsLoading, kView},
    {F::renderProgress, kView},
    {F::renderErrors, kView},
    {F::newPostRequest, kView},
    {F::publishLibrary, kView},
    {F::exportsRevision, kView},
    {F::projectBike, kDocument},
    {F::engineJobs, kView},
    {F::engineSheet, kView},
    {F::evidenceLoading, kView},
    {F::selectedTextID, kView},
    {F::selectedEffectID, kView},
    // Which of what the open left out the file still holds: it changes with the items that load them again.
    {F::leftOutIDs, kUndoOnly},
}};
static_assert(inOrder(kModel) && kModel.size() == static_cast<std::size_t>(F::leftOutIDs) + 1);

using R = RideItem::Field;
constexpr Table<R, 20> kRide{{
    {R::ride, kFileOnly},  // its GPX track, which a ride on its activity's GPS has none of
    {R::link, kDocument},        {R::clockCorrection, kDocument},
    {R::activityGPS, kDocument}, {R::alignedStart, kView},
    {R::linkedActivity, kView},  {R::activityLanes, kView},
    {R::clipStart, kDocument},   {R::clipEnd, kDocument},
    {R::framings, kDocument},    {R::adjust, kDocument},
    {R::texts, kDocument},       {R::thumbnail, kView},
    {R::speedSamples, kView},    {R::sensors, kView},
    {R::cameraLanes, kView},     {R::sensorsLoading, kView},
    {R::horizon, kView},         {R::engine, kUndoOnly},  // kept in its own file in "analysis"
    {R::engineLanes, kView},
}};
static_assert(inOrder(kRide) && kRide.size() == static_cast<std::size_t>(R::engineLanes) + 1);

using P = PhotoItem::Field;
constexpr Table<P, 6> kPhoto{{
    {P::thumbnail, kView},
    {P::duration, kDocument},
    {P::slowZoom, kDocument},
    {P::framings, kDocument},
    {P::adjust, kDocument},
    {P::texts, kDocument},
}};
static_assert(inOrder(kPhoto) && kPhoto.size() == static_cast<std::size_t>(P::texts) + 1);

using A = ActivityItem::Field;
constexpr Table<A, 2> kActivity{{
    {A::timeShift, kDocument}, {A::activity, kView},  // the recording moved by the shift, made again from it
}};
static_assert(inOrder(kActivity) && kActivity.size() == static_cast<std::size_t>(A::activity) + 1);

}  // namespace

FieldRole fieldRole(AppModel::Field field) { return roleIn(kModel, field); }
FieldRole fieldRole(RideItem::Field field) { return roleIn(kRide, field); }
FieldRole fieldRole(PhotoItem::Field field) { return roleIn(kPhoto, field); }
FieldRole fieldRole(ActivityItem::Field field) { return roleIn(kActivity, field); }

}  // namespace quarrow::app
