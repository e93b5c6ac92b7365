/*
 * Turns the model's state, plus facts about files read beforehand, into a tree of plain rows for
 * the sidebar. Building starts in sidebarRows: counts taken from the model decide which sections
 * appear, each section row gets its items as children, and an item's files hang below it. Sizes,
 * dates and volumes come in through a lookup in the inputs, which may have no answer yet. Reading
 * them from the file system is a separate step in readFileFacts, and filePaths gathers from
 * finished rows the paths worth reading. A later build can then fill in the details, and sameShape
 * tells whether two trees still match in structure.
 */
#include "Shell/SidebarContent.h"

#include "ActivitiesWorkspace/ActivityRowRules.h"
#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "EngineWorkspace/EngineBadge.h"
#include "ProjectFiles/KeptMedia.h"
#include "PublishWorkspace/PublishViewRules.h"
#include "QuarrowKit/Publish/PublishPlatform.h"
#include "Support/Volumes.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <system_error>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;

// Leaves the children empty for the caller to fill. The title comes from sectionTitle, so a header
// row carries both the enum value and its text.
SidebarRow sectionRow(SidebarSection section) {
    SidebarRow row;
    row.kind = SidebarRow::Kind::section;
    row.section = section;
    row.title = sectionTitle(section);
    return row;
}

// Clamps before scaling, so a fraction slightly out of range still gives 0 to 100: 0.426 becomes
// 43 and 1.3 becomes 100.
int percent(double fraction) { return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100)); }

// Whether `file` lies inside `folder`, by the paths alone, as the project decides what it holds.
bool insideFolder(const fs::path& file, const fs::path& folder) {
    // Both sides are normalized as text, so "/p/trip/../x.mp4" is compared as "/p/x.mp4". Symbolic
    // links are not followed, because the disk is not consulted.
    std::string path = file.lexically_normal().string();
    std::string prefix = folder.lexically_normal().string();
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    // Trailing slashes were dropped above so that exactly one ends the prefix. Without it the
    // folder "/p/trip" would also claim "/p/trip2/a.mp4".
    prefix += '/';
    return path.starts_with(prefix);
}

// Builds the row from the path alone first, so a file whose facts are not known yet still has a
// title, a tooltip and its place in the tree. The detail line joins once the lookup returns facts;
// as sameShape ignores lines, that change does not count as a new structure.
SidebarRow fileRow(const fs::path& file, std::string symbol, const fs::path& projectFolder,
                   const SidebarInputs& inputs) {
    SidebarRow row;
    row.kind = SidebarRow::Kind::file;
    row.path = file;
    row.symbol = std::move(symbol);
    row.title = file.filename().string();
    row.help = file.string();
    // Two cases end in null here: no lookup function was supplied, or the lookup has nothing for
    // this path. Calling an empty std::function would throw, hence the test first.
    const FileFacts* facts = inputs.facts ? inputs.facts(file) : nullptr;
    if (insideFolder(file, projectFolder)) row.accentDetail = true;
    if (facts) {
        const auto location = fileLocation(file, projectFolder, *facts);
        row.lines.push_back(fileDetail(facts->size, location));
    }
    return row;
}

// Rows for the timelines with their posts beneath them, closed by the row that creates a new
// timeline. The wording and colour come from timelineRowText; what is added here is the nesting.
SidebarRow timelinesSection(const AppModel& model) {
    auto section = sectionRow(SidebarSection::timelines);
    for (const auto& timeline : model.timelines()) {
        const auto text = timelineRowText(model, timeline);
        SidebarRow row;
        row.kind = SidebarRow::Kind::timeline;
        row.id = timeline.id;
        row.symbol = text.symbol;
        row.title = text.name;
        row.lines = {text.caption};
        row.help = text.help;
        row.emphasized = text.emphasized;
        row.color = text.color;
        if (text.color) row.dots.help = text.dotHelp;  // the help of its colour dot
        row.noun = "posts";
        for (const auto& post : TimelineSet::of(model).posts(timeline.id)) {
            SidebarRow postRow;
            postRow.kind = SidebarRow::Kind::post;
            postRow.id = post.id;
            // An unnamed post falls back to its platform's title, so the row does not end up with
            // an empty name.
            postRow.title = post.name.empty() ? std::string(title(post.platform)) : post.name;
            // A single line joins the platform and the post's state word. The state is computed
            // from the model during the build, so the row is a snapshot that changes with the next
            // build.
            postRow.lines = {std::string(title(post.platform)) + " · " +
                             std::string(publish::statusBadge(publish::postState(model, post)).word)};
            postRow.help = "Open this post in Publish";
            row.children.push_back(std::move(postRow));
        }
        // Has to follow the loop, since it looks at the children collected there, and precede the
        // move below, which empties the row. A timeline without posts gets no chevron because it
        // would open onto nothing.
        row.showsChevron = !row.children.empty();
        section.children.push_back(std::move(row));
    }
    // Added after the loop, so it stands last, and it is there even when the model lists no
    // timelines.
    SidebarRow add;
    add.kind = SidebarRow::Kind::newTimeline;
    add.symbol = "plus";
    add.title = "New Timeline";
    add.help = "A new, empty timeline with this one's format and widgets";
    section.children.push_back(std::move(add));
    return section;
}

