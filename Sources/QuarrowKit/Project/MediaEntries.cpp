#include "QuarrowKit/Project/MediaEntries.h"

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Json.h"

#include <cmath>

namespace quarrow {

namespace json = base::json;
using base::Json;

namespace {

std::optional<std::vector<Bookmark>> bookmarkList(const Json& object) {
    const Json* found = json::member(object, "bookmarks");
    if (!found) return std::nullopt;
    try {
        if (!found->is_array()) json::fail("a list", *found);
        std::vector<Bookmark> bookmarks;
        bookmarks.reserve(found->size());
        for (size_t i = 0; i < found->size(); ++i) {
            try {
                bookmarks.push_back(json::bytes((*found)[i]));
            } catch (const base::DataError& error) {
                json::rethrowWithin("[" + std::to_string(i) + "]", error);
            }
        }
        return bookmarks;
    } catch (const base::DataError& error) {
        json::rethrowWithin("key \"bookmarks\"", error);
    }
}

void putBookmark(Json& object, const std::string& key, const std::optional<Bookmark>& bookmark) {
    if (bookmark) object[key] = base::base64Encoded(*bookmark);
}

}  // namespace

std::vector<std::filesystem::path> RideEntry::urls() const { return {paths.begin(), paths.end()}; }

std::optional<ClosedRange> RideEntry::clipRange() const {
    if (!clipStart || !clipEnd || !std::isfinite(*clipStart) || !std::isfinite(*clipEnd)) return std::nullopt;
    if (*clipEnd < *clipStart) return std::nullopt;
    return ClosedRange{*clipStart, *clipEnd};
}

RideEntry RideEntry::fromJson(const Json& object) {
    RideEntry entry;
    entry.paths = json::required<std::vector<std::string>>(object, "paths");
    entry.bookmarks = bookmarkList(object);
    entry.gpx = json::optional<std::string>(object, "gpx");
    entry.gpxOffset = json::value<double>(object, "gpxOffset", 0);
    entry.clipStart = json::optional<double>(object, "clipStart");
    entry.clipEnd = json::optional<double>(object, "clipEnd");
    entry.framings = json::optional<FramingSet>(object, "framings");
    entry.activity = json::optional<std::int64_t>(object, "activity");
    entry.alignment = json::optional<ActivityAlignment>(object, "alignment");
    entry.clockCorrection = json::optional<double>(object, "clockCorrection");
    entry.activityGPS = json::optional<bool>(object, "activityGPS");
    entry.adjust = json::optional<ImageAdjustments>(object, "adjust");
    try {
        entry.texts = json::optional<std::vector<TextOverlay>>(object, "texts");
    } catch (const base::DataError&) {
        // Titles of the older single-timeline form: losing them must not cost the user the project.
    }
    return entry;
}

Json RideEntry::toJson() const {
    Json object = Json::object();
    json::put(object, "paths", paths);
    if (bookmarks) {
        Json list = Json::array();
        for (const Bookmark& bookmark : *bookmarks) list.push_back(base::base64Encoded(bookmark));
        object["bookmarks"] = std::move(list);
    }
    json::put(object, "gpx", gpx);
    json::put(object, "gpxOffset", gpxOffset);
    json::put(object, "clipStart", clipStart);
    json::put(object, "clipEnd", clipEnd);
    json::put(object, "framings", framings);
    json::put(object, "activity", activity);
    json::put(object, "alignment", alignment);
    json::put(object, "clockCorrection", clockCorrection);
    json::put(object, "activityGPS", activityGPS);
    json::put(object, "adjust", adjust);
    json::put(object, "texts", texts);
    return object;
}

PhotoEntry PhotoEntry::fromJson(const Json& object) {
    PhotoEntry entry;
    entry.path = json::required<std::string>(object, "path");
    entry.bookmark = json::optionalBytes(object, "bookmark");
    entry.duration = json::optional<double>(object, "duration");
    entry.slowZoom = json::optional<bool>(object, "slowZoom");
    entry.framings = json::optional<FramingSet>(object, "framings");
    entry.adjust = json::optional<ImageAdjustments>(object, "adjust");
    entry.texts = json::optional<std::vector<TextOverlay>>(object, "texts");
    return entry;
}

Json PhotoEntry::toJson() const {
    Json object = Json::object();
    json::put(object, "path", path);
    putBookmark(object, "bookmark", bookmark);
    json::put(object, "duration", duration);
    json::put(object, "slowZoom", slowZoom);
    json::put(object, "framings", framings);
    json::put(object, "adjust", adjust);
    json::put(object, "texts", texts);
    return object;
}

ActivityEntry ActivityEntry::fromJson(const Json& object) {
    return {json::required<std::string>(object, "path"), json::optionalBytes(object, "bookmark"),
            json::optional<double>(object, "timeShift")};
}

Json ActivityEntry::toJson() const {
    Json object = Json::object();
    json::put(object, "path", path);
    putBookmark(object, "bookmark", bookmark);
    json::put(object, "timeShift", timeShift);
    return object;
}

MusicEntry MusicEntry::fromJson(const Json& object) {
    return {json::required<std::string>(object, "path"), json::optionalBytes(object, "bookmark"),
            json::value(object, "settings", MusicSettings{})};
}

Json MusicEntry::toJson() const {
    Json object = Json::object();
    json::put(object, "path", path);
    putBookmark(object, "bookmark", bookmark);
    json::put(object, "settings", settings);
    return object;
}

}  // namespace quarrow
