#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Engine/EngineProfile.h"
#include "QuarrowKit/Project/MediaEntries.h"
#include "QuarrowKit/Project/TimelineEntries.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Render/MontageMetrics.h"
#include "QuarrowKit/Render/Transition.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

/// The project file: the project's media, its named timelines and which one is active, its comparison of two
/// rides, its look and its bike. Besides `timelines` it carries one timeline's fields at its top level (the
/// single-timeline keys `timeline`, `overlay`, `presetID`, `crossfade`, `transition`, `startFade`, `endFade`,
/// `metrics`, `music` and the `texts` of each ride and photo), the older form of a project: a saved file
/// mirrors its first timeline there (`showing`), and a file without timelines is read as one made from them
/// (`allTimelines`).
///
/// A plain value: any thread may build, write or read one. One document always encodes to the same bytes,
/// since the application compares encodings to tell whether anything is unsaved.
struct ProjectDocument {
    using RideEntry = quarrow::RideEntry;
    using PhotoEntry = quarrow::PhotoEntry;
    using ActivityEntry = quarrow::ActivityEntry;
    using MusicEntry = quarrow::MusicEntry;
    using ClipEntry = quarrow::ClipEntry;
    using TimelineEntry = quarrow::TimelineEntry;
    using CompareEntry = quarrow::CompareEntry;

    std::int64_t version = 1;  // read as stored, without any check
    std::vector<RideEntry> rides;
    std::vector<PhotoEntry> photos;
    std::vector<ActivityEntry> activities;
    std::optional<std::vector<TimelineEntry>> timelines;
    std::optional<base::Uuid> activeTimelineID;
    std::vector<ClipEntry> timeline;  // single-timeline key: the clips
    std::optional<CompareEntry> compare;
    OverlayConfig overlay;
    std::string presetID;
    double crossfade = 0;  // the dissolve length of `transition`, 0 for any other kind
    ClipTransition transition;
    std::optional<double> startFade;
    std::optional<double> endFade;
    MontageMetrics metrics = MontageMetrics::perClip;
    std::optional<MusicEntry> music;
    std::optional<ImageAdjustments> look;
    std::optional<EngineProfile> bike;
    /// What reading had to leave out of a damaged file, in file order ("the bike", "the titles of a.jpg"),
    /// so that opening can say so; never written.
    std::vector<std::string> leftOut;

    /// The sentence that says what `leftOut` names, nothing when it is empty: "Couldn't read the bike in the
    /// project file, so it was left out." (the titles of a file, or several parts: "so they were left out").
    std::optional<std::string> leftOutMessage() const;

    /// The empty document: every field at its default.
    ProjectDocument();

    /// "00000000-0000-0000-0000-000000000001": the timeline made from the single-timeline keys, and the first
    /// timeline of a new project.
    static base::Uuid firstTimelineID();

    /// The file's bytes: pretty-printed UTF-8 JSON, keys sorted at every depth, "/" written as "\/". Throws
    /// `base::DataError`, and gives nothing, when a number anywhere is not finite.
    std::string encoded() const;
    /// The largest project file that `read` takes. A clip, a ride or a photo takes one to a few KB of the file
    /// (more with its chapters' bookmarks), so a project of thousands of them is a few MB; this leaves room
    /// for ten times more and keeps what the document costs to read (up to some five times the file's size while
    /// it is parsed) to a few hundred MB whatever the file holds.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{64} << 20;
    /// The longest texts a document takes, in bytes: paths, which the system refuses beyond PATH_MAX;
    /// bookmarks (Base64), a few KB each; and any other text (names, titles, ids), which a person types or
    /// the program makes: many pages of text fit. Longer ones only come from damage or malice, and would
    /// cost the views that show them dearly.
    static constexpr std::size_t kMaxPathBytes = 4096;
    static constexpr std::size_t kMaxBookmarkBytes = std::size_t{1} << 20;
    static constexpr std::size_t kMaxTextBytes = std::size_t{16} << 10;

    /// A document from a file's bytes. Every top-level key is optional; a present value of the wrong form
    /// throws `base::DataError` naming where it is, except the titles the entries read leniently. The text
    /// must be JSON nested at most `base::kMaxJsonDepth` deep, and no text in it may be longer than the
    /// limits above.
    static ProjectDocument decode(std::string_view bytes);
    /// The document of the project file at `path`, read on the caller's thread; `stop` ends the read
    /// (`base::CancellationError`). Before anything is read, a path that is no regular file (a FIFO, a device,
    /// a folder) or a file larger than `kMaxFileBytes` is refused: `base::FileError`, whose reason follows the
    /// file's name ("isn't a regular file", "is too large for a project file (2 GB; at most 64 MB)",
    /// "cannot open: …"). A file that holds JSON but no object throws `QuarrowError::invalidFile` ("holds
    /// a JSON list, not a project"); one that `decode` refuses throws `QuarrowError::damagedFile` with the place
    /// of the damage. Nothing is written either way.
    static ProjectDocument read(const std::filesystem::path& path, std::stop_token stop = {});
    /// Writes `encoded()` as the whole file at `path`, through a ".part" file moved into place, so that a
    /// failure (of the encoding or the write) leaves an earlier file as it was. Throws `base::DataError` or
    /// `base::FileError`.
    void write(const std::filesystem::path& path) const;

    static ProjectDocument fromJson(const base::Json& object);
    base::Json toJson() const;

    /// `timelines` when it holds any, else the one timeline "Main" made from the single-timeline keys.
    std::vector<TimelineEntry> allTimelines() const;
    /// A copy whose single-timeline keys mirror `timeline`.
    ProjectDocument showing(const TimelineEntry& timeline) const;
    /// The first timeline whose name equals `name` ignoring letter case and diacritics; else, when `name` is
    /// a whole decimal number n within the timelines' count, the n-th (from 1).
    std::optional<TimelineEntry> timelineNamed(std::string_view name) const;
    /// A copy with each stored path found in `moves` (old path → new path, compared as Unicode text, so that
    /// canonically equivalent texts match) replaced, and the bookmarks of what moved dropped. Logos move too:
    /// Linux has no bookmark that would find them again.
    ProjectDocument relocating(const std::map<std::string, std::string>& moves) const;
    /// Every path the document stores, as stored, once each in document order: chapters and GPX tracks,
    /// photos, activities, songs and logos, of the top level and of every timeline. The paths `relocating`
    /// moves.
    std::vector<std::string> storedPaths() const;

    bool operator==(const ProjectDocument&) const = default;

private:
    // A parsed project object whose texts are checked first.
    static ProjectDocument fromParsed(const base::Json& object);
};

}  // namespace quarrow
