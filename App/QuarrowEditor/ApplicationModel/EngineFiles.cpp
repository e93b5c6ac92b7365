// Where a ride's engine reading is kept beside the project file, and writing it there.

#include "ApplicationModel/EngineFiles.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Trash.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Project/MediaIdentity.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/BackgroundTask.h"
#include "Support/MessageText.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace quarrow::app {

namespace {

/// FNV-1a: a stable name part, not a safeguard; the reading's own `matches` decides what belongs to a ride.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ULL) {
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::optional<std::filesystem::path> analysisFolder(const AppSettings& settings,
                                                    const std::optional<std::filesystem::path>& projectURL) {
    if (!projectURL) return std::nullopt;
    return settings.projectFolder(projectURL) / "analysis";
}

std::filesystem::path legacyFileIn(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& urls,
                                   const std::string& rideName) {
    return folder / ((urls.empty() ? rideName : urls.front().stem().string()) + ".engine.json");
}

/// The name earlier versions gave a reading: the chapter names, the first chapter's size and what told the recording
/// to them (its camera's clocks and ids).
std::filesystem::path earlierFileIn(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& urls,
                                    const std::string& rideName, std::int64_t firstSize,
                                    const std::optional<std::string>& recording) {
    if (urls.empty()) return folder / (rideName + ".engine.json");
    std::uint64_t hash = fnv1a("");
    for (const auto& url : urls) {
        hash = fnv1a(url.filename().string(), hash);
        hash = fnv1a(std::string_view("\0", 1), hash);
    }
    hash = fnv1a(std::to_string(firstSize), hash);
    if (recording) hash = fnv1a(*recording, fnv1a(std::string_view("\0", 1), hash));
    char digest[9];
    std::snprintf(digest, sizeof digest, "%08x",
                  static_cast<unsigned>(static_cast<std::uint32_t>(hash ^ (hash >> 32))));
    return folder / (urls.front().stem().string() + "-" + digest + ".engine.json");
}

/// The part of a reading's name that its recording's own media give: cards repeat names, and a remux or a title
/// written changes sizes and metadata, never these.
std::string mediaPart(const std::string& fingerprint) { return "-" + fingerprint.substr(0, 16) + ".engine.json"; }

std::filesystem::path fileIn(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& urls,
                             const std::string& rideName, std::int64_t firstSize,
                             const std::optional<std::string>& recording, const std::optional<std::string>& media) {
    if (urls.empty() || !media) return earlierFileIn(folder, urls, rideName, firstSize, recording);
    return folder / (urls.front().stem().string() + mediaPart(*media));
}

/// Every name earlier versions looked for a reading of a ride with these chapters under.
std::vector<std::filesystem::path> earlierFilesIn(const std::filesystem::path& folder,
                                                  const std::vector<std::filesystem::path>& urls,
                                                  const std::string& rideName, std::int64_t firstSize,
                                                  const std::optional<std::string>& recording) {
    std::vector<std::filesystem::path> files;
    // Earlier builds named a reading without its recording, and measured the first chapter when they saved: with
    // the card out, as 0 bytes.
    for (const auto& named : {recording, std::optional<std::string>()}) {
        files.push_back(earlierFileIn(folder, urls, rideName, firstSize, named));
        files.push_back(earlierFileIn(folder, urls, rideName, 0, named));
    }
    files.push_back(legacyFileIn(folder, urls, rideName));
    return files;
}

}  // namespace

base::Json storedReading(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return {};
    try {
        return base::parseJson(base::readFile(file, {EngineAnalysis::kMaxFileBytes, "an engine reading"}));
    } catch (const base::DataError&) {
    } catch (const base::FileError&) {
    }
    return {};  // nothing of it can be read back: a write replaces it
}

std::optional<std::filesystem::path> legacyEngineFile(const AppModel& model, const RideItem& ride) {
    const auto folder = analysisFolder(model.settings(), model.projectURL());
    if (!folder) return std::nullopt;
    return legacyFileIn(*folder, ride.cameraRide()->urls(), ride.ride()->name());
}

std::optional<std::filesystem::path> engineFile(const AppModel& model, const RideItem& ride) {
    const auto folder = analysisFolder(model.settings(), model.projectURL());
    if (!folder) return std::nullopt;
    const auto& recording = *ride.cameraRide();
    return fileIn(*folder, recording.urls(), ride.ride()->name(), ride.firstChapterBytes(), recordingKey(recording),
                  rideFingerprint(recording));
}

