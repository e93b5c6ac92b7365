/*
 * Drives a fixed chain of edits through the model and logs how the undo history follows them.
 * Control passes from callback to callback: waiting for the undo manager, the edits by index, the
 * typing test, then undo, redo and undo again. Between these it sleeps or settles, because the
 * history may commit a step later than the writes that caused it. One shared object carries the
 * step list, the counters and the project signatures, and the callbacks waiting on a sleep keep it
 * alive.
 */
#include "Automation/UndoSelfTest.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "Automation/AutomationHost.h"
#include "Automation/RunSleeps.h"
#include "ProjectFiles/ProjectSession.h"
#include "Support/Output.h"
#include "Support/UndoManager.h"

#include <algorithm>
#include <memory>
#include <string>

namespace quarrow::app {

namespace {

using Next = std::function<void()>;

std::string flag(bool value) { return value ? "true" : "false"; }

/// One edit of the series: made when `when` holds at its turn.
struct EditStep {
    // Also the text that starts this step's log line.
    const char* name;
    // Asked when the step's turn comes, not when the list is built, so it sees what earlier steps
    // did to the project.
    std::function<bool()> when;
    std::function<void(Next)> edit;  // calls its continuation once the writes are made
};

// The state of one run. It must be owned by a shared_ptr, because the waiting callbacks take
// shared_from_this; the object goes away with the last of them.
struct Test : std::enable_shared_from_this<Test> {
    Test(AppModel& model, AutomationHost* host, RunSleeps& sleeps, Output& output, Next done)
        : model(model), host(host), sleeps(sleeps), output(output), done(std::move(done)) {}

    AppModel& model;
    AutomationHost* host;
    RunSleeps& sleeps;
    Output& output;
    Next done;

    // Null until waitForManager finds it. count() and title() use it unchecked, so nothing may
    // call them, or settle, before begin.
    const UndoManager* manager = nullptr;
    // The project's signature before the first edit, against which both full undos are compared.
    std::optional<std::string> opening;
    bool openingEdited = false;
    // Edits made so far, each meant to be one undo step; skipped edits are not counted. The log
    // sets it against the number of steps undone.
    int expected = 0;
    double s = 0;  // the first clip's start, read before step 3 trims it
    // Null until chooseRide runs, and afterwards too when the project has no rides.
    std::shared_ptr<RideItem> ride;
    // The undo count after the typed text, from which the typing test counts new steps.
    std::size_t typingBase = 0;
    // The signature after all edits and before the first undo; redoing everything should lead back
    // to it.
    std::optional<std::string> edited;
    int undone = 0;
    // The step functions capture a plain this. That holds because the test owns them, and a shared
    // pointer in them would keep the test alive forever.
    std::vector<EditStep> steps;

    // Flushed line by line, so that the report so far is out even if the run ends midway.
    void log(const std::string& text) {
        output.line("undo: " + text);
        output.flush();
    }
    std::size_t count() const { return manager->undoCount(); }
    std::string title() const { return manager->undoMenuItemTitle(); }

    /// Waits until the history has committed a new step (polling every 0.1 s, 30 times at most), then 0.1 s
    /// more.
    void settle(Next next) { poll(count(), 0, std::move(next)); }
    // A change of the count in either direction ends the polling. The baseline is read when settle
    // is called, so a step committed before that does not count, and the wait then takes its full
    // 30 polls, about 3 s. In a cancelled run the sleeps call on at once and the polls pass
    // without waiting.
    void poll(std::size_t before, int polls, Next next) {
        auto self = shared_from_this();
        sleeps.sleep(0.1, [self, before, polls, next = std::move(next)]() mutable {
            if (self->count() != before || polls + 1 == 30)
                self->sleeps.sleep(0.1, std::move(next));
            else
                self->poll(before, polls + 1, std::move(next));
        });
    }

    void waitForManager(int pass) {
        // A missing manager and one of another type both give null here and are tried again.
        manager = dynamic_cast<const UndoManager*>(UndoTracker::of(model).history().undoManager());
        if (manager) return begin();
        // Fifty sleeps of 0.1 s have passed by now, about 5 s; the test then ends without any
        // edit.
        if (pass == 50) {
            log("no undo manager");
            return done();
        }
        auto self = shared_from_this();
        sleeps.sleep(0.1, [self, pass] { self->waitForManager(pass + 1); });
    }

