/*
 * Decides, from values passed in, which span a new title gets, how edited times are clamped, how
 * list rows are named and ordered, and what a row click does. The functions keep no state and
 * write nothing; a caller applies the result. In the clamps the bound applied last wins, so the
 * order of min and max matters.
 */
#include "Inspectors/TextTitleRules.h"

#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace quarrow::app {

namespace {

// An empty line counts as blank too.
bool blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

std::string capitalised(std::string_view word) {
    std::string text(word);
    // std::toupper is undefined for negative char values, hence the cast. Only the first byte
    // changes.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

ClosedRange newTextSpan(const TextFootage& footage) {
    const ClosedRange& clip = footage.clip;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    const double at = std::clamp(footage.playhead.value_or(clip.lower), clip.lower, std::max(clip.lower, clip.upper));
    double start = at;
    double end = at + kNewTextLength;
    // At the Out point, where a title from the playhead on would show too briefly or not at all.
    if (clip.upper - at < kTextMinimumLength) {
        // With a span of 10–20 and the playhead at 20, the title gets 15–20.
        start = std::max(clip.lower, clip.upper - kNewTextLength);
        end = clip.upper;
    }
    // The start is settled first because the end is then held at or after it. In 3 s of footage
    // used whole, a playhead at 0 gives 0–5, cut to 0–3. In footage shorter than 0.5 s the start
    // becomes 0.
    start = std::min(std::max(start, 0.0), std::max(footage.duration - kTextMinimumLength, 0.0));
    end = std::max(start, std::min(end, footage.duration));
    return {start, end};
}

bool textOutside(const TextOverlay& title, const ClosedRange& clip) {
    // Touching counts as outside: a title at 2–5 is outside a clip of 5–9.
    return title.end <= clip.lower || title.start >= clip.upper;
}

std::string textOutsideNote(const ClosedRange& clip, std::string_view noun) {
    return "This text lies outside the " + std::string(noun) + " (" + TimeFormat::clock(clip.lower, true) + "\u2013" +
           TimeFormat::clock(clip.upper, true) + "), so it doesn't show there. \u201c" + wholeFootageLabel(noun) +
           "\u201d puts it over the " + std::string(noun) + ".";
}

TextOverlay newText(const ClosedRange& span, const base::Uuid& id) {
    return TextOverlay(id, "Trail name", "", TextOverlay::Style::panel, 1.0, TextOverlay::Tint::white,
                       TextPlacement::topCenter, span.lower, span.upper);
}

double steppedStart(const TextOverlay& title, double value) {
    // The minimum length comes last and so beats the bound at zero: with an end of 4, a value of 9
    // gives 3.5; with an end of 0.3, any value from 0 up gives −0.2.
    return std::min(std::max(value, 0.0), title.end - kTextMinimumLength);
}

double steppedEnd(const TextOverlay& title, double value, double duration) {
    // The minimum length beats the duration: a start of 8 in 8.2 s of footage gives an end of 8.5.
    return std::max(std::min(value, duration), title.start + kTextMinimumLength);
}

double startAtPlayhead(const TextOverlay& title, double playhead) {
    return std::min(playhead, title.end - kTextMinimumLength);
}

double endAtPlayhead(const TextOverlay& title, double playhead) {
    return std::max(playhead, title.start + kTextMinimumLength);
}

std::string textName(const TextOverlay& title) { return blank(title.text) ? title.subtitle : title.text; }

TextRowTitle textRowTitle(const TextOverlay& title) {
    // Tested first, since textName would return a blank second line when both are blank.
    if (title.isEmpty()) return {"Empty text", true};
    return {textName(title), false};
}

std::string textRowSpan(const TextOverlay& title) {
    return TimeFormat::clock(title.start, true) + "\u2013" + TimeFormat::clock(title.end, true);
}

std::vector<std::size_t> textListOrder(std::span<const TextOverlay> texts) {
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts indexes, not titles, so a row still leads to its place in `texts`.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return texts[a].start < texts[b].start; });
    return order;
}

std::optional<std::size_t> selectedTextIndex(std::span<const TextOverlay> texts,
                                             const std::optional<base::Uuid>& selected) {
    if (!selected) return std::nullopt;
    const auto found =
        std::find_if(texts.begin(), texts.end(), [&](const TextOverlay& title) { return title.id == *selected; });
    if (found == texts.end()) return std::nullopt;
    return static_cast<std::size_t>(found - texts.begin());
}

TextRowClick textRowClick(const TextOverlay& title, const std::optional<base::Uuid>& selected,
                          std::optional<double> playhead) {
    // An empty selection never equals an id, so it falls through to the playhead test.
    if (selected == title.id) return TextRowClick::deselect;
    if (playhead && title.range().contains(*playhead)) return TextRowClick::select;
    return TextRowClick::selectAndShow;
}

double textShowTime(const TextOverlay& title) {
    const ClosedRange span = title.range();
    // A title at 2–10 gives 2.5; one at 2–2.6 gives its middle, 2.3.
    return span.lower + std::min((span.upper - span.lower) / 2, 0.5);
}

std::string textPositionTitle(const TextPlacement& placement) {
    const auto preset = placement.preset();
    return preset ? std::string(base::title(*preset)) : std::string("Custom");
}

std::string textListHint(std::string_view noun) {
    return "Add a trail or race name, a place or a note over part of the " + std::string(noun) + ".";
}

std::string wholeFootageLabel(std::string_view noun) { return "Whole " + capitalised(noun); }

std::string wholeFootageHelp(std::string_view noun) { return "Show it for the whole " + std::string(noun); }

}  // namespace quarrow::app
