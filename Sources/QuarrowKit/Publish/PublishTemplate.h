#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

/// Post templates: text with field references written in braces ("{distance}"), filled from the field
/// texts of `fieldValues`. A line is made of pieces separated by " · "; a piece that refers to a field
/// whose text is empty disappears, so lines shrink to what the ride has. A reference is "{", a name and
/// "}", where a name starts with a letter and holds only letters and numbers; other braces are plain
/// text. Pure functions; any thread.
namespace PublishTemplate {

/// The names referred to, in order of appearance, repeats included.
std::vector<std::string> fieldNames(std::string_view text);

/// The referred names that are no `PublishField`, each once, in order of first appearance.
std::vector<std::string> unknownFields(std::string_view text);

/// The template filled in: pieces with an empty field dropped, names without an entry kept as typed,
/// a line left without pieces removed, blank lines at the start and in runs dropped, and no line feed
/// at the end. Each reference is replaced in one pass from left to right and the inserted texts are
/// never read again, so a field text holding braces (a place or a link the user typed) stays as it is.
std::string render(std::string_view text, const std::map<std::string, std::string>& values);

/// `render` as one line: its lines (at any line break) joined with single spaces, empty ones left out.
std::string renderLine(std::string_view text, const std::map<std::string, std::string>& values);

}  // namespace PublishTemplate
}  // namespace quarrow