    void begin() {
        // Compares the objects themselves: the window must use the very manager that the history
        // records into. The result is only logged.
        const bool bound = host && host->hasWindow() && host->windowUndoManager() == manager;
        log("the window's undo manager: " + flag(bound));
        if (host)
            if (auto item = host->undoMenuItem()) log("Edit menu: \u201c" + item->title + "\u201d " + item->shortcut);
        // Both values have to be read before runEdit makes its first change.
        opening = ProjectSession::of(model).signature();
        openingEdited = ProjectSession::of(model).isEdited();
        makeSteps();
        runEdit(0);
    }

    // Points into the model's own list, so use it at once and do not keep it across an edit.
    const TimelineClip* firstClip() const { return model.timeline().empty() ? nullptr : &model.timeline().front(); }
    bool firstClipIsRide() const { return firstClip() && model.item(firstClip()->sourceID) != nullptr; }

    // Changes a copy and hands the whole list back in one write. The timeline must not be empty;
    // the conditions of the steps see to that.
    void editFirstClip(const std::function<void(TimelineClip&)>& change) {
        auto clips = model.timeline();
        change(clips.front());
        model.setTimeline(std::move(clips));
    }
    // Needs a chosen ride, which the hasRide condition ensures.
    void editRideAdjust(const std::function<void(ImageAdjustments&)>& change) {
        auto adjust = ride->adjust();
        change(adjust);
        ride->setAdjust(std::move(adjust));
    }

    // The order matters: runEdit knows the drag as index 1 and chooses the ride at index 10, "add
    // a text", so a step added or removed before them means changing those numbers. Later steps
    // also build on earlier ones, such as "slow it more" on the slow motion just added.
    void makeSteps() {
        const auto always = [] { return true; };
        const auto hasClip = [this] { return firstClip() != nullptr; };
        const auto rideClip = [this] { return firstClipIsRide(); };
        const auto hasRide = [this] { return ride != nullptr; };
        // Wraps a write that finishes at once into the form EditStep wants, calling the
        // continuation straight after it.
        const auto now = [](std::function<void()> write) {
            return [write = std::move(write)](Next next) {
                write();
                next();
            };
        };
        steps = {
            {"move a widget", always, now([this] {
                 edit(model, &AppModel::overlay, &AppModel::setOverlay,
                      [](OverlayConfig& o) { o.move(WidgetKind::speedometer, WidgetSlot::topLeft, std::nullopt); });
             })},
            {"drag widgets bigger", always, [this](Next next) { dragBigger(1, std::move(next)); }},
            {"trim clip 1", hasClip, now([this] {
                 s = firstClip()->start;
                 // Takes 1 off the end but never goes below s + 1: a clip from 4 to 10 ends at 9,
                 // one from 4 to 5.5 at 5. The spans from s to s + 1 in later steps therefore fit
                 // the trimmed clip.
                 editFirstClip([this](TimelineClip& c) { c.end = std::max(s + 1, c.end - 1); });
             })},
            {"add slow motion", rideClip, now([this] {
                 editFirstClip([this](TimelineClip& c) {
                     c.effects.speeds.push_back(SpeedChange(base::Uuid::random(), s, s + 1, 0.5, 0.4));
                 });
             })},
            {"slow it more", rideClip, now([this] {
                 editFirstClip([](TimelineClip& c) {
                     if (c.effects.speeds.empty()) return;
                     const SpeedChange last = c.effects.speeds.back();
                     // Rebuilt with the same id, span and ease, so that only the factor changes,
                     // from 0.5 to 0.25.
                     c.effects.speeds.back() = SpeedChange(last.id(), last.start(), last.end(), 0.25, last.ease());
                 });
             })},
            {"add a freeze frame", rideClip, now([this] {
                 editFirstClip([this](TimelineClip& c) {
                     c.effects.freezes.push_back(FreezeFrame(base::Uuid::random(), std::max(0.0, s + 0.5), 1.5, true));
                 });
             })},
            {"add a punch-in", rideClip, now([this] {
                 editFirstClip([this](TimelineClip& c) {
                     c.effects.punches.push_back(PunchIn(base::Uuid::random(), s + 0.2, 1.5, 1.6, 0, 0));
                 });
             })},
            {"add a speed rush", rideClip, now([this] {
                 editFirstClip([this](TimelineClip& c) {
                     c.effects.rushes.push_back(SpeedRush(base::Uuid::random(), s, s + 1, 0.8, 1.06, 0.3, 0, 0, 0));
                 });
             })},
            {"aim the rush", rideClip, now([this] {
                 editFirstClip([](TimelineClip& c) {
                     if (c.effects.rushes.empty()) return;
                     const SpeedRush r = c.effects.rushes.back();
                     // Every value is carried over except the one between x and bottom, which goes
                     // from 0 to -0.4.
                     c.effects.rushes.back() = SpeedRush(r.id(), r.start(), r.end(), r.strength(), r.zoom(), r.darken(),
                                                         r.x(), -0.4, r.bottom());
                 });
             })},
            {"delete the last clip", [this] { return model.timeline().size() >= 2; },
             now([this] { TimelineSet::of(model).deleteClip(model.timeline().back().id); })},
            {"add a text", hasRide, now([this] {
                 auto texts = ride->texts();
                 texts.emplace_back(base::Uuid::random(), "Undo test", "", TextOverlay::Style::panel, 1,
                                    TextOverlay::Tint::white, TextPlacement::topCenter, ride->clipStart(),
                                    ride->clipStart() + 3);
                 ride->setTexts(std::move(texts));
             })},
            {"move In", hasRide,
             now([this] { ride->setClipStart(std::min(ride->clipStart() + 2, ride->clipEnd() - 1)); })},
            {"brighten the clip", hasRide,
             now([this] { editRideAdjust([](ImageAdjustments& a) { a.exposure += 0.3; }); })},
            {"lock the horizon", hasRide,
             now([this] { editRideAdjust([](ImageAdjustments& a) { a.horizon = a.horizon > 0 ? 0 : 80; }); })},
            {"speed blur always on", hasRide, now([this] {
                 // Two writes with no wait between them; the runner counts them as a single step.
                 editRideAdjust([](ImageAdjustments& a) { a.speedBlur = 60; });
                 editRideAdjust([](ImageAdjustments& a) { a.speedBlurAlways = 1; });
             })},
            {"keep the bottom sharp", hasRide,
             now([this] { editRideAdjust([](ImageAdjustments& a) { a.speedBlurBottom = 35; }); })},
            {"new timeline", always, now([this] { TimelineSet::of(model).newTimeline(); })},
            {"rename it", always,
             now([this] { TimelineSet::of(model).renameTimeline(model.activeTimelineID(), "Undo Test"); })},
            {"remove a ride", [this] { return model.rides().size() >= 2; },
             now([this] { TimelineSet::of(model).remove(model.rides().back()); })},
        };
    }

