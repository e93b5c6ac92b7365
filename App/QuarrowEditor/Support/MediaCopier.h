#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <utility>
#include <vector>

namespace quarrow::app {

/// Copies media files into a project's "media" folder, so that a project keeps working once the card it
/// was imported from is out. Names stay as they were; a name taken by another file gets " 2", " 3" … before
/// its extension. A file of that name family with the same size whose first, middle and last MiB match is
/// taken to be the same recording and used again without copying. A copy is written under a ".part" name
/// (`base::PartFile`) and takes its name only by the rename that puts it in place, which never replaces a
/// file: nothing stands under a copy's name before the copy is whole, so a copy that fails, is stopped or
/// dies leaves no file a project could take for the recording. It keeps the source's modification and
/// access dates. Within one volume the file system clones the file where it can and copies inside the
/// kernel otherwise; across volumes it streams through a buffer of bounded size.
///
/// Synchronous, for a worker thread; calls on different files may run at once, also into one folder: a name
/// whose part file another copy is filling is passed over, and of two copies that chose one name at once
/// the one finished first keeps it and the other takes the next free one.
class MediaCopier {
public:
    /// Bytes of the file copied so far; called on the copying thread after each step.
    using Progress = std::function<void(std::int64_t bytes)>;

    struct Options {
        /// In-kernel copy step within one volume: large, since each step is only a stop check.
        std::int64_t oneVolumeStep = std::int64_t{64} << 20;
        /// Buffer of a copy across volumes: memory stays bounded and a stop is noticed within one step.
        std::int64_t acrossVolumesStep = std::int64_t{8} << 20;
        /// Within one volume, share the source's blocks where the file system can (a reflink).
        bool clone = true;
    };

    /// Copies `source` into `folder` (which must exist) and returns the copy's path, or the path of the
    /// identical file found there. `stop` is tested before every step and after every progress call, so a
    /// stop asked for from `progress` always takes effect: it throws `base::CancellationError` and leaves
    /// neither the copy nor its part file. Throws `base::FileError` naming the file that failed. `made`, when
    /// given, tells whether the file returned is a copy made by this call rather than one found there.
    static std::filesystem::path copy(const std::filesystem::path& source, const std::filesystem::path& folder,
                                      const Progress& progress, std::stop_token stop, const Options& options,
                                      bool* made = nullptr);
    static std::filesystem::path copy(const std::filesystem::path& source, const std::filesystem::path& folder,
                                      const Progress& progress, std::stop_token stop = {}) {
        return copy(source, folder, progress, std::move(stop), Options());
    }

    /// The size of a file in bytes; 0 when it cannot be read or is no file.
    static std::int64_t size(const std::filesystem::path& file);

    /// Removes what copies that died left in `folder`: their part files, and the empty file an earlier
    /// version of the copier held a name with while it copied, known by a dead part file of that name beside
    /// it. What a running copy fills stays. Returns the files removed. Reads the disk: never on the GUI thread.
    static std::vector<std::filesystem::path> removeLeftovers(const std::filesystem::path& folder);
};

}  // namespace quarrow::app
