#pragma once

#include "QuarrowKit/Publish/PublishField.h"
#include "QuarrowKit/Publish/PublishLibrary.h"
#include "QuarrowKit/Publish/PublishPost.h"

#include <QLocale>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

class AppModel;

// What the post editor's sections show and do, without widgets: counts and notes, the edits of places,
// chapter titles, hashtags, tags and links, and the rows of "Every field" and of the chapters. The edits
// change a post or a library given to them; the sections hand them to `editPost` and
// `PostStore::changePublishLibrary`.

// ── Texts and counts ─────────────────────────────────────────────────────────────────────────────────

/// Characters as the user sees them: a letter with its marks, a flag or an emoji with a skin tone is one.
int characterCount(std::string_view text);
/// A copyable text's count: "37 characters" without a limit, else "4980 / 5,000" (the count in plain
/// digits, the limit grouped as `locale` groups numbers).
std::string characterCountText(std::string_view text, std::optional<int> limit, const QLocale& locale = QLocale());
/// More characters than the limit; a text of exactly the limit is not over.
bool isOverLimit(std::string_view text, std::optional<int> limit);
/// Whether the text holds any of the code points of `forbidden`.
bool containsAny(std::string_view text, std::u32string_view forbidden);

/// The template with a field's token added at its end, as when no editor of it has the focus: after one
/// space, unless the template is empty or ends with a space or a line break.
std::string withFieldAppended(std::string_view templateText, std::string_view token);
/// "Not a field: {speed}, {pace}" for the names in braces that are no field, each once; none without any.
std::optional<std::string> unknownFieldsWarning(std::string_view templateText);
/// The footer of the text section: on Instagram, while the post has links, that they can't be clicked.
std::optional<std::string> textFooter(const PublishPost& post);
/// Whether "Reset to Default" has anything to do.
bool canResetTextTemplate(const PublishPost& post);

// ── Facts and places ─────────────────────────────────────────────────────────────────────────────────

/// The start place's parts the editor shows; the country is kept as it was looked up.
enum class PlacePart { name, town, region };

/// What the place row shows: "Looking it up…", the "Type It In" button, or the three fields.
enum class PlaceRow { lookingUp, typeItIn, fields };
PlaceRow placeRow(const PublishPost& post, bool factsLoading);

/// The part of the start place; empty without a start place or the part.
std::string placePart(const PublishPost& post, PlacePart part);
/// Writes the part as typed (an empty text removes it) into the start place, made when there is none; an
/// end place that was none or equal to the start place follows.
void setPlacePart(PublishPost& post, PlacePart part, const std::string& text);

/// One placeholder of "Every field": its token and the value as shown ("—" when empty, line breaks as
/// " · ").
struct FieldRow {
    PublishField field;
    std::string token;
    std::string value;
    bool empty = true;
};
struct FieldGroupRows {
    PublishFieldGroup group;
    std::string title;
    std::vector<FieldRow> rows;
};
/// Every placeholder by group, in menu order, with its value from `values` (keyed by field name).
std::vector<FieldGroupRows> everyField(const std::map<std::string, std::string>& values);

// ── Chapters ─────────────────────────────────────────────────────────────────────────────────────────

/// The chapter title typed for the clip at `index` (from 0); empty when none.
std::string chapterTitle(const PublishPost& post, std::size_t index);
/// Stores the title as typed; an empty one removes it, so the default title applies again.
void setChapterTitle(PublishPost& post, std::size_t index, const std::string& title);

/// One clip of the post's timeline: where it starts in the video ("" when the schedule has no start for
/// it) and its default chapter title.
struct ChapterRow {
    std::string start;
    std::string placeholder;
};
/// One row per clip of the post's timeline (the current one when the post's is gone), with the starts of
/// that timeline's montage schedule.
std::vector<ChapterRow> chapterRows(const AppModel& model, const PublishPost& post);
std::string chaptersFooter(bool descriptionHasChapters);

// ── Hashtags and tags ────────────────────────────────────────────────────────────────────────────────

struct CountNote {
    std::string text;
    bool over = false;
};
/// "3 hashtags · the first 3 show above the title", "6 hashtags — Instagram allows 5", …; `over` when the
/// platform's hashtag limit is passed.
CountNote hashtagNote(const PublishPost& post);
/// The post's hashtags with a saved set's added after them, those it has already (ignoring case) once.
std::vector<std::string> withHashtagSet(const PublishPost& post, const PublishLibrary::HashtagSet& set);
/// "Trail day: #mx #enduro".
std::string hashtagSetTitle(const PublishLibrary::HashtagSet& set);
/// Removes every saved set of that name.
void deleteHashtagSet(PublishLibrary& library, const std::string& name);

std::string tagsText(const std::vector<std::string>& tags);
/// "7 / 500 characters", over past the tags limit.
CountNote tagsCounter(const std::vector<std::string>& tags);

// ── Links ────────────────────────────────────────────────────────────────────────────────────────────

void addLink(PublishPost& post);
/// Removes every link with that id.
void removeLink(PublishPost& post, const base::Uuid& id);
/// "Trail map – https://…", or the address alone without a label.
std::string savedLinkTitle(const PublishLink& link);
/// Appends a copy of the saved link unless the post has a link of exactly that address.
void applySavedLink(PublishPost& post, const PublishLink& saved);
/// Whether some link's address is more than spaces and tabs.
bool canSaveLinks(const PublishPost& post);
/// Saves copies of the post's links whose address is more than spaces and tabs and not saved yet; a saved
/// label is never changed.
void saveLinks(PublishLibrary& library, const PublishPost& post);
/// Removes every saved link with that address.
void deleteSavedLink(PublishLibrary& library, const std::string& url);

}  // namespace quarrow::app
