#pragma once

#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/FileReading.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace quarrow::base {

/// A read refused because the file at its path now holds another recording than the one it was opened as (another
/// recording copied or renamed over it, a file rewritten in place). Nothing of it was used.
class AnotherFileError : public FileError {
public:
    explicit AnotherFileError(std::filesystem::path path);
};

/// The one place between a file the project names and every read of it, as a database's buffer manager stands
/// between queries and pages. It holds the stamps the file had when it was judged to be the recording it was
/// opened as; a read whose file still has one of them goes on at once. A file whose stamp changed (its content
/// copied over in place, another put in its place, even with its size and time set back, which the change time
/// tells) is judged again before a byte of it is used: the same recording (a title or clock rewritten, a remux)
/// is let through from then on, another one is refused with `AnotherFileError` for as long as it lies there. A
/// file that cannot be examined or judged (gone, unreadable, half-written) tells nothing: the read goes on and
/// fails by itself where it must, and the file is judged again at the next read.
///
/// Shared by everything that reads the file (`std::shared_ptr<FileGate>`); thread-safe. `admit` may judge, which
/// reads the file: never call it on the GUI thread (`look` is one stat and judges nothing).
class FileGate {
public:
    enum class Verdict { same, another, unknown };
    /// Tells whether the file now at `path` is the recording the gate was made for, from its own media. Called
    /// on the reading thread, one judgement at a time per gate; throws `CancellationError` when stopped.
    using Judge = std::function<Verdict(const std::filesystem::path& path, std::stop_token stop)>;

    /// How often a long read looks again (`admitPeriodically`): often enough that playing another recording is
    /// noticed within a second, never per frame.
    static constexpr std::chrono::milliseconds kRecheckInterval{1000};

    /// A gate for the file at `path` as it was when `stamp` was taken (before it was read); without a stamp, the
    /// first read judges it. Without a judge (`setJudge`), whatever lies at the path is taken as it comes (a song,
    /// a rendered video): only the files a project tells by their media are judged.
    explicit FileGate(std::filesystem::path path, std::optional<FileStamp> stamp = std::nullopt);
    FileGate(const FileGate&) = delete;
    FileGate& operator=(const FileGate&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// The stamp the file had when it was first opened.
    std::optional<FileStamp> firstStamp() const;
    /// Set by whoever loaded the file, before the gate is shared.
    void setJudge(Judge judge);
    bool hasJudge() const;

    /// Before a read: returns where the file may be read, judging it first where its stamp changed; throws
    /// `AnotherFileError` where it holds another recording now. `CancellationError` when `stop` ends a judgement.
    void admit(std::stop_token stop = {});
    /// `admit` at most once per `kRecheckInterval` of `clock`, for a read that runs long between its first and
    /// last look (playback, a render): between two looks it costs a clock read. Not for a read's first look.
    void admitPeriodically(std::stop_token stop = {});

    enum class State {
        admitted,  ///< the file has a stamp judged the same (or the gate has no judge)
        changed,   ///< its stamp is none judged yet: the next `admit` judges it
        refused,   ///< it holds another recording, as judged
        absent,    ///< nothing can be examined at the path
    };
    /// Where the file at the path stands now, without judging it: one stat. Thread-safe.
    State look() const;

    /// Called once each time the gate finds its file another recording, on the thread that judged it, after the
    /// gate's own state is set (so that `look` says `refused`). Must return quickly and never wait on the thread
    /// that reads (post to the GUI thread). Replaces the one set before.
    void setRefusalListener(std::function<void()> listener);

    /// `kRecheckInterval` in tests that drive the clock themselves.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void setClockForTesting(Clock clock);

private:
    State stateOf(const std::optional<FileStamp>& now) const;  // mutex_ held

    const std::filesystem::path path_;
    mutable std::mutex mutex_;  // guards everything below but `judging_`
    std::optional<FileStamp> first_;
    std::vector<FileStamp> same_;  // the stamps judged the same, newest last; a few at most
    std::optional<FileStamp> another_;
    Judge judge_;
    std::function<void()> refused_;
    Clock clock_;
    std::chrono::steady_clock::time_point lastLook_{};
    std::mutex judging_;  // one judgement at a time; taken before `mutex_`, never while holding it
};

}  // namespace quarrow::base
