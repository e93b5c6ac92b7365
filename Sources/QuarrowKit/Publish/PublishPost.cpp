#include "QuarrowKit/Publish/PublishPost.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/UnicodeText.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace quarrow {
namespace {

using base::Json;

constexpr std::string_view kSourceKeys[] = {"timeline", "clip", "compare"};

}  // namespace

PublishPost::Source PublishPost::Source::clip(std::string path, double start, double end) {
    return {Kind::clip, std::move(path), start, end};
}

PublishPost::Source PublishPost::Source::compare() { return {Kind::compare, {}, 0, 0}; }

bool operator==(const PublishPost::Source& a, const PublishPost::Source& b) {
    if (a.kind != b.kind) return false;
    return a.kind != PublishPost::Source::Kind::clip || (a.path == b.path && a.start == b.start && a.end == b.end);
}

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
    try {
        return clip(base::json::required<std::string>(payload, "path"), base::json::required<double>(payload, "start"),
                    base::json::required<double>(payload, "end"));
    } catch (const base::DataError& error) {
        base::json::rethrowWithin("key \"clip\"", error);
    }
}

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

PublishPost::PublishPost(std::string name, PublishPlatform platform, Source source)
    : id(base::Uuid::random()),
      name(std::move(name)),
      platform(platform),
      source(std::move(source)),
      created{std::floor(base::Date::now().secondsSince1970)},
      titleTemplate(defaultTitleTemplate(platform)),
      textTemplate(defaultTextTemplate(platform)),
      hashtags(defaultHashtags(platform)) {
    if (!presetIDs(platform).empty()) presetID = presetIDs(platform).front();
}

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

std::string PublishPost::folderName() const {
    std::string folder = base::formatDate(created, "yyyy-MM-dd", "en_US_POSIX") + " " +
                         std::string(quarrow::title(platform)) + " \u2013 " + name;
    std::replace(folder.begin(), folder.end(), '/', '-');
    std::replace(folder.begin(), folder.end(), ':', '-');
    return folder;
}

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

std::string PublishPost::encoded() const {
    using base::json::put;
    auto object = Json::object();
    put(object, "id", id);
    put(object, "name", name);
    put(object, "platform", platform);
    put(object, "source", source);
    put(object, "timelineID", timelineID);
    put(object, "presetID", presetID);
    put(object, "created", created);
    put(object, "scope", scope);
    put(object, "units", units);
    put(object, "placeDetail", placeDetail);
    put(object, "sport", sport);
    put(object, "startPlace", startPlace);
    put(object, "endPlace", endPlace);
    put(object, "timeZone", timeZone);
    put(object, "titleTemplate", titleTemplate);
    put(object, "textTemplate", textTemplate);
    put(object, "text", text);
    put(object, "hashtags", hashtags);
    put(object, "tags", tags);
    put(object, "links", links);
    put(object, "chapterTitles", chapterTitles);
    put(object, "settings", settings);
    put(object, "notes", notes);
    put(object, "videoFile", videoFile);
    put(object, "renderedAt", renderedAt);
    put(object, "renderedFrom", renderedFrom);
    put(object, "postedAt", postedAt);
    put(object, "postURL", postURL);
    return base::writeJson(object, base::Layout::pretty, base::Slashes::plain);
}

PublishPost PublishPost::decode(std::string_view bytes) {
    using base::json::optional;
    using base::json::value;
    using StringMap = std::map<std::string, std::string>;
    using Strings = std::vector<std::string>;
    const Json object = base::parseJson(bytes);
    if (!object.is_object()) base::json::fail("an object", object);
    const auto platform = base::json::required<PublishPlatform>(object, "platform");
    PublishPost post(value<std::string>(object, "name", "Post"), platform,
                     value<Source>(object, "source", Source::timeline()));
    post.id = value(object, "id", post.id);
    post.timelineID = optional<base::Uuid>(object, "timelineID");
    post.presetID = optional<std::string>(object, "presetID");
    post.created = value(object, "created", base::Date::now());
    post.scope = value(object, "scope", FactScope::ride);
    post.units = value(object, "units", PublishUnits::imperial);
    post.placeDetail = value(object, "placeDetail", PlaceDetail::area);
    post.sport = value<std::string>(object, "sport", "Motorcycle");
    post.startPlace = optional<PlaceName>(object, "startPlace");
    post.endPlace = optional<PlaceName>(object, "endPlace");
    post.timeZone = optional<std::string>(object, "timeZone");
    post.titleTemplate = value(object, "titleTemplate", post.titleTemplate);
    post.textTemplate = value(object, "textTemplate", post.textTemplate);
    post.text = optional<std::string>(object, "text");
    // A new post's hashtags are the platform's; a stored post without them has none.
    post.hashtags = value(object, "hashtags", Strings());
    post.tags = value(object, "tags", Strings());
    post.links = value(object, "links", std::vector<PublishLink>());
    post.chapterTitles = value(object, "chapterTitles", StringMap());
    post.settings = value(object, "settings", StringMap());
    post.notes = value<std::string>(object, "notes", "");
    post.videoFile = optional<std::string>(object, "videoFile");
    post.renderedAt = optional<base::Date>(object, "renderedAt");
    post.renderedFrom = optional<std::string>(object, "renderedFrom");
    post.postedAt = optional<base::Date>(object, "postedAt");
    post.postURL = optional<std::string>(object, "postURL");
    return post;
}

void PublishPost::writeFiles(const std::filesystem::path& folder, std::string_view plainText) const {
    const std::string json = encoded();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw base::FileError(folder, "cannot create the folder: " + error.message());
    base::writeFileAtomically(folder / "post.json", json);
    base::writeFileAtomically(folder / "post.txt", plainText);
}

std::vector<std::string> PublishPost::hashtagsFrom(std::string_view typed) {
    std::vector<std::string> result;
    std::vector<std::string> seen;  // lower-cased
    std::string word;
    const auto finishWord = [&] {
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
    finishWord();
    return result;
}

std::vector<std::string> PublishPost::tagsFrom(std::string_view typed) {
    std::vector<std::string> result;
    size_t start = 0;
    while (start <= typed.size()) {
        const size_t comma = std::min(typed.find(',', start), typed.size());
        const auto piece = base::trimmed(typed.substr(start, comma - start), base::Blanks::unicodeWhiteSpace);
        if (!piece.empty()) result.emplace_back(piece);
        start = comma + 1;
    }
    return result;
}

int PublishPost::tagsLength(const std::vector<std::string>& tags) {
    if (tags.empty()) return 0;
    size_t length = tags.size() - 1;
    for (const auto& tag : tags) {
        length += base::characterCount(tag);
        if (tag.find(' ') != std::string::npos) length += 2;
    }
    return static_cast<int>(std::min<size_t>(length, std::numeric_limits<int>::max()));
}

}  // namespace quarrow