std::vector<ReadingPlace> readingPlaces(const AppModel& model, const RideItem& ride) {
    const auto folder = analysisFolder(model.settings(), model.projectURL());
    if (!folder) return {};
    auto urls = ride.cameraRide()->urls();
    const std::string& name = ride.ride()->name();
    // A copy has the bytes of the file it was made from, which may be gone by now.
    const auto size = ride.firstChapterBytes();
    std::vector<ReadingPlace> places;
    // A move that kept the names (a renamed project folder) gives nothing more to look at.
    const auto sameNames = [](const std::vector<std::filesystem::path>& a,
                              const std::vector<std::filesystem::path>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const auto& x, const auto& y) { return x.filename() == y.filename(); });
    };
    const auto add = [&](std::filesystem::path file, const std::vector<std::filesystem::path>& chapters, bool stale) {
        for (const auto& place : places)
            if (place.file == file && sameNames(place.urls, chapters)) return;
        places.push_back({std::move(file), chapters, stale});
    };
    const auto& files = ReadingFiles::of(model);
    const auto recording = recordingKey(*ride.cameraRide());
    const auto media = rideFingerprint(*ride.cameraRide());
    // A few moves at most; the bound only keeps a cycle of moves from looping.
    for (int generation = 0; generation < 8; ++generation) {
        add(fileIn(*folder, urls, name, size, recording, media), urls, generation > 0);
        for (auto& file : earlierFilesIn(*folder, urls, name, size, recording)) add(std::move(file), urls, true);
        bool moved = false;
        for (auto& url : urls) {
            if (const auto former = files.formerPlace(url)) {
                url = *former;
                moved = true;
            }
        }
        if (!moved) break;
    }
    return places;
}

std::vector<std::filesystem::path> earlierReadingNames(const AppModel& model, const RideItem& ride) {
    const auto folder = analysisFolder(model.settings(), model.projectURL());
    if (!folder) return {};
    const auto& recording = *ride.cameraRide();
    return earlierFilesIn(*folder, recording.urls(), ride.ride()->name(), ride.firstChapterBytes(),
                          recordingKey(recording));
}

