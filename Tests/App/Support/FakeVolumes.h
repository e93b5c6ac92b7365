#pragma once

#include "Support/Volumes.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace quarrow::app::testing {

/// Removable volumes a test declares: each folder given to `add` is one volume of that name, and every
/// path inside it lies on it (the deepest declared folder wins). Paths are compared as written, by whole
/// components. Safe to call from any thread, like the system's.
class FakeVolumes final : public Volumes {
public:
    void add(const std::filesystem::path& folder, std::string name) {
        const std::lock_guard lock(mutex_);
        volumes_[folder.lexically_normal()] = std::move(name);
    }

    std::optional<std::string> removableVolume(const std::filesystem::path& path) const override {
        const std::lock_guard lock(mutex_);
        std::optional<std::string> found;
        std::size_t depth = 0;
        const std::filesystem::path normal = path.lexically_normal();
        for (const auto& [folder, name] : volumes_) {
            const auto rest = normal.lexically_relative(folder);
            if (rest.empty() || *rest.begin() == "..") continue;
            const auto components = static_cast<std::size_t>(std::distance(folder.begin(), folder.end()));
            if (!found || components > depth) {
                found = name;
                depth = components;
            }
        }
        return found;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::filesystem::path, std::string> volumes_;  // guarded by mutex_
};

}  // namespace quarrow::app::testing
