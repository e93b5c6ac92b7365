/*
 * Turns a list of refusals into one message and cuts slash-separated places into parts.
 * `refusalText` sorts the refusals by reason, has the caller's `name` put each place into words,
 * and writes at most one sentence per reason, in a fixed order.
 */
#include "Support/RefusalText.h"

#include "Support/MessageText.h"

#include <algorithm>
#include <cctype>

namespace quarrow::app {

namespace {

using Reason = base::Refusal::Reason;

std::string capitalized(std::string sentence) {
    // `toupper` takes no negative values other than EOF, which a byte beyond ASCII could be
    // without the cast.
    if (!sentence.empty()) sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    return sentence;
}

}  // namespace

// Without a slash, `find` gives `npos` and the whole place is returned.
std::string_view placeHead(std::string_view place) { return place.substr(0, place.find('/')); }

// Takes the part after the first star that stands between two slashes, up to the next slash. A
// place that ends in the star has no such part and gives an empty view.
std::string_view placeInEntry(std::string_view place) {
    const auto entry = place.find("/*/");
    if (entry == std::string_view::npos) return {};
    const auto rest = place.substr(entry + 3);
    return rest.substr(0, rest.find('/'));
}

std::string refusalText(const std::vector<base::Refusal>& refused, std::string_view file,
                        const std::function<std::string(std::string_view place)>& name) {
    // Several places may share a name, which is listed once, where it first came up. When every
    // name is empty the result is too, and that reason gets no sentence.
    const auto names = [&](Reason reason) {
        std::vector<std::string> found;
        for (const auto& refusal : refused) {
            if (refusal.reason != reason) continue;
            auto named = name(refusal.place);
            if (std::find(found.begin(), found.end(), named) == found.end()) found.push_back(std::move(named));
        }
        return joinedNames(found);
    };
    std::vector<std::string> sentences;
    if (const auto other = names(Reason::otherForm); !other.empty())
        sentences.push_back(std::string(file) + " holds " + other +
                            " in a form a newer version of Olvara wrote, and saving over that would drop what this "
                            "version doesn't know. The change stays in this window.");
    if (const auto changed = names(Reason::changedElsewhere); !changed.empty())
        sentences.push_back("another window changed " + changed +
                            " meanwhile, and saving this change would undo that. Make it again there.");
    if (const auto removed = names(Reason::removedElsewhere); !removed.empty())
        sentences.push_back("another window removed " + removed + " meanwhile.");
    std::string text;
    // The first sentence keeps its first letter, so a file name at the start stays as it is
    // spelled.
    for (auto& sentence : sentences) text += text.empty() ? sentence : " " + capitalized(std::move(sentence));
    return text;
}

}  // namespace quarrow::app
