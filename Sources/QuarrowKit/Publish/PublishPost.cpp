/*
 * Turns a post into the files of its folder and back, and derives the values shown from it:
 * status, folder name, settings, hashtags and tags. Reading makes a new post from the stored
 * platform, name and source, then lays the stored fields over its defaults. Writing goes the other
 * way through `changed`, which carries this writer's edits onto the object the file holds now, so
 * that others' edits can survive. `filesHold` and `writeFiles` share one planning step, which
 * reads the folder without touching it; only `writeFiles` goes on to write, and just the files
 * whose content differs.
 */
#include "QuarrowKit/Publish/PublishPost.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonChanges.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Core/RecordFields.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace quarrow {
namespace {

using base::Json;

// The order has to be that of `Source::Kind`, because `toJson` and `changed` use the kind's
// numeric value as an index here. The words themselves are the stored format.
constexpr std::string_view kSourceKeys[] = {"timeline", "clip", "compare"};

// The case a stored post's source names: the first case key its source object holds; none without one.
std::optional<std::string_view> sourceCase(const Json& post) {
    const Json* source = base::json::member(post, "source");
    if (!source || !source->is_object()) return std::nullopt;
    for (const auto& key : kSourceKeys)
        if (source->contains(key)) return key;
    return std::nullopt;
}

// The entries of a stored post's lists: links by what they hold, as they have no id.
const base::EntryIdentity& storedEntries() {
    // The function is built once and holds the general by-id rule in its capture. Only the list
    // named "links" is treated differently; entries of other lists go to that general rule.
    static const base::EntryIdentity identity = [byID = base::identityByMember()](std::string_view list,
                                                                                  const Json& entry) {
        return list == "links" ? PublishLink::storedIdentity(entry) : byID(list, entry);
    };
    return identity;
}

using Post = PublishPost;
using Strings = std::vector<std::string>;

// The keys missing from a stored post take the defaults of a new one, except its creation, which is now,
// and its hashtags: a new post's are the platform's, a stored post without them has none.
constexpr auto kPostFields = record::Fields<Post>()
                                 .required("platform", &Post::platform)
                                 .defaulted("name", &Post::name)
                                 .defaulted("source", &Post::source)
                                 .defaulted("id", &Post::id)
                                 .optional("timelineID", &Post::timelineID)
                                 .optional("presetID", &Post::presetID)
                                 .defaulted("created", &Post::created, [](const Post&) { return base::Date::now(); })
                                 .defaulted("scope", &Post::scope)
                                 .defaulted("units", &Post::units)
                                 .defaulted("placeDetail", &Post::placeDetail)
                                 .defaulted("sport", &Post::sport)
                                 .optional("startPlace", &Post::startPlace)
                                 .optional("endPlace", &Post::endPlace)
                                 .optional("timeZone", &Post::timeZone)
                                 .defaulted("titleTemplate", &Post::titleTemplate)
                                 .defaulted("textTemplate", &Post::textTemplate)
                                 .optional("text", &Post::text)
                                 .defaulted("hashtags", &Post::hashtags, [](const Post&) { return Strings(); })
                                 .defaulted("tags", &Post::tags)
                                 .defaulted("links", &Post::links)
                                 .defaulted("chapterTitles", &Post::chapterTitles)
                                 .defaulted("settings", &Post::settings)
                                 .defaulted("notes", &Post::notes)
                                 .optional("videoFile", &Post::videoFile)
                                 .optional("renderedAt", &Post::renderedAt)
                                 .optional("renderedFrom", &Post::renderedFrom)
                                 .optional("postedAt", &Post::postedAt)
                                 .optional("postURL", &Post::postURL);

}  // namespace

PublishPost::Source PublishPost::Source::clip(std::string path, double start, double end) {
    return {Kind::clip, std::move(path), start, end};
}

PublishPost::Source PublishPost::Source::compare() { return {Kind::compare, {}, 0, 0}; }

// Path, start and end count for clips alone, so two timeline sources are equal whatever those
// members hold.
bool operator==(const PublishPost::Source& a, const PublishPost::Source& b) {
    if (a.kind != b.kind) return false;
    return a.kind != PublishPost::Source::Kind::clip || (a.path == b.path && a.start == b.start && a.end == b.end);
}

