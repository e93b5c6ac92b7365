/*
 * Keeps shared pictures in a list ordered by use, with a map from key to list node for direct
 * lookup. The list, the map and the byte total describe the same set of pictures, so each change
 * updates all three under one lock.
 */
#include "Platform/Photos/ImageCache.h"

namespace quarrow::photos {

std::shared_ptr<const base::Bitmap> ImageCache::find(const std::string& key) {
    const std::lock_guard guard(lock_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) return nullptr;
    // Splicing relinks the node without moving it, so the iterator held in `entries_` stays valid.
    recency_.splice(recency_.begin(), recency_, found->second);
    return found->second->second;
}

void ImageCache::store(const std::string& key, std::shared_ptr<const base::Bitmap> image) {
    const std::size_t cost = image->byteCount();
    // Dropped pictures are released outside the lock: freeing large buffers takes time.
    std::list<Entry> dropped;
    {
        const std::lock_guard guard(lock_);
        if (const auto found = entries_.find(key); found != entries_.end()) {
            totalCost_ -= found->second->second->byteCount();
            dropped.splice(dropped.end(), recency_, found->second);
            entries_.erase(found);
        }
        // Tested after the old entry is gone, so an oversized replacement does not leave the
        // outdated picture under its key.
        if (cost > costLimit_) return;
        // Ends at the latest with an empty list, since `cost` alone fits. With a limit of 100,
        // pictures of 60 (oldest) and 30, and 40 to store, dropping the 60 is enough.
        while (totalCost_ + cost > costLimit_) {
            const auto oldest = std::prev(recency_.end());
            totalCost_ -= oldest->second->byteCount();
            entries_.erase(oldest->first);
            dropped.splice(dropped.end(), recency_, oldest);
        }
        recency_.emplace_front(key, std::move(image));
        entries_[key] = recency_.begin();
        totalCost_ += cost;
    }
}

void ImageCache::removeAll() {
    // Declared before the guard, so it is destroyed after the lock is released.
    std::list<Entry> dropped;
    const std::lock_guard guard(lock_);
    dropped.swap(recency_);
    entries_.clear();
    totalCost_ = 0;
}

std::size_t ImageCache::totalCost() const {
    const std::lock_guard guard(lock_);
    return totalCost_;
}

std::size_t ImageCache::count() const {
    const std::lock_guard guard(lock_);
    return entries_.size();
}

}  // namespace quarrow::photos
