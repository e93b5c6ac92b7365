#pragma once

#include "Platform/Foundation/Bitmap.h"

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace quarrow::photos {

/// Decoded pictures kept by a text key, bounded by the bytes they take: storing past `costLimit` drops the
/// least recently used ones, and a picture larger than the whole limit is not kept. A picture handed out
/// stays valid after it is dropped, since callers share it. Safe to use from any number of threads at once;
/// two threads that miss the same key both decode, and the later store wins.
class ImageCache {
public:
    explicit ImageCache(std::size_t costLimit) : costLimit_(costLimit) {}

    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    /// The picture kept under `key`, now the most recently used; null when there is none.
    std::shared_ptr<const base::Bitmap> find(const std::string& key);

    /// Keeps `image` (not null) under `key` with its `byteCount()` as cost, replacing what was there.
    void store(const std::string& key, std::shared_ptr<const base::Bitmap> image);

    void removeAll();

    std::size_t costLimit() const { return costLimit_; }
    /// The bytes of the pictures kept now, at most `costLimit()`.
    std::size_t totalCost() const;
    std::size_t count() const;

private:
    using Entry = std::pair<std::string, std::shared_ptr<const base::Bitmap>>;

    const std::size_t costLimit_;
    mutable std::mutex lock_;
    std::list<Entry> recency_;                                             // most recently used first; guarded by lock_
    std::unordered_map<std::string, std::list<Entry>::iterator> entries_;  // guarded by lock_
    std::size_t totalCost_ = 0;                                            // guarded by lock_
};

}  // namespace quarrow::photos
