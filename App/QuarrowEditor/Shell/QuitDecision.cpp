/*
 * Decides whether the application may quit, asking first about running work, unsaved changes and
 * writes that have not landed. A request is answered at once when nothing is open; otherwise a
 * chain of callbacks runs from the stop and save questions through finish, which stops the work,
 * to askAboutUnsaved, lastChance and leave. The chain hands one continuation along, and calling it
 * with false keeps the application open. Callbacks hold guarded pointers, because the model or
 * this object can go while a question is up. A scripted mode, started from the command line,
 * answers the questions by button title.
 */
#include "Shell/QuitDecision.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/RunningWork.h"
#include "Export/UnsavedExports.h"
#include "ProjectFiles/ProjectSession.h"
#include "PublishWorkspace/PostStore.h"
#include "Support/MessageText.h"
#include "Support/Output.h"
#include "Support/Scheduler.h"
#include "Support/SettingsStore.h"

#include <QMetaObject>

#include <cctype>

namespace quarrow::app {

namespace {

// Answers arrive as this base plus the button's place in the question: for the save question 1000
// is Save, 1001 Don't Save and 1002 Cancel. The order of buttons in each question below is
// therefore part of its meaning, and moving one changes what the handlers do.
constexpr int kFirstButton = 1000;

/// The scripted answers and the buttons they press.
std::optional<std::string> buttonFor(const std::string& word) {
    // These titles must match the questions' button titles letter for letter, since ask compares
    // them as strings. A word not listed presses nothing.
    if (word == "stop") return "Stop and Quit";
    if (word == "save") return "Save";
    if (word == "dont-save") return "Don't Save";
    if (word == "cancel") return "Cancel";
    if (word == "wait") return "Keep Waiting";
    if (word == "quit-anyway") return "Quit Anyway";
    if (word == "quit") return "Quit";
    return std::nullopt;
}

}  // namespace

// asksFirst_ reads the member arguments_, because the parameter has been moved from by then.
// Members are initialized in declaration order, so arguments_ has to stay declared ahead of
// asksFirst_.
QuitDecision::QuitDecision(AppModel& model, QuitWindow& window, Scheduler& scheduler, Output& output,
                           LaunchArguments arguments, QObject* parent)
    : QObject(parent),
      model_(&model),
      window_(window),
      scheduler_(scheduler),
      output_(output),
      arguments_(std::move(arguments)),
      asksFirst_(!arguments_.present("--quit")) {}

// Joins phrases as a sentence would: "a", then "a and b", then "a, b and c". The last phrase is
// the one where i + 1 equals the size; no phrases give an empty text.
std::string QuitDecision::list(const std::vector<std::string>& phrases) {
    if (phrases.empty()) return {};
    std::string text = phrases.front();
    for (std::size_t i = 1; i < phrases.size(); ++i) text += (i + 1 == phrases.size() ? " and " : ", ") + phrases[i];
    return text;
}

// The singular or plural wording follows the number of phrases, so each phrase should stand for
// one piece of work.
QuitQuestion QuitDecision::stopQuestion(const std::vector<std::string>& work) {
    return {"Stop " + list(work) + "?",
            work.size() == 1 ? "Quitting stops it before it's finished. You can start it again later."
                             : "Quitting stops them before they're finished. You can start them again later.",
            {{"Stop and Quit", QuitQuestion::Role::destructive}, {"Cancel", QuitQuestion::Role::cancel}}};
}

// The note about exports, when there is one, is appended after a space. askToSave tells Save from
// Don't Save by position.
QuitQuestion QuitDecision::saveQuestion(const std::string& projectName, const std::optional<std::string>& note) {
    return {"Save changes to \u201c" + projectName + "\u201d before quitting?",
            "If you don't save, your changes are lost." + (note ? " " + *note : std::string()),
            {{"Save", QuitQuestion::Role::normal},
             {"Don't Save", QuitQuestion::Role::destructive},
             {"Cancel", QuitQuestion::Role::cancel}}};
}

// Keep Waiting comes first here, so the first response means going round again, while in
// failedReadingsQuestion the first response means quitting.
QuitQuestion QuitDecision::readingsQuestion(const std::vector<std::string>& readings) {
    const bool one = readings.size() == 1;
    return {(one ? "The engine reading of " : "The engine readings of ") + list(readings) +
                (one ? " isn't saved yet." : " aren't saved yet."),
            std::string(one ? "Its file is" : "Their files are") +
                " still being written. Quitting now leaves the retune out, and the project opens with the "
                "reading from before.",
            {{"Keep Waiting", QuitQuestion::Role::normal}, {"Quit Anyway", QuitQuestion::Role::destructive}}};
}

// A single failure shows its bare reason, as the title already names the reading. With two, the
// text runs "A: reason B: reason", so that each reason can be matched to its reading.
QuitQuestion QuitDecision::failedReadingsQuestion(const std::vector<ReadingFiles::Failure>& failures) {
    std::vector<std::string> readings;
    for (const auto& failure : failures) readings.push_back(failure.reading);
    const bool one = readings.size() == 1;
    std::string informative;
    for (const auto& failure : failures)
        informative +=
            (informative.empty() ? "" : " ") + (one ? std::string() : failure.reading + ": ") + failure.reason;
    informative += one ? " Quitting now leaves the retune out." : " Quitting now leaves the retunes out.";
    return {(one ? "The engine reading of " : "The engine readings of ") + list(readings) + " couldn't be saved.",
            std::move(informative),
            {{"Quit Anyway", QuitQuestion::Role::destructive}, {"Cancel", QuitQuestion::Role::cancel}}};
}

// Save is first and leads to another write; there is no Cancel, so the handler takes any other
// response as going on without the posts.
QuitQuestion QuitDecision::postsQuestion(const std::vector<RunningWork::UnwrittenPost>& posts) {
    std::vector<std::string> names;
    for (const auto& post : posts) names.push_back(post.name);
    const bool one = posts.size() == 1;
    std::string informative;
    for (const auto& post : posts)
        informative += (informative.empty() ? "" : " ") + (one ? "" : post.name + ": ") + post.reason;
    informative += one ? " Quitting now leaves your last changes to it out."
                       : " Quitting now leaves your last changes to them out.";
    return {(one ? "The post " : "The posts ") + list(names) + (one ? " isn't saved yet." : " aren't saved yet."),
            std::move(informative),
            {{"Save", QuitQuestion::Role::normal}, {"Quit Anyway", QuitQuestion::Role::destructive}}};
}

// One refusal is named in the title; two give "Couldn't move 2 things to the Trash." and the names
// move to the text below. The list must not be empty, because front() is read for a single one.
QuitQuestion QuitDecision::refusedQuestion(const std::vector<RunningWork::Refusal>& refusals) {
    const bool one = refusals.size() == 1;
    std::string informative;
    for (const auto& refusal : refusals)
        informative += (informative.empty() ? "" : " ") + (one ? "" : refusal.what + ": ") + refusal.reason;
    return {one ? "Couldn't move " + refusals.front().what + " to the Trash."
                : "Couldn't move " + std::to_string(refusals.size()) + " things to the Trash.",
            std::move(informative),
            {{"Quit Anyway", QuitQuestion::Role::destructive}, {"Cancel", QuitQuestion::Role::cancel}}};
}

QuitQuestion QuitDecision::sharedFilesQuestion(const std::vector<SharedFile>& files) {
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.name);
    // Each is a plural ("your settings", "the hashtag sets and links").
    std::string message = list(names) + " aren't saved yet.";
    // The names are written for the middle of a sentence, so the first letter is raised here:
    // "your settings" becomes "Your settings". The cast to unsigned char is needed because toupper
    // is undefined for negative char values.
    message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    const bool one = files.size() == 1;
    std::string informative;
    for (const auto& file : files) {
        const std::string why = file.failure ? asSentence(*file.failure)
                                             : std::string(one ? "Another Olvara is writing their file."
                                                               : "Another Olvara is writing its file.");
        informative += (informative.empty() ? "" : " ") + (one ? why : file.name + ": " + why);
    }
    informative += " Quitting now leaves your last changes to them out.";
    return {std::move(message),
            std::move(informative),
            {{"Keep Waiting", QuitQuestion::Role::normal}, {"Quit Anyway", QuitQuestion::Role::destructive}}};
}