    /// Twenty scale changes 16 ms apart under a pointer hold, so the history can only commit them together.
    void dragBigger(int k, Next next) {
        if (k == 1) UndoTracker::of(model).history().hold(UndoHistory<ProjectSnapshot>::Hold::pointer);
        // The scale runs from 1.02 at k = 1 to 1.4 at k = 20. The divisor must stay a
        // floating-point number, as k / 50 in integers would be 0 throughout.
        edit(model, &AppModel::overlay, &AppModel::setOverlay, [k](OverlayConfig& o) { o.scale = 1 + k / 50.0; });
        auto self = shared_from_this();
        sleeps.sleep(0.016, [self, k, next = std::move(next)]() mutable {
            if (k < 20) return self->dragBigger(k + 1, std::move(next));
            // Released before going on, because the settle that follows waits for a commit and the
            // hold keeps it back.
            UndoTracker::of(self->model).history().release(UndoHistory<ProjectSnapshot>::Hold::pointer);
            next();
        });
    }

    // Takes the selected ride, else the first one. With no rides the steps that need one are
    // skipped.
    void chooseRide() {
        const auto& rides = model.rides();
        const auto selected = std::find_if(rides.begin(), rides.end(), [this](const auto& r) {
            return model.selectedRideID() && r->id() == *model.selectedRideID();
        });
        ride = selected != rides.end() ? *selected : rides.empty() ? nullptr : rides.front();
    }

    // Runs the step at this index and calls itself for the next one, after the settle or directly
    // when the step's condition fails. Every index is passed either way, so the ride is chosen
    // even if the steps before it were skipped. Past the last step the typing test takes over.
    void runEdit(std::size_t index) {
        if (index == 10) chooseRide();  // once, after "delete the last clip"
        if (index == steps.size()) return typingTest();
        if (!steps[index].when()) return runEdit(index + 1);
        // Flushes what is still pending, so that it does not end up in this edit's undo step.
        UndoTracker::of(model).history().flush();
        ++expected;
        auto self = shared_from_this();
        // Settling starts only when the edit reports its writes done; for the drag that is after
        // the pointer is released.
        steps[index].edit([self, index] {
            self->settle([self, index] {
                const std::string name = self->steps[index].name;
                if (index == 1)
                    self->log(name + " \u2192 \u201c" + self->title() + "\u201d (" + std::to_string(self->count()) +
                              " steps)");
                else
                    self->log(name + " \u2192 \u201c" + self->title() + "\u201d (" + std::to_string(self->count()) +
                              " steps, edited " + flag(ProjectSession::of(self->model).isEdited()) + ")");
                self->runEdit(index + 1);
            });
        });
    }