// Common start of the progress rows. They get no id, so sameShape tells them apart by kind,
// position and stop button.
SidebarRow progressRow(SidebarRow::Kind kind, std::string title) {
    SidebarRow row;
    row.kind = kind;
    row.title = std::move(title);
    return row;
}

// Lists the rides first and then a row for whichever kinds of work are running, in a fixed order:
// media copy, Photos copy, telemetry, alignment, engine sound. Several can show together, since
// the conditions are independent of each other.
SidebarRow ridesSection(const AppModel& model, const fs::path& projectFolder, const SidebarInputs& inputs) {
    auto section = sectionRow(SidebarSection::rides);
    // Read once before the loop, so the summaries of the rides in one build use the same units.
    const auto units = model.overlay().units;
    for (const auto& item : model.rides()) {
        SidebarRow row;
        row.kind = SidebarRow::Kind::ride;
        row.id = item->id();
        row.title = shownItemName(model, item->id(), item->ride()->name());
        row.lines = {item->dateText(), item->summary(units)};
        row.selectable = true;
        row.showsChevron = true;
        row.noun = "files";
        row.dots = timelineDots(model, item->id());
        // Badge and help are filled together or not at all; a ride without an engine reading keeps
        // both at their defaults.
        if (const auto& reading = item->engine()) {
            row.engineBadge = EngineBadge::text(*reading);
            row.engineHelp = EngineBadge::help(*reading);
        }
        // The camera files come first, in the order the ride gives them, and the GPX track, if
        // there is one, follows them. This order also reaches filePaths, which walks the children
        // as they stand.
        for (const auto& url : item->cameraRide()->urls()) {
            row.children.push_back(fileRow(url, "film", projectFolder, inputs));
        }
        if (const auto& gpx = item->ride()->gpxURL()) {
            row.children.push_back(
                fileRow(*gpx, "point.topleft.down.to.point.bottomright.curvepath", projectFolder, inputs));
        }
        section.children.push_back(std::move(row));
    }
    if (const auto& status = model.copyStatus()) {
        auto row = progressRow(SidebarRow::Kind::copyProgress, copyProgressTitle(*status));
        row.lines = {copyProgressFile(*status)};
        // Clamped like the percentage in the title, so the bar and the text agree when the
        // fraction strays outside 0 to 1.
        row.progress = std::clamp(status->fraction, 0.0, 1.0);
        // The stop button depends on matching work being registered, not on the copy status alone.
        // When this flips, sameShape reports a difference and the row counts as a new one.
        row.canStop = RunningWork::of(model).count(WorkKind::mediaCopy, true) > 0;
        row.help = "Stop copying (nothing is imported)";
        section.children.push_back(std::move(row));
    }
    if (model.photosCopying() > 0) {
        section.children.push_back(
            progressRow(SidebarRow::Kind::photosProgress, photosProgressTitle(model.photosProgress())));
    }
    if (model.importing() > 0) {
        section.children.push_back(progressRow(SidebarRow::Kind::telemetryProgress, "Reading telemetry…"));
    }
    if (model.aligning() > 0) {
        section.children.push_back(progressRow(SidebarRow::Kind::alignProgress, "Lining up activity data…"));
    }
    // The first job stands for the whole queue: title and bar show its progress, and the detail
    // line names it and counts the others. The test for an empty list is what makes front() below
    // valid.
    if (const auto& jobs = model.engineJobs(); !jobs.empty()) {
        auto row = progressRow(SidebarRow::Kind::engineProgress, engineProgressTitle(jobs));
        row.lines = {engineProgressDetail(jobs)};
        row.progress = std::clamp(jobs.front().progress, 0.0, 1.0);
        row.canStop = true;
        row.help = "Stop reading the engine sound";
        section.children.push_back(std::move(row));
    }
    return section;
}

}  // namespace