// Shown when waiting is over, so the single button only acknowledges the loss and lastChance's
// chain goes on whatever the response is.
QuitQuestion QuitDecision::givenUpQuestion(const std::vector<SharedFile>& files) {
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.name);
    // Each is a plural ("your settings", "the hashtag sets and links").
    std::string message = list(names) + " weren't saved.";
    message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    const bool one = files.size() == 1;
    std::string informative;
    for (const auto& file : files) {
        const std::string why = file.failure ? asSentence(*file.failure)
                                             : std::string(one ? "Another Olvara kept their file to the end."
                                                               : "Another Olvara kept its file to the end.");
        informative += (informative.empty() ? "" : " ") + (one ? why : file.name + ": " + why);
    }
    informative += " Your last changes to them are left out.";
    return {std::move(message), std::move(informative), {{"Quit", QuitQuestion::Role::normal}}};
}

// Settings come before the library, which fixes their order in the sentence. The library entry
// carries no failure, so its question falls back to the wording about another editor writing the
// file.
std::vector<QuitDecision::SharedFile> QuitDecision::sharedUnwritten(const AppModel& model) {
    std::vector<SharedFile> files;
    if (model.settings().storing()) files.push_back({"your settings", model.settings().storingFailure()});
    if (PostStore::of(model).changingPublishLibrary()) files.push_back({"the hashtag sets and links", std::nullopt});
    return files;
}

