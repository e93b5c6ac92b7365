#include "QuarrowKit/Publish/PublishLibrary.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/Json.h"

#include <optional>
#include <system_error>

namespace quarrow {
namespace {

// The library in a file, nothing when there is no file. A file that is there but cannot be read as a
// library is moved out of the way of a new one first.
std::optional<PublishLibrary> readSettingAsideUnreadable(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return std::nullopt;
    try {
        return PublishLibrary::decode(base::readFile(file));
    } catch (const base::FileError&) {
    } catch (const base::DataError&) {
    }
    base::moveAside(file, "unreadable");
    return std::nullopt;
}

}  // namespace

PublishLibrary::HashtagSet PublishLibrary::HashtagSet::fromJson(const base::Json& object) {
    return {base::json::required<std::string>(object, "name"),
            base::json::required<std::vector<std::string>>(object, "hashtags")};
}

base::Json PublishLibrary::HashtagSet::toJson() const {
    auto object = base::Json::object();
    base::json::put(object, "name", name);
    base::json::put(object, "hashtags", hashtags);
    return object;
}

std::string PublishLibrary::encoded() const {
    auto object = base::Json::object();
    base::json::put(object, "hashtagSets", hashtagSets);
    base::json::put(object, "links", links);
    return base::writeJson(object, base::Layout::pretty, base::Slashes::plain);
}

PublishLibrary PublishLibrary::decode(std::string_view bytes) {
    const base::Json object = base::parseJson(bytes);
    if (!object.is_object()) base::json::fail("an object", object);
    return {base::json::value(object, "hashtagSets", std::vector<HashtagSet>()),
            base::json::value(object, "links", std::vector<PublishLink>())};
}

PublishLibrary PublishLibrary::load(const std::filesystem::path& file) {
    return readSettingAsideUnreadable(file).value_or(PublishLibrary());
}

void PublishLibrary::save(const std::filesystem::path& file) const {
    const std::string bytes = encoded();
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) throw base::FileError(file.parent_path(), "cannot create the folder: " + error.message());
    readSettingAsideUnreadable(file);
    base::writeFileAtomically(file, bytes);
}

}  // namespace quarrow