// Takes the export count from the caller because the listing belongs to the sidebar's inputs and
// not to the model. The remaining values are a snapshot of the model at the time of the call.
SidebarCounts SidebarCounts::of(const AppModel& model, int exports) {
    SidebarCounts counts;
    counts.rides = static_cast<int>(model.rides().size());
    counts.photos = static_cast<int>(model.photos().size());
    counts.activities = static_cast<int>(model.activities().size());
    counts.timelines = static_cast<int>(model.timelines().size());
    counts.posts = static_cast<int>(model.posts().size());
    counts.importing = model.importing();
    counts.photosCopying = model.photosCopying();
    counts.copying = model.copyStatus().has_value();
    counts.music = model.music().has_value();
    counts.exports = exports;
    return counts;
}

// Push order is display order. With 0 rides, 3 photos, 1 timeline and nothing running, the result
// is timelines and photos. With 0 rides, 0 photos and 1 timeline it is rides alone, so a new
// project still has one section to start from.
std::vector<SidebarSection> sidebarSections(const SidebarCounts& c) {
    std::vector<SidebarSection> sections;
    if (c.rides > 0 || c.photos > 0 || c.timelines >= 2 || c.posts > 0) sections.push_back(SidebarSection::timelines);
    // The three tests for incoming media matter when there are photos but no rides yet: without
    // them the section would be absent, and the progress rows inside it with it.
    if (c.rides > 0 || c.photos == 0 || c.importing > 0 || c.photosCopying > 0 || c.copying) {
        sections.push_back(SidebarSection::rides);
    }
    if (c.activities > 0) sections.push_back(SidebarSection::data);
    if (c.photos > 0) sections.push_back(SidebarSection::photos);
    if (c.music) sections.push_back(SidebarSection::music);
    if (c.exports > 0) sections.push_back(SidebarSection::exports);
    return sections;
}

std::string sectionTitle(SidebarSection section) {
    switch (section) {
    case SidebarSection::timelines:
        return "Timelines";
    case SidebarSection::rides:
        return "Rides";
    case SidebarSection::data:
        return "Data";
    case SidebarSection::photos:
        return "Photos";
    case SidebarSection::music:
        return "Music";
    // Leaves the switch for the final return, so the function ends in a return for a value outside
    // the enum too. With no default label, a compiler that checks enum switches can point out a
    // newly added section.
    case SidebarSection::exports:
        break;
    }
    return "Exports";
}

// Size, date and volume are gathered independently, so a failure in one leaves the others usable.
// The error_code overloads keep a missing or unreadable file from throwing.
FileFacts readFileFacts(const fs::path& file, const Volumes& volumes) {
    FileFacts facts;
    std::error_code error;
    const auto size = fs::file_size(file, error);
    // On failure the returned size is a huge unsigned value and must not be stored; the field
    // keeps its 0, which fileDetail words as "missing".
    if (!error) facts.size = static_cast<std::int64_t>(size);
    // Reusing the error variable is fine because the call clears it on success, so a failed size
    // does not suppress the date.
    const auto modified = fs::last_write_time(file, error);
    if (!error) {
        // The file clock's epoch differs between implementations, so the time is converted to the
        // system clock before it is counted in seconds.
        const auto system = std::chrono::file_clock::to_sys(modified);
        facts.modified = base::Date{std::chrono::duration<double>(system.time_since_epoch()).count()};
    }
    facts.volume = volumes.removableVolume(file);
    return facts;
}

FileLocation fileLocation(const fs::path& file, const fs::path& projectFolder, const FileFacts& facts) {
    // Tested before the volume, so a file in a project that itself lies on a removable drive reads
    // as being in the project.
    if (insideFolder(file, projectFolder)) return {FileLocation::Kind::inProject, {}};
    if (facts.volume) return {FileLocation::Kind::removable, *facts.volume};
    return {FileLocation::Kind::folder, homeAbbreviated(file.parent_path())};
}

std::string byteCount(std::int64_t bytes) {
    // Uses the application's default locale at the time of the call, with one decimal and steps of
    // 1000 instead of 1024.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat).toStdString();
}