// Returns terminateNow or cancel when the answer is known at once, without calling reply. With
// Reply::later, reply gets the decision once the chain ends, provided this object still exists.
QuitDecision::Reply QuitDecision::shouldTerminate(std::function<void(bool)> reply) {
    if (!model_) return Reply::terminateNow;
    if (!asksFirst_) {
        UnsavedExports::of(*model_).discard();
        return Reply::terminateNow;
    }
    // One chain at a time: a second quit request while the first is undecided is turned down, so
    // questions don't stack up and the first request keeps its own reply.
    if (asking_) return Reply::cancel;
    auto& work = RunningWork::of(*model_);
    work.savePendingPosts();  // also when the quit is cancelled later
    // A retune waiting for its pause starts now and is waited for, as the writes in flight are.
    work.finishPending();
    // A write that fails, or a change refused, from now on is asked about before the window goes.
    failuresSeen_ = ReadingFiles::of(*model_).failureCount();
    // Both counts are the baseline for failuresSince and refusalsSince, so that failures from
    // before this quit are not brought up again.
    refusalsSeen_ = work.refusalCount();
    const bool asks = ProjectSession::of(*model_).isEdited() || !work.runningWork().empty();
    if (!asks && !work.writing()) {
        UnsavedExports::of(*model_).discard();
        return Reply::terminateNow;
    }
    // Set before the chain starts, because a chain that ended inside the call below would clear
    // the flag first and leave it stuck on afterwards. It is cleared again before reply runs, so a
    // new quit can be asked for from there.
    asking_ = true;
    QPointer<QuitDecision> self(this);
    Done decided = [self, reply = std::move(reply)](bool quit) {
        if (!self) return;
        self->asking_ = false;
        self->testLine(quit ? "quits" : "stays open");
        if (reply) reply(quit);
    };
    // Writes in flight need the event loop to end: with nothing to ask, the decision only waits for them.
    if (asks)
        askBeforeQuitting(std::move(decided));
    else
        finish(std::move(decided));
    return Reply::later;
}

