#pragma once

#include "ApplicationModel/ModelPart.h"
#include "Platform/Foundation/JsonFwd.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarrow {
class EngineAnalysis;
}  // namespace quarrow

namespace quarrow::app {

class AppModel;
class RideItem;
struct RunningTask;

/// The ride's engine reading file in "analysis": the first chapter's base name with a part of the recording's own
/// media (`rideFingerprint`), so that rides whose cards repeat names keep files apart, and a remux or a title
/// written finds the same file. A ride whose first pictures cannot be read is named as earlier versions named it: by
/// a digest of the chapter names, the first chapter's size (the one the ride item took,
/// `RideItem::firstChapterBytes`, so that a reading saved while the card is out goes where opening looks once it is
/// back) and its camera's clocks and ids. None for a project never saved.
std::optional<std::filesystem::path> engineFile(const AppModel& model, const RideItem& ride);
/// The name older projects used, `<base>.engine.json`: opening reads it when the new one is missing
/// and the reading matches the ride.
std::optional<std::filesystem::path> legacyEngineFile(const AppModel& model, const RideItem& ride);
/// A file where opening may find the ride's reading, and the chapter files a reading there was made of.
struct ReadingPlace {
    std::filesystem::path file;
    std::vector<std::filesystem::path> urls;
    /// A name saving writes no more: a reading found here goes under the ride's own name at once, and this
    /// file once a save has written the project.
    bool stale = false;
};
/// Where opening looks for the ride's reading, the newest reading of it found winning (the first on a tie):
/// its file, the name an earlier build gave a reading saved while the card was out (a first chapter of 0
/// bytes) and the older name, then the same under the names its chapters had before this run moved them (a
/// copy into a media folder that has the name already is called "GX010045 2.MP4"), the latest first. None
/// for a project never saved.
std::vector<ReadingPlace> readingPlaces(const AppModel& model, const RideItem& ride);
/// The names earlier versions look for the ride's reading under: a save never deletes a file there while the
/// project names the ride.
std::vector<std::filesystem::path> earlierReadingNames(const AppModel& model, const RideItem& ride);
/// The other files in the analysis `folder` that may hold a reading of the ride with chapters `urls` and media
/// `media`, beside the `known` places: those named with its media whatever the chapter names, and those of any
/// name that begins with a chapter name it had. Reads the folder, so it runs off the GUI thread.
std::vector<std::filesystem::path> otherReadingNames(const std::filesystem::path& folder,
                                                     const std::vector<std::filesystem::path>& urls,
                                                     const std::optional<std::string>& media,
                                                     const std::vector<ReadingPlace>& known);
/// The object a reading file holds, as a write finds it: null when there is no file or no JSON in it.
base::Json storedReading(const std::filesystem::path& file);
/// Asks for the ride's reading to be written into its file as it stands (`EngineAnalysis::encodedOver`),
/// keeping what a newer version wrote there; a file of a newer version that this one cannot read is left as it
/// is, and the alert says so. The write goes through `ReadingFiles::write`, off the GUI thread. Nothing without
/// a project file or a reading.
void saveEngine(AppModel& model, const RideItem& ride);
/// `saveEngine` unless this run wrote, or read, that very reading at that very file and the file is still
/// there, or a write of it there is asked already: a save writes the readings of a first save or a new place,
/// and leaves the others alone.
void saveEngineWhereMissing(AppModel& model, const RideItem& ride);
/// Asks for the ride's reading file to go to the trash (an undo took its reading away), after the writes
/// asked before (`ReadingFiles::trash`). Nothing without a project file.
void trashEngine(AppModel& model, const RideItem& ride);

/// Which reading this run last wrote or read at which file, per ride, so that saving again writes none of
/// them anew; forgotten when the project is replaced or moves. Also the former names of the media this run
/// moved (Copy Media, Rename), kept for the run, so that a reopen finds a reading under its ride's former
/// name; and the files under such names whose readings opening wrote under the new one, which go once a save
/// has written the project naming the new ones. GUI thread only.
///
/// It also writes the readings: an hour's reading takes a tenth of a second to read, merge and encode, which
/// the GUI thread does not wait for. The writes and moves to the trash asked run one at a time on the long-work
/// pool, in the order asked, so that the last asked of a file is what it holds; each takes the immutable
/// reading and its file when asked and touches nothing of the model. Each is registered in `RunningWork`
/// (`WorkKind::readingWrite`) from the ask until it landed: quitting waits for it, and a change that moves
/// the project's folder or reads it again (an open of the project among them) waits for those inside it. What
/// it notes lands only in the project it was asked in; the write itself lands in its file whatever the project
/// is by then, and a write that cannot land is said whichever project is open, naming its project and ride.
class ReadingFiles final : public ModelPart {
public:
    explicit ReadingFiles(AppModel& model);
    ~ReadingFiles() override;
    static ReadingFiles& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    /// The ride's file holds `reading` now.
    void note(const base::Uuid& ride, const std::filesystem::path& file,
              const std::shared_ptr<const EngineAnalysis>& reading);
    /// Whether the ride's file is known to hold `reading`, and is still there.
    bool holds(const base::Uuid& ride, const std::filesystem::path& file,
               const std::shared_ptr<const EngineAnalysis>& reading) const;