std::string fileDetail(std::int64_t size, const FileLocation& location) {
    std::string text = size >= 1 ? byteCount(size) : "missing";
    text += " · ";
    switch (location.kind) {
    case FileLocation::Kind::inProject:
        return text + "In project";
    case FileLocation::Kind::removable:
        return text + "On “" + location.text + "”";
    case FileLocation::Kind::folder:
        break;
    }
    return text + location.text;
}

std::string exportDetail(const FileFacts& facts) {
    std::string text = byteCount(facts.size) + " · ";
    if (facts.modified) {
        text += base::localizedDate(*facts.modified, base::DateStyle::abbreviated, base::TimeStyle::shortened);
    }
    return text;
}

std::string exportSymbol(const fs::path& file) {
    std::string extension = file.extension().string();
    // Lowercasing lets ".PNG" match as well as ".png". The lambda takes unsigned char because
    // std::tolower is undefined for negative values, which a plain char can hold.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" ? "photo" : "film";
}

std::string copyProgressTitle(const CopyStatus& status) {
    return "Copying into the project… " + std::to_string(percent(status.fraction)) + "%";
}

std::string copyProgressFile(const CopyStatus& status) {
    // A single file needs no position; "(1 of 1)" would say nothing.
    if (status.count < 2) return status.fileName;
    return status.fileName + " (" + std::to_string(status.index) + " of " + std::to_string(status.count) + ")";
}

std::string photosProgressTitle(const std::optional<double>& progress) {
    std::string text = "Copying from Photos…";
    // Without a known fraction the percentage is left out, so the text does not claim 0%.
    if (progress) text += " " + std::to_string(percent(*progress)) + "%";
    return text;
}

std::string engineProgressTitle(const std::vector<EngineJob>& jobs) {
    if (jobs.empty()) return {};
    return "Reading engine sound… " + std::to_string(percent(jobs.front().progress)) + "%";
}

std::string engineProgressDetail(const std::vector<EngineJob>& jobs) {
    if (jobs.empty()) return {};
    std::string text = jobs.front().name;
    // The first job is named already, so the count is one less: three jobs give "2 more".
    if (jobs.size() > 1) text += " · " + std::to_string(jobs.size() - 1) + " more";
    return text;
}

// Compares identity and nesting, and leaves out titles, lines, badges and progress. A copy going
// from 41% to 42% keeps its shape; once it ends, its row is gone, the child counts differ and the
// shape changes. Children are compared by position, so the same rows in another order do not
// match.
bool SidebarRow::sameShape(const SidebarRow& other) const {
    if (kind != other.kind || section != other.section || id != other.id || path != other.path ||
        canStop != other.canStop || children.size() != other.children.size()) {
        return false;
    }
    // The child counts were found equal above, so one index is valid for both lists.
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!children[i].sameShape(other.children[i])) return false;
    }
    return true;
}

