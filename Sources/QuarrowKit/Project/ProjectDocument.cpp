#include "QuarrowKit/Project/ProjectDocument.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Core/RecordFields.h"
#include "QuarrowKit/Render/ExportPreset.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>

namespace quarrow {

namespace json = base::json;
using base::Json;

namespace {

// The transition of a file that has only the older `crossfade` key.
ClipTransition transitionFromCrossfade(double crossfade) {
    if (!(crossfade > 0)) return ClipTransition::cut();
    return ClipTransition(TransitionKind::dissolve, kTransitionDurationRange.clamped(crossfade));
}

// A stored transition stands as it is; only a file without one takes it from the crossfade, read before it.
constexpr auto kFields =
    record::Fields<ProjectDocument>()
        .defaulted("version", &ProjectDocument::version)
        .defaulted("rides", &ProjectDocument::rides)
        .defaulted("photos", &ProjectDocument::photos)
        .defaulted("activities", &ProjectDocument::activities)
        .optional("timelines", &ProjectDocument::timelines)
        .optional("activeTimelineID", &ProjectDocument::activeTimelineID)
        .defaulted("timeline", &ProjectDocument::timeline)
        .optional("compare", &ProjectDocument::compare)
        .defaulted("overlay", &ProjectDocument::overlay)
        .defaulted("presetID", &ProjectDocument::presetID)
        .defaulted("crossfade", &ProjectDocument::crossfade)
        .defaulted("transition", &ProjectDocument::transition,
                   [](const ProjectDocument& read) { return transitionFromCrossfade(read.crossfade); })
        .optional("startFade", &ProjectDocument::startFade)
        .optional("endFade", &ProjectDocument::endFade)
        .defaulted("metrics", &ProjectDocument::metrics)
        .optional("music", &ProjectDocument::music)
        .optional("look", &ProjectDocument::look)
        .optional("bike", &ProjectDocument::bike);

bool hasAny(const Json& object, std::initializer_list<std::string_view> keys) {
    return std::any_of(keys.begin(), keys.end(), [&](std::string_view key) { return json::member(object, key); });
}

/// The project that a file in its folder's `folder` belongs to ("Trip/Publish/Coast/post.json" in "Publish", two
/// folders up): "the project “Trip”", or none where the file lies elsewhere.
std::optional<std::string> projectOf(const std::filesystem::path& file, std::string_view folder, int depth) {
    std::filesystem::path at = file.parent_path();
    for (int step = 1; step < depth; ++step) at = at.parent_path();
    if (at.filename() != folder || at.parent_path().filename().empty()) return std::nullopt;
    return "the project \u201c" + at.parent_path().filename().string() + "\u201d";
}

/// What a JSON object the editor or another program wrote is, where it is no project: the editor's own files lie
/// in a project's folder beside the project file, and the file picker offers them all. None for a project: an
/// object with any key of a project's, or with none at all (a project with nothing in it).
std::optional<std::string> notAProject(const Json& object, const std::filesystem::path& path) {
    if (hasAny(object, {"platform"}) && hasAny(object, {"textTemplate", "titleTemplate", "source", "hashtags"})) {
        const auto project = projectOf(path, "Publish", 2);
        return "is a post" + (project ? " of " + *project : std::string()) + ", not a project";
    }
    if (hasAny(object, {"analyzedAt"}) && hasAny(object, {"rpm", "sounds", "profile"})) {
        const auto project = projectOf(path, "analysis", 1);
        return "is an engine reading" + (project ? " of " + *project : std::string()) + ", not a project";
    }
    if (hasAny(object, {"hashtagSets"})) return "is the hashtag sets and links of every project, not a project";
    // "version" is a key of many a program's files: it tells nothing alone.
    bool projectKeys = false;
    for (const auto& member : object.items())
        projectKeys = projectKeys || (member.key() != "version" && kFields.lists(member.key()));
    if (!projectKeys && hasAny(object, {"projectsFolderPath", "exportsFolderPath", "recentProjectPaths", "bikes",
                                        "savedLooks", "importCopy", "exportsPerProject"}))
        return "is Olvara's settings, not a project";
    if (!projectKeys && !object.empty()) return "holds none of a project's parts";
    return std::nullopt;
}

// A whole base-10 number: an optional sign, then digits and nothing else, within 64 bits.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    if (text.empty() || text == "-") return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The moves with canonically equivalent keys made byte-equal, so that one look-up finds either spelling.
class PathMoves {
public:
    explicit PathMoves(const std::map<std::string, std::string>& moves) {
        for (const auto& [from, to] : moves) moves_.emplace(base::canonicallyComposed(from), to);
    }

