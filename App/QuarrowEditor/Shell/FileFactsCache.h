#pragma once

#include "Shell/SidebarContent.h"
#include "Support/BackgroundTask.h"
#include "Support/Volumes.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace quarrow::app {

/// The sizes, dates and volumes of the files the sidebar shows, read on `interactiveWork` and kept per
/// path, so that painting a row never touches the disk or the volume table. GUI thread only.
class FileFactsCache final : public QObject {
    Q_OBJECT
public:
    FileFactsCache(std::shared_ptr<const Volumes> volumes, QObject* parent = nullptr);
    ~FileFactsCache() override;

    /// The facts last read of the file; null before its first read has come back.
    const FileFacts* find(const std::filesystem::path& file) const;

    /// Reads the files again in one task. Facts read earlier stay until the new ones arrive, so rows do
    /// not blank out; a newer call supersedes a running one, whose result is then dropped.
    void refresh(std::vector<std::filesystem::path> files);

Q_SIGNALS:
    /// New facts have arrived.
    void updated();

private:
    std::shared_ptr<const Volumes> volumes_;
    std::map<std::filesystem::path, FileFacts> facts_;
    TaskHandle task_;
    std::uint64_t generation_ = 0;
};

}  // namespace quarrow::app
