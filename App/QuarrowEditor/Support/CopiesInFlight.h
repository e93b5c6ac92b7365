#pragma once

#include "Support/MediaCopier.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <tuple>
#include <vector>

namespace quarrow::app {

/// The copies that copy runs are making into a folder, or have made there and may still give up, each known by
/// the original file it is of (its device and inode), never by the copy's name: one file dropped twice while
/// it is copied in, or imported while Copy Media copies it, is copied once. The run that comes second waits
/// for the first one's copy and finds it; the first, given up (its import stopped), removes only what no other
/// run took. Thread-safe: runs call `copy` on their workers, and their owner `end` once a run is over.
class CopiesInFlight {
public:
    using Path = std::filesystem::path;
    using Copies = std::vector<MediaCopier::Copy>;

    /// Copies the files of one recording (`sources`) into `folder` for run `run` by `copyIt`, which tells
    /// what became of each, in order. While another run copies any of them into `folder`, first calls
    /// `waiting` (outside the table's lock) and waits for that copy to end: `copyIt` then finds it there as
    /// the same recording, and it is that run's copy no longer to give up. A copy that a run gave up and has
    /// not removed yet is removed first, so that it is never found. A stop while waiting throws
    /// `base::CancellationError`; what `copyIt` throws is thrown.
    Copies copy(std::uint64_t run, const std::vector<Path>& sources, const Path& folder, std::stop_token stop,
                const std::function<void()>& waiting, const std::function<Copies()>& copyIt);
    /// Ends run `run`, whose copying is over. With `unwanted`, the copies it made that no other run took are
    /// given up: true when there are any, for `removeGivenUp` to remove; its other copies leave the table.
    bool end(std::uint64_t run, bool unwanted);
    /// Removes the copies run `run` gave up that no later copy has removed already; one that cannot be removed
    /// is left. Reads the disk: never on the GUI thread.
    void removeGivenUp(std::uint64_t run);

private:
    // The folder the copy goes into, and the original's device and inode.
    using Key = std::tuple<std::string, std::uint64_t, std::uint64_t>;
    struct Entry {
        enum class State { copying, copied, givenUp };
        std::uint64_t run = 0;
        State state = State::copying;
        Path path;
        bool made = false;   // by its run, not found there
        bool taken = false;  // another run wanted it meanwhile, and may use it
    };

    bool busy(const std::vector<Key>& keys, std::uint64_t run) const;

    std::mutex lock_;
    std::condition_variable_any changed_;  // an entry stopped copying
    std::map<Key, Entry> entries_;         // guarded by lock_
};

}  // namespace quarrow::app
