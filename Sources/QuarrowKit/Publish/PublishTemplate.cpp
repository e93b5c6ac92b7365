/*
 * Fills templates in two stages. `render` cuts the text into lines and the lines into pieces,
 * drops or substitutes each piece by its references, then goes over the joined result again to
 * tidy blank lines, including those that field texts brought in. `renderLine` flattens what
 * `render` returns, and the two name queries use the same reference scan, so one place decides
 * what counts as a reference. The helpers hand around views, so the text they were cut from must
 * outlive them.
 */
#include "QuarrowKit/Publish/PublishTemplate.h"

#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Publish/PublishField.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <optional>

namespace quarrow::PublishTemplate {
namespace {

constexpr std::string_view kPieceSeparator = " \u00b7 ";

// One field reference: the braces at `begin` and `end - 1`, and the name between them.
struct Reference {
    size_t begin;
    size_t end;
    std::string_view name;
};

bool isName(std::string_view text) {
    const auto characters = base::characters(text);
    if (characters.empty() || !base::isLetter(characters.front())) return false;
    return std::all_of(characters.begin(), characters.end(),
                       [](std::string_view c) { return base::isLetter(c) || base::isNumber(c); });
}

// The search resumes just after the opening brace, not after the closing one, so a stray brace
// cannot hide a reference: in "{a {distance}" the first candidate "a {distance" is no name, and
// the second brace still yields "distance". A valid name holds no brace, so the results never
// overlap and come in text order, which `substitute` relies on.
std::vector<Reference> references(std::string_view text) {
    std::vector<Reference> found;
    for (size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        const size_t close = text.find('}', open + 1);
        // With no closing brace after this one, no later opening brace can have one either.
        if (close == std::string_view::npos) break;
        const auto name = text.substr(open + 1, close - open - 1);
        if (isName(name)) found.push_back({open, close + 1, name});
    }
    return found;
}

// Keeps empty pieces, so joining with the same separator gives the text back; an empty text yields
// one empty piece. The separator must not be empty, or `start` would never advance.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// Null means the name has no entry, which differs from an entry with an empty text: the first
// leaves the reference as typed, the second drops its piece.
const std::string* entry(const std::map<std::string, std::string>& values, std::string_view name) {
    const auto found = values.find(std::string(name));
    return found == values.end() ? nullptr : &found->second;
}

// The piece with every reference that has an entry replaced by it, in one pass over the piece as typed.
std::string substitute(std::string_view piece, const std::vector<Reference>& found,
                       const std::map<std::string, std::string>& values) {
    std::string result;
    size_t copied = 0;
    for (const auto& reference : found) {
        // For a name without an entry `copied` stays put, so the reference goes out unchanged with
        // the next stretch of plain text.
        if (const auto* text = entry(values, reference.name)) {
            result.append(piece.substr(copied, reference.begin - copied));
            result += *text;
            copied = reference.end;
        }
    }
    result.append(piece.substr(copied));
    return result;
}

// The line with its pieces filled in; nothing when every piece was dropped.
std::optional<std::string> renderedLine(std::string_view line, const std::map<std::string, std::string>& values) {
    if (references(line).empty()) return std::string(line);
    std::vector<std::string> kept;
    for (const auto piece : split(line, kPieceSeparator)) {
        const auto found = references(piece);
        // A single empty field drops the piece, whatever its other references hold. With distance
        // "12 km" and place "", the line "{distance} · near {place}" becomes "12 km", without a
        // dangling separator.
        const bool dropped = std::any_of(found.begin(), found.end(), [&](const Reference& reference) {
            const auto* text = entry(values, reference.name);
            return text && text->empty();
        });
        if (!dropped) kept.push_back(substitute(piece, found, values));
    }
    // No value removes the line, whereas an empty string would leave a blank one.
    if (kept.empty()) return std::nullopt;
    return fmt::format("{}", fmt::join(kept, kPieceSeparator));
}

std::string withLineFeeds(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF goes; a lone CR stays. Otherwise each line split at "\n"
        // would keep a CR at its end.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        result += text[i];
    }
    return result;
}

// The pieces of a text between line breaks of every kind; CR LF counts as one break.
std::vector<std::string_view> lines(std::string_view text) {
    // CR LF must stand first, since the first match wins: with "\r" ahead of it the pair would
    // count as two breaks.
    static constexpr std::array<std::string_view, 8> kBreaks = {"\r\n", "\n",     "\v",     "\f",
                                                                "\r",   "\u0085", "\u2028", "\u2029"};
    std::vector<std::string_view> result;
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        const auto found = std::find_if(kBreaks.begin(), kBreaks.end(), [&](std::string_view lineBreak) {
            return text.substr(i).starts_with(lineBreak);
        });
        if (found == kBreaks.end()) {
            // Stepping by bytes is sound in UTF-8, where the encoding of one character never
            // begins inside that of another.
            ++i;
            continue;
        }
        result.push_back(text.substr(start, i - start));
        i += found->size();
        start = i;
    }
    result.push_back(text.substr(start));
    return result;
}

}  // namespace

std::vector<std::string> fieldNames(std::string_view text) {
    std::vector<std::string> names;
    for (const auto& reference : references(text)) names.emplace_back(reference.name);
    return names;
}

std::vector<std::string> unknownFields(std::string_view text) {
    std::vector<std::string> unknown;
    for (auto& name : fieldNames(text)) {
        if (base::fromStoredText<PublishField>(name)) continue;
        // The linear search keeps the order of first appearance, which a sorted set would lose.
        if (std::find(unknown.begin(), unknown.end(), name) == unknown.end()) unknown.push_back(std::move(name));
    }
    return unknown;
}

std::string render(std::string_view text, const std::map<std::string, std::string>& values) {
    std::vector<std::string> filled;
    // Held in a named string because the line views below point into it.
    const std::string template_ = withLineFeeds(text);
    for (const auto line : split(template_, "\n")) {
        if (auto rendered = renderedLine(line, values)) filled.push_back(std::move(*rendered));
    }
    // Field texts (chapters, links) bring line feeds of their own.
    const std::string joined = fmt::format("{}", fmt::join(filled, "\n"));

    std::vector<std::string_view> kept;
    for (const auto line : split(joined, "\n")) {
        if (!base::trimmingSpaces(line).empty()) {
            // Blank lines are stored as empty views even if they held spaces, so testing `back()`
            // for emptiness is enough to collapse a run. Lines with text keep their own leading
            // and trailing spaces.
            kept.push_back(line);
        } else if (!kept.empty() && !kept.back().empty()) {
            kept.push_back({});
        }
    }
    while (!kept.empty() && kept.back().empty()) kept.pop_back();
    return fmt::format("{}", fmt::join(kept, "\n"));
}

std::string renderLine(std::string_view text, const std::map<std::string, std::string>& values) {
    const std::string rendered = render(text, values);
    std::vector<std::string_view> pieces;
    for (const auto line : lines(rendered)) {
        if (!line.empty()) pieces.push_back(line);
    }
    return fmt::format("{}", fmt::join(pieces, " "));
}

}  // namespace quarrow::PublishTemplate
