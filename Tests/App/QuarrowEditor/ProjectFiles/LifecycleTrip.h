#pragma once

// A saved project with a ride on a card, the changes of project a rider makes while work runs, and gates
// that hold media copies, imports' loads and keepings where a test wants them: for the tables of what
// becomes of running work when the project changes.

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/UndoTracker.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/BackgroundTask.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/ProjectChanges.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>

namespace quarrow::app::testing {

/// Starts `change` of the model's project as the rider makes it, in the scratch folder `scratch` (the project
/// opened is "Other" there, written when missing), without waiting for it. The cell it returns holds
/// whether the change went ahead once it has ended: false when it was refused.
inline std::shared_ptr<std::optional<bool>> startChange(AppModel& model, ProjectChange change,
                                                        const std::filesystem::path& scratch) {
    auto result = std::make_shared<std::optional<bool>>();
    auto& session = ProjectSession::of(model);
    model.setErrorMessage(std::nullopt);
    switch (change) {
    case ProjectChange::newProject:
        session.newProject();
        *result = true;
        break;
    case ProjectChange::open: {
        const std::filesystem::path other = scratch / "Other" / "Other.json";
        if (!std::filesystem::exists(other)) {
            std::filesystem::create_directories(other.parent_path());
            ProjectDocument().write(other);
        }
        session.open(ProjectDocument::read(other), other, [result] { *result = true; });
        break;
    }
    case ProjectChange::saveAs:
        *result = session.saveProject(scratch / "Elsewhere.json");
        break;
    case ProjectChange::rename:
        session.renameProject("Alps", [result](bool ok) { *result = ok; });
        break;
    case ProjectChange::copyMedia: {
        // Without a file there is no folder to copy into: the command asks for a save first.
        const bool hasFile = model.projectURL().has_value();
        MediaLibrary::of(model).copyMediaIntoProject([result] {
            if (!result->has_value()) *result = true;
        });
        // Refused at once: ended before the call returned, with the reason in the alert.
        if (!hasFile || (result->has_value() && model.errorMessage())) *result = false;
        break;
    }
    case ProjectChange::undo: {
        auto& history = UndoTracker::of(model).history();
        *result = history.canUndo();
        if (history.canUndo()) history.undo();
        break;
    }
    }
    return result;
}

/// Makes `change` and waits for its end; false when it was refused.
inline bool makeChange(AppModel& model, ProjectChange change, const std::filesystem::path& scratch) {
    const auto result = startChange(model, change, scratch);
    EXPECT_TRUE(waitFor([&] { return result->has_value(); }));
    return result->value_or(false);
}

/// A saved project "Trip" in a scratch folder, with a ride made of a card's chapter outside its folder and
/// an undo step (the ride trimmed).
struct SavedTrip : ModelFixture {
    quarrow::testing::ScratchDirectory scratch;
    std::filesystem::path card = scratch / "card" / "GX010045.MP4";
    std::filesystem::path file = scratch / "Trip" / "Trip.json";
    UndoManager manager;

    SavedTrip() {
        UndoTracker::of(model).history().attach(&manager);
        std::filesystem::create_directories(card.parent_path());
        quarrow::testing::writeCameraChapter(card, {});
        bool imported = false;
        MediaLibrary::of(model).importURLs({card}, false, [&] { imported = true; });
        EXPECT_TRUE(waitFor([&] { return imported; }));
        EXPECT_EQ(model.rides().size(), 1u);
        EXPECT_TRUE(ProjectSession::of(model).saveProject(file));
        makeUndoStep();
    }
    ~SavedTrip() {
        waitFor([] { return WorkPools::runningCount() == 0; });
        UndoTracker::of(model).history().attach(nullptr);
    }
    ProjectSession& session() { return ProjectSession::of(model); }
    /// Trims the first ride a little more: one step for Undo to take back.
    void makeUndoStep() {
        scheduler.advance(1);
        if (model.rides().empty()) return;
        model.rides().front()->setClipStart(model.rides().front()->clipStart() + 0.5);
        scheduler.advance(1);
        EXPECT_TRUE(UndoTracker::of(model).history().canUndo());
    }
    /// Makes the change as the user would and waits for its end; false when it was refused.
    bool change(ProjectChange change) { return makeChange(model, change, scratch.path()); }
    void openAndWait(ProjectDocument document, std::optional<std::filesystem::path> url = std::nullopt) {
        bool done = false;
        session().open(std::move(document), std::move(url), [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    bool rename(std::string_view name) {
        std::optional<bool> result;
        session().renameProject(name, [&](bool ok) { result = ok; });
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
        return result.value_or(false);
    }
    void copyMedia() {
        bool done = false;
        MediaLibrary::of(model).copyMediaIntoProject([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    /// A new chapter on the card, not yet in the project.
    std::filesystem::path newChapter(const std::string& name) {
        const auto chapter = card.parent_path() / name;
        quarrow::testing::writeCameraChapter(chapter, {});
        return chapter;
    }
};

/// Holds each media copy inside its first step until released: the copies in the order their threads
/// arrive, each on a gate of its own.
class CopyGate {
public:
    std::function<bool(std::int64_t)> hold() const {
        return [state = state_](std::int64_t) {
            std::unique_lock lock(state->mutex);
            const auto [entry, added] = state->arrivals.try_emplace(std::this_thread::get_id(), state->arrivals.size());
            if (added) state->changed.notify_all();
            const std::size_t index = entry->second;
            state->changed.wait(lock, [&] { return state->allOpen || state->open.contains(index); });
            return false;
        };
    }
    /// How many copies have reached the gate.
    std::size_t entered() const {
        std::lock_guard lock(state_->mutex);
        return state_->arrivals.size();
    }
    bool hasEntered() const { return entered() > 0; }
    /// Lets the copy that arrived `index`-th (from 0) through.
    void release(std::size_t index) {
        std::lock_guard lock(state_->mutex);
        state_->open.insert({index, true});
        state_->changed.notify_all();
    }
    void release() {
        std::lock_guard lock(state_->mutex);
        state_->allOpen = true;
        state_->changed.notify_all();
    }
    ~CopyGate() { release(); }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::map<std::thread::id, std::size_t> arrivals;
        std::map<std::size_t, bool> open;
        bool allOpen = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

/// Holds imports' ride loads or keepings (`MediaLibrary::setHoldForTesting`) until released or stopped.
class WorkGate {
public:
    std::function<void(WorkKind, std::stop_token)> hold(WorkKind only) const {
        return [state = state_, only](WorkKind kind, std::stop_token stop) {
            if (kind != only) return;
            std::unique_lock lock(state->mutex);
            ++state->entered;
            state->changed.notify_all();
            state->changed.wait(lock, stop, [&] { return state->open; });
        };
    }
    bool hasEntered() const {
        std::lock_guard lock(state_->mutex);
        return state_->entered > 0;
    }
    void release() {
        std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }
    ~WorkGate() { release(); }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable_any changed;
        int entered = 0;
        bool open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quarrow::app::testing
