#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/JsonChanges.h"
#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Publish/PlaceName.h"
#include "QuarrowKit/Publish/PostOptions.h"
#include "QuarrowKit/Publish/PublishLink.h"
#include "QuarrowKit/Publish/PublishPlatform.h"

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

struct WrittenPost;

/// The publishing work for one video on one platform: what the video shows, how its facts are worded,
/// its templates and texts, hashtags, tags, links, chapter titles, the values of the platform's hand-set
/// settings, private notes, and the state of its rendered video and of its posting. A plain value; any
/// thread may use it. Posts are kept in folders of their own (`folderName`) holding "post.json"
/// (`encoded`), "post.txt" (`plainText`) and, once rendered, "video.mp4".
struct PublishPost {
    /// What the video shows.
    struct Source {
        enum class Kind { timeline, clip, compare };

        Kind kind = Kind::timeline;
        // One stretch of one ride (`clip` only): the ride's file path and its In and Out points in seconds.
        std::string path;
        double start = 0;
        double end = 0;

        /// The post's timeline, resolved from `timelineID`.
        static Source timeline() { return {}; }
        static Source clip(std::string path, double start, double end);
        /// The pair of rides set up for comparing.
        static Source compare();

        /// Stored as an object with exactly one key naming the case: {"timeline":{}},
        /// {"clip":{"path":…,"start":…,"end":…}} or {"compare":{}}.
        static Source fromJson(const base::Json& object);
        base::Json toJson() const;

        /// The same case, and for a clip the same path, start and end.
        friend bool operator==(const Source& a, const Source& b);
    };

    /// Worked out from the post, never stored; the text is the workspace's badge.
    enum class Status { draft, rendered, posted };

    base::Uuid id;
    std::string name;  // the user's name for the post; part of the folder name
    PublishPlatform platform;
    Source source;
    std::optional<base::Uuid> timelineID;
    std::optional<std::string> presetID;  // the `ExportPreset` the video is rendered with
    base::Date created;
    FactScope scope = FactScope::ride;
    PublishUnits units = PublishUnits::imperial;
    PlaceDetail placeDetail = PlaceDetail::area;
    std::string sport = "Motorcycle";
    std::optional<PlaceName> startPlace;
    std::optional<PlaceName> endPlace;
    std::optional<std::string> timeZone;  // IANA identifier of the ride's place, for dates and times
    std::string titleTemplate;
    std::string textTemplate;
    std::optional<std::string> text;  // the text as the user edited it; none follows `textTemplate`
    std::vector<std::string> hashtags;
    std::vector<std::string> tags;
    std::vector<PublishLink> links;
    std::map<std::string, std::string> chapterTitles;  // keyed by the chapter's number from 1 ("1", "2", …)
    std::map<std::string, std::string> settings;       // keyed by `PublishSetting::id`
    std::string notes;                                 // private, never published
    std::optional<std::string> videoFile;              // file name in the post folder
    std::optional<base::Date> renderedAt;
    std::optional<std::string> renderedFrom;  // fingerprint of the source when the video was rendered
    std::optional<base::Date> postedAt;
    std::optional<std::string> postURL;

    /// A new post with the platform's defaults: the first of its preset ids, its templates and hashtags,
    /// and `created` now, rounded down to a whole second so that it reads back equal.
    PublishPost(std::string name, PublishPlatform platform, Source source);

    /// `posted` once `postedAt` is set, else `rendered` once `videoFile` is set, else `draft`.
    Status status() const;
    /// The built-in preset `presetID` names.
    std::optional<ExportPreset> preset() const;
    /// The hashtags joined with single spaces.
    std::string hashtagText() const;
    /// "2024-06-01 YouTube Shorts – Day 1-2- Hills": the day `created` falls on in the current time zone,
    /// the platform's title and the name, with "/" and ":" made "-".
    std::string folderName() const;
    /// The text of a hand-set setting: the stored value (even an empty one), else the non-empty text of the
    /// setting's template field in `fields`, else the setting's first option, else "".
    std::string setting(const PublishSetting& setting, const std::map<std::string, std::string>& fields) const;

    /// The text of "post.txt": header, title, text, tags, hand-set settings, posting and notes, in blocks
    /// separated by empty lines, ending with a line feed. `fields` are the template field texts.
    std::string plainText(std::string_view title, std::string_view text,
                          const std::map<std::string, std::string>& fields) const;

