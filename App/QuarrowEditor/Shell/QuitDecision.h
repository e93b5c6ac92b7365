#pragma once

#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/RunningWork.h"
#include "Support/LaunchArguments.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;
class Output;
class Scheduler;

/// A question of the quit decision, as the window's `Alert` shows it: buttons in this order, the response
/// of each being 1000 plus its place.
struct QuitQuestion {
    enum class Role { normal, destructive, cancel };
    struct Button {
        std::string title;
        Role role = Role::normal;
        friend bool operator==(const Button&, const Button&) = default;
    };
    std::string message;
    std::string informative;
    std::vector<Button> buttons;
    friend bool operator==(const QuitQuestion&, const QuitQuestion&) = default;
};

/// What the quit decision needs of the main window, which implements it. GUI thread only.
class QuitWindow {
public:
    virtual ~QuitWindow() = default;
    /// The main window is shown or minimised.
    virtual bool windowAvailable() const = 0;
    /// Opens the main window again after it was closed.
    virtual void reopenWindow() = 0;
    /// Restores a minimised window; raises and activates it unless `quietly` (in the quit test).
    virtual void bringForward(bool quietly) = 0;
    /// Shows the question window-modal on the innermost sheet (application-modal without a window) and
    /// calls `answer` with the response of the button pressed.
    virtual void ask(const QuitQuestion& question, std::function<void(int response)> answer) = 0;
    /// Clicks a button of the question shown, as a person would.
    virtual void pressButton(int index) = 0;
    /// File ▸ Quit's title without mnemonic; none when the menu has no Quit item.
    virtual std::optional<std::string> quitItemTitle() const = 0;
    /// Triggers File ▸ Quit, which sends the ordinary quit request.
    virtual void triggerQuitItem() = 0;
    /// Closes the main window (the quit test's "--close-window").
    virtual void closeWindow() = 0;
    /// Ends the application without a question.
    virtual void terminate() = 0;
};

/// Decides every quit request: writes the pending post saves, asks at most two questions (stop the running
/// work, then save the changes), saves through the Save sheet when the project has no file, stops the
/// running work and waits for the writes in flight with a 5 s bound, puts aside what a project never saved
/// exported (`UnsavedExports::discard`), and only then lets the application end. A retune waiting for its pause
/// starts at once and is waited for. Engine readings still not in their files when the bound passes are named in a
/// question that keeps waiting, or quits without them; so are the settings and the hashtag sets and links another
/// editor's lock keeps from their files; posts whose writes were refused are named with Save, which tries them
/// again; reading writes that failed, and changes refused (a post's folder the Trash would not take), while the quit
/// waited are asked about before the window goes. The settings and the hashtag sets and links still not written at
/// the end get a last chance, and what they then give up is said before the window goes. With
/// "--quit" it asks nothing; with "--try-quit=<answers>" it answers its own questions and prints "try-quit: " lines.
/// GUI thread only; the window, scheduler and output must outlive it.
class QuitDecision final : public QObject {
    Q_OBJECT
public:
    enum class Reply { terminateNow, cancel, later };

    QuitDecision(AppModel& model, QuitWindow& window, Scheduler& scheduler, Output& output, LaunchArguments arguments,
                 QObject* parent = nullptr);

    /// A quit request. `later` means `reply` will be called once, with true to quit, false to stay.
    Reply shouldTerminate(std::function<void(bool quit)> reply);
    bool asking() const { return asking_; }

    /// The quit test's hook, run when the main window's content is shown; it starts once per process.
    void startQuitTest();

    /// Phrases joined for a sentence: "a", "a and b", "a, b and c".
    static std::string list(const std::vector<std::string>& phrases);
    static QuitQuestion stopQuestion(const std::vector<std::string>& work);
    /// "Save changes to “Name” before quitting?"; `note` follows the informative text (where the exports of a
    /// project never saved go when it is not).
    static QuitQuestion saveQuestion(const std::string& projectName, const std::optional<std::string>& note = {});
    /// Whether to quit before the engine readings named (`ReadingFiles::readingsWaiting`) are in their files.
    static QuitQuestion readingsQuestion(const std::vector<std::string>& readings);
    /// Whether to quit though the engine readings whose writes failed while the quit waited are not in their files.
    static QuitQuestion failedReadingsQuestion(const std::vector<ReadingFiles::Failure>& failures);
    /// Whether to quit before the posts whose writes were refused (`PostStore`) are written: Save tries them again.
    static QuitQuestion postsQuestion(const std::vector<RunningWork::UnwrittenPost>& posts);
    /// Whether to quit though changes the rider made were refused while the quit waited (a deleted post's folder the
    /// Trash would not take).
    static QuitQuestion refusedQuestion(const std::vector<RunningWork::Refusal>& refusals);
    /// A file every window shares with changes of this window's not on disk yet: what it holds, and why, where its
    /// last write failed (none: another editor holds its lock, or the write is slow).
    struct SharedFile {
        std::string name;  // "your settings", "the hashtag sets and links"
        std::optional<std::string> failure;
    };
    /// Whether to quit before the shared files named are written: Keep Waiting tries them again.
    static QuitQuestion sharedFilesQuestion(const std::vector<SharedFile>& files);
    static std::vector<SharedFile> sharedUnwritten(const AppModel& model);
    /// What the quit says of the shared files whose changes it gave up at their last chance, before the window goes:
    /// its one button quits.
    static QuitQuestion givenUpQuestion(const std::vector<SharedFile>& files);
    /// How long the last chance waits for another editor's lock on the settings file, and how long, at most, for the
    /// settings and the hashtag sets and links to reach their files.
    static constexpr double kLastChanceLockSeconds = 1.0;
    static constexpr double kLastChanceSeconds = 2.0;

private:
    using Done = std::function<void(bool)>;
    void askBeforeQuitting(Done done);
    void askToSave(Done done);
    void finish(Done done);
    /// What is not in its file yet, asked about from `from` on, in this order.
    enum class Unsaved { readingsWaiting, readingsFailed, refused, posts, sharedFiles, none };
    void askAboutUnsaved(Unsaved from, Done done);
    /// The shared files' changes not on disk get one more try; what is still not written then is given up and said
    /// before the window goes.
    struct LastChance;
    void lastChance(Done done);
    void lookAtLastChance(const std::shared_ptr<LastChance>& chance);
    void leave(Done done);
    void ask(QuitQuestion question, std::function<void(int)> answer);
    void save(Done done);
    void editorWindow(std::function<void(bool)> found);
    void findWindow(int tries, std::function<void(bool)> found);
    void devAnswer(std::function<void(const std::string&)> action);
    void testLine(const std::string& text);
    void waitForImports();
    bool quitTest() const { return devAnswers_.has_value(); }

    QPointer<AppModel> model_;
    QuitWindow& window_;
    Scheduler& scheduler_;
    Output& output_;
    LaunchArguments arguments_;
    bool asksFirst_;
    bool asking_ = false;
    std::optional<std::deque<std::string>> devAnswers_;  // present while a quit test runs
    std::size_t failuresSeen_ = 0;  // reading writes failed before the quit began, or asked about since
    std::size_t refusalsSeen_ = 0;  // refusals noted before the quit began, or asked about since
};

}  // namespace quarrow::app