// Exactly one case key has to be present. An object with both "timeline" and "clip" counts 2 and
// an object with neither counts 0, and both throw; keys outside the three are not counted.
PublishPost::Source PublishPost::Source::fromJson(const Json& object) {
    const std::string_view* found = nullptr;
    int count = 0;
    for (const auto& key : kSourceKeys) {
        if (object.contains(key)) {
            found = &key;
            ++count;
        }
    }
    if (count != 1) throw base::DataError("Invalid number of keys found, expected one.");
    const Json& payload = object.at(*found);
    if (!payload.is_object()) base::json::fail("an object", payload);
    if (*found == "timeline") return timeline();
    if (*found == "compare") return compare();
    // The error is passed on with the key's name added, so that a missing "start" is reported as
    // lying within "clip".
    try {
        return clip(base::json::required<std::string>(payload, "path"), base::json::required<double>(payload, "start"),
                    base::json::required<double>(payload, "end"));
    } catch (const base::DataError& error) {
        base::json::rethrowWithin("key \"clip\"", error);
    }
}

// The case is the key and its data the value. Timeline and compare have no data but still write an
// empty object, as in {"timeline": {}}, since `fromJson` insists on an object there.
Json PublishPost::Source::toJson() const {
    auto payload = Json::object();
    if (kind == Kind::clip) {
        payload["path"] = path;
        payload["start"] = start;
        payload["end"] = end;
    }
    auto object = Json::object();
    object[std::string(kSourceKeys[static_cast<size_t>(kind)])] = std::move(payload);
    return object;
}

// The creation time is cut to whole seconds: 100.75 becomes 100. Title, text and hashtags are
// copied from the platform's defaults, so later edits stay with this post.
PublishPost::PublishPost(std::string name, PublishPlatform platform, Source source)
    : id(base::Uuid::random()),
      name(std::move(name)),
      platform(platform),
      source(std::move(source)),
      created{std::floor(base::Date::now().secondsSince1970)},
      titleTemplate(defaultTitleTemplate(platform)),
      textTemplate(defaultTextTemplate(platform)),
      hashtags(defaultHashtags(platform)) {
    // `front` needs a non-empty list; Strava has no presets, and its posts start with `presetID`
    // unset.
    if (!presetIDs(platform).empty()) presetID = presetIDs(platform).front();
}

// The most advanced stage wins, so the order of the tests matters: a post with both a video file
// and a posting date is posted, not rendered.
PublishPost::Status PublishPost::status() const {
    if (postedAt) return Status::posted;
    if (videoFile) return Status::rendered;
    return Status::draft;
}

std::optional<ExportPreset> PublishPost::preset() const {
    if (!presetID) return std::nullopt;
    return ExportPreset::named(*presetID);
}

std::string PublishPost::hashtagText() const { return fmt::format("{}", fmt::join(hashtags, " ")); }

// Slashes and colons are replaced in the finished text, so a name like "Day 1/2: climb" ends up as
// "Day 1-2- climb" and stays a single path component. Replacing single bytes cannot damage UTF-8
// text, whose multi-byte characters contain no ASCII bytes.
std::string PublishPost::folderName() const {
    std::string folder = base::formatDate(created, "yyyy-MM-dd", "en_US_POSIX") + " " +
                         std::string(quarrow::title(platform)) + " \u2013 " + name;
    std::replace(folder.begin(), folder.end(), '/', '-');
    std::replace(folder.begin(), folder.end(), ':', '-');
    return folder;
}

// Three sources in order: the post's own value, the text of the setting's template field, then the
// first option. A stored value wins even when it is empty, so a user can blank a field, whereas an
// empty field text is passed over. With nothing stored, "visibility" gives "Public", and
// "playlist", having neither field nor options, gives "".
std::string PublishPost::setting(const PublishSetting& setting,
                                 const std::map<std::string, std::string>& fields) const {
    if (const auto stored = settings.find(setting.id); stored != settings.end()) return stored->second;
    if (setting.field) {
        if (const auto text = fields.find(*setting.field); text != fields.end() && !text->second.empty()) {
            return text->second;
        }
    }
    return setting.options.empty() ? std::string() : setting.options.front();
}

Json PublishPost::toJson() const { return kPostFields.write(*this); }

PublishPost PublishPost::fromJson(const Json& object) {
    if (!object.is_object()) base::json::fail("an object", object);
    // A new post takes its defaults from its platform, so the post is made from these three keys first.
    const auto platform = base::json::required<PublishPlatform>(object, "platform");
    PublishPost post(base::json::value<std::string>(object, "name", "Post"), platform,
                     base::json::value<Source>(object, "source", Source::timeline()));
    return kPostFields.read(object, std::move(post));
}

