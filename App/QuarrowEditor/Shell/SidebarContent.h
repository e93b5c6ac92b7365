#pragma once

#include "ApplicationModel/EngineJob.h"
#include "ApplicationModel/ModelRecords.h"
#include "Export/UnsavedExports.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "ProjectFiles/TimelineTexts.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;
class Volumes;

/// The sections of the project sidebar, in the order they stand.
enum class SidebarSection { timelines, rides, data, photos, music, exports };

/// What decides which sections the sidebar shows.
struct SidebarCounts {
    int rides = 0;
    int photos = 0;
    int activities = 0;
    int timelines = 1;
    int posts = 0;
    int importing = 0;
    int photosCopying = 0;
    bool copying = false;  // a media copy into the project runs
    bool music = false;
    int exports = 0;

    static SidebarCounts of(const AppModel& model, int exports);
};

/// The sections shown, in order: timelines once there is anything to put on one (a ride, a photo, a
/// second timeline or a post); rides unless there are photos but no rides and nothing is coming in; data,
/// photos, music and exports when they have something to list.
std::vector<SidebarSection> sidebarSections(const SidebarCounts& counts);
std::string sectionTitle(SidebarSection section);

/// What the sidebar knows of a file once it has been read off the GUI thread.
struct FileFacts {
    std::int64_t size = 0;               // 0 when it cannot be read
    std::optional<base::Date> modified;  // content modification; none when it cannot be read
    std::optional<std::string> volume;   // the removable or external volume it lies on

    friend bool operator==(const FileFacts&, const FileFacts&) = default;
};

/// Reads the facts of a file; blocks on the file system and the volume table, so any thread but the GUI's.
FileFacts readFileFacts(const std::filesystem::path& file, const Volumes& volumes);

/// Inside the project's folder (by path, without touching the disk), else on the volume the facts name,
/// else the parent folder.
FileLocation fileLocation(const std::filesystem::path& file, const std::filesystem::path& projectFolder,
                          const FileFacts& facts);
/// "12.3 MB · In project", "missing · On “SD_CARD”", "4 kB · ~/Desktop/rides".
std::string fileDetail(std::int64_t size, const FileLocation& location);
/// "12.3 MB · 3 Jun 2024, 14:05", or "0 bytes · " when nothing could be read.
std::string exportDetail(const FileFacts& facts);
/// A file size in SI units in the user's locale ("12.3 MB").
std::string byteCount(std::int64_t bytes);
/// "photo" for a PNG export, else "film".
std::string exportSymbol(const std::filesystem::path& file);

/// The progress rows' texts.
std::string copyProgressTitle(const CopyStatus& status);  // "Copying into the project… 42%"
std::string copyProgressFile(const CopyStatus& status);   // "GX010001.MP4 (3 of 5)"
std::string photosProgressTitle(const std::optional<double>& progress);
/// "Reading engine sound… 40%", and the ride's name with how many more wait ("Ride · 2 more").
std::string engineProgressTitle(const std::vector<EngineJob>& jobs);
std::string engineProgressDetail(const std::vector<EngineJob>& jobs);

/// One row of the sidebar list, with what it shows and the rows under it.
struct SidebarRow {
    enum class Kind {
        section,
        timeline,
        post,
        newTimeline,
        ride,
        activity,
        photo,
        file,
        exportFile,
        copyProgress,
        photosProgress,
        telemetryProgress,
        alignProgress,
        engineProgress,
        kept,  // what the project keeps without showing it: "3 kept · Show"
    };

    Kind kind = Kind::section;
    std::optional<SidebarSection> section;  // of a section header
    std::optional<base::Uuid> id;           // the timeline, post, ride, photo or activity
    std::filesystem::path path;             // of a file or an export
    std::string symbol;                     // file kind, or a timeline's format
    std::string title;
    std::vector<std::string> lines;  // under the title, in order
    std::string help;
    bool selectable = false;  // tagged for the list selection (rides and photos)
    bool showsChevron = false;
    std::string noun;                                         // what the chevron opens: "files", "posts"
    bool accentDetail = false;                                // a file inside the project
    bool emphasized = false;                                  // the active one of several timelines
    std::optional<TimelineColor> color;                       // a timeline's dot and tint
    TimelineDots dots;                                        // a ride's or photo's
    std::vector<std::pair<std::string, std::string>> badges;  // a photo's: text and symbol
    std::optional<double> progress;                           // a determinate progress row's fraction
    bool canStop = false;                                     // the progress row has a stop button
    std::optional<std::string> engineBadge;                   // a ride's engine reading summed up
    std::string engineHelp;                                   // and the engine badge's help
    std::vector<SidebarRow> children;

    /// The same rows in the same places: what the list needs to keep its rows (and their open state,
    /// selection and buttons) instead of building them again.
    bool sameShape(const SidebarRow& other) const;
};

/// What the sidebar adds to the model when it builds its rows.
struct SidebarInputs {
    std::vector<std::filesystem::path> exports;
    /// The facts read so far; a file not read yet shows its name alone.
    std::function<const FileFacts*(const std::filesystem::path&)> facts;
};

/// The sidebar's rows, one section row per shown section with its rows as children.
std::vector<SidebarRow> sidebarRows(const AppModel& model, const SidebarInputs& inputs);

/// Every file path the rows show, each once, in row order: what the facts cache reads.
std::vector<std::filesystem::path> filePaths(const std::vector<SidebarRow>& rows);

/// The key of the exports listing: the folder listed, the files of it that are listed (none: all; a project
/// never saved lists only its own) and the exports revision it was listed at.
struct ExportsKey {
    std::filesystem::path folder;
    std::optional<std::vector<WrittenExport>> only;
    int revision = 0;

    static ExportsKey of(const AppModel& model);
    friend bool operator==(const ExportsKey&, const ExportsKey&) = default;
};

/// Whether an item's file list is open: by the user, or for every item with "--expand-files".
bool isExpanded(const std::set<base::Uuid>& expanded, const base::Uuid& id, bool expandAll);
/// Whether the process was started with "--expand-files".
bool expandFilesArgument(const std::vector<std::string>& arguments);

}  // namespace quarrow::app