// Unsaved changes alone lead straight to the save question. Running work is asked about first, and
// with both present the two questions follow each other before finish stops anything.
void QuitDecision::askBeforeQuitting(Done done) {
    if (!quitTest() && window_.windowAvailable()) window_.bringForward(false);
    const auto work = RunningWork::of(*model_).runningWork();
    if (work.empty()) {
        if (ProjectSession::of(*model_).isEdited())
            askToSave(std::move(done));
        else
            finish(std::move(done));
        return;
    }
    QPointer<QuitDecision> self(this);
    ask(stopQuestion(work), [self, done = std::move(done)](int response) {
        if (!self || !self->model_) return done(false);
        if (response != kFirstButton) return done(false);
        // Nothing is stopped yet: cancelling the save question leaves the work running.
        if (ProjectSession::of(*self->model_).isEdited())
            self->askToSave(done);
        else
            self->finish(done);
    });
}

// Three ways on: Save continues only after a successful save, Don't Save goes straight to finish,
// and anything else keeps the application open. A save that fails or is called off counts as
// staying, so changes are not lost by it.
void QuitDecision::askToSave(Done done) {
    const std::string name = ProjectSession::of(*model_).projectName().value_or("Untitled Project");
    // The running exports are stopped before the quit: only those written are kept.
    const auto note = UnsavedExports::of(*model_).discardNote(false);
    QPointer<QuitDecision> self(this);
    ask(saveQuestion(name, note), [self, done = std::move(done)](int response) {
        if (!self || !self->model_) return done(false);
        if (response == kFirstButton)
            return self->save([self, done](bool saved) {
                if (saved && self)
                    self->finish(done);
                else
                    done(false);
            });
        if (response == kFirstButton + 1) return self->finish(done);
        done(false);
    });
}

// Also the way back in for Keep Waiting and for saving posts again, so it has to bear being called
// several times in one quit. Each pass stops the running work and then starts the questions over
// from readingsWaiting.
void QuitDecision::finish(Done done) {
    if (!model_) return done(true);  // nothing is left to stop
    QPointer<AppModel> model = model_;
    QPointer<QuitDecision> self(this);
    RunningWork::of(*model_).stopRunningWork([self, model, done = std::move(done)] {
        if (self && model) return self->askAboutUnsaved(Unsaved::readingsWaiting, done);
        // Once the exports have ended: one that wrote its file meanwhile goes aside with the others.
        if (model) UnsavedExports::of(*model).discard();
        done(true);
    });
}

// The from argument is the stage to resume at: a handler passes a later one when the person chose
// to go on, so the question just answered is not repeated. A stage with nothing to report falls
// through to the next, and with none left lastChance takes over. If the model vanishes during a
// question there is nothing to keep, and the quit proceeds.
void QuitDecision::askAboutUnsaved(Unsaved from, Done done) {
    QPointer<QuitDecision> self(this);
    // A retune still on its way to its file, one whose write failed while the quit waited, and a post another
    // editor's lock keeps from its folder are none of them dropped without a word: each kind is asked about in
    // turn, Keep Waiting waiting once more within the bound and asking again, Quit Anyway going on to the next.
    if (from <= Unsaved::readingsWaiting) {
        if (const auto readings = ReadingFiles::of(*model_).readingsWaiting(); !readings.empty()) {
            return ask(readingsQuestion(readings), [self, done](int response) {
                if (!self || !self->model_) return done(true);
                if (response == kFirstButton) return self->finish(done);
                self->askAboutUnsaved(Unsaved::readingsFailed, done);
            });
        }
    }
    if (from <= Unsaved::readingsFailed) {
        if (const auto failures = ReadingFiles::of(*model_).failuresSince(failuresSeen_); !failures.empty()) {
            return ask(failedReadingsQuestion(failures), [self, done](int response) {
                if (!self || !self->model_) return done(true);
                // Asked once: a quit tried again asks only about those that fail from now on.
                self->failuresSeen_ = ReadingFiles::of(*self->model_).failureCount();
                if (response != kFirstButton) return done(false);
                self->askAboutUnsaved(Unsaved::posts, done);
            });
        }
    }
    if (from <= Unsaved::refused) {
        if (const auto refusals = RunningWork::of(*model_).refusalsSince(refusalsSeen_); !refusals.empty()) {
            return ask(refusedQuestion(refusals), [self, done](int response) {
                if (!self || !self->model_) return done(true);
                // Asked once: a quit tried again asks only about those refused from now on.
                self->refusalsSeen_ = RunningWork::of(*self->model_).refusalCount();
                if (response != kFirstButton) return done(false);
                self->askAboutUnsaved(Unsaved::posts, done);
            });
        }
    }
    if (from <= Unsaved::posts) {
        if (const auto posts = RunningWork::of(*model_).postsUnwritten(); !posts.empty()) {
            return ask(postsQuestion(posts), [self, done](int response) {
                if (!self || !self->model_) return done(true);
                if (response != kFirstButton) return self->askAboutUnsaved(Unsaved::sharedFiles, done);
                // Save: each is written again now, and waited for within the bound.
                RunningWork::of(*self->model_).saveRefusedPosts();
                self->finish(done);
            });
        }
    }
    if (from <= Unsaved::sharedFiles) {
        if (const auto files = sharedUnwritten(*model_); !files.empty()) {
            return ask(sharedFilesQuestion(files), [self, done](int response) {
                if (!self || !self->model_) return done(true);
                if (response == kFirstButton) return self->finish(done);
                self->askAboutUnsaved(Unsaved::none, done);
            });
        }
    }
    lastChance(std::move(done));
}

