#pragma once

#include "Platform/Graphics/Font.h"

#include <map>
#include <memory>
#include <mutex>

namespace quarrow::gfx {

/// Fonts by description, each made once and then handed out again: a font is built (found through
/// fontconfig, its metrics read) on its first request only, and every later request for the same
/// description is a map lookup under a lock. Safe to call from any number of threads; a font is made
/// under the lock, so two threads never make the same font twice. Entries are never removed: the
/// descriptions a program uses are few.
class FontCache {
public:
    /// The font for `description` (its size limited as `Font::normalized` says, which is also the key).
    std::shared_ptr<const Font> font(const FontDescription& description);

private:
    std::mutex mutex_;
    std::map<FontDescription, std::shared_ptr<const Font>> fonts_;  // guarded by mutex_
};

}  // namespace quarrow::gfx