// Asks sidebarSections what to show and builds those sections in the order returned. The project
// folder is resolved once and handed down, so the rows judge "in project" against the same path.
std::vector<SidebarRow> sidebarRows(const AppModel& model, const SidebarInputs& inputs) {
    const fs::path projectFolder = model.settings().projectFolder(model.projectURL());
    std::vector<SidebarRow> rows;
    for (const auto section : sidebarSections(SidebarCounts::of(model, static_cast<int>(inputs.exports.size())))) {
        switch (section) {
        case SidebarSection::timelines:
            rows.push_back(timelinesSection(model));
            break;
        case SidebarSection::rides:
            rows.push_back(ridesSection(model, projectFolder, inputs));
            break;
        case SidebarSection::data: {
            auto row = sectionRow(section);
            for (const auto& item : model.activities()) {
                SidebarRow activity;
                activity.kind = SidebarRow::Kind::activity;
                activity.id = item->id();
                activity.title = shownItemName(model, item->id(), item->url().filename().string());
                // The lines as the row paints them (`ActivityRow`); the status tells how many clips are lined up.
                std::vector<ActivityAlignment> placements;
                // Collects the placements of the clips this activity covers, which activityStatus
                // condenses into the third line.
                for (const auto& clip : coverageClips(model, *item)) placements.push_back(clip.alignment);
                activity.lines = {item->summary(model.overlay().units), item->metricsText(),
                                  activityStatus(placements).text};
                activity.showsChevron = true;
                activity.noun = "files";
                activity.children.push_back(fileRow(item->url(), "waveform.path.ecg", projectFolder, inputs));
                row.children.push_back(std::move(activity));
            }
            rows.push_back(std::move(row));
            break;
        }
        case SidebarSection::photos: {
            auto row = sectionRow(section);
            for (const auto& item : model.photos()) {
                SidebarRow photo;
                photo.kind = SidebarRow::Kind::photo;
                photo.id = item->id();
                photo.title = shownItemName(model, item->id(), item->photo()->name());
                // An empty date adds no line, so the summary moves up instead of leaving a blank
                // one above it.
                if (auto date = item->dateText(); !date.empty()) photo.lines.push_back(std::move(date));
                photo.lines.push_back(item->summary());
                photo.badges.emplace_back("Photo", "photo");
                if (item->photo()->hasLocation()) photo.badges.emplace_back("GPS", "location.fill");
                photo.selectable = true;
                photo.showsChevron = true;
                photo.noun = "files";
                photo.dots = timelineDots(model, item->id());
                photo.children.push_back(fileRow(item->photo()->url(), "photo", projectFolder, inputs));
                row.children.push_back(std::move(photo));
            }
            rows.push_back(std::move(row));
            break;
        }
        case SidebarSection::music: {
            auto row = sectionRow(section);
            // Dereferencing the music is valid because this section is listed only when the same
            // model reported music in the counts.
            row.children.push_back(fileRow(model.music()->url, "music.note", projectFolder, inputs));
            rows.push_back(std::move(row));
            break;
        }
        case SidebarSection::exports: {
            auto row = sectionRow(section);
            for (const auto& file : inputs.exports) {
                SidebarRow exported;
                exported.kind = SidebarRow::Kind::exportFile;
                exported.path = file;
                exported.symbol = exportSymbol(file);
                // The extension is dropped from the title; the symbol conveys the file kind and
                // the tooltip holds the full path.
                exported.title = file.stem().string();
                exported.help = file.string();
                if (const FileFacts* facts = inputs.facts ? inputs.facts(file) : nullptr) {
                    exported.lines.push_back(exportDetail(*facts));
                }
                row.children.push_back(std::move(exported));
            }
            rows.push_back(std::move(row));
            break;
        }
        }
    }
    // Out of every list, and so out of sight: the one way to what the project keeps while anything is.
    if (const auto kept = keptItems(model); !kept.empty()) {
        SidebarRow row;
        // Stands at the top level after the sections, with no section value, so code that walks
        // the top-level rows cannot assume that they are all section headers.
        row.kind = SidebarRow::Kind::kept;
        row.symbol = "folder";
        row.title = keptCount(kept.size()) + " · Show";
        row.help = "What the project keeps without showing it: where it was, why, and the ways back";
        rows.push_back(std::move(row));
    }
    return rows;
}

// Walks depth first, a row before its children. The set catches repeats while the vector keeps the
// order of first appearance, so a file under two rides is returned once, at the earlier place.
// Paths are compared as written, so two spellings of one file count as two.
std::vector<fs::path> filePaths(const std::vector<SidebarRow>& rows) {
    std::vector<fs::path> paths;
    std::set<fs::path> seen;
    // A std::function, because the lambda has to call itself by name.
    const std::function<void(const std::vector<SidebarRow>&)> walk = [&](const std::vector<SidebarRow>& list) {
        for (const auto& row : list) {
            if ((row.kind == SidebarRow::Kind::file || row.kind == SidebarRow::Kind::exportFile) &&
                seen.insert(row.path).second) {
                paths.push_back(row.path);
            }
            walk(row.children);
        }
    };
    walk(rows);
    return paths;
}

// The initializers follow the member order of the struct. Comparing an old key with a new one
// shows whether a listing is stale: a changed revision alone makes them unequal, even with the
// same folder and files.
ExportsKey ExportsKey::of(const AppModel& model) {
    return {model.settings().projectExportsFolder(model.projectURL()), UnsavedExports::of(model).listed(),
            model.exportsRevision()};
}

bool isExpanded(const std::set<base::Uuid>& expanded, const base::Uuid& id, bool expandAll) {
    return expandAll || expanded.contains(id);
}

bool expandFilesArgument(const std::vector<std::string>& arguments) {
    // Matches the whole argument, so "--expand-files=1" does not count.
    return std::find(arguments.begin(), arguments.end(), "--expand-files") != arguments.end();
}

}  // namespace quarrow::app
