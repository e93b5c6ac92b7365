/*
 * Reads file facts on a worker pool and merges them into a map by path, which lookups then answer
 * from memory. A generation number ties each result to the refresh that asked for it.
 */
#include "Shell/FileFactsCache.h"

#include "Platform/Foundation/Cancellation.h"

#include <utility>

namespace quarrow::app {

FileFactsCache::FileFactsCache(std::shared_ptr<const Volumes> volumes, QObject* parent)
    : QObject(parent), volumes_(std::move(volumes)) {}

FileFactsCache::~FileFactsCache() { task_.cancel(); }

const FileFacts* FileFactsCache::find(const std::filesystem::path& file) const {
    const auto found = facts_.find(file);
    return found == facts_.end() ? nullptr : &found->second;
}

void FileFactsCache::refresh(std::vector<std::filesystem::path> files) {
    task_.cancel();
    // Raised before the check for an empty list, so an empty call also supersedes a running read;
    // the stored facts stay.
    const auto generation = ++generation_;
    if (files.empty()) return;
    using Read = std::vector<std::pair<std::filesystem::path, FileFacts>>;
    task_ = startTask(
        WorkPool::interactiveWork, this,
        [files = std::move(files), volumes = volumes_](std::stop_token stop) {
            Read read;
            for (const auto& file : files) {
                base::throwIfStopped(stop);
                read.emplace_back(file, readFileFacts(file, *volumes));
            }
            return read;
        },
        [this, generation](TaskResult<Read> result) {
            // A superseded, failed or cancelled read leaves the map as it was.
            if (generation != generation_ || !result.ok()) return;
            bool changed = false;
            for (auto& [file, facts] : result.value()) {
                const auto [slot, added] = facts_.try_emplace(file, facts);
                // A known path with equal facts is no change, so a refresh that finds nothing new
                // emits no signal.
                if (!added && slot->second == facts) continue;
                slot->second = std::move(facts);
                changed = true;
            }
            if (changed) Q_EMIT updated();
        });
}

}  // namespace quarrow::app
