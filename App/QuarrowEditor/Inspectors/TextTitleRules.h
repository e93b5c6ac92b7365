#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Widgets/TextOverlay.h"
#include "QuarrowKit/Widgets/TextPlacement.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

/// What a host tells the text list about the footage its titles belong to, all in the footage's own
/// seconds: the span that is used (a clip's In–Out, or a photo's showing), the playhead when it is on this
/// footage, and the length of the whole footage.
struct TextFootage {
    ClosedRange clip;
    std::optional<double> playhead;
    double duration = 0;

    bool operator==(const TextFootage&) const = default;
};

/// The shortest span the editor lets a title shrink to, and the step of its time steppers, in seconds.
inline constexpr double kTextMinimumLength = 0.5;
inline constexpr double kTextTimeStep = 0.5;
/// How long a new title shows, when the footage is long enough.
inline constexpr double kNewTextLength = 5;

/// The span of a new title: from the playhead (else the start of the used span), brought inside the used span,
/// for 5 s. Where that leaves less than half a second of the span (the playhead at the Out point), it ends at the
/// span's end and starts up to 5 s before, not before its start, so that a new title always shows. The end may
/// run past the used span, not past the whole footage; a title keeps 0.5 s before the footage's end.
ClosedRange newTextSpan(const TextFootage& footage);
/// Whether `title` lies wholly outside the used span `clip` (at most touching it), so that the clip never
/// shows it.
bool textOutside(const TextOverlay& title, const ClosedRange& clip);
/// What the editor says of such a title: "This text lies outside the clip (0:22.7–1:20.1), so it doesn't show
/// there. “Whole Clip” puts it over the clip."
std::string textOutsideNote(const ClosedRange& clip, std::string_view noun);
/// A new title over `span` with the first line a rider would replace, as the "Add Text" button makes it.
TextOverlay newText(const ClosedRange& span, const base::Uuid& id);

/// The clamps of the editor's time controls: each gives the new start or end of `title`. They keep the
/// title at least 0.5 s long above all else, so a start may go below zero when the end is under 0.5 s.
double steppedStart(const TextOverlay& title, double value);
double steppedEnd(const TextOverlay& title, double value, double duration);
double startAtPlayhead(const TextOverlay& title, double playhead);
double endAtPlayhead(const TextOverlay& title, double playhead);

/// The line that names a title: its first line, unless that holds nothing but spaces and tabs (a row or bar
/// would then show no name), else its second.
std::string textName(const TextOverlay& title);

/// The text a list row shows for `title`: its first line, else its second; `empty` when both hold nothing
/// but spaces and tabs, and then the text is "Empty text".
struct TextRowTitle {
    std::string text;
    bool empty = false;
    bool operator==(const TextRowTitle&) const = default;
};
TextRowTitle textRowTitle(const TextOverlay& title);
/// The span of a row: both ends as clock texts with tenths, joined by an en dash ("0:01.0–0:06.0").
std::string textRowSpan(const TextOverlay& title);

/// The indexes of `texts` in list order: by start, titles with equal starts in their order in `texts`.
std::vector<std::size_t> textListOrder(std::span<const TextOverlay> texts);
/// The index in `texts` of the first title with the id `selected`; none without a selection or when it
/// names a title of other footage.
std::optional<std::size_t> selectedTextIndex(std::span<const TextOverlay> texts,
                                             const std::optional<base::Uuid>& selected);

/// What a click on a list row does.
enum class TextRowClick {
    deselect,       // the row was the selected one
    select,         // select it; the playhead is already in its span
    selectAndShow,  // select it and ask the host to bring the playhead into its span
};
TextRowClick textRowClick(const TextOverlay& title, const std::optional<base::Uuid>& selected,
                          std::optional<double> playhead);
/// The moment a host seeks to when asked to show `title`: half a second in, or its middle when shorter.
double textShowTime(const TextOverlay& title);

/// The title of the position menu: the label of the preset the placement is exactly, else "Custom".
std::string textPositionTitle(const TextPlacement& placement);

/// The texts that name the footage by its noun ("clip" or "photo").
std::string textListHint(std::string_view noun);
std::string wholeFootageLabel(std::string_view noun);
std::string wholeFootageHelp(std::string_view noun);

}  // namespace quarrow::app