    const std::string* find(const std::string& path) const {
        const auto found = moves_.find(base::canonicallyComposed(path));
        return found == moves_.end() ? nullptr : &found->second;
    }

    // A file remembered by path and bookmark: when it moved, the path follows and the bookmark, which would
    // find the old file, goes.
    void apply(std::string& path, std::optional<Bookmark>& bookmark) const {
        if (const std::string* to = find(path)) {
            path = *to;
            bookmark.reset();
        }
    }

    void apply(OverlayConfig& overlay) const {
        if (overlay.logo) apply(overlay.logo->path, overlay.logo->bookmark);
    }

    void apply(std::optional<MusicEntry>& music) const {
        if (music) apply(music->path, music->bookmark);
    }

private:
    std::map<std::string, std::string> moves_;
};

}  // namespace

ProjectDocument::ProjectDocument() : presetID(ExportPreset::defaultPreset().id) {}

base::Uuid ProjectDocument::firstTimelineID() {
    static const base::Uuid id = *base::Uuid::parse("00000000-0000-0000-0000-000000000001");
    return id;
}

std::string ProjectDocument::encoded() const {
    return base::writeJson(toJson(), base::Layout::pretty, base::Slashes::escaped);
}

namespace {

constexpr std::string_view kTheBike = "the bike";

// The longest text that may stand under `key`, and in the lists under it.
std::size_t textLimitUnder(std::string_view key) {
    if (key == "path" || key == "paths" || key == "gpx") return ProjectDocument::kMaxPathBytes;
    if (key == "bookmark" || key == "bookmarks") return ProjectDocument::kMaxBookmarkBytes;
    return ProjectDocument::kMaxTextBytes;
}

[[noreturn]] void failTooLong(std::string_view what, std::size_t size, std::size_t limit, std::string_view shown) {
    throw base::DataError(
        fmt::format("{} of {} bytes, longer than any a project holds (at most {}): {}", what, size, limit, shown));
}

// Refuses texts and keys of absurd length before any record takes them, naming where they are. The depth of
// the walk is bounded by the parser's.
void requireSensibleTexts(const Json& value, std::size_t limit) {
    if (value.is_string()) {
        const std::size_t size = value.get_ref<const std::string&>().size();
        if (size > limit) failTooLong("a text", size, limit, json::describe(value));
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            try {
                requireSensibleTexts(value[i], limit);
            } catch (const base::DataError& error) {
                json::rethrowWithin("[" + std::to_string(i) + "]", error);
            }
        }
    } else if (value.is_object()) {
        for (const auto& [key, element] : value.items()) {
            if (key.size() > ProjectDocument::kMaxTextBytes) {
                failTooLong("a key", key.size(), ProjectDocument::kMaxTextBytes, json::keyText(key));
            }
            try {
                requireSensibleTexts(element, textLimitUnder(key));
            } catch (const base::DataError& error) {
                json::rethrowWithin(json::keyText(key), error);
            }
        }
    }
}

}  // namespace

ProjectDocument ProjectDocument::decode(std::string_view bytes) {
    const Json object = base::parseJson(bytes);
    if (!object.is_object()) json::fail("a project object", object);
    return fromParsed(object);
}

ProjectDocument ProjectDocument::fromParsed(const Json& object) {
    requireSensibleTexts(object, kMaxTextBytes);
    return fromJson(object);
}

