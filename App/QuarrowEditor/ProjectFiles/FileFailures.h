#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrow {
class Ride;
}

namespace quarrow::app {

/// The files one operation over many (an import, a copy, an open) could not take, and why, and those it took
/// only in part, gathered while it runs and told in one alert when it ends: a later failure joins the earlier
/// ones rather than replacing them. A value; GUI thread or a worker's own copy.
struct FileFailures {
    struct Failure {
        std::filesystem::path file;  // as the rider chose it
        std::string reason;          // without the file's name ("not a media file that can be read here")
    };
    /// A video file that a copy which broke off cut short: what it holds of its recording is taken.
    struct CutShort {
        std::filesystem::path file;  // as the rider chose it
        double readable = 0;         // seconds it holds
        double stated = 0;           // seconds its index states
    };
    /// A file found where an entry the project keeps points that is another recording, photo or activity than the
    /// one the project was edited on: it comes in as an item of its own, and the entry stays as it was.
    /// Also one found in the place of an item the project holds loaded (a card swapped meanwhile): it comes in
    /// beside it, and the item stays as it is.
    struct Other {
        enum class Kind { ride, photo, activity };
        std::filesystem::path file;  // as the rider chose it
        Kind kind = Kind::ride;
        bool loaded = false;  // the project's item is loaded, not kept
        // What the project noted of its file (an earlier version's facts) fits this one and another alike: it is
        // kept all the same, and said to be in doubt rather than another.
        bool doubt = false;
    };
    std::vector<Failure> failures;
    std::vector<CutShort> cutShort;
    std::vector<Other> others;

    /// The files of `failures` that failed for one reason, each named once.
    struct ForReason {
        std::string reason;
        std::vector<std::filesystem::path> files;
    };
    /// `failures` by reason, in the order each reason first came.
    static std::vector<ForReason> byReason(const std::vector<Failure>& failures);

    void add(std::filesystem::path file, std::string reason);
    /// `error`'s reason alone (`ProjectSession::readFailure`).
    void add(std::filesystem::path file, const std::exception_ptr& error);
    /// Each chapter file of `ride` that is cut short.
    void addCutShort(const Ride& ride);
    bool empty() const { return failures.empty() && cutShort.empty(); }

    /// The alert's text: one line per reason, in the order each first came, naming the files that failed
    /// for it ("a.mp4 and b.mp4: not a media file that can be read here, or the file is damaged."), then one
    /// line per file cut short ("GX010777.MP4 is cut short: 0:11 of 2:24 can be read.", in tenths where whole
    /// seconds would not tell: "0:00.8 of 0:02.4"). Each file is named once, by its name, or with the folders
    /// that tell it from another file of `among` (every file the operation took up) of that name; names that
    /// are not UTF-8 show with replacement characters.
    std::string text(const std::vector<std::filesystem::path>& among) const;
    /// One line per kind of `others`, naming each file once as `text` does: "GX010045.MP4 is another recording
    /// than the one this project was edited on: the project keeps its ride as it was."; for those in doubt, "Nothing
    /// the project noted tells whether GX010045.MP4 is the recording it was edited on: the project keeps its ride as
    /// it was."
    std::vector<std::string> otherLines(const std::vector<std::filesystem::path>& among) const;
};

/// What follows the names of files an open did not find: for those that are not `songs`, "The project keeps its
/// edits: importing it from where it lies now brings them back.", naming them ("… keeps the edits of a.mp4: …")
/// where songs are missing beside them; where the project file does not note what one of them is (an earlier version
/// wrote it), a file elsewhere cannot be known for it: "… they come back once it is where it was." Then for the
/// songs, which come back only where they were: "The project keeps it with its start, volume, ride-audio level and
/// fades: they come back with it once it is where it was." ("It keeps song.m4a with …" after the edits' sentence).
std::optional<std::string> keptEditsSentence(const std::vector<std::filesystem::path>& missing,
                                             const std::vector<std::filesystem::path>& songs,
                                             const std::vector<std::filesystem::path>& among, bool anywhere = true);

/// `file` as a message names it among `among`: its name, or with the folders that tell it apart, isolated
/// from the sentence around it (`distinctNames`, `isolatedName`); "a file" for a path without a name.
std::string shownFileName(const std::filesystem::path& file, const std::vector<std::filesystem::path>& among);

/// `files` joined as a list in a sentence ("a.jpg, b.jpg and c.jpg"), each named as `shownFileName` does.
std::string shownFileNames(const std::vector<std::filesystem::path>& files,
                           const std::vector<std::filesystem::path>& among);

}  // namespace quarrow::app
