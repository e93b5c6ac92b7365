/*
 * Holds the rules behind the post editor's fields: counts and limits, templates, places, chapters,
 * hashtags, tags and links. The functions keep no state; they compute texts and rows from what
 * they are given, or change the post or library passed in by reference. Storing that change is
 * left to the caller. Only the chapter rows read the model, and they must follow the same timing
 * and title numbering as the chapter list made for the video.
 */
#include "PublishWorkspace/PostEditorRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/StoredEnum.h"
#include "PublishWorkspace/PostChapters.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Publish/PublishTemplate.h"
#include "QuarrowKit/Publish/VideoChapter.h"
#include "QuarrowKit/Render/MontageTiming.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quarrow::app {

namespace {

// The separator is added once there is text before it, so a leading empty piece leaves no mark: ""
// and "a" give "a", while "a", "" and "b" joined with ", " give "a, , b".
std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string joined;
    for (const auto& piece : pieces) {
        if (!joined.empty()) joined += separator;
        joined += piece;
    }
    return joined;
}

// QChar::isSpace accepts these characters too, so the trimming below has to exclude them by this
// test.
bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' || c == QChar(0x85) || c == QChar(0x2028) ||
           c == QChar(0x2029);
}

// Trimmed of white space other than line breaks, so an address of only spaces counts as blank.
QString trimmedOfSpaces(const std::string& text) {
    const QString s = QString::fromStdString(text);
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && s[from].isSpace() && !isLineBreak(s[from])) ++from;
    while (to > from && s[to - 1].isSpace() && !isLineBreak(s[to - 1])) --to;
    return s.mid(from, to - from);
}

// A pointer to member lets placePart and setPlacePart share one mapping from part to field, so
// reading and writing can't drift apart.
std::optional<std::string> PlaceName::*partMember(PlacePart part) {
    switch (part) {
    case PlacePart::name:
        return &PlaceName::name;
    case PlacePart::town:
        return &PlaceName::town;
    case PlacePart::region:
        return &PlaceName::region;
    }
    return &PlaceName::name;
}

// Must match the key chaptersFrom looks up: index 0 is stored under "1".
std::string chapterKey(std::size_t index) { return std::to_string(index + 1); }

}  // namespace

