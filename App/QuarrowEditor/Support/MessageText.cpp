#include "Support/MessageText.h"

#include "Platform/Foundation/UnicodeText.h"

#include <algorithm>

namespace quarrow::app {
namespace {

constexpr std::string_view kFirstStrongIsolate = "\u2068";
constexpr std::string_view kPopIsolate = "\u2069";
constexpr std::string_view kEllipsis = "\u2026";

// LRI, RLI and FSI open an isolate, PDI closes one; all four are E2 81 A6 … A9 in UTF-8, a sequence that
// never occurs inside another character.
bool opensIsolate(std::string_view text, std::size_t at) {
    return text.compare(at, 2, "\xE2\x81") == 0 && at + 2 < text.size() &&
           (text[at + 2] == '\xA6' || text[at + 2] == '\xA7' || text[at + 2] == '\xA8');
}

}  // namespace

std::string isolatedName(std::string_view name) {
    std::string isolated(kFirstStrongIsolate);
    isolated.reserve(name.size() + 2 * kFirstStrongIsolate.size());
    std::size_t open = 0;
    for (std::size_t at = 0; at < name.size();) {
        if (opensIsolate(name, at)) {
            ++open;
        } else if (name.compare(at, kPopIsolate.size(), kPopIsolate) == 0) {
            // A closing mark of its own would end our isolate and let the rest of the name out.
            if (open == 0) {
                at += kPopIsolate.size();
                continue;
            }
            --open;
        }
        isolated += name[at];
        ++at;
    }
    for (; open > 0; --open) isolated += kPopIsolate;
    isolated += kPopIsolate;
    return isolated;
}

std::string shownPath(std::string_view path, std::size_t maxChars) {
    // Every character takes at least one byte.
    if (path.size() <= maxChars) return std::string(path);
    const std::vector<std::string_view> chars = base::characters(path);
    if (chars.size() <= maxChars) return std::string(path);
    if (maxChars == 0) return {};
    const auto offset = [&](std::size_t index) {
        return index == chars.size() ? path.size() : static_cast<std::size_t>(chars[index].data() - path.data());
    };

    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string_view::npos && slash + 1 < path.size()) {
        const std::string_view tail = path.substr(slash);  // "/" and the file name
        const std::size_t tailChars = base::characterCount(tail);
        if (tailChars + 1 <= maxChars) {
            const std::size_t budget = maxChars - 1 - tailChars;
            // Whole folders where that keeps at least half of the room, so the path reads as folders.
            std::size_t head = budget;
            while (head > 0 && chars[head - 1] != "/") --head;
            if (2 * head < budget) head = budget;
            return std::string(path.substr(0, std::min(offset(head), slash))) + std::string(kEllipsis) +
                   std::string(tail);
        }
    }
    const std::size_t keep = maxChars - 1;
    const std::size_t front = keep / 2;
    const std::size_t back = keep - front;
    return std::string(path.substr(0, offset(front))) + std::string(kEllipsis) +
           std::string(path.substr(offset(chars.size() - back)));
}

std::string asSentence(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
    if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
    return text;
}

std::vector<std::string> distinctNames(const std::vector<std::filesystem::path>& paths) {
    // Each path as its parts from the file's name up, "." and ".." resolved as far as the text allows.
    std::vector<std::vector<std::string>> parts;
    for (const auto& path : paths) {
        std::vector<std::string> up;
        for (const auto& part : path.lexically_normal()) {
            if (!part.empty()) up.push_back(part.string());
        }
        std::reverse(up.begin(), up.end());
        parts.push_back(std::move(up));
    }
    std::vector<std::string> names;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto& mine = parts[i];
        if (mine.empty()) {
            names.emplace_back();
            continue;
        }
        // The fewest parts from the end that no other file of this name shares.
        std::size_t depth = 1;
        bool whole = false;
        for (std::size_t j = 0; j < paths.size(); ++j) {
            const auto& other = parts[j];
            if (other.empty() || other.front() != mine.front() || other == mine) continue;
            std::size_t same = 1;
            while (same < mine.size() && same < other.size() && mine[same] == other[same]) ++same;
            if (same == mine.size()) {
                whole = true;
            } else {
                depth = std::max(depth, same + 1);
            }
        }
        if (whole) {
            names.push_back(paths[i].lexically_normal().string());
            continue;
        }
        std::filesystem::path shown;
        for (std::size_t k = depth; k-- > 0;) shown /= mine[k];
        names.push_back(shown.string());
    }
    return names;
}

std::string joinedNames(const std::vector<std::string>& names) {
    std::vector<const std::string*> shown;
    for (const std::string& name : names) {
        if (!name.empty()) shown.push_back(&name);
    }
    std::string joined;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i > 0) joined += i + 1 == shown.size() ? " and " : ", ";
        joined += *shown[i];
    }
    return joined;
}

}  // namespace quarrow::app
