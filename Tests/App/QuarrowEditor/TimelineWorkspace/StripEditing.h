#pragma once

// A project with clips on the timeline whose undo history is bound to a real undo manager, for checking
// the strip's and the transition controls' edits after the edit, after undo and after redo.

#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quarrow::app::testing {

/// What an edit may change: the clips of the working timeline and its default transition and fades.
struct TimelineState {
    std::vector<TimelineClip> clips;
    ClipTransition defaultTransition;
    double startFade = 0;
    double endFade = 0;

    friend bool operator==(const TimelineState&, const TimelineState&) = default;
};

struct StripProject : ModelFixture {
    UndoManager manager;

    StripProject() { UndoTracker::of(model).history().attach(&manager); }
    ~StripProject() { UndoTracker::of(model).history().attach(nullptr); }
    void settle() { scheduler.advance(0.3); }

    /// `count` clips of one ride, each 2 s long, one after another on the ride.
    std::vector<base::Uuid> addClips(int count) {
        const auto ride = addRide(120);
        std::vector<TimelineClip> clips;
        std::vector<base::Uuid> ids;
        for (int i = 0; i < count; ++i) {
            TimelineClip clip;
            clip.sourceID = ride->id();
            clip.start = 2.0 * i;
            clip.end = 2.0 * i + 2;
            ids.push_back(clip.id);
            clips.push_back(clip);
        }
        model.setTimeline(std::move(clips));
        settle();
        return ids;
    }

    TimelineState state() const {
        return {model.timeline(), model.defaultTransition(), model.startFade(), model.endFade()};
    }

    /// Runs `change` and checks the state after it, then undoes (one step named `stepName`, the state
    /// before) and redoes it (the state after, checked again).
    void expectEdit(const std::function<void()>& change, const std::string& stepName,
                    const std::function<void(const TimelineState&)>& check) {
        settle();
        const auto steps = manager.undoCount();
        const TimelineState before = state();
        change();
        const TimelineState after = state();
        {
            SCOPED_TRACE("after the edit");
            check(after);
        }
        settle();
        ASSERT_EQ(manager.undoCount(), steps + 1);
        EXPECT_EQ(manager.undoActionName(), stepName);
        UndoTracker::of(model).history().undo();
        EXPECT_TRUE(state() == before) << "after undo";
        UndoTracker::of(model).history().redo();
        EXPECT_TRUE(state() == after) << "after redo";
        SCOPED_TRACE("after redo");
        check(state());
    }
};

}  // namespace quarrow::app::testing
