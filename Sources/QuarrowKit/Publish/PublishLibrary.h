#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "QuarrowKit/Publish/PublishLink.h"

#include <filesystem>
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

    /// The bytes of "Publish Library.json": pretty-printed, keys sorted, "/" as it stands, both keys
    /// always written.
    std::string encoded() const;
    /// Reads the file's bytes. Both keys are optional; in a set "name" and "hashtags" are required; links
    /// get fresh ids. Throws `DataError` when any part is malformed: the whole library fails.
    static PublishLibrary decode(std::string_view bytes);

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
