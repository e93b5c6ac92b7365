/*
 * Runs the editor as a child process and gathers its output for the tests. The constructor lays
 * out a scratch home and the whole environment, `start` launches the program, and the waits and
 * `finish` pull what it has written through `take`, which sorts it into whole stdout lines and raw
 * stderr. Output moves only inside those calls, so `lines()` stands still between them.
 * `sanitizerReport` works on its own, on the stderr text that `finish` hands back.
 */
#include "App/EndToEnd/EditorRun.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <utility>

#include <sys/stat.h>

namespace quarrow::testing {

namespace fs = std::filesystem;

namespace {

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

// Gives the path back so that a folder can be made in the same expression that uses it; one that
// already exists is fine.
fs::path folder(const fs::path& path) {
    fs::create_directories(path);
    return path;
}

}  // namespace

// The home is made absolute because the program may run in another working directory, where a
// relative HOME would name a different place.
EditorRun::EditorRun(fs::path home, double devicePixelRatio) : home_(fs::absolute(home)) {
    folder(home_);
    const fs::path runtime = folder(home_ / ".runtime");
    // Qt refuses a runtime folder that others may read.
    ::chmod(runtime.c_str(), 0700);
    folder(home_ / "Videos");
    folder(home_ / "Pictures");

    const fs::path screens = home_ / "screens.json";
    std::ofstream(screens) << R"({"screens":[{"name":"Desktop","x":0,"y":0,"width":1920,"height":1080,)"
                           << R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":)" << devicePixelRatio << "}]}\n";

    // Starts empty: a variable of the outer environment reaches the program only if it is inserted
    // below.
    QProcessEnvironment environment;
    const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
    for (const char* kept : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
        if (outer.contains(kept)) environment.insert(kept, outer.value(kept));
    environment.insert("HOME", text(home_));
    environment.insert("XDG_CONFIG_HOME", text(folder(home_ / ".config")));
    environment.insert("XDG_CACHE_HOME", text(folder(home_ / ".cache")));
    environment.insert("XDG_DATA_HOME", text(folder(home_ / ".local/share")));
    environment.insert("XDG_RUNTIME_DIR", text(runtime));
    environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + text(screens));
    environment.insert("QT_QPA_OFFSCREEN_NO_GLX", "1");
    environment.insert("LANG", "C.UTF-8");
    environment.insert("TZ", "UTC");
    environment.insert("LSAN_OPTIONS",
                       QStringLiteral("suppressions=" OLVARA_LSAN_SUPPRESSIONS ":print_suppressions=0"));
    process_.setProcessEnvironment(environment);
}

// The kill cannot be caught, so the wait has no limit; it also makes sure the process has ended
// before its QProcess goes.
EditorRun::~EditorRun() {
    if (!running()) return;
    process_.kill();
    process_.waitForFinished(-1);
}

// QProcess reads its environment when it starts, so a change made during a run counts from the
// next `start`.
void EditorRun::setEnvironment(const std::string& name, const std::string& value) {
    QProcessEnvironment environment = process_.processEnvironment();
    environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    process_.setProcessEnvironment(environment);
}

void EditorRun::start(const std::vector<std::string>& arguments, const fs::path& workingDirectory) {
    QStringList list;
    for (const auto& argument : arguments) list << QString::fromStdString(argument);
    // An argument is text if it survives the trip through QString: the byte FF turns into U+FFFD,
    // comes back as EF BF BD and so differs.
    const bool allText = std::all_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return QString::fromStdString(argument).toStdString() == argument;
    });
    if (allText) {
        process_.setProgram(QStringLiteral(OLVARA_EDITOR));
        process_.setArguments(list);
    } else {
        // QProcess passes arguments as UTF-8 text. Bytes that are not (a file name holding FF FE, say) go
        // through a file that bash reads back and hands on by exec, so that the process is the editor itself.
        const fs::path file = home_ / "arguments";
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        // A zero byte ends each argument since none can hold one, while line feeds and empty
        // arguments are possible and must survive.
        for (const auto& argument : arguments) out << argument << '\0';
        // Closed here so that the bytes are in the file before bash reads it.
        out.close();
        process_.setProgram(QStringLiteral("/bin/bash"));
        // After the script, bash takes the next argument as $0, here the editor, and the one after
        // as $1, the file.
        process_.setArguments({QStringLiteral("-c"),
                               QStringLiteral(R"(mapfile -d '' -t arguments < "$1" && exec "$0" "${arguments[@]}")"),
                               QStringLiteral(OLVARA_EDITOR), text(file)});
    }
    process_.setWorkingDirectory(text(workingDirectory.empty() ? home_ : workingDirectory));
    // Drops what an earlier run left, so that the waits cannot match its lines.
    pending_.clear();
    lines_.clear();
    errors_.clear();
    process_.start();
    if (!process_.waitForStarted(-1))
        throw std::runtime_error("cannot start " + process_.program().toStdString() + ": " +
                                 process_.errorString().toStdString());
}

