#pragma once

// A saved project whose ride is linked to an activity, both made from files in a scratch folder, and a gate
// that holds the link passes: for the tables of what becomes of link and placing work when the project
// changes.

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/ActivityLinks.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/UndoTracker.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/BackgroundTask.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace quarrow::app::testing {

/// Passes that wait at a gate until the test opens it, or until they are stopped; then they place as the
/// library does.
class PassGate {
public:
    ActivityLinks::Placer placer() const {
        return [state = state_](const ActivityAligner::CameraSignal& signal, const Activity& activity,
                                std::stop_token stop) {
            {
                std::unique_lock lock(state->mutex);
                ++state->waiting;
                state->changed.wait(lock, stop, [&] { return state->open; });
            }
            base::throwIfStopped(stop);
            return ActivityAligner::align(signal, activity, stop);
        };
    }
    void open() {
        std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }
    bool reached() const {
        std::lock_guard lock(state_->mutex);
        return state_->waiting > 0;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable_any changed;
        bool open = false;
        int waiting = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

/// A track of six minutes from 08:29 UTC on 1 May 2024, heading north at 20 m/s: the test chapters' GPS
/// clock puts them a minute into it.
inline void writeTrack(const std::filesystem::path& file) {
    std::string points;
    for (int k = 0; k <= 360; ++k) {
        const int second = 8 * 3600 + 29 * 60 + k;
        char point[160];
        std::snprintf(point, sizeof point,
                      "<trkpt lat=\"%.6f\" lon=\"14.5\"><time>2024-05-01T%02d:%02d:%02dZ</time></trkpt>\n",
                      46.04 + 1.8e-4 * k, second / 3600, second / 60 % 60, second % 60);
        points += point;
    }
    base::writeFileAtomically(file, "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\"><trk><trkseg>\n" +
                                        points + "</trkseg></trk></gpx>\n");
}

/// A saved project "Trip" of one ride, a card's chapter linked to a track beside it (both outside the
/// project's folder), with the history bound to a real undo manager. Passes started once it stands wait at
/// the gate.
struct LinkedTrip : ModelFixture {
    quarrow::testing::ScratchDirectory scratch;
    std::filesystem::path card = scratch / "card" / "GX010045.MP4";
    std::filesystem::path track = scratch / "card" / "ride.gpx";
    std::filesystem::path file = scratch / "Trip" / "Trip.json";
    UndoManager manager;
    PassGate gate;
    std::shared_ptr<RideItem> ride;
    std::shared_ptr<ActivityItem> activity;
    std::optional<DataLink> link;

    LinkedTrip() {
        std::filesystem::create_directories(card.parent_path());
        quarrow::testing::writeCameraChapter(card, {});
        writeTrack(track);
        UndoTracker::of(model).history().attach(&manager);
        bool imported = false;
        MediaLibrary::of(model).importURLs({card, track}, false, [&] { imported = true; });
        EXPECT_TRUE(waitFor([&] { return imported; }));
        EXPECT_EQ(model.rides().size(), 1u);
        EXPECT_EQ(model.activities().size(), 1u);
        if (model.rides().empty() || model.activities().empty()) return;
        ride = model.rides().front();
        activity = model.activities().front();
        link = ride->link();
        EXPECT_TRUE(link) << "the import linked the ride";
        EXPECT_TRUE(ProjectSession::of(model).saveProject(file));
        scheduler.advance(0.3);
        ActivityLinks::of(model).setPlacerForTesting(gate.placer());
    }
    ~LinkedTrip() {
        gate.open();
        waitFor([] { return WorkPools::runningCount() == 0; });
        UndoTracker::of(model).history().attach(nullptr);
    }
    ProjectSession& session() { return ProjectSession::of(model); }
    /// Copies the media into the project's folder, so that a rename reopens the project; the ride and
    /// activity are then the reopened ones.
    void copyMediaIn() {
        bool copied = false;
        MediaLibrary::of(model).copyMediaIntoProject([&] { copied = true; });
        ASSERT_TRUE(waitFor([&] { return copied; }));
        ASSERT_NE(model.rides().front(), ride);
        ride = model.rides().front();
        activity = model.activities().front();
        link = ride->link();
    }
    /// The saved file's ride: linked, and at what activity shift.
    std::pair<bool, double> saved(const std::filesystem::path& at) const {
        const auto document = ProjectDocument::decode(base::readFile(at));
        if (document.rides.empty() || document.activities.empty()) return {false, -1};
        return {document.rides.front().alignment.has_value(), document.activities.front().timeShift.value_or(0)};
    }
};

}  // namespace quarrow::app::testing