// Counts what a reader sees as characters, not bytes or code points: an "e" followed by a
// combining accent counts as 1. Each step of the finder ends one such character, and -1 means the
// end of the text.
int characterCount(std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (s.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

std::string characterCountText(std::string_view text, std::optional<int> limit, const QLocale& locale) {
    const int count = characterCount(text);
    if (!limit) return countText(count, "character");
    return std::to_string(count) + " / " + locale.toString(*limit).toStdString();
}

// Text exactly at the limit is not over it, and without a limit nothing is.
bool isOverLimit(std::string_view text, std::optional<int> limit) { return limit && characterCount(text) > *limit; }

bool containsAny(std::string_view text, std::u32string_view forbidden) {
    if (forbidden.empty()) return false;
    // Compared as whole code points, so an emoji is one value here and not several bytes or a
    // surrogate pair.
    const auto codePoints = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4();
    return std::any_of(codePoints.begin(), codePoints.end(),
                       [&](char32_t c) { return forbidden.find(c) != std::u32string_view::npos; });
}

std::string withFieldAppended(std::string_view templateText, std::string_view token) {
    std::string result(templateText);
    // "Ride" becomes "Ride {x}" for the token {x}; empty text, or text that ends in a space or
    // line break, gets no extra space.
    if (!result.empty() && result.back() != ' ' && result.back() != '\n' && result.back() != '\r') result += ' ';
    result += token;
    return result;
}

std::optional<std::string> unknownFieldsWarning(std::string_view templateText) {
    const auto names = PublishTemplate::unknownFields(templateText);
    if (names.empty()) return std::nullopt;
    std::vector<std::string> tokens;
    // The names come without braces, which are put back so that the warning shows them as they
    // stand in the template.
    for (const auto& name : names) tokens.push_back("{" + name + "}");
    return "Not a field: " + join(tokens, ", ");
}

std::optional<std::string> textFooter(const PublishPost& post) {
    if (post.platform != PublishPlatform::instagram || post.links.empty()) return std::nullopt;
    return "Links in Instagram captions can't be clicked: put the link in your bio.";
}

bool canResetTextTemplate(const PublishPost& post) { return post.textTemplate != defaultTextTemplate(post.platform); }

PlaceRow placeRow(const PublishPost& post, bool factsLoading) {
    // A known start place wins over loading, so the fields stay in view while the facts are
    // refreshed.
    if (post.startPlace) return PlaceRow::fields;
    return factsLoading ? PlaceRow::lookingUp : PlaceRow::typeItIn;
}

std::string placePart(const PublishPost& post, PlacePart part) {
    if (!post.startPlace) return {};
    return ((*post.startPlace).*partMember(part)).value_or(std::string());
}

void setPlacePart(PublishPost& post, PlacePart part, const std::string& text) {
    PlaceName place = post.startPlace.value_or(PlaceName{});
    // Empty text clears the part instead of storing an empty string. The place itself stays set
    // even when its last part is cleared, so placeRow still answers with the fields.
    place.*partMember(part) = text.empty() ? std::nullopt : std::optional<std::string>(text);
    // The end follows the start while it is unset or equal to it, and keeps its own value once it
    // differs. The comparison needs the old start, so it has to come before the assignment below.
    if (!post.endPlace || post.endPlace == post.startPlace) post.endPlace = place;
    post.startPlace = place;
}

std::vector<FieldGroupRows> everyField(const std::map<std::string, std::string>& values) {
    std::vector<FieldGroupRows> groups;
    for (const auto g : base::allCases<PublishFieldGroup>()) {
        FieldGroupRows rows{g, std::string(base::storedText(g)), {}};
        for (const auto field : base::allCases<PublishField>()) {
            if (group(field) != g) continue;
            // A row starts out as empty with a dash and is filled only by a value that has text,
            // so fields without one are still listed. Line breaks become " · " to keep the row on
            // one line.
            FieldRow row{field, token(field), "—", true};
            const auto found = values.find(std::string(base::storedText(field)));
            if (found != values.end() && !found->second.empty()) {
                row.empty = false;
                row.value = QString::fromStdString(found->second)
                                .replace(QStringLiteral("\n"), QStringLiteral(" · "))
                                .toStdString();
            }
            rows.rows.push_back(std::move(row));
        }
        groups.push_back(std::move(rows));
    }
    return groups;
}

std::string chapterTitle(const PublishPost& post, std::size_t index) {
    const auto found = post.chapterTitles.find(chapterKey(index));
    return found == post.chapterTitles.end() ? std::string() : found->second;
}

void setChapterTitle(PublishPost& post, std::size_t index, const std::string& title) {
    // The entry is erased because chaptersFrom uses whatever is stored: an empty title left here
    // would hide the default one.
    if (title.empty()) {
        post.chapterTitles.erase(chapterKey(index));
    } else {
        post.chapterTitles[chapterKey(index)] = title;
    }
}

std::vector<ChapterRow> chapterRows(const AppModel& model, const PublishPost& post) {
    const auto& timelines = TimelineSet::of(model);
    const ProjectTimeline timeline =
        timelines.timelineState(timelines.timelineID(post)).value_or(timelines.currentTimeline());
    // The schedule the rendered video will have: the working fields for the active timeline, the parked
    // timeline's own clips, song and transitions otherwise.
    const bool active = timeline.id == model.activeTimelineID();
    const MontageTiming timing = active ? MontageTiming(timelines.timelineDurations(), timelines.workingTransitions())
                                        : MontageTiming(timelines.durations(timeline.clips, timeline.transitions(),
                                                                            timeline.music, timeline.musicSettings),
                                                        timeline.transitions());
    std::vector<ChapterRow> rows;
    rows.reserve(timeline.clips.size());
    for (std::size_t i = 0; i < timeline.clips.size(); ++i) {
        ChapterRow row;
        // The first clip reads as zero without asking the schedule. A later clip the schedule has
        // no start for still gets its row, without a time, so there is one row per clip.
        if (i == 0) {
            row.start = YouTubeChapters::timestamp(0);
        } else if (i < timing.starts.size()) {
            row.start = YouTubeChapters::timestamp(timing.starts[i]);
        }
        // Only the default title goes in here; the title the post stores is read through
        // chapterTitle.
        row.placeholder = defaultChapterTitle(model, i, timeline.clips, post.units);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string chaptersFooter(bool descriptionHasChapters) {
    return descriptionHasChapters ? "From the timeline's clips; a clip shorter than 10 seconds joins the one before. "
                                    "{chapters} puts them in the description."
                                  : "YouTube shows chapters only with at least 3 parts of 10 seconds or more, so "
                                    "{chapters} is left out for now.";
}

CountNote hashtagNote(const PublishPost& post) {
    const auto n = post.hashtags.size();
    CountNote note{countText(n, "hashtag"), false};
    const auto limit = hashtagLimit(post.platform);
    // A count equal to the limit is still within it, and a platform without a limit is never over.
    note.over = limit && n > static_cast<std::size_t>(*limit);
    switch (post.platform) {
    case PublishPlatform::youtube:
    case PublishPlatform::youtubeShorts:
        note.text += note.over ? " — YouTube ignores all of them past " + std::to_string(*limit)
                               : std::string(" · the first 3 show above the title");
        break;
    case PublishPlatform::instagram:
        // Reads the limit in both wordings, so hashtagLimit must give one for Instagram. With a
        // limit of 5, three hashtags add " of 5 Instagram allows" and six add " — Instagram allows
        // 5".
        note.text += (note.over ? " — Instagram allows " : " of ") + std::to_string(*limit) +
                     (note.over ? "" : " Instagram allows");
        break;
    case PublishPlatform::facebook:
    case PublishPlatform::strava:
        break;
    }
    return note;
}

std::vector<std::string> withHashtagSet(const PublishPost& post, const PublishLibrary::HashtagSet& set) {
    std::vector<std::string> all = post.hashtags;
    all.insert(all.end(), set.hashtags.begin(), set.hashtags.end());
    // Both lists are joined and parsed again, so the set's hashtags pass through the same rules as
    // the post's own. The post is not changed; the caller gets the new list.
    return PublishPost::hashtagsFrom(join(all, " "));
}

std::string hashtagSetTitle(const PublishLibrary::HashtagSet& set) { return set.name + ": " + join(set.hashtags, " "); }

void deleteHashtagSet(PublishLibrary& library, const std::string& name) {
    std::erase_if(library.hashtagSets, [&](const PublishLibrary::HashtagSet& set) { return set.name == name; });
}

std::string tagsText(const std::vector<std::string>& tags) { return join(tags, ", "); }

CountNote tagsCounter(const std::vector<std::string>& tags) {
    // The length is the one tagsLength defines, not that of the text tagsText shows.
    const int length = PublishPost::tagsLength(tags);
    return {std::to_string(length) + " / " + std::to_string(kTagsLimit) + " characters", length > kTagsLimit};
}

// The new link is blank; saveLinks passes over it until it has an address.
void addLink(PublishPost& post) { post.links.emplace_back("", ""); }

void removeLink(PublishPost& post, const base::Uuid& id) {
    // Matched by id because several new links can share the empty address.
    std::erase_if(post.links, [&](const PublishLink& link) { return link.id == id; });
}

std::string savedLinkTitle(const PublishLink& link) {
    return link.label.empty() ? link.url : link.label + " – " + link.url;
}

void applySavedLink(PublishPost& post, const PublishLink& saved) {
    // Addresses are compared exactly. When the post already has this one, its link stays as it is,
    // label included.
    const bool has = std::any_of(post.links.begin(), post.links.end(),
                                 [&](const PublishLink& link) { return link.url == saved.url; });
    if (!has) post.links.push_back(saved);
}

// Uses the same blank test as saveLinks, but doesn't check the library, so it can be true when
// every link is already saved.
bool canSaveLinks(const PublishPost& post) {
    return std::any_of(post.links.begin(), post.links.end(),
                       [](const PublishLink& link) { return !trimmedOfSpaces(link.url).isEmpty(); });
}

void saveLinks(PublishLibrary& library, const PublishPost& post) {
    for (const auto& link : post.links) {
        if (trimmedOfSpaces(link.url).isEmpty()) continue;
        // The library is searched again for each link, so when two links of the post share an
        // address, only the first is saved. Trimming serves the blank test alone: the address is
        // compared and stored with its spaces.
        const bool saved = std::any_of(library.links.begin(), library.links.end(),
                                       [&](const PublishLink& s) { return s.url == link.url; });
        if (!saved) library.links.push_back(link);
    }
}

void deleteSavedLink(PublishLibrary& library, const std::string& url) {
    std::erase_if(library.links, [&](const PublishLink& link) { return link.url == url; });
}

}  // namespace quarrow::app
