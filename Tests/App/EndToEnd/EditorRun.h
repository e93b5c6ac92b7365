#pragma once

// Runs the built editor as a person would start it, for the end-to-end tests and bench-app-launch. No test
// library in it, so that the benchmark can use it too. The build defines OLVARA_EDITOR (the program) and
// OLVARA_LSAN_SUPPRESSIONS (Tests/App/lsan.supp) as string literals.

#include <QProcess>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::testing {

/// How a run ended.
struct EditorExit {
    int code = -1;
    bool crashed = false;            // ended by a signal
    bool timedOut = false;           // killed at the timeout
    std::vector<std::string> lines;  // stdout, without the line feeds
    std::string errors;              // stderr as written
};

/// One process of the editor on the offscreen platform with a scratch home of its own: HOME and the XDG
/// folders (runtime folder mode 0700) inside it, so that preferences, the projects folder
/// (`home/Videos/Olvara`) and "From Photos" belong to this run alone; a screens file of one 1920 × 1080 screen
/// at `devicePixelRatio`; no display, session bus or sound device; LANG=C.UTF-8, TZ=UTC; leak reports with
/// the application's suppressions. The environment is built from nothing but PATH and the sanitizers'
/// options, so that nothing of the person's desktop reaches the run.
///
/// The waits block the calling thread on the process itself (its output and its end), never on a clock of
/// their own. One thread; a run still going when the object goes is killed.
class EditorRun {
public:
    explicit EditorRun(std::filesystem::path home, double devicePixelRatio = 1.0);
    ~EditorRun();
    EditorRun(const EditorRun&) = delete;
    EditorRun& operator=(const EditorRun&) = delete;

    const std::filesystem::path& home() const { return home_; }
    /// Adds or replaces one variable of the runs' environment (LC_NUMERIC of a person's desktop, say).
    void setEnvironment(const std::string& name, const std::string& value);
    std::filesystem::path projectsFolder() const { return home_ / "Videos" / "Olvara"; }
    /// Where the editor keeps its preferences (settings.json).
    std::filesystem::path settingsFolder() const { return home_ / ".config" / "Olvara"; }

    /// Starts the program with `arguments`, byte for byte (a name that is not UTF-8 text too), in
    /// `workingDirectory` (the home when empty). Throws when it cannot start.
    void start(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory = {});
    /// Reads the output until a stdout line begins with `prefix` and gives it; none when the program ended
    /// or `timeout` passed first.
    std::optional<std::string> waitForLine(std::string_view prefix, std::chrono::milliseconds timeout);
    /// Reads the output until `condition` holds, testing it after each arrival of output or after `poll`
    /// without any; false when the program ended or `timeout` passed first.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                   std::chrono::milliseconds poll = std::chrono::milliseconds(20));
    /// Sends `number` (SIGTERM, SIGINT) to the running program.
    void signal(int number);
    /// Waits for the end, killing the program when `timeout` passes first, and gives what it printed.
    EditorExit finish(std::chrono::milliseconds timeout);
    /// `start` and `finish`.
    EditorExit run(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout,
                   const std::filesystem::path& workingDirectory = {});

    /// The stdout lines read so far.
    const std::vector<std::string>& lines() const { return lines_; }
    bool running() const { return process_.state() != QProcess::NotRunning; }

private:
    void take();

    std::filesystem::path home_;
    QProcess process_;
    std::string pending_;  // stdout after its last line feed
    std::vector<std::string> lines_;
    std::string errors_;
};

/// The first sanitizer report (AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer,
/// ThreadSanitizer) in a program's stderr, from its first line on; empty when there is none.
std::string sanitizerReport(std::string_view errors);

}  // namespace quarrow::testing