ProjectDocument ProjectDocument::read(const std::filesystem::path& path, std::stop_token stop) {
    // The bytes go once parsed: the document is built from the parsed value alone.
    const Json object = [&] {
        const std::string bytes = base::readFile(path, {kMaxFileBytes, "a project file"}, stop);
        try {
            return base::parseJson(bytes);
        } catch (const base::DataError& error) {
            throw QuarrowError::damagedFile(path, error.what());
        }
    }();
    base::throwIfStopped(stop);
    if (!object.is_object()) {
        throw QuarrowError::invalidFile(
            path, object.is_array() ? "holds a JSON list, not a project" : "holds a single JSON value, not a project");
    }
    try {
        // Texts longer than any project holds are damage, whatever else the file is.
        requireSensibleTexts(object, kMaxTextBytes);
    } catch (const base::DataError& error) {
        throw QuarrowError::damagedFile(path, error.what());
    }
    if (auto what = notAProject(object, path)) throw QuarrowError::invalidFile(path, std::move(*what));
    try {
        return fromJson(object);
    } catch (const base::DataError& error) {
        throw QuarrowError::damagedFile(path, error.what());
    }
}

std::optional<std::string> ProjectDocument::leftOutMessage() const {
    if (leftOut.empty()) return std::nullopt;
    std::string names;
    for (std::size_t i = 0; i < leftOut.size(); ++i) names += (i ? ", " : "") + leftOut[i];
    // "The titles of a.jpg" are several things already; only the bike alone is one.
    const bool one = leftOut.size() == 1 && leftOut.front() == kTheBike;
    return "Couldn't read " + names + " in the project file, so " + (one ? "it was" : "they were") + " left out.";
}

void ProjectDocument::write(const std::filesystem::path& path) const {
    // Encoded first, so that a document that cannot be written leaves nothing behind.
    const std::string bytes = encoded();
    base::writeFileAtomically(path, bytes);
}

namespace {

std::string fileNameIn(const Json& entry, std::string_view key, std::size_t index, std::string_view kind) {
    const Json* path = json::member(entry, key);
    if (path && path->is_array() && !path->empty()) path = &(*path)[0];
    if (path && path->is_string()) return std::filesystem::path(path->get<std::string>()).filename().string();
    return std::string(kind) + " " + std::to_string(index + 1);
}

bool present(const Json* value) { return value && !value->is_null(); }

}  // namespace

// A damaged bike or damaged titles must not cost the user the whole project: each reads as absent, and
// `leftOut` names it so that opening can tell and the next save can keep the file as it was.
ProjectDocument ProjectDocument::fromJson(const Json& object) {
    std::vector<std::string> leftOut;
    std::optional<Json> mended;
    const auto edit = [&]() -> Json& {
        if (!mended) mended = object;
        return *mended;
    };
    if (const Json* bike = json::member(object, "bike"); present(bike)) {
        try {
            static_cast<void>(EngineProfile::fromJson(*bike));
        } catch (const base::DataError&) {
            edit().erase("bike");
            leftOut.emplace_back(kTheBike);
        }
    }
    if (const Json* rides = json::member(object, "rides"); rides && rides->is_array()) {
        for (std::size_t i = 0; i < rides->size(); ++i) {
            const Json& entry = (*rides)[i];
            if (!entry.is_object() || !present(json::member(entry, "texts"))) continue;
            try {
                if (!RideEntry::fromJson(entry).texts)
                    leftOut.push_back("the titles of " + fileNameIn(entry, "paths", i, "ride"));
            } catch (const base::DataError&) {
                // The entry's own fault, reported by the read below.
            }
        }
    }
    if (const Json* photos = json::member(object, "photos"); photos && photos->is_array()) {
        for (std::size_t i = 0; i < photos->size(); ++i) {
            const Json& entry = (*photos)[i];
            if (!entry.is_object() || !present(json::member(entry, "texts"))) continue;
            try {
                static_cast<void>(PhotoEntry::fromJson(entry));
            } catch (const base::DataError&) {
                Json without = entry;
                without.erase("texts");
                try {
                    static_cast<void>(PhotoEntry::fromJson(without));
                } catch (const base::DataError&) {
                    continue;  // not the titles: the read below reports it
                }
                edit()["photos"][i].erase("texts");
                leftOut.push_back("the titles of " + fileNameIn(entry, "path", i, "photo"));
            }
        }
    }
    ProjectDocument document = kFields.read(mended ? *mended : object);
    document.leftOut = std::move(leftOut);
    return document;
}

Json ProjectDocument::toJson() const { return kFields.write(*this); }

