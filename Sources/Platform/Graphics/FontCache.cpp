/*
 * Looks up shared fonts by size-limited description, filling gaps on demand.
 */
#include "Platform/Graphics/FontCache.h"

namespace quarrow::gfx {

std::shared_ptr<const Font> FontCache::font(const FontDescription& description) {
    // A NaN size becomes 0.5 here; left in a key, it would break the map's ordering.
    FontDescription key = Font::normalized(description);
    const std::lock_guard lock(mutex_);
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
        std::shared_ptr<const Font> made = Font::make(key);
        // The key is moved only now, after make has read it.
        found = fonts_.emplace(std::move(key), std::move(made)).first;
    }
    return found->second;
}

}  // namespace quarrow::gfx
