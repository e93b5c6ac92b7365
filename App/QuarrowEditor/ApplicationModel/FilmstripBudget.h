#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <utility>

namespace quarrow::app {

class FilmstripCache;

/// The memory that every filmstrip thumbnail of the process may take together, spent on the thumbnails
/// drawn most recently. Keeping every thumbnail ever shown would grow without bound: a two-hour ride browsed
/// at a 3 s zoom holds 14,400 of them, about 1.9 GB. Past the limit the least recently drawn thumbnails are
/// dropped from their caches, which make them again when they are drawn again.
///
/// The limit must hold what one screen shows, or tiles drawn together push each other out. The thumbnail
/// just stored is never the one dropped, so a single thumbnail larger than the limit still shows.
/// GUI thread only; caches register themselves and leave when they go.
class FilmstripBudget {
public:
    /// 512 MiB: about 4,000 thumbnails of 240 × 135, far more than any screen shows at once.
    static constexpr std::size_t kDefaultBytes = std::size_t{512} << 20;

    explicit FilmstripBudget(std::size_t bytes = kDefaultBytes) : limit_(bytes) {}
    FilmstripBudget(const FilmstripBudget&) = delete;
    FilmstripBudget& operator=(const FilmstripBudget&) = delete;

    /// The budget of the process, which every ride item's cache uses.
    static FilmstripBudget& shared();

    std::size_t limit() const { return limit_; }
    /// Bytes of the thumbnails held now.
    std::size_t used() const { return used_; }
    std::size_t count() const { return entries_.size(); }

private:
    friend class FilmstripCache;
    using Key = std::pair<const FilmstripCache*, int>;

    /// Notes a thumbnail the cache now holds, as drawn just now, then drops the least recently drawn others
    /// until the total fits.
    void stored(FilmstripCache& cache, int slot, std::size_t bytes);
    /// Notes that the thumbnail was drawn; nothing when the budget does not hold it.
    void drawn(const FilmstripCache& cache, int slot);
    /// Forgets every thumbnail of a cache that goes.
    void forget(const FilmstripCache& cache);

    struct Entry {
        FilmstripCache* cache;
        int slot;
        std::size_t bytes;
    };
    std::size_t limit_;
    std::size_t used_ = 0;
    std::list<Entry> order_;  // least recently drawn first
    std::map<Key, std::list<Entry>::iterator> entries_;
};

}  // namespace quarrow::app
