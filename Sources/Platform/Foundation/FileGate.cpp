#include "Platform/Foundation/FileGate.h"

#include "Platform/Foundation/Cancellation.h"

#include <algorithm>
#include <utility>

namespace quarrow::base {
namespace {

// Enough for a file rewritten a few times by tools that keep its recording; older stamps cannot come back.
constexpr std::size_t kStampsKept = 4;

}  // namespace

AnotherFileError::AnotherFileError(std::filesystem::path path)
    : FileError(std::move(path), "holds another recording now than the one it was opened as") {}

FileGate::FileGate(std::filesystem::path path, std::optional<FileStamp> stamp)
    : path_(std::move(path)), first_(stamp), clock_([] { return std::chrono::steady_clock::now(); }) {
    if (stamp) same_.push_back(*stamp);
}

std::optional<FileStamp> FileGate::firstStamp() const {
    const std::lock_guard lock(mutex_);
    return first_;
}

void FileGate::setJudge(Judge judge) {
    const std::lock_guard lock(mutex_);
    judge_ = std::move(judge);
}

bool FileGate::hasJudge() const {
    const std::lock_guard lock(mutex_);
    return static_cast<bool>(judge_);
}

void FileGate::setRefusalListener(std::function<void()> listener) {
    const std::lock_guard lock(mutex_);
    refused_ = std::move(listener);
}

void FileGate::setClockForTesting(Clock clock) {
    const std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

FileGate::State FileGate::stateOf(const std::optional<FileStamp>& now) const {
    if (!judge_) return State::admitted;
    if (!now) return State::absent;
    if (std::find(same_.begin(), same_.end(), *now) != same_.end()) return State::admitted;
    if (another_ == now) return State::refused;
    return State::changed;
}

FileGate::State FileGate::look() const {
    const auto now = fileStamp(path_);
    const std::lock_guard lock(mutex_);
    return stateOf(now);
}

void FileGate::admitPeriodically(std::stop_token stop) {
    {
        const std::lock_guard lock(mutex_);
        if (clock_() - lastLook_ < kRecheckInterval) return;
    }
    admit(std::move(stop));
}

void FileGate::admit(std::stop_token stop) {
    // Decides without judging where it can; `true` once the read may go on.
    const auto decided = [this](const std::optional<FileStamp>& now) {
        const std::lock_guard lock(mutex_);
        lastLook_ = clock_();
        switch (stateOf(now)) {
        case State::admitted:
        case State::absent:
            return true;
        case State::refused:
            throw AnotherFileError(path_);
        case State::changed:
            return false;
        }
        return false;
    };
    if (decided(fileStamp(path_))) return;

    // One judgement at a time: the reads that wait for it then go on by its verdict.
    const std::lock_guard judging(judging_);
    // Taken before the file is judged: one that changes while it is judged is judged again at the next read.
    const auto now = fileStamp(path_);
    if (decided(now)) return;
    Judge judge;
    {
        const std::lock_guard lock(mutex_);
        judge = judge_;
    }
    Verdict verdict = Verdict::unknown;
    try {
        verdict = judge(path_, stop);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        // Unreadable now (half-written, damaged): nothing tells, and the next read judges it again.
        return;
    }
    throwIfStopped(stop);
    const bool steady = fileStamp(path_) == now;
    std::function<void()> listener;
    {
        const std::lock_guard lock(mutex_);
        if (verdict == Verdict::same && steady) {
            same_.push_back(*now);
            // The first stamp stays: the file put back as it was opened is the same without judging.
            if (same_.size() > kStampsKept) same_.erase(same_.begin() + 1);
        } else if (verdict == Verdict::another) {
            if (steady) another_ = now;
            listener = refused_;
        }
    }
    if (verdict != Verdict::another) return;
    if (listener) listener();
    throw AnotherFileError(path_);
}

}  // namespace quarrow::base