// Shared by the settings callback and the scheduled looks, which can come in either order and
// after the function that made it has returned; hence the shared pointer and the flags.
struct QuitDecision::LastChance {
    Done done;
    double until = 0;                        // on the scheduler's clock
    std::optional<StoringOutcome> settings;  // once the store has told
    bool looking = false;                    // a look is due on the scheduler
    bool libraryGivenUp = false;             // the hashtag sets' write was told to give up
    bool ended = false;
};

// Gives the settings file and the hashtag library one last bounded wait after the questions. With
// neither outstanding it leaves at once.
void QuitDecision::lastChance(Done done) {
    const bool settings = model_->settings().storing();
    if (!settings && !PostStore::of(*model_).changingPublishLibrary()) return leave(std::move(done));
    auto chance = std::make_shared<LastChance>();
    chance->done = std::move(done);
    chance->until = scheduler_.now() + kLastChanceSeconds;
    // The outcome is stored even if this object has gone, but a look follows only while both it
    // and the model exist.
    if (settings) {
        QPointer<QuitDecision> self(this);
        model_->settings().lastStoringChance(kLastChanceLockSeconds, [self, chance](const StoringOutcome& outcome) {
            chance->settings = outcome;
            if (self && self->model_) self->lookAtLastChance(chance);
        });
    } else {
        // No settings write is pending, so an outcome is filled in to keep the looks from waiting
        // for one.
        chance->settings = StoringOutcome();
    }
    lookAtLastChance(chance);
}

