/*
 * Gathers what went wrong with the files of one operation and words it for the rider. Entries are
 * stored as they arrive, repeats included; grouping and the removal of repeats happen only when
 * the text is built. Lines follow the order of arrival within their group, so the same input gives
 * the same message. The names shown come from one helper, which weighs a file against the others
 * of the operation so that two of one name can be told apart.
 */
#include "ProjectFiles/FileFailures.h"

#include "Platform/Foundation/Utf8.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/MessageText.h"

#include <algorithm>

namespace quarrow::app {

void FileFailures::add(std::filesystem::path file, std::string reason) {
    failures.push_back({std::move(file), std::move(reason)});
}

// The error becomes its reason text at once, so byReason can group by comparing strings: two
// different exceptions worded alike share a line.
void FileFailures::add(std::filesystem::path file, const std::exception_ptr& error) {
    add(std::move(file), ProjectSession::readFailure(error));
}

void FileFailures::addCutShort(const Ride& ride) {
    for (const auto& chapter : ride.chapters())
        if (chapter.isCutShort()) cutShort.push_back({chapter.url, chapter.duration, chapter.statedDuration});
}

// Searches a vector rather than using a map, which would lose the order of first arrival. Failures
// a: X, b: Y, c: X, a: X give X with {a, c}, then Y with {b}.
std::vector<FileFailures::ForReason> FileFailures::byReason(const std::vector<Failure>& failures) {
    std::vector<ForReason> grouped;
    for (const auto& failure : failures) {
        auto group = std::find_if(grouped.begin(), grouped.end(),
                                  [&](const ForReason& known) { return known.reason == failure.reason; });
        // insert returns the place of the new group; the end iterator from the search may no
        // longer be valid once the vector has grown.
        if (group == grouped.end()) group = grouped.insert(grouped.end(), ForReason{failure.reason, {}});
        if (std::find(group->files.begin(), group->files.end(), failure.file) == group->files.end())
            group->files.push_back(failure.file);
    }
    return grouped;
}

// Empty when there are neither failures nor files cut short. `others` is left out here, and
// otherLines words it.
std::string FileFailures::text(const std::vector<std::filesystem::path>& among) const {
    std::string text;
    for (const auto& [reason, files] : byReason(failures)) {
        if (!text.empty()) text += "\n";
        text += asSentence(shownFileNames(files, among) + ": " + reason);
    }
    std::vector<std::filesystem::path> told;
    for (const auto& cut : cutShort) {
        // The first entry of a file wins: a later one is skipped even if its durations differ.
        if (std::find(told.begin(), told.end(), cut.file) != told.end()) continue;
        told.push_back(cut.file);
        if (!text.empty()) text += "\n";
        // Both durations are formatted in one call because the precision depends on the pair:
        // whole seconds where they tell the two apart, tenths where they would not.
        const auto [readable, stated] = TimeFormat::partOf(cut.readable, cut.stated);
        text += asSentence(shownFileName(cut.file, among) + " is cut short: " + readable + " of " + stated +
                           " can be read");
    }
    return text;
}

std::optional<std::string> keptEditsSentence(const std::vector<std::filesystem::path>& missing,
                                             const std::vector<std::filesystem::path>& songs,
                                             const std::vector<std::filesystem::path>& among, bool anywhere) {
    std::vector<std::filesystem::path> back;
    std::vector<std::filesystem::path> kept;  // songs
    // Splits `missing` in two, keeping its order. A song that is not missing has no effect, and
    // each missing file lands in exactly one list.
    for (const auto& file : missing)
        (std::find(songs.begin(), songs.end(), file) == songs.end() ? back : kept).push_back(file);
    std::vector<std::string> sentences;
    if (!back.empty()) {
        // Singular or plural follows this list alone, not all that is missing. With a.mp4 and
        // s.m4a missing and s.m4a a song, the text says "the edits of a.mp4"; with a.mp4 missing
        // alone, "its edits" is enough, as the names come before this sentence.
        const bool one = back.size() == 1;
        const std::string edits = back.size() < missing.size() ? "the edits of " + shownFileNames(back, among)
                                  : one                        ? std::string("its edits")
                                                               : std::string("their edits");
        if (!anywhere)
            sentences.push_back("The project keeps " + edits + ": they come back once " +
                                (one ? "it is where it was." : "they are where they were."));
        else
            sentences.push_back("The project keeps " + edits + ": importing " +
                                (one ? "it from where it lies" : "them from where they lie") +
                                " now brings them back.");
    }
    // A song is known only by where it lies: it comes back from there, with what the rider set for it. Named where
    // other files are missing beside it, so that each sentence says whose it is.
    if (!kept.empty()) {
        const bool one = kept.size() == 1;
        const std::string which = kept.size() < missing.size() ? shownFileNames(kept, among) : one ? "it" : "them";
        // Opens with "It keeps" only after the edits' sentence, which has already named the
        // project.
        sentences.push_back(
            std::string(back.empty() ? "The project keeps " : "It keeps ") + which +
            (one ? " with its start, volume, ride-audio level and fades: they come back with it once it "
                   "is where it was."
                 : " with their starts, volumes, ride-audio levels and fades: they come back with them "
                   "once they are where they were."));
    }
    // Reached with no sentence only when `missing` is empty.
    if (sentences.empty()) return std::nullopt;
    std::string text;
    for (const auto& sentence : sentences) text += (text.empty() ? "" : " ") + sentence;
    return text;
}

// empty() does not count `others`, so these lines can exist while it returns true: ask for them
// separately.
std::vector<std::string> FileFailures::otherLines(const std::vector<std::filesystem::path>& among) const {
    struct Words {
        Other::Kind kind;
        const char* one;  // what the file is
        const char* many;
        const char* item;  // what the project keeps of it
        const char* items;
    };
    // Rides and activities are both called recordings but differ in what the project keeps of
    // them. A kind without a row here would get no line at all.
    static constexpr Words kWords[] = {
        {Other::Kind::ride, "recording", "recordings", "ride", "rides"},
        {Other::Kind::photo, "photo", "photos", "photo", "photos"},
        {Other::Kind::activity, "recording", "recordings", "activity", "activities"},
    };
    std::vector<std::string> lines;
    // Certain cases come first for all kinds, then the doubtful ones, so there are at most six
    // lines: two rounds of three kinds. Repeats are dropped within one line only; a file noted
    // both as certain and as in doubt appears in both.
    for (const bool doubt : {false, true}) {
        for (const auto& words : kWords) {
            std::vector<std::filesystem::path> files;
            for (const auto& other : others)
                if (other.kind == words.kind && other.doubt == doubt &&
                    std::find(files.begin(), files.end(), other.file) == files.end())
                    files.push_back(other.file);
            if (files.empty()) continue;
            const bool one = files.size() == 1;
            const std::string kept = one ? std::string("its ") + words.item + " as it was."
                                         : std::string("their ") + words.items + " as they were.";
            if (doubt) {
                lines.push_back("Nothing the project noted tells whether " + shownFileNames(files, among) +
                                (one ? std::string(" is the ") + words.one + " it was"
                                     : std::string(" are the ") + words.many + " it was") +
                                " edited on: the project keeps " + kept);
                continue;
            }
            lines.push_back(shownFileNames(files, among) +
                            (one ? std::string(" is another ") + words.one + " than the one"
                                 : std::string(" are other ") + words.many + " than the ones") +
                            " this project was edited on: the project keeps " + kept);
        }
    }
    return lines;
}

namespace {

// The files named among themselves and `among`, so that two of one name in different folders tell apart.
std::vector<std::string> namesAmong(const std::vector<std::filesystem::path>& files,
                                    const std::vector<std::filesystem::path>& among) {
    // `files` goes in front so that its names are the first ones back; the resize then cuts off
    // those of `among`, which only served for comparison. This relies on distinctNames giving one
    // name per path, in order.
    std::vector<std::filesystem::path> all = files;
    all.insert(all.end(), among.begin(), among.end());
    auto names = distinctNames(all);
    names.resize(files.size());
    // The bytes are repaired before the name is isolated, so what goes into the sentence is valid
    // UTF-8. A path without a name becomes "a file" as it is, without isolation.
    for (auto& name : names) name = name.empty() ? std::string("a file") : isolatedName(base::repairedUtf8(name));
    return names;
}

}  // namespace

// One path goes in, so one name comes back and front() has an element to return.
std::string shownFileName(const std::filesystem::path& file, const std::vector<std::filesystem::path>& among) {
    return namesAmong({file}, among).front();
}

// Names the whole list in one pass, so files within it are also told apart from each other, not
// only from `among`.
std::string shownFileNames(const std::vector<std::filesystem::path>& files,
                           const std::vector<std::filesystem::path>& among) {
    return joinedNames(namesAmong(files, among));
}

}  // namespace quarrow::app
