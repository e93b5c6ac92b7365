#pragma once

#include "Platform/Foundation/JsonChanges.h"
#include "Platform/Foundation/JsonFwd.h"
#include "QuarrowKit/Publish/PublishLink.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

/// What the user keeps at hand for the posts of every project: named hashtag sets and saved links, in the
/// order they are offered. One library serves all projects, stored as "Publish Library.json" in the
/// projects folder. A plain value.
struct PublishLibrary {
    /// Hashtags saved under a name; the name identifies the set.
    struct HashtagSet {
        std::string name;
        std::vector<std::string> hashtags;  // as the post keeps them ("#enduro")

        const std::string& id() const { return name; }

        static HashtagSet fromJson(const base::Json& object);
        base::Json toJson() const;

        friend bool operator==(const HashtagSet&, const HashtagSet&) = default;
    };

    static constexpr std::string_view kFileName = "Publish Library.json";

    std::vector<HashtagSet> hashtagSets;
    std::vector<PublishLink> links;

    /// The object of "Publish Library.json", both keys always written.
    base::Json toJson() const;
    /// Reads the file's object. Both keys are optional; in a set "name" and "hashtags" are required; links
    /// get fresh ids; keys it does not know are passed over, and so is a set or link it cannot read (a newer
    /// version's, kept in the file by `changed`). Throws `DataError` when the object or one of its lists is
    /// malformed: the whole library fails.
    static PublishLibrary fromJson(const base::Json& object);
    /// The bytes of a file holding `object`: pretty-printed, keys sorted, "/" as it stands.
    static std::string fileText(const base::Json& object);
    /// `fileText` of `toJson`.
    std::string encoded() const;
    /// `fromJson` of the file's bytes.
    static PublishLibrary decode(std::string_view bytes);

    /// `stored`, the object the file holds now, changed by `change` applied to the library it holds, field by
    /// field at every depth (`base::changeRecord`): what another process changed meanwhile and what this
    /// version does not read (a newer version's keys, at the top, in sets and in links) stay. Sets are told
    /// apart by their name, links by what they hold, a set's hashtags by what was added and removed. Where the
    /// change cannot be made without losing what the file holds (a value in another form than this version
    /// writes, a set another process deleted), it is not, and the places are given. Throws `DataError` as
    /// `fromJson` does.
    static base::Merged changed(const base::Json& stored, const std::function<void(PublishLibrary&)>& change);
    /// The object of the library file; an empty one when there is none. A file that cannot be read as a
    /// library is moved aside first, as `load` does. Throws `FileError` only when it cannot be moved aside.
    static base::Json stored(const std::filesystem::path& file);

    /// The library in a file; the empty library when there is none. A file that cannot be read or decoded
    /// is moved aside ("Publish Library (unreadable).json") and the empty library returned, so that the
    /// next save cannot overwrite the sets and links it may still hold. Throws `FileError` only when such
    /// a file cannot be moved aside.
    static PublishLibrary load(const std::filesystem::path& file);
    /// Writes the library whole (".part", then rename), making the folder when needed. A file in the way
    /// that cannot be read as a library is moved aside first, as `load` does. Throws `FileError` or
    /// `DataError`, leaving any earlier file as it was.
    void save(const std::filesystem::path& file) const;

    friend bool operator==(const PublishLibrary&, const PublishLibrary&) = default;
};

}  // namespace quarrow
