#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Activity/ActivityAlignment.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Render/ClipEffects.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Render/Transition.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::media {
class VideoFrame;
}

namespace quarrow::app {

/// A picture the model holds (thumbnails): shared and never changed once made.
using Image = std::shared_ptr<const base::Bitmap>;

/// Both absent, the same picture, or pictures of the same size and pixels.
bool sameImage(const Image& a, const Image& b);
/// The pixels of a decoded frame as an image the model keeps (a copy: the frame's buffer goes back to
/// its decoder).
Image imageOf(const media::VideoFrame& frame);

// The window's three enumerations. Each raw value is also the title the views show; a text turns into a
// case only when it matches a raw value exactly.

/// The workspace the main window shows.
enum class WorkspaceMode { edit, timeline, compare, publish };

constexpr std::array<base::EnumCase<WorkspaceMode>, 4> enumCases(WorkspaceMode) {
    return {{{WorkspaceMode::edit, "Edit", "Edit"},
             {WorkspaceMode::timeline, "Timeline", "Timeline"},
             {WorkspaceMode::compare, "Compare", "Compare"},
             {WorkspaceMode::publish, "Publish", "Publish"}}};
}

/// The tab of the ride editor's inspector.
enum class EditorInspectorTab { widgets, text, adjust, engine, data };

constexpr std::array<base::EnumCase<EditorInspectorTab>, 5> enumCases(EditorInspectorTab) {
    return {{{EditorInspectorTab::widgets, "Widgets", "Widgets"},
             {EditorInspectorTab::text, "Text", "Text"},
             {EditorInspectorTab::adjust, "Adjust", "Adjust"},
             {EditorInspectorTab::engine, "Engine", "Engine"},
             {EditorInspectorTab::data, "Data", "Data"}}};
}

/// How the comparison arranges its two pictures; stored in the project file by its raw value.
enum class LayoutChoice { automatic, sideBySide, stacked };

constexpr std::array<base::EnumCase<LayoutChoice>, 3> enumCases(LayoutChoice) {
    return {{{LayoutChoice::automatic, "Auto", "Auto"},
             {LayoutChoice::sideBySide, "Side by side", "Side by side"},
             {LayoutChoice::stacked, "Stacked", "Stacked"}}};
}

/// One clip of a timeline: a stretch of a ride, or a photo shown from 0 to `end`.
struct TimelineClip {
    base::Uuid id = base::Uuid::random();
    base::Uuid sourceID;  // the ride or photo item shown
    double start = 0;     // seconds of the source
    double end = 0;
    FramingSet framings;
    bool slowZoom = true;
    std::optional<ClipTransition> transition;  // into this clip; none: the timeline's default
    ClipEffects effects;

    /// From `start` to the later of `end` and `start` + 0.5 s: every consumer takes the clip's extent from
    /// here, so a clip always spans at least half a second of its source.
    ClosedRange range() const;

    friend bool operator==(const TimelineClip&, const TimelineClip&) = default;
};

/// Where a clip of the active timeline uses a ride, for the trim strip's markers.
struct TimelineUse {
    base::Uuid id;   // the clip's
    int number = 0;  // the clip's place on the timeline, from 1
    ClosedRange range;

    friend bool operator==(const TimelineUse&, const TimelineUse&) = default;
};

/// One point of a ride's thinned speed curve.
struct SpeedSample {
    std::int64_t id = 0;  // the sample's index in the ride's series
    double time = 0;      // seconds from the ride's start
    double speed = 0;     // metres per second
    int segment = 0;      // the run of GPS fixes it belongs to, from 1; each gap starts a new one

    friend bool operator==(const SpeedSample&, const SpeedSample&) = default;
};

/// A clip lined up with an activity: which one, and where it sits on the clip's clock.
struct DataLink {
    base::Uuid activityID;
    ActivityAlignment alignment;

    friend bool operator==(const DataLink&, const DataLink&) = default;
};

/// Why the Save Project sheet is up.
struct SaveSheetRequest {
    enum class Kind { beforeImport, save, saveAs, beforeCopyMedia };

    Kind kind = Kind::save;
    int count = 0;  // `beforeImport`: the files to copy once the project has a file

    static SaveSheetRequest beforeImport(int files) { return {Kind::beforeImport, files}; }
    static SaveSheetRequest save() { return {Kind::save, 0}; }
    static SaveSheetRequest saveAs() { return {Kind::saveAs, 0}; }
    static SaveSheetRequest beforeCopyMedia() { return {Kind::beforeCopyMedia, 0}; }

    /// What presents the sheet: "beforeImport" (whatever the count), "save", "saveAs", "beforeCopyMedia".
    std::string identity() const;

    friend bool operator==(const SaveSheetRequest&, const SaveSheetRequest&) = default;
};

/// The progress of one run copying media into the project.
struct CopyStatus {
    std::string fileName;  // of the file being copied
    int index = 0;         // its place among the run's files, from 1
    int count = 0;
    double fraction = 0;  // of the run's bytes

    friend bool operator==(const CopyStatus&, const CopyStatus&) = default;
};

/// What "Copy Media into Project…" would do.
struct MediaSummary {
    std::vector<std::filesystem::path> files;    // outside the project folder, present
    std::vector<std::filesystem::path> missing;  // outside the project folder, not there (a card not in)
    std::int64_t bytes = 0;                      // of `files`
    std::int64_t bytesNeeded = 0;                // of those of `files` on another volume than the project
    std::optional<std::int64_t> available;       // free on the project's volume; none when unreadable

    friend bool operator==(const MediaSummary&, const MediaSummary&) = default;
};

/// Whether to open a project whose lock names a holder this editor cannot see (another computer, or an
/// editor whose processes it cannot see): the title and message of the question.
struct OpenAnywayQuestion {
    std::filesystem::path projectFile;
    std::string title;
    std::string message;

    friend bool operator==(const OpenAnywayQuestion&, const OpenAnywayQuestion&) = default;
};

/// Whether to save the project where another file of its name is, one it did not come from (a loose project moving
/// into a folder that holds one, a project file opened again after it moved): the file there, and the title and
/// message of the question.
struct SaveOverQuestion {
    std::filesystem::path target;
    std::string title;
    std::string message;

    friend bool operator==(const SaveOverQuestion&, const SaveOverQuestion&) = default;
};

/// Where a media file lies, as the sidebar's file rows say it.
struct FileLocation {
    enum class Kind { removable, folder, inProject };

    Kind kind = Kind::inProject;
    std::string text;  // `removable`: the volume's name; `folder`: the file's folder, home written "~"

    static FileLocation removable(std::string name) { return {Kind::removable, std::move(name)}; }
    static FileLocation folder(std::string path) { return {Kind::folder, std::move(path)}; }
    static FileLocation inProject() { return {Kind::inProject, {}}; }

    friend bool operator==(const FileLocation&, const FileLocation&) = default;
};

}  // namespace quarrow::app