std::string PublishPost::encoded() const {
    return base::writeJson(toJson(), base::Layout::pretty, base::Slashes::plain);
}

PublishPost PublishPost::decode(std::string_view bytes) { return fromJson(base::parseJson(bytes)); }

// Compares three states: `was`, the post as this writer last knew it, `now`, the post as it is,
// and `stored`, what the file holds. What differs between the first two is this writer's change
// and is applied to the third. Without a `before`, `was` is an empty object, so each key this post
// writes counts as changed. When the file holds no object there is nothing to merge with, and the
// post is returned whole.
base::Merged PublishPost::changed(Json stored, const std::optional<PublishPost>& before) const {
    Json now = toJson();
    if (!stored.is_object()) return {std::move(now), {}};
    Json was = before ? before->toJson() : Json::object();
    // A source is one of its cases: one this writer set to another case takes the stored one's place rather
    // than stand beside it.
    const std::string_view ownCase = kSourceKeys[static_cast<size_t>(source.kind)];
    // Suppose the post was a timeline, is now a clip, and the file meanwhile says "compare".
    // Taking the stored source as the old state makes "compare" the case to be removed, leaving
    // "clip" alone; two keys side by side would make `Source::fromJson` throw. If this writer did
    // not change the case, the step is skipped and `was` keeps its own source.
    if (const auto storedCase = sourceCase(stored);
        storedCase && *storedCase != ownCase && (!before || before->source.kind != source.kind))
        was["source"] = stored["source"];
    return base::applyChanges(std::move(stored), was, now, storedEntries());
}

namespace {

/// What writing a post into a folder comes to: the object "post.json" holds and is to hold, its bytes and the
/// post it holds then, the text of "post.txt", and whether each file holds that already.
struct PlannedPost {
    // The post as the files will hold it, together with the places where a change was refused.
    WrittenPost written;
    std::string json;
    std::string plain;
    // Compares parsed objects rather than bytes, so a file that differs in layout alone still
    // counts as held.
    bool jsonHeld = false;
    bool textHeld = false;
};

// Works out both files without writing either, so a failure in here leaves the folder as it was.
// `text` is called once, with the merged post.
PlannedPost planned(const PublishPost& post, const std::filesystem::path& folder,
                    const std::optional<PublishPost>& before,
                    const std::function<std::string(const PublishPost&)>& text) {
    const auto file = folder / "post.json";
    Json stored;
    std::error_code error;
    // The overload with an error code does not throw when the file is missing. `stored` then stays
    // null, which `changed` answers with the whole post and which can never equal the object to be
    // written.
    if (std::filesystem::is_regular_file(file, error)) {
        try {
            stored = base::parseJson(base::readFile(file));
        } catch (const base::DataError&) {
            // No JSON: nothing of it can be kept, and the post is written afresh.
        }
    }
    // `stored` is passed as a copy, because it is compared with the result further down.
    auto [object, refused] = post.changed(stored, before);
    std::string json = base::writeJson(object, base::Layout::pretty, base::Slashes::plain);
    // Starts as this writer's post, so there is something to make the text from if the merged
    // object cannot be read.
    PublishPost held = post;
    try {
        held = PublishPost::fromJson(object);
    } catch (const base::DataError&) {
        // A value another version wrote in a form this one cannot read: the file keeps it, the texts are ours.
    }
    // Made from the merged post rather than from `post`, so that "post.txt" agrees with
    // "post.json" when the file kept someone else's edit.
    std::string plain = text(held);
    // Written again unchanged (shown, saved with nothing edited), a post leaves its files as they were.
    const bool jsonHeld = object == stored;
    bool textHeld = false;
    // The limit is the length of the text to be written: a longer file cannot match it, so it need
    // not be read whole.
    try {
        textHeld = base::readFile(folder / "post.txt", {plain.size(), "the file"}) == plain;
    } catch (const base::FileError&) {
        // Missing, longer or unreadable: the write says what is wrong, if anything.
    }
    return {{std::move(held), std::move(refused)}, std::move(json), std::move(plain), jsonHeld, textHeld};
}

}  // namespace