    /// Where the media file at `path` was before this run moved it; none for one it did not move.
    std::optional<std::filesystem::path> formerPlace(const std::filesystem::path& path) const;
    /// The media file at `now` is the one the project knew at `was`: moved, renamed or copied by the rider.
    void foundElsewhere(const std::filesystem::path& now, const std::filesystem::path& was);
    /// The ride's reading, found at `file` under a former name, now lies under its current one as well: the
    /// file goes after the next save.
    void leftBehind(const base::Uuid& ride, const std::filesystem::path& file);
    /// The project file was written whole: the files left behind by rides whose readings are now held under
    /// their current names go, unless a ride of the project still looks there; those of rides whose readings
    /// are being written there go once the write has landed.
    void projectSaved();

    /// Writes `reading`, the ride's, into `file` after everything asked before; `rideName` names the ride
    /// in the alert of a write that cannot land, with the open project's name.
    void write(const base::Uuid& ride, const std::string& rideName, const std::filesystem::path& file,
               std::shared_ptr<const EngineAnalysis> reading);
    /// Moves `file`, the reading of the ride `rideName`, to the trash, if it is there, after everything asked
    /// before. Where the trash refuses it, it is set aside beside it ("… (undone).json"), where no open looks, and
    /// the alert says so.
    void trash(const std::string& rideName, const std::filesystem::path& file);
    /// Whether the last write or trash asked of `file` that has not landed yet writes `reading`; false when
    /// none waits.
    bool writing(const std::filesystem::path& file, const std::shared_ptr<const EngineAnalysis>& reading) const;
    /// Whether a write or trash asked of `file` has not landed yet.
    bool writing(const std::filesystem::path& file) const;
    /// Whether a write or trash asked has not landed yet.
    bool writing() const { return !requests_.empty(); }
    /// A reading of the ride `rideName` being worked out (a retune), to be written once it is: it counts among
    /// the readings waiting for as long as the handle returned lives.
    std::shared_ptr<void> expect(const std::string& rideName);
    /// The readings asked to be written that have not landed yet, and those expected, as a message names them
    /// ("“Ride 1” in “Alps”"), each once, in the order asked.
    std::vector<std::string> readingsWaiting() const;
    /// A write that failed, each said in the alert as it did: the reading as a message names it, and why, as
    /// sentences.
    struct Failure {
        std::string reading;
        std::string reason;
        friend bool operator==(const Failure&, const Failure&) = default;
    };
    /// How many have failed so far in this run.
    std::size_t failureCount() const { return failures_.size(); }
    /// Those from the `from`th on, so that the quit asks about those that failed while it waited.
    std::vector<Failure> failuresSince(std::size_t from) const;
    /// Runs `gate` on the worker before each write or trash, so that a test holds them back.
    void gateWritesForTesting(std::function<void()> gate) { gateForTesting_ = std::move(gate); }

private:
    struct Request {
        bool trash = false;
        base::Uuid ride;
        std::string rideName;
        std::string projectName;  // of the project it was asked in
        std::filesystem::path file;
        std::shared_ptr<const EngineAnalysis> reading;
        std::shared_ptr<RunningTask> ticket;  // registered from the ask until it landed
    };
    void ask(Request request);
    void startNext();
    const Request* lastAsked(const std::filesystem::path& file) const;

    AppModel& model_;
    struct Written {
        std::filesystem::path file;
        std::weak_ptr<const EngineAnalysis> reading;
    };
    std::map<base::Uuid, Written> written_;
    std::map<std::filesystem::path, std::filesystem::path> movedMedia_;  // where it is now → where it was
    std::multimap<base::Uuid, std::filesystem::path> leftBehind_;
    bool sweepAfterWrites_ = false;  // a save kept files left behind until their rides' writes land
    std::deque<Request> requests_;   // the first is in flight while `inFlight_`
    bool inFlight_ = false;
    std::vector<std::pair<std::weak_ptr<void>, std::string>> expected_;  // by reading name, in the order asked
    std::vector<Failure> failures_;
    std::function<void()> gateForTesting_;
};

}  // namespace quarrow::app