// Runs after the settings callback and on a timer until the matter is settled. The ended flag
// turns away late calls, which would otherwise use the continuation after it has been moved out.
void QuitDecision::lookAtLastChance(const std::shared_ptr<LastChance>& chance) {
    if (chance->ended) return;
    // The hashtag sets and links are written by a task that tries the lock until it is stopped: at the bound it is
    // given up, and ends at once unless it has the lock already, when it lands. Its end tells which; a write that
    // hangs on the disk past a second more is counted lost.
    auto& posts = PostStore::of(*model_);
    const bool due = scheduler_.now() >= chance->until;
    if (due && posts.changingPublishLibrary() && !chance->libraryGivenUp) {
        posts.giveUpLibraryChanges();
        chance->libraryGivenUp = true;
    }
    // Read again after giving up, since that call may have ended the write.
    const bool library = posts.changingPublishLibrary();
    const bool late = scheduler_.now() >= chance->until + kLastChanceLockSeconds;
    // Before the bound it waits while either write is open. From the bound on it waits for the
    // library alone, for kLastChanceLockSeconds more. So settings that have reported and a library
    // still writing mean waiting past the bound, but silent settings with the library done are
    // settled at the bound.
    if ((!due && (!chance->settings || library)) || (due && library && !late)) {
        // The settings callback can arrive while a timer is pending; this keeps it to one timer.
        if (chance->looking) return;
        chance->looking = true;
        QPointer<QuitDecision> self(this);
        scheduler_.after(0.1, this, [self, chance] {
            chance->looking = false;
            if (self && self->model_) self->lookAtLastChance(chance);
        });
        return;
    }
    chance->ended = true;
    std::vector<SharedFile> lost;
    // No outcome by the bound counts as lost, with the last known failure or a general reason. An
    // outcome that wasn't written because of a held lock passes no reason, which makes
    // givenUpQuestion name the other editor.
    if (!chance->settings)
        lost.push_back({"your settings", model_->settings().storingFailure().value_or(
                                             "Their file is still being written, and quitting can't wait longer.")});
    else if (!chance->settings->written)
        lost.push_back({"your settings", chance->settings->lockHeld ? std::nullopt : chance->settings->failure});
    if (library || posts.libraryChangesGivenUp()) lost.push_back({"the hashtag sets and links", std::nullopt});
    if (lost.empty()) return leave(std::move(chance->done));
    QPointer<QuitDecision> self(this);
    ask(givenUpQuestion(lost), [self, done = std::move(chance->done)](int) {
        if (!self || !self->model_) return done(true);
        self->leave(done);
    });
}

// On the path with questions, exports are discarded this late because an earlier answer can still
// keep the application open, and they would then be gone for nothing.
void QuitDecision::leave(Done done) {
    // Once the exports have ended: one that wrote its file meanwhile goes aside with the others.
    UnsavedExports::of(*model_).discard();
    done(true);
}

// Makes sure of a window before asking, reopening it if it was closed. The question is put to the
// window interface even when none turned up; only bringing it forward is skipped.
void QuitDecision::ask(QuitQuestion question, std::function<void(int)> answer) {
    QPointer<QuitDecision> self(this);
    editorWindow([self, question = std::move(question), answer = std::move(answer)](bool found) mutable {
        if (!self) return;
        if (self->quitTest()) {
            std::string titles;
            for (const auto& button : question.buttons)
                titles += (titles.empty() ? "\"" : ", \"") + button.title + "\"";
            self->testLine("asks \u201c" + question.message + "\u201d [" + titles + "]");
        }
        // Only schedules the press, so it is queued ahead of the question and falls due later. The
        // word is used up even if no button matches: "wait" on the save question presses nothing,
        // and the question stays for a person. The buttons are copied because the question itself
        // is still needed below.
        self->devAnswer([self, buttons = question.buttons](const std::string& word) {
            const auto title = buttonFor(word);
            if (!self || !title) return;
            for (std::size_t i = 0; i < buttons.size(); ++i)
                if (buttons[i].title == *title) return self->window_.pressButton(static_cast<int>(i));
        });
        if (found) self->window_.bringForward(self->quitTest());
        self->window_.ask(question, std::move(answer));
    });
}

// A project with a file is saved without further asking. One without needs a window for the save
// sheet, so failing to get one counts as not saved and the quit is dropped.
void QuitDecision::save(Done done) {
    if (model_->projectURL()) return ProjectSession::of(*model_).saveBeforeLeaving(std::move(done));
    QPointer<QuitDecision> self(this);
    editorWindow([self, done = std::move(done)](bool found) {
        if (!self || !self->model_ || !found) return done(false);
        self->window_.bringForward(self->quitTest());
        ProjectSession::of(*self->model_).saveBeforeLeaving(done);
        // The sheet takes a word of its own after the one that pressed Save, so a scripted first
        // save needs "save" and then "sheet-save". A suggested name that stays "Ridge" is written
        // to Ridge/Ridge.json under the projects folder.
        self->devAnswer([self](const std::string& word) {
            if (!self || !self->model_) return;
            AppModel& model = *self->model_;
            if (word == "sheet-save") {
                const std::string name = AppSettings::safeName(ProjectSession::of(model).suggestedProjectName());
                ProjectSession::of(model).saveProject(model.settings().projectsFolder() / name / (name + ".json"));
            }
            // Every word closes the sheet, saved or not.
            model.setSaveSheet(std::nullopt);
        });
    });
}