// Gives a result only if both files are already up to date; one stale file is enough for
// `nullopt`. Nothing is written either way.
std::optional<WrittenPost> PublishPost::filesHold(const std::filesystem::path& folder,
                                                  const std::optional<PublishPost>& before,
                                                  const std::function<std::string(const PublishPost&)>& text) const {
    auto plan = planned(*this, folder, before, text);
    if (!plan.jsonHeld || !plan.textHeld) return std::nullopt;
    return std::move(plan.written);
}

// The plan is made before the folder is created, so an error while planning leaves no empty folder
// behind.
WrittenPost PublishPost::writeFiles(const std::filesystem::path& folder, const std::optional<PublishPost>& before,
                                    const std::function<std::string(const PublishPost&)>& text) const {
    auto plan = planned(*this, folder, before, text);
    std::error_code error;
    // An existing folder is no error here.
    std::filesystem::create_directories(folder, error);
    if (error) throw base::FileError(folder, "cannot create the folder: " + error.message());
    // Each file is replaced atomically on its own, "post.json" first. The two are not one unit: if
    // the second write fails, the first one stays.
    if (!plan.jsonHeld) base::writeFileAtomically(folder / "post.json", plan.json);
    if (!plan.textHeld) base::writeFileAtomically(folder / "post.txt", plan.plain);
    return std::move(plan.written);
}

// With no `before`, each key of this post counts as changed. The callback ignores the merged post
// it is given, so the text is exactly the caller's.
void PublishPost::writeFiles(const std::filesystem::path& folder, std::string_view plainText) const {
    writeFiles(folder, std::nullopt, [&](const PublishPost&) { return std::string(plainText); });
}

// Whitespace, commas and "#" end a word, while other characters that are not letters, numbers or
// "_" are dropped without ending it. Thus "#Enduro, enduro trail-ride" gives "#Enduro" and
// "#trailride": the second "enduro" matches the first in lower case, and the first spelling is
// kept.
std::vector<std::string> PublishPost::hashtagsFrom(std::string_view typed) {
    std::vector<std::string> result;
    std::vector<std::string> seen;  // lower-cased
    std::string word;
    const auto finishWord = [&] {
        // Separators in a row, as in ", #", finish a word that never began; without this test they
        // would yield a bare "#".
        if (word.empty()) return;
        std::string lower = "#" + base::lowercased(word);
        if (std::find(seen.begin(), seen.end(), lower) == seen.end()) {
            seen.push_back(std::move(lower));
            result.push_back("#" + word);
        }
        word.clear();
    };
    for (const auto character : base::characters(typed)) {
        if (base::isWhitespace(character) || character == "," || character == "#") {
            finishWord();
        } else if (base::isLetter(character) || base::isNumber(character) || character == "_") {
            word += character;
        }
    }
    // The last word has no separator after it and would otherwise be lost.
    finishWord();
    return result;
}

// Only commas separate, so a tag may contain spaces: "mtb, , bike park" gives "mtb" and "bike
// park", the blank piece being skipped. Unlike hashtags, duplicates are kept.
std::vector<std::string> PublishPost::tagsFrom(std::string_view typed) {
    std::vector<std::string> result;
    size_t start = 0;
    while (start <= typed.size()) {
        // With no comma left, `find` gives `npos` and `min` turns it into the end of the text.
        // `start` then becomes size + 1, which ends the loop; a start equal to the size is still a
        // valid, empty piece.
        const size_t comma = std::min(typed.find(',', start), typed.size());
        const auto piece = base::trimmed(typed.substr(start, comma - start), base::Blanks::unicodeWhiteSpace);
        if (!piece.empty()) result.emplace_back(piece);
        start = comma + 1;
    }
    return result;
}

// Counts one separator between neighbours and two more characters for a tag with a space in it.
// For "mtb" and "bike park" that is 1 + 3 + 9 + 2 = 15.
int PublishPost::tagsLength(const std::vector<std::string>& tags) {
    // Has to come first: the size is unsigned, and 0 - 1 would wrap around to a huge number.
    if (tags.empty()) return 0;
    size_t length = tags.size() - 1;
    for (const auto& tag : tags) {
        length += base::characterCount(tag);
        if (tag.find(' ') != std::string::npos) length += 2;
    }
    // Capped before the cast, so that an enormous length cannot turn negative.
    return static_cast<int>(std::min<size_t>(length, std::numeric_limits<int>::max()));
}

}  // namespace quarrow