std::vector<std::filesystem::path> otherReadingNames(const std::filesystem::path& folder,
                                                     const std::vector<std::filesystem::path>& urls,
                                                     const std::optional<std::string>& media,
                                                     const std::vector<ReadingPlace>& known) {
    std::set<std::string> stems;
    for (const auto& place : known)
        if (!place.urls.empty()) stems.insert(place.urls.front().stem().string());
    if (!urls.empty()) stems.insert(urls.front().stem().string());
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.ends_with(".engine.json")) continue;
        const bool ours = (media && name.ends_with(mediaPart(*media))) ||
                          std::any_of(stems.begin(), stems.end(), [&](const std::string& stem) {
                              return name.starts_with(stem + "-") || name == stem + ".engine.json";
                          });
        const bool listed = std::any_of(known.begin(), known.end(),
                                        [&](const ReadingPlace& place) { return place.file == entry->path(); });
        if (ours && !listed) found.push_back(entry->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

void saveEngine(AppModel& model, const RideItem& ride) {
    const auto url = engineFile(model, ride);
    if (!url || !ride.engine()) return;
    ReadingFiles::of(model).write(ride.id(), ride.ride()->name(), *url, ride.engine());
}

void saveEngineWhereMissing(AppModel& model, const RideItem& ride) {
    const auto url = engineFile(model, ride);
    if (!url || !ride.engine()) return;
    // An hour's reading takes a tenth of a second to merge and encode, and a write to disk: once is enough.
    const auto& files = ReadingFiles::of(model);
    if (files.writing(*url, ride.engine())) return;
    // A write or trash of the file asked since is what it will hold.
    if (!files.writing(*url) && files.holds(ride.id(), *url, ride.engine())) return;
    saveEngine(model, ride);
}

void trashEngine(AppModel& model, const RideItem& ride) {
    if (const auto url = engineFile(model, ride)) ReadingFiles::of(model).trash(ride.ride()->name(), *url);
}

ReadingFiles::ReadingFiles(AppModel& model) : model_(model) {}

ReadingFiles::~ReadingFiles() = default;

ReadingFiles& ReadingFiles::of(const AppModel& model) { return model.part<ReadingFiles>(); }

void ReadingFiles::projectReplaced() {
    written_.clear();
    // The former names stay: the reopen after a move is where they are needed.
    leftBehind_.clear();
    sweepAfterWrites_ = false;
    // The writes asked go on into their files: each was asked for that file, whatever the project is now.
}

void ReadingFiles::projectMoved(const ProjectMove& move) {
    // The files that moved are read again by the reopen that follows, and a new place needs them written.
    written_.clear();
    // Saved elsewhere, the project leaves its former file behind, and that file may name the former places.
    leftBehind_.clear();
    sweepAfterWrites_ = false;
    // The writes asked land before: a change that moves the folder or reads it again waits for them.
    for (const auto& [from, to] : move.media) movedMedia_.insert_or_assign(standardized(to), standardized(from));
}

void ReadingFiles::note(const base::Uuid& ride, const std::filesystem::path& file,
                        const std::shared_ptr<const EngineAnalysis>& reading) {
    written_.insert_or_assign(ride, Written{file, reading});
}

bool ReadingFiles::holds(const base::Uuid& ride, const std::filesystem::path& file,
                         const std::shared_ptr<const EngineAnalysis>& reading) const {
    const auto found = written_.find(ride);
    if (found == written_.end() || found->second.file != file || found->second.reading.lock() != reading) return false;
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

std::optional<std::filesystem::path> ReadingFiles::formerPlace(const std::filesystem::path& path) const {
    const auto found = movedMedia_.find(standardized(path));
    if (found == movedMedia_.end()) return std::nullopt;
    return found->second;
}

void ReadingFiles::foundElsewhere(const std::filesystem::path& now, const std::filesystem::path& was) {
    if (standardized(now) != standardized(was)) movedMedia_.insert_or_assign(standardized(now), standardized(was));
}

void ReadingFiles::leftBehind(const base::Uuid& ride, const std::filesystem::path& file) {
    leftBehind_.emplace(ride, file);
}

void ReadingFiles::projectSaved() {
    sweepAfterWrites_ = false;
    if (leftBehind_.empty()) return;
    // Two rides whose first chapters share a name may share a name still: what a ride looks at first stays, and so
    // does what an earlier version opening the project looks at.
    std::set<std::filesystem::path> wanted;
    for (const auto& ride : model_.rides()) {
        if (const auto file = engineFile(model_, *ride)) wanted.insert(*file);
        for (auto& file : earlierReadingNames(model_, *ride)) wanted.insert(std::move(file));
    }
    for (auto entry = leftBehind_.begin(); entry != leftBehind_.end();) {
        const auto ride = model_.item(entry->first);
        if (!ride) {
            // A ride taken out of the project leaves its file in place.
            entry = leftBehind_.erase(entry);
            continue;
        }
        const auto file = engineFile(model_, *ride);
        if (file && ride->engine() && writing(*file, ride->engine())) {
            // Under its current name once the write lands, which sweeps again.
            sweepAfterWrites_ = true;
            ++entry;
            continue;
        }
        if (!file || !ride->engine() || !holds(ride->id(), *file, ride->engine())) {
            ++entry;  // not yet under its current name: the old file is all there is
            continue;
        }
        if (!wanted.contains(entry->second)) {
            std::error_code error;
            std::filesystem::remove(entry->second, error);  // one left over is harmless, and says nothing
        }
        entry = leftBehind_.erase(entry);
    }
}

void ReadingFiles::write(const base::Uuid& ride, const std::string& rideName, const std::filesystem::path& file,
                         std::shared_ptr<const EngineAnalysis> reading) {
    const auto project = model_.projectURL();
    ask(Request{false, ride, rideName, project ? project->stem().string() : std::string(), file, std::move(reading),
                nullptr});
}

void ReadingFiles::trash(const std::string& rideName, const std::filesystem::path& file) {
    const auto project = model_.projectURL();
    ask(Request{true, {}, rideName, project ? project->stem().string() : std::string(), file, nullptr, nullptr});
}

namespace {

/// What became of a write or a move to the trash on the worker.
struct Landed {
    bool written = true;                          // false: a newer version's file, left as it is
    std::optional<std::string> refused;           // why the trash did not take the file
    std::optional<std::filesystem::path> keptAs;  // where the file it refused was set aside
    std::string notAside;                         // why it could not be set aside either
};

/// Moves the file of a reading taken away to the trash; where the trash refuses it, out of the way of the next
/// open, which would otherwise take it for the ride's.
Landed trashed(const std::filesystem::path& file) {
    Landed landed;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) return landed;
    try {
        base::moveToTrash(file);
    } catch (const base::FileError& refusal) {
        landed.refused = refusal.reason();
        try {
            landed.keptAs = base::moveAside(file, "undone");
        } catch (const base::FileError& aside) {
            landed.notAside = aside.reason();
        }
    }
    return landed;
}

/// How a message names a reading: its ride, in its project.
std::string readingName(const std::string& ride, const std::string& project) {
    std::string name = "\u201c" + isolatedName(ride) + "\u201d";
    if (!project.empty()) name += " in \u201c" + isolatedName(project) + "\u201d";
    return name;
}

}  // namespace

std::shared_ptr<void> ReadingFiles::expect(const std::string& rideName) {
    const auto project = model_.projectURL();
    auto handle = std::make_shared<int>(0);
    std::erase_if(expected_, [](const auto& entry) { return entry.first.expired(); });
    expected_.emplace_back(handle, readingName(rideName, project ? project->stem().string() : std::string()));
    return handle;
}

std::vector<ReadingFiles::Failure> ReadingFiles::failuresSince(std::size_t from) const {
    if (from >= failures_.size()) return {};
    return {failures_.begin() + static_cast<std::ptrdiff_t>(from), failures_.end()};
}

std::vector<std::string> ReadingFiles::readingsWaiting() const {
    std::vector<std::string> names;
    for (const auto& [handle, name] : expected_)
        if (!handle.expired() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    for (const auto& request : requests_) {
        if (request.trash) continue;
        auto name = readingName(request.rideName, request.projectName);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

const ReadingFiles::Request* ReadingFiles::lastAsked(const std::filesystem::path& file) const {
    for (auto request = requests_.rbegin(); request != requests_.rend(); ++request)
        if (request->file == file) return &*request;
    return nullptr;
}

bool ReadingFiles::writing(const std::filesystem::path& file,
                           const std::shared_ptr<const EngineAnalysis>& reading) const {
    const auto* last = lastAsked(file);
    return last && !last->trash && last->reading == reading;
}

bool ReadingFiles::writing(const std::filesystem::path& file) const { return lastAsked(file) != nullptr; }

void ReadingFiles::ask(Request request) {
    RunningTask task;
    task.kind = WorkKind::readingWrite;
    task.writes = {request.file};
    // Not stopped: quitting waits for it within its bound, and nothing else ends it.
    request.ticket = RunningWork::of(model_).add(std::move(task));
    requests_.push_back(std::move(request));
    if (!inFlight_) startNext();
}

void ReadingFiles::startNext() {
    // One at a time, in the order asked: a retune and then its undo leave the undo's reading, a write and
    // then a trash leave no file.
    const Request& next = requests_.front();
    inFlight_ = true;
    startTask(
        WorkPool::longWork, &model_,
        [trash = next.trash, file = next.file, reading = next.reading, gate = gateForTesting_](std::stop_token) {
            if (gate) gate();
            if (trash) return trashed(file);
            AppSettings::prepare(file.parent_path());
            // The reading goes into the file as it stands, which keeps what a newer version wrote there.
            const auto text = reading->encodedOver(storedReading(file));
            if (!text) {
                Landed refused;
                refused.written = false;
                return refused;
            }
            base::writeFileAtomically(file, *text);
            return Landed{};
        },
        [this](TaskResult<Landed> result) {
            const Request done = std::move(requests_.front());
            requests_.pop_front();
            inFlight_ = false;
            // The file holds what it holds whatever came since; an undo meanwhile does not make that less true.
            const bool here = done.ticket->origin.projectGeneration == model_.projectGeneration();
            if (!requests_.empty()) startNext();
            if (done.trash) {
                if (!result.ok() || !result.value().refused) return;
                const Landed& landed = result.value();
                std::string text = "Couldn't move the engine reading of " +
                                   readingName(done.rideName, done.projectName) +
                                   " to the Trash: " + asSentence(*landed.refused);
                if (landed.keptAs)
                    text += " It was set aside as \u201c" + isolatedName(landed.keptAs->filename().string()) +
                            "\u201d, so that the project doesn't open with it.";
                else
                    text += " Nor could it be set aside (" + landed.notAside +
                            "), so the project opens with it until it is moved away.";
                model_.setError("Couldn't move to the Trash", text);
                return;
            }
            // Said whichever project is open now: the retune it held is not in its file.
            const std::string failed =
                "Couldn't save the engine reading of " + readingName(done.rideName, done.projectName) + ": ";
            std::optional<std::string> reason;
            if (result.failed()) {
                reason = asSentence(result.errorMessage());
            } else if (result.ok() && !result.value().written) {
                reason = "\u201c" + isolatedName(done.file.filename().string()) +
                         "\u201d was written by a newer version of Olvara, and saving over it would drop what this "
                         "version doesn't know. It was left as it is.";
            }
            if (reason) {
                failures_.push_back({readingName(done.rideName, done.projectName), *reason});
                model_.setError("Couldn't save", failed + *reason);
            } else if (result.ok() && here) {
                note(done.ride, done.file, done.reading);
                if (sweepAfterWrites_) projectSaved();
            }
        });
}

}  // namespace quarrow::app
