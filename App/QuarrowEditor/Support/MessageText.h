#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

/// The texts that messages build around file names and paths. UTF-8 in and out; a byte sequence that is
/// not UTF-8 is kept as it stands and counts as one character per byte sequence the text library reads as
/// one.

/// `name` between U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE, so that its own
/// direction (a Hebrew or Arabic name, a right-to-left override in a hostile one) stays inside it and the
/// sentence around it reads as written. Isolates the name opens and leaves open are closed, and closing
/// marks it has no opening for are dropped, so that nothing in it ends the isolate early.
std::string isolatedName(std::string_view name);

/// `path` in at most `maxChars` user-perceived characters: as it is when it fits; else the middle gives
/// way to "…", keeping the file name whole when it fits beside the ellipsis and as many leading folders as
/// fit ("/media/rider/…/GX010123.MP4"); a file name that does not fit keeps both ends of the whole path.
/// Never splits a character.
std::string shownPath(std::string_view path, std::size_t maxChars);

/// How a message names each of `paths`, in their order: the file's name alone, or, where another of them has
/// that name in another folder, the name under as many of its last folders as tell it from those
/// ("card A/DCIM/GX010045.MP4" beside "card B/DCIM/GX010045.MP4"); a path that is all of another's end keeps
/// its whole path. The same file given twice is named once, by its name. Not yet isolated.
std::vector<std::string> distinctNames(const std::vector<std::filesystem::path>& paths);

/// The names as a list in a sentence: "A", "A and B", "A, B and C". Empty names are left out; none gives
/// an empty text.
std::string joinedNames(const std::vector<std::string>& names);

/// `text` as the end of a message: with a full stop added unless it already ends with ".", "!" or "?" (a
/// library's reason such as "… has no audio" comes without one).
std::string asSentence(std::string text);

}  // namespace quarrow::app
