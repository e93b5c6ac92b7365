// bench-app-launch: the built editor started as a person starts it, offscreen, each run in a scratch home of
// its own (EditorRun, as the end-to-end tests do). One line:
//   launch first_snapshot_ms=<median of 5> sigterm_busy_ms=<n>
// first_snapshot: from the start of `--snapshot s.png --snapshot-delay=0 --quit` to its "snapshot: " line
// on the pipe (after one run that warms the page cache). The line is not flushed by the program, so it
// reaches a pipe when the program ends: the figure counts the window's first showing, the snapshot and the
// quit. sigterm_busy: from SIGTERM to the program's end while it copies a 4 GiB file from /dev/shm (another
// volume than the scratch home) into a new project, sent once the copy's .part passes 256 MiB. The file is
// the camera fixture's bytes with a sparse tail, so that it is a movie to the importer, and the scratch
// preferences say to copy every import. Goals: first snapshot ≤ 800 ms; exit ≤ 1000 ms while busy.
#include "App/EndToEnd/EditorRun.h"
#include "Support/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace quarrow::testing;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kRunTimeout{120'000};
constexpr std::uintmax_t kBigFile = 4ull << 30;
constexpr std::uintmax_t kSignalAt = 256ull << 20;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QTemporaryDir scratch(const QString& where) {
    QTemporaryDir folder(where + "/olvara-bench-XXXXXX");
    if (!folder.isValid()) throw std::runtime_error("cannot make a scratch folder in " + where.toStdString());
    return folder;
}

/// Milliseconds to the "snapshot: " line of one run in a fresh home.
double firstSnapshot() {
    const QTemporaryDir home = scratch(QDir::tempPath());
    EditorRun editor(home.path().toStdString());
    const auto start = Clock::now();
    editor.start({"--snapshot", "s.png", "--snapshot-delay=0", "--quit"});
    const auto line = editor.waitForLine("snapshot: ", kRunTimeout);
    const double ms = msSince(start);
    const EditorExit exit = editor.finish(kRunTimeout);
    if (!line || exit.code != 0)
        throw std::runtime_error("the snapshot run printed no snapshot line or failed:\n" + exit.errors);
    return ms;
}

std::uintmax_t largestPart(const fs::path& folder) {
    std::uintmax_t largest = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".part") largest = std::max(largest, it->file_size(error));
    return largest;
}

/// Milliseconds from SIGTERM to the end while a big copy runs.
double sigtermWhileCopying() {
    const QTemporaryDir source = scratch(QStringLiteral("/dev/shm"));
    const fs::path movie = fs::path(source.path().toStdString()) / "ride.mp4";
    fs::copy_file(sharedFixture("camera/max-heromode.mp4"), movie);
    fs::permissions(movie, fs::perms::owner_write, fs::perm_options::add);
    fs::resize_file(movie, kBigFile);

    const QTemporaryDir home = scratch(QDir::tempPath());
    EditorRun editor(home.path().toStdString());
    fs::create_directories(editor.settingsFolder());
    std::ofstream(editor.settingsFolder() / "settings.json") << R"({"importCopy": "always"})" << '\n';

    editor.start({"--new-project", "B", "--import", movie.string()});
    const fs::path project = editor.projectsFolder() / "B";
    if (!editor.waitUntil([&] { return largestPart(project) > kSignalAt; }, kRunTimeout, milliseconds(5))) {
        const EditorExit exit = editor.finish(milliseconds(0));
        throw std::runtime_error("the import's .part never passed 256 MiB:\n" + exit.errors);
    }
    const auto start = Clock::now();
    editor.signal(SIGTERM);
    const EditorExit exit = editor.finish(kRunTimeout);
    const double ms = msSince(start);
    if (exit.timedOut)
        std::fprintf(stderr, "bench-app-launch: no exit within %lld ms of SIGTERM\n",
                     static_cast<long long>(kRunTimeout.count()));
    else if (exit.crashed)
        std::fprintf(stderr, "bench-app-launch: SIGTERM ended the program without its handler\n");
    else if (exit.code != 0)
        std::fprintf(stderr, "bench-app-launch: exit code %d after SIGTERM\n", exit.code);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    try {
        firstSnapshot();
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) times.push_back(firstSnapshot());
        std::sort(times.begin(), times.end());
        const double busy = sigtermWhileCopying();
        std::printf("launch first_snapshot_ms=%.0f sigterm_busy_ms=%.0f\n", times[2], busy);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-app-launch: %s\n", error.what());
        return 1;
    }
}
