#include "QuarrowKit/Publish/PublishLibrary.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Core/RecordFields.h"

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

using Set = PublishLibrary::HashtagSet;
constexpr auto kSetFields = record::Fields<Set>().required("name", &Set::name).required("hashtags", &Set::hashtags);
constexpr auto kLibraryFields = record::Fields<PublishLibrary>()
                                    .defaulted("hashtagSets", &PublishLibrary::hashtagSets)
                                    .defaulted("links", &PublishLibrary::links);

}  // namespace

PublishLibrary::HashtagSet PublishLibrary::HashtagSet::fromJson(const base::Json& object) {
    return kSetFields.read(object);
}

base::Json PublishLibrary::HashtagSet::toJson() const { return kSetFields.write(*this); }

std::string PublishLibrary::encoded() const {
    return base::writeJson(kLibraryFields.write(*this), base::Layout::pretty, base::Slashes::plain);
}

PublishLibrary PublishLibrary::decode(std::string_view bytes) {
    const base::Json object = base::parseJson(bytes);
    if (!object.is_object()) base::json::fail("an object", object);
    return kLibraryFields.read(object);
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
