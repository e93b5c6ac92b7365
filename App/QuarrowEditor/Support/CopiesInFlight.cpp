/*
 * Keeps runs on different threads from copying one file into the same folder at once, through a
 * table of claims under one lock. `copy` identifies its sources, waits out other runs' claims,
 * enters its own, copies with the lock released and then settles them. Afterwards `end` drops the
 * run's entries or marks them given up; such a file is deleted by `removeGivenUp` or by the next
 * `copy` of the same original, whichever comes first. `end` must come after the run's `copy` has
 * returned, since `copy` still looks up its claims by key.
 */
#include "Support/CopiesInFlight.h"

#include "Platform/Foundation/Cancellation.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

namespace quarrow::app {

// Call with the lock held. The run's own claims do not count, or a run would wait for itself.
bool CopiesInFlight::busy(const std::vector<Key>& keys, std::uint64_t run) const {
    return std::any_of(keys.begin(), keys.end(), [&](const Key& key) {
        const auto found = entries_.find(key);
        return found != entries_.end() && found->second.run != run && found->second.state == Entry::State::copying;
    });
}

CopiesInFlight::Copies CopiesInFlight::copy(std::uint64_t run, const std::vector<Path>& sources, const Path& folder,
                                            std::stop_token stop, const std::function<void()>& waiting,
                                            const std::function<Copies()>& copyIt) {
    // A file that cannot be read is in no other run's way: its copy fails.
    std::vector<std::optional<Key>> keys;
    std::vector<Key> known;
    for (const auto& source : sources) {
        struct stat info {};
        // `stat` follows symbolic links, so a link and its target get the same key.
        if (::stat(source.c_str(), &info) == 0) {
            known.emplace_back(folder.string(), static_cast<std::uint64_t>(info.st_dev),
                               static_cast<std::uint64_t>(info.st_ino));
            keys.emplace_back(known.back());
        } else {
            keys.emplace_back();
        }
    }

    std::unique_lock hold(lock_);
    if (busy(known, run)) {
        hold.unlock();
        if (waiting) waiting();
        hold.lock();
        // The condition is tested before sleeping, so a copy that ended while `waiting` ran
        // unlocked is not missed. False means a stop came while the files were still busy.
        if (!changed_.wait(hold, stop, [&] { return !busy(known, run); })) throw base::CancellationError();
    }
    // Marks the entries this call inserted, the ones it may settle later. For the sources a, a the
    // second finds the first's claim, giving true, false.
    std::vector<bool> claimed(sources.size(), false);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!keys[i]) continue;
        const auto found = entries_.find(*keys[i]);
        if (found != entries_.end() && found->second.state == Entry::State::givenUp) {
            // Removed before the copy looks for it; its own run's removal then finds nothing to do.
            std::error_code ignored;
            std::filesystem::remove(found->second.path, ignored);
            entries_.erase(found);
        } else if (found != entries_.end()) {
            // Makes the other run's `end` drop the entry instead of giving up a file this run may
            // now rely on.
            if (found->second.run != run) found->second.taken = true;
            continue;
        }
        Entry claim;
        claim.run = run;
        entries_.insert_or_assign(*keys[i], std::move(claim));
        claimed[i] = true;
    }
    // Needs the lock held. A null list, a missing result or an error erases the claim, so a
    // waiting run can claim the file itself.
    const auto release = [&](const Copies* copies) {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (!claimed[i]) continue;
            auto& entry = entries_.at(*keys[i]);
            if (!copies || i >= copies->size() || (*copies)[i].error) {
                entries_.erase(*keys[i]);
                continue;
            }
            entry.state = Entry::State::copied;
            entry.path = (*copies)[i].path;
            entry.made = (*copies)[i].made;
        }
        changed_.notify_all();
    };
    hold.unlock();

    Copies copies;
    try {
        copies = copyIt();
    } catch (...) {
        hold.lock();
        release(nullptr);
        throw;
    }
    hold.lock();
    release(&copies);
    return copies;
}

bool CopiesInFlight::end(std::uint64_t run, bool unwanted) {
    std::scoped_lock hold(lock_);
    bool givenUp = false;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        auto& copy = entry->second;
        if (copy.run != run) {
            ++entry;
        } else if (unwanted && copy.state == Entry::State::copied && copy.made && !copy.taken) {
            // The entry stays in the table so that a later `copy` of the same original still knows
            // which file to delete.
            copy.state = Entry::State::givenUp;
            givenUp = true;
            ++entry;
        } else {
            entry = entries_.erase(entry);
        }
    }
    changed_.notify_all();
    return givenUp;
}

// The lock is held through the deletion. If a later copy has claimed the key, the entry carries
// that run's number and its new file is left alone.
void CopiesInFlight::removeGivenUp(std::uint64_t run) {
    std::scoped_lock hold(lock_);
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (entry->second.run == run && entry->second.state == Entry::State::givenUp) {
            std::error_code ignored;  // one that cannot go is left, as a stopped copy's leftovers are
            std::filesystem::remove(entry->second.path, ignored);
            entry = entries_.erase(entry);
        } else {
            ++entry;
        }
    }
}

}  // namespace quarrow::app
