#include "QuarrowKit/Publish/PublishLibrary.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonChanges.h"
#include "QuarrowKit/Core/RecordFields.h"

#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace quarrow {
namespace {

// The library file's object, nothing when there is no file. A file that is there but cannot be read as a
// library is moved out of the way of a new one first.
std::optional<base::Json> readSettingAsideUnreadable(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return std::nullopt;
    try {
        base::Json object = base::parseJson(base::readFile(file));
        (void)PublishLibrary::fromJson(object);
        return object;
    } catch (const base::FileError&) {
    } catch (const base::DataError&) {
    }
    base::moveAside(file, "unreadable");
    return std::nullopt;
}

// The entries of a list that this version can read, in order. One it cannot read (a newer version's) is
// passed over, and stays in the file: a change applies to the file only what it changed.
template <class Entry>
std::vector<Entry> readableEntries(const base::Json& object, std::string_view key) {
    std::vector<Entry> entries;
    for (const auto& entry :
         base::json::optional<std::vector<base::Json>>(object, key).value_or(std::vector<base::Json>())) {
        try {
            entries.push_back(base::json::as<Entry>(entry));
        } catch (const base::DataError&) {
        }
    }
    return entries;
}

using Set = PublishLibrary::HashtagSet;
constexpr auto kSetFields = record::Fields<Set>().required("name", &Set::name).required("hashtags", &Set::hashtags);
// Written by these; read entry by entry (`readableEntries`).
constexpr auto kLibraryFields = record::Fields<PublishLibrary>()
                                    .defaulted("hashtagSets", &PublishLibrary::hashtagSets)
                                    .defaulted("links", &PublishLibrary::links);

}  // namespace

PublishLibrary::HashtagSet PublishLibrary::HashtagSet::fromJson(const base::Json& object) {
    return kSetFields.read(object);
}

base::Json PublishLibrary::HashtagSet::toJson() const { return kSetFields.write(*this); }

base::Json PublishLibrary::toJson() const { return kLibraryFields.write(*this); }

PublishLibrary PublishLibrary::fromJson(const base::Json& object) {
    if (!object.is_object()) base::json::fail("an object", object);
    PublishLibrary library;
    library.hashtagSets = readableEntries<HashtagSet>(object, "hashtagSets");
    library.links = readableEntries<PublishLink>(object, "links");
    return library;
}

std::string PublishLibrary::fileText(const base::Json& object) {
    return base::writeJson(object, base::Layout::pretty, base::Slashes::plain);
}

std::string PublishLibrary::encoded() const { return fileText(toJson()); }

PublishLibrary PublishLibrary::decode(std::string_view bytes) { return fromJson(base::parseJson(bytes)); }

base::Merged PublishLibrary::changed(const base::Json& stored, const std::function<void(PublishLibrary&)>& change) {
    static const base::EntryIdentity entries = [byName = base::identityByMember("name")](std::string_view list,
                                                                                         const base::Json& entry) {
        if (list == "links") return PublishLink::storedIdentity(entry);
        return list == "hashtagSets" ? byName(list, entry) : std::nullopt;
    };
    return base::changeRecord<PublishLibrary>(stored, change, entries);
}

base::Json PublishLibrary::stored(const std::filesystem::path& file) {
    return readSettingAsideUnreadable(file).value_or(base::Json::object());
}

PublishLibrary PublishLibrary::load(const std::filesystem::path& file) { return fromJson(stored(file)); }

void PublishLibrary::save(const std::filesystem::path& file) const {
    const std::string bytes = encoded();
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) throw base::FileError(file.parent_path(), "cannot create the folder: " + error.message());
    readSettingAsideUnreadable(file);
    base::writeFileAtomically(file, bytes);
}

}  // namespace quarrow
