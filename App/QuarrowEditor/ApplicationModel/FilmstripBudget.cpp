/*
 * Holds one recency list for the thumbnails of several caches, and a map from cache and slot to
 * the list node, so an entry is found or moved without a walk. Storing appends at the back and
 * drops from the front; used_ follows the listed bytes.
 */
#include "ApplicationModel/FilmstripBudget.h"

#include "ApplicationModel/FilmstripCache.h"

#include <vector>

namespace quarrow::app {

FilmstripBudget& FilmstripBudget::shared() {
    static FilmstripBudget budget;
    return budget;
}

void FilmstripBudget::stored(FilmstripCache& cache, int slot, std::size_t bytes) {
    const Key key{&cache, slot};
    if (const auto found = entries_.find(key); found != entries_.end()) {
        used_ -= found->second->bytes;
        order_.erase(found->second);
        entries_.erase(found);
    }
    order_.push_back({&cache, slot, bytes});
    entries_.emplace(key, std::prev(order_.end()));
    used_ += bytes;
    std::vector<Entry> dropped;
    // With a limit of 100, entries of 60 and 30 and a new 40 make 130: the 60 goes and the loop
    // stops at 70.
    while (used_ > limit_ && order_.size() > 1) {
        dropped.push_back(order_.front());
        order_.pop_front();
        entries_.erase({dropped.back().cache, dropped.back().slot});
        used_ -= dropped.back().bytes;
    }
    // The caches hear of it once the books are straight: their observers may draw at once.
    for (const Entry& entry : dropped) entry.cache->evict(entry.slot);
}

void FilmstripBudget::drawn(const FilmstripCache& cache, int slot) {
    const auto found = entries_.find({&cache, slot});
    if (found == entries_.end()) return;
    // Splicing moves the node itself, so the iterator in entries_ stays valid.
    order_.splice(order_.end(), order_, found->second);
}

void FilmstripBudget::forget(const FilmstripCache& cache) {
    for (auto entry = order_.begin(); entry != order_.end();) {
        if (entry->cache == &cache) {
            entries_.erase({entry->cache, entry->slot});
            used_ -= entry->bytes;
            entry = order_.erase(entry);
        } else {
            ++entry;
        }
    }
}

}  // namespace quarrow::app