    // Checks that a project edit made while a text field is being edited still reaches the
    // project's history.
    void typingTest() {
        model.setRenamingProject(true);
        auto self = shared_from_this();
        // Gives the name field a second to open and take the focus.
        sleeps.sleep(1.0, [self] {
            const bool field = self->host && self->host->hasWindow() && self->host->editingTextField();
            self->log("a text field being edited is QLineEdit: " + flag(field));
            // Without a field, or without a window at all, the contrast edit is left out and so
            // not counted in expected.
            if (!field) return self->undoAll();
            AutomationHost& host = *self->host;
            host.insertText("x");
            host.deleteBackward();
            UndoTracker::of(self->model).history().flush();
            host.insertText("y");
            // Read after the typing and the flush, so that only steps from the contrast edit
            // onwards count as new.
            self->typingBase = self->count();
            edit(self->model, &AppModel::look, &AppModel::setLook, [](ImageAdjustments& a) { a.contrast += 0.2; });
            self->settle([self] {
                self->log("while typing: " + std::to_string(self->count() - self->typingBase) + " new steps");
                // Takes the "y" out again before the field is left.
                self->host->deleteBackward();
                self->host->endEditing();
                self->settle([self] {
                    self->log("left the field \u2192 \u201c" + self->title() + "\u201d (" +
                              std::to_string(self->count() - self->typingBase) + " new step)");
                    // Stands for the contrast edit, which did not go through runEdit.
                    ++self->expected;
                    self->undoAll();
                });
            });
        });
    }

    void undoAll() {
        // Must be read before the loop below starts undoing.
        edited = ProjectSession::of(model).signature();
        auto& history = UndoTracker::of(model).history();
        // Undoes whatever the history holds, up to 100 steps, not just the test's own, so undone
        // may exceed expected. Once nothing is left the remaining passes do nothing.
        for (int pass = 0; pass < 100; ++pass)
            if (history.canUndo()) {
                history.undo();
                ++undone;
            }
        auto self = shared_from_this();
        settle([self] {
            auto& model = self->model;
            self->log("undid " + std::to_string(self->undone) + " of " + std::to_string(self->expected) +
                      ": back as opened " + flag(ProjectSession::of(model).signature() == self->opening) + ", edited " +
                      flag(ProjectSession::of(model).isEdited()) + " (opened edited " + flag(self->openingEdited) +
                      ")");
            // Redoes with the same limit of 100, so everything undone above can come back.
            for (int pass = 0; pass < 100; ++pass)
                if (UndoTracker::of(model).history().canRedo()) UndoTracker::of(model).history().redo();
            self->settle([self] {
                auto& model = self->model;
                // Logged as it is when no timeline has the active id.
                std::string name = "Timeline";
                for (const auto& timeline : model.timelines())
                    if (timeline.id == model.activeTimelineID()) {
                        name = timeline.name;
                        break;
                    }
                self->log("redid: as edited " + flag(ProjectSession::of(model).signature() == self->edited) +
                          ", edited " + flag(ProjectSession::of(model).isEdited()) + ", open timeline \u201c" + name +
                          "\u201d");
                // Undoes everything a second time, so that the run ends on the undone project
                // rather than the edited one.
                for (int pass = 0; pass < 100; ++pass)
                    if (UndoTracker::of(model).history().canUndo()) UndoTracker::of(model).history().undo();
                self->settle([self] {
                    self->log("done: back as opened " +
                              flag(ProjectSession::of(self->model).signature() == self->opening));
                    // Moved out first, so the test no longer holds the callback while it runs; an
                    // empty one is skipped.
                    auto done = std::move(self->done);
                    if (done) done();
                });
            });
        });
    }
};

}  // namespace

void UndoSelfTest::run(AppModel& model, AutomationHost* host, RunSleeps& sleeps, Output& output,
                       std::function<void()> done) {
    // The local pointer ends with this function, and from then on the pending sleeps own the test.
    // If the manager is already there, the first edit is made before run returns.
    auto test = std::make_shared<Test>(model, host, sleeps, output, std::move(done));
    test->waitForManager(0);
}

}  // namespace quarrow::app