std::vector<TimelineEntry> ProjectDocument::allTimelines() const {
    if (timelines && !timelines->empty()) return *timelines;
    TimelineEntry main;
    main.id = firstTimelineID();
    main.name = "Main";
    main.clips = timeline;
    main.presetID = presetID;
    main.overlay = overlay;
    main.transition = transition;
    main.startFade = startFade;
    main.endFade = endFade;
    main.metrics = metrics;
    main.music = music;
    std::vector<std::optional<std::vector<TextOverlay>>> rideTexts, photoTexts;
    for (const RideEntry& ride : rides) rideTexts.push_back(ride.texts);
    for (const PhotoEntry& photo : photos) photoTexts.push_back(photo.texts);
    main.rideTexts = indexTextMap(rideTexts);
    main.photoTexts = indexTextMap(photoTexts);
    return {std::move(main)};
}

ProjectDocument ProjectDocument::showing(const TimelineEntry& shown) const {
    ProjectDocument document = *this;
    document.timeline = shown.clips;
    document.presetID = shown.presetID;
    document.overlay = shown.overlay;
    document.transition = shown.transition;
    document.startFade = shown.startFade;
    document.endFade = shown.endFade;
    document.metrics = shown.metrics;
    document.music = shown.music;
    document.crossfade = shown.transition.kind() == TransitionKind::dissolve ? shown.transition.duration() : 0;
    for (std::size_t i = 0; i < document.rides.size(); ++i) document.rides[i].texts = textsOf(shown.rideTexts, i);
    for (std::size_t i = 0; i < document.photos.size(); ++i) document.photos[i].texts = textsOf(shown.photoTexts, i);
    return document;
}

std::optional<TimelineEntry> ProjectDocument::timelineNamed(std::string_view name) const {
    const std::vector<TimelineEntry> all = allTimelines();
    const std::string wanted = base::foldedForMatching(name);
    for (const TimelineEntry& entry : all) {
        if (base::foldedForMatching(entry.name) == wanted) return entry;
    }
    const auto number = wholeNumber(name);
    if (number && *number >= 1 && static_cast<std::uint64_t>(*number) <= all.size()) {
        return all[static_cast<std::size_t>(*number - 1)];
    }
    return std::nullopt;
}

ProjectDocument ProjectDocument::relocating(const std::map<std::string, std::string>& moveMap) const {
    const PathMoves moves(moveMap);
    ProjectDocument document = *this;
    for (RideEntry& ride : document.rides) {
        bool moved = false;
        for (std::string& path : ride.paths) {
            if (const std::string* to = moves.find(path)) {
                moved = moved || base::canonicallyComposed(*to) != base::canonicallyComposed(path);
                path = *to;
            }
        }
        // Bookmarks go with any moved chapter, also those of the others: they are one list.
        if (moved) ride.bookmarks.reset();
        if (ride.gpx) {
            if (const std::string* to = moves.find(*ride.gpx)) ride.gpx = *to;
        }
    }
    for (PhotoEntry& photo : document.photos) moves.apply(photo.path, photo.bookmark);
    for (ActivityEntry& activity : document.activities) moves.apply(activity.path, activity.bookmark);
    moves.apply(document.music);
    moves.apply(document.overlay);
    if (document.timelines) {
        for (TimelineEntry& entry : *document.timelines) {
            moves.apply(entry.music);
            moves.apply(entry.overlay);
        }
    }
    return document;
}

std::vector<std::string> ProjectDocument::storedPaths() const {
    std::vector<std::string> paths;
    const auto add = [&paths](const std::string& path) {
        if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
    };
    const auto addLogo = [&add](const OverlayConfig& overlay) {
        if (overlay.logo) add(overlay.logo->path);
    };
    for (const RideEntry& ride : rides) {
        for (const std::string& path : ride.paths) add(path);
        if (ride.gpx) add(*ride.gpx);
    }
    for (const PhotoEntry& photo : photos) add(photo.path);
    for (const ActivityEntry& activity : activities) add(activity.path);
    if (music) add(music->path);
    addLogo(overlay);
    if (timelines) {
        for (const TimelineEntry& entry : *timelines) {
            if (entry.music) add(entry.music->path);
            addLogo(entry.overlay);
        }
    }
    return paths;
}

}  // namespace quarrow
