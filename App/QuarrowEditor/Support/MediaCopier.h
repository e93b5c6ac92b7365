#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <utility>
#include <vector>

namespace quarrow::app {

/// Copies media files into a project's "media" folder, so that a project keeps working once the card it
/// was imported from is out. Names stay as they were; a name taken by another file gets " 2", " 3" … before
/// its extension. A file of that name family with the same size whose first, middle and last MiB match is
/// taken to be the same recording and used again without copying. The chapter files of one recording are
/// copied under one number, so that their copies group by name with each other and with nothing else. A copy is written
/// under a ".part" name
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

    /// What became of one file of `copyRecording`.
    struct Copy {
        std::filesystem::path path;  // the copy, the identical file found there, or the source when it failed
        bool made = false;           // the copy was made by this call rather than found there
        std::exception_ptr error;    // why it could not be copied (`base::FileError` naming the file)
    };
    /// Bytes of the file at `index` copied so far; called on the copying thread after each step.
    using RecordingProgress = std::function<void(std::size_t index, std::int64_t bytes)>;

    /// Copies the chapter files of one recording (`chapters`, in chapter order, named alike) into `folder` as
    /// `copy` does, all under one number: their own names where each is free or holds the same recording,
    /// else the first " 2", " 3" … under which each name is, and under which none of `besides` stands (named
    /// as the sources are: the chapters before and after the recording's, whose files would join it when
    /// grouped by name). Where every file is found in its own name family already, however numbered (as an
    /// earlier copier named each chapter on its own), those are used. A file that cannot be copied is told in
    /// its `Copy` and the others go on; a stop throws `base::CancellationError` and leaves no part file. The
    /// names are claimed together before the first byte is copied; a copier in another process that chose
    /// one of them at the same instant keeps it, and that chapter takes the next name that suits it alone.
    static std::vector<Copy> copyRecording(const std::vector<std::filesystem::path>& chapters,
                                           const std::vector<std::filesystem::path>& besides,
                                           const std::filesystem::path& folder, const RecordingProgress& progress,
                                           std::stop_token stop, const Options& options);

    /// The size of a file in bytes; 0 when it cannot be read or is no file.
    static std::int64_t size(const std::filesystem::path& file);

    /// Removes what copies that died left in `folder`: their part files, and the empty file an earlier
    /// version of the copier held a name with while it copied, known by a dead part file of that name beside
    /// it. What a running copy fills stays. Returns the files removed. Reads the disk: never on the GUI thread.
    static std::vector<std::filesystem::path> removeLeftovers(const std::filesystem::path& folder);
};

}  // namespace quarrow::app