    /// The object of "post.json" as this version writes it: an optional field that is none is left out, dates
    /// in whole seconds of UTC.
    base::Json toJson() const;
    /// Reads the object of "post.json". Only "platform" is required; any other missing or null key takes its
    /// default, and keys it does not know are passed over. Throws `DataError` naming the first value of the
    /// wrong form (the whole post fails).
    static PublishPost fromJson(const base::Json& object);
    /// The bytes of "post.json" for a post written afresh: `toJson` pretty-printed with sorted keys, "/" as it
    /// stands. Throws `DataError` for a clip whose start or end is not finite.
    std::string encoded() const;
    /// `fromJson` of "post.json" bytes.
    static PublishPost decode(std::string_view bytes);

    /// `stored`, the object "post.json" holds now, with what differs between `before` (the post as this
    /// writer read it from, or last wrote it to, that file; none for a writer that knew nothing of it) and
    /// this post applied field by field at every depth (`base::applyChanges`): what another writer changed
    /// meanwhile and what this version does not read (a newer version's keys, in the source, the places, the
    /// links, anywhere) stay. Stored links, which have no id, are told apart by what they hold, hashtags and
    /// tags by what was added and removed; a source this writer set to another case replaces the stored one
    /// whole. Where the file holds a value in another form than this version writes, or another writer's
    /// change to a list cannot be kept beside this one's, this post's change is not made, and the places are
    /// given. Throws as `toJson` does.
    base::Merged changed(base::Json stored, const std::optional<PublishPost>& before) const;
    /// Writes the post into `folder` as a change of the files there, making the folder when needed:
    /// "post.json" gets `changed` of the object it holds (the post whole when it holds none or no JSON
    /// object), and is left as it is when that changes nothing, however it is laid out; "post.txt" gets
    /// `text` of the post "post.json" then holds (this post when that cannot be read), unless it holds
    /// those bytes already. Each file is written whole (".part", then rename). Throws `FileError` or
    /// `DataError`; a file already there stays whole. Several writers of one folder take turns around it
    /// (a lock the caller holds): it reads, merges and writes.
    WrittenPost writeFiles(const std::filesystem::path& folder, const std::optional<PublishPost>& before,
                           const std::function<std::string(const PublishPost&)>& text) const;
    /// What `writeFiles` would leave in `folder` when it would write nothing there, both files holding already
    /// what it would write; none when it would write something. Reads, never writes, so that a post that would not
    /// change asks for no lock. Throws `DataError` as `changed` does.
    std::optional<WrittenPost> filesHold(const std::filesystem::path& folder, const std::optional<PublishPost>& before,
                                         const std::function<std::string(const PublishPost&)>& text) const;
    /// `writeFiles` by a writer that knew nothing of the folder, with "post.txt" holding `plainText`.
    void writeFiles(const std::filesystem::path& folder, std::string_view plainText) const;

    /// Hashtags from typed text: words split at white space, "," and "#", each kept to its letters,
    /// numbers and "_", and written "#" and the word; a word equal to an earlier one when lower-cased is
    /// dropped, so the first spelling stays.
    static std::vector<std::string> hashtagsFrom(std::string_view typed);
    /// Tags from typed text: the comma-separated pieces, trimmed, without the empty ones.
    static std::vector<std::string> tagsFrom(std::string_view typed);
    /// The length of the tags as the platform counts it against its tags limit: characters, 2 more for a
    /// tag with a space (the platform quotes it), and 1 per comma between tags.
    static int tagsLength(const std::vector<std::string>& tags);

    friend bool operator==(const PublishPost&, const PublishPost&) = default;
};

/// What `PublishPost::writeFiles` left in a folder: the post "post.json" holds (the post written where that
/// cannot be read), and where the post's change was not made (`PublishPost::changed`).
struct WrittenPost {
    PublishPost held;
    std::vector<base::Refusal> refused;
};

constexpr std::array<base::EnumCase<PublishPost::Status>, 3> enumCases(PublishPost::Status) {
    return {{{PublishPost::Status::draft, "Draft"},
             {PublishPost::Status::rendered, "Rendered"},
             {PublishPost::Status::posted, "Posted"}}};
}

}  // namespace quarrow