// Calls found directly when a window is there; otherwise it reopens one and answers later, so
// callers must not count on either timing.
void QuitDecision::editorWindow(std::function<void(bool)> found) {
    if (window_.windowAvailable()) return found(true);
    testLine("opens the window again");
    window_.reopenWindow();
    findWindow(0, std::move(found));
}

// Looks 30 times, 0.1 seconds apart, so it gives up after about three seconds: the look with tries
// at 29 is the last and reports false.
void QuitDecision::findWindow(int tries, std::function<void(bool)> found) {
    QPointer<QuitDecision> self(this);
    scheduler_.after(0.1, this, [self, tries, found = std::move(found)] {
        if (self->window_.windowAvailable()) return found(true);
        if (tries + 1 == 30) return found(false);
        self->findWindow(tries + 1, found);
    });
}

// Takes the word off the queue when the question is scheduled, not when it is pressed, so a
// question that follows gets the next word. Outside the scripted mode, or with the words used up,
// it does nothing.
void QuitDecision::devAnswer(std::function<void(const std::string&)> action) {
    if (!devAnswers_ || devAnswers_->empty()) return;  // the question waits for a person
    std::string word = std::move(devAnswers_->front());
    devAnswers_->pop_front();
    QPointer<QuitDecision> self(this);
    scheduler_.after(2.0, this, [self, word = std::move(word), action = std::move(action)] {
        self->testLine("answers " + word);
        action(word);
    });
}

// Flushed line by line, because the process may end right after one and buffered text could be
// lost.
void QuitDecision::testLine(const std::string& text) {
    if (!quitTest()) return;
    output_.line("try-quit: " + text);
    output_.flush();
}

// Starts the scripted quit at most once, from the first matching argument. A bare "--try-quit"
// gives an empty list, so the quit is still triggered but its questions wait for a person;
// "--try-quit=save" queues one word.
void QuitDecision::startQuitTest() {
    if (devAnswers_) return;
    const auto& all = arguments_.all();
    for (std::size_t i = 1; i < all.size(); ++i) {
        const std::string& argument = all[i];
        if (argument != "--try-quit" && argument.rfind("--try-quit=", 0) != 0) continue;
        const auto equals = argument.find('=');
        const auto words = equals == std::string::npos ? std::vector<std::string>{}
                                                       : LaunchArguments::splitList(argument.substr(equals + 1));
        devAnswers_.emplace(words.begin(), words.end());
        QPointer<QuitDecision> self(this);
        scheduler_.after(5.0, this, [self] { self->waitForImports(); });
        return;
    }
}

// Looks again every 0.2 seconds while media is being imported or photos copied, then quits through
// the window's Quit item so that the usual route is exercised, or by terminate when there is none.
void QuitDecision::waitForImports() {
    if (model_ && (model_->importing() > 0 || model_->photosCopying() > 0)) {
        QPointer<QuitDecision> self(this);
        scheduler_.after(0.2, this, [self] { self->waitForImports(); });
        return;
    }
    // On the next turn of the event loop, after the hook's own work has ended.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Closed first when asked for, so that a following question has to go through the
            // reopening in editorWindow.
            if (arguments_.present("--close-window")) window_.closeWindow();
            if (const auto title = window_.quitItemTitle()) {
                testLine("chooses " + *title);
                window_.triggerQuitItem();
            } else {
                testLine("finds no Quit item; terminates");
                window_.terminate();
            }
        },
        Qt::QueuedConnection);
}

}  // namespace quarrow::app
