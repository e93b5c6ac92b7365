#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <utility>

namespace quarrow::detail {

/// What a painter makes once per widget size and look and then reuses on every frame (pre-drawn layers,
/// text lines of fixed labels, tick geometry), kept by a key of everything it depends on. The faces that
/// were used last are kept while their summed `cost()` (bytes) stays within the limit, so that a scale
/// slider dragged through a hundred sizes does not hold a hundred faces.
///
/// Safe from any number of threads. A face is made outside the lock: two threads that miss the same key
/// both make it and the later store wins, which costs one face's work once instead of holding every other
/// painter back while Pango sets a text. A face handed out stays valid after it is dropped. Keys are
/// compared with `==`, the most recently used first; a cache holds few faces, so a scan is cheaper than
/// hashing a trace's points.
template <class Key, class Face>
class FaceCache {
public:
    explicit FaceCache(std::size_t costLimit) : costLimit_(costLimit) {}

    FaceCache(const FaceCache&) = delete;
    FaceCache& operator=(const FaceCache&) = delete;

    /// The face kept for `key`, else the one `make()` returns (a `std::shared_ptr<const Face>`, null when
    /// it cannot be made, which is not kept).
    template <class Make>
    std::shared_ptr<const Face> face(const Key& key, const Make& make) {
        {
            const std::lock_guard lock(mutex_);
            for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
                if (entry->first == key) {
                    entries_.splice(entries_.begin(), entries_, entry);
                    return entry->second;
                }
            }
        }
        std::shared_ptr<const Face> made = make();
        if (!made) return made;
        const std::lock_guard lock(mutex_);
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
            if (entry->first == key) {
                cost_ -= entry->second->cost();
                entries_.erase(entry);
                break;
            }
        }
        entries_.emplace_front(key, made);
        cost_ += made->cost();
        // The face just made stays even when it alone is over the limit: it is drawn from right now.
        while (cost_ > costLimit_ && entries_.size() > 1) {
            cost_ -= entries_.back().second->cost();
            entries_.pop_back();
        }
        return made;
    }

private:
    const std::size_t costLimit_;
    std::mutex mutex_;
    std::list<std::pair<Key, std::shared_ptr<const Face>>> entries_;  // most recently used first; guarded by mutex_
    std::size_t cost_ = 0;                                            // guarded by mutex_
};

}  // namespace quarrow::detail
