#pragma once

#include "ApplicationModel/ModelPart.h"
#include "Platform/Foundation/Uuid.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// One thing the project keeps without showing it: a ride, photo or activity its open left out or that went aside
/// when another recording took its file, or a timeline's song that was not where it was.
struct KeptItem {
    enum class Kind { ride, photo, activity, song };
    enum class Why {
        missing,     // its file is not there
        another,     // another recording, photo or activity lies at its place
        cutShort,    // its file is there, cut short past reading
        unreadable,  // its file is there and cannot be read
        superseded,  // another lies at its place, which the project plays as its own, and its own is nowhere
    };
    Kind kind = Kind::ride;
    base::Uuid id;  // what stands for it in the model; a song's is its timeline's
    std::string name;
    std::vector<std::filesystem::path> files;  // where it was: a ride's chapters, else its one file
    Why why = Why::missing;
    std::string reason;        // why its file cannot be read, for `cutShort` and `unreadable`
    std::size_t clips = 0;     // its clips on the project's timelines
    std::size_t index = 0;     // its entry in the document the project keeps (`LeftOutMedia::opened`), not a song's
    std::string timelineName;  // a song's timeline
};

/// What the project keeps, rides first, then photos, activities and songs, each in the project file's order.
std::vector<KeptItem> keptItems(const AppModel& model);
/// Why it is kept, in the rider's words: "Not where it was: is the card or drive connected?".
std::string keptWhy(const KeptItem& item);
/// Where it was: its folder, "~" for the home folder.
std::string keptWhere(const KeptItem& item);
/// "3 kept".
std::string keptCount(std::size_t count);
/// The name the sidebar gives a loaded ride, photo or activity `id` named `name`: " — another recording" (or
/// photo) after it where it came in at the place of something the project keeps that holds more of the rider's
/// work than it, so that it is never taken for what it is not.
std::string shownItemName(const AppModel& model, const base::Uuid& id, const std::string& name);

/// The rider's ways back to what the project keeps: a file chosen for it, the file now at its place, a folder its
/// files were copied into, or taking it out of the project. Each reads files on `longWork` and lands only where the
/// project and its undo state are still those it began from; what comes back comes back in one undo step. GUI
/// thread only; the model's part.
class KeptMedia final : public ModelPart {
public:
    explicit KeptMedia(AppModel& model);
    ~KeptMedia() override;
    static KeptMedia& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    /// What a file chosen for a kept item turned out to be.
    struct Located {
        enum class Verdict {
            back,        // its own, or nothing tells otherwise: it came back
            another,     // another by the rule: the rider decides (`question`, `use`)
            unreadable,  // not a file of its kind that can be read (`message`)
            gone,        // the item is no longer kept, or the project changed meanwhile
        };
        Verdict verdict = Verdict::gone;
        std::string question;  // "Use “X.MP4” for “Ride”?"
        std::string detail;    // "Its pictures differ from the recording this project was edited on."
        std::string message;   // what was said, or why it could not be used
        struct Loaded;
        std::shared_ptr<const Loaded> loaded;  // what `use` takes back
    };
    using Answer = std::function<void(const Located&)>;

    /// Judges `file` (a ride's: with the chapters named after it) for the kept item `id` and takes it back at once
    /// where it is its own; tells the rider what came back, or why nothing did.
    void locate(const base::Uuid& id, const std::filesystem::path& file, Answer answer);
    /// `locate` with the file at the item's own place.
    void useAtPlace(const base::Uuid& id, Answer answer);
    /// Takes the kept item back onto what `located` loaded, the rider having said it is theirs.
    void use(const Located& located);

    /// What `locateFolder` found.
    struct Found {
        std::vector<std::string> back;     // names of what came back
        std::vector<std::string> missing;  // names of the kept items of that folder not found
    };
    /// Looks under `folder` (and the folders in it) for every kept item whose files lay in the folder `id`'s lay
    /// in, by name and by its own media, and takes back what is its own; tells the rider what came back and what
    /// was not found.
    void locateFolder(const base::Uuid& id, const std::filesystem::path& folder, std::function<void(Found)> done);

    /// Takes the kept item out of the project with its clips, titles and comparison place, as Remove does a loaded
    /// one: said in a toast with Undo, which brings it back.
    void remove(const base::Uuid& id);

    /// The nearest folder of `file` that exists: its own, else the one above it, … Reads the disk: any thread.
    static std::filesystem::path nearestFolder(const std::filesystem::path& file);

private:
    /// Takes the kept item back onto what `loaded` loaded; says so unless `quiet` (a folder's search says it all).
    void landBack(const Located::Loaded& loaded, bool quiet = false);

    AppModel& model_;
};

}  // namespace quarrow::app