// Output arrives in arbitrary pieces: "ab\ncd" gives the line "ab" and keeps "cd" pending, and a
// later "e\n" completes "cde".
void EditorRun::take() {
    const QByteArray out = process_.readAllStandardOutput();
    pending_.append(out.constData(), static_cast<std::size_t>(out.size()));
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        lines_.push_back(pending_.substr(0, end));
        pending_.erase(0, end + 1);
    }
    const QByteArray err = process_.readAllStandardError();
    errors_.append(err.constData(), static_cast<std::size_t>(err.size()));
}

std::optional<std::string> EditorRun::waitForLine(std::string_view prefix, std::chrono::milliseconds timeout) {
    // Kept across the tests so that each line is looked at once; starting at 0 lets a line read
    // before this call match too.
    std::size_t seen = 0;
    std::optional<std::string> found;
    waitUntil(
        [&] {
            for (; seen < lines_.size(); ++seen)
                if (lines_[seen].starts_with(prefix)) {
                    found = lines_[seen];
                    return true;
                }
            return false;
        },
        timeout, timeout);
    return found;
}

bool EditorRun::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                          std::chrono::milliseconds poll) {
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        // Reading comes before the first test, so the condition is tested at least once, even with
        // a zero timeout.
        take();
        if (condition()) return true;
        if (!running() || deadline.hasExpired()) return false;
        // Never sleeps past the deadline: with a poll of 100 ms and 30 ms left it waits 30.
        const auto left = std::min<qint64>(poll.count(), deadline.remainingTime());
        // Wakes on output (stdout or stderr, both read meanwhile) or the program's end, else after `left`.
        if (!process_.waitForReadyRead(static_cast<int>(left)) && process_.state() == QProcess::NotRunning) {
            take();
            return condition();
        }
    }
}

void EditorRun::signal(int number) {
    // Without a running process the id is 0, and kill would then signal the caller's own process
    // group.
    if (running()) ::kill(static_cast<pid_t>(process_.processId()), number);
}

// A run killed here at its timeout ends by a signal, so it normally reports `crashed` and code -1
// along with `timedOut`.
EditorExit EditorRun::finish(std::chrono::milliseconds timeout) {
    EditorExit exit;
    if (running() && !process_.waitForFinished(static_cast<int>(timeout.count()))) {
        exit.timedOut = true;
        process_.kill();
        process_.waitForFinished(-1);
    }
    take();
    // A last line without a line feed still counts; emptying `pending_` keeps a second call from
    // adding it again.
    if (!pending_.empty()) lines_.push_back(std::exchange(pending_, {}));
    exit.crashed = process_.exitStatus() == QProcess::CrashExit;
    exit.code = exit.crashed ? -1 : process_.exitCode();
    exit.lines = lines_;
    exit.errors = errors_;
    return exit;
}

EditorExit EditorRun::run(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout,
                          const fs::path& workingDirectory) {
    start(arguments, workingDirectory);
    return finish(timeout);
}

std::string sanitizerReport(std::string_view errors) {
    std::size_t first = std::string_view::npos;
    for (const std::string_view mark :
         {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error: ", "WARNING: ThreadSanitizer"})
        first = std::min(first, errors.find(mark));
    if (first == std::string_view::npos) return {};
    // Steps back to the start of the mark's line to keep what precedes it: in "a\n==7==ERROR:
    // LeakSanitizer" the mark is at 7, the line feed at 1, and the report starts at 2.
    const std::size_t line = errors.rfind('\n', first);
    return std::string(errors.substr(line == std::string_view::npos ? 0 : line + 1));
}

}  // namespace quarrow::testing
