#include "ProjectFiles/ProjectSession.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/ActivityLinks.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EditWatch.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/MediaGate.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/Trashing.h"
#include "ApplicationModel/UndoTracker.h"
#include "Export/UnsavedExports.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Json.h"
#include "ProjectFiles/ProjectLock.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/BackgroundTask.h"
#include "Support/MessageText.h"

#include <QFileInfo>
#include <QPointer>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

namespace quarrow::app {

namespace {

void writeAll(base::PartFile& part, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(part.descriptor(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw base::FileError(part.partPath(), std::string("cannot write: ") + std::strerror(errno));
        }
        written += static_cast<std::size_t>(n);
    }
}

/// Whether two names lead to one project file: the same path, or one file reached through a symbolic link.
bool sameProjectFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    return standardized(a) == standardized(b) || base::sameFile(a, b);
}

/// The cause, without the part file's made-up name.
std::string saveFailure(const std::exception& failure) {
    const auto* file = dynamic_cast<const base::FileError*>(&failure);
    return "Couldn't save: " + (file ? file->reason() : std::string(failure.what())) + ".";
}

}  // namespace

std::string ProjectSession::heldElsewhereMessage(const std::string& held) {
    return held + " Save it under another name, or close it there first.";
}

std::optional<std::string> ProjectSession::unsavedFolderRefusal(const Path& folder) const {
    const auto& settings = model_.settings();
    if (!settings.isUnsavedFolder(folder)) return std::nullopt;
    if (model_.projectURL() && settings.isUnsavedFolder(settings.projectFolder(model_.projectURL())))
        return std::nullopt;
    const Path shared = settings.projectFolder(std::nullopt);
    return "“" + shared.filename().string() + "” in " + homeAbbreviated(shared.parent_path()) +
           " is where projects not saved yet keep their exports. Pick another name.";
}

std::string ProjectSession::newerVersionMessage(const Path& file, std::int64_t version) {
    return isolatedName(file.filename().string()) + " was written by a newer version of Olvara (project format " +
           std::to_string(version) + "; this version writes " + std::to_string(ProjectDocument().version) +
           "). Saving over it would drop what this version doesn't know: use Save Project As… to save a copy.";
}

ProjectSession::ProjectSession(AppModel& model) : model_(model) {
    // Made first, the links part and the judge outlive the session, which takes its questions back as it goes.
    ActivityLinks::of(model_).setKeptLinks([this] { return leftOut_.keptLinks(model_.leftOutIDs()); });
    MediaGate::of(model_).setKeepAside([this](const std::vector<Id>& ids, bool tell) {
        const auto others = keepAside(ids);
        std::string text = otherText(others);
        if (tell && !text.empty())
            model_.setError(others.size() > 1                                        ? "Files changed"
                            : others.front().kind == FileFailures::Other::Kind::ride ? "A ride's file changed"
                                                                                     : "A photo's file changed",
                            text);
        return text;
    });
}

ProjectSession::~ProjectSession() {
    ActivityLinks::of(model_).setKeptLinks({});
    MediaGate::of(model_).setKeepAside({});
}

ProjectSession& ProjectSession::of(const AppModel& model) { return model.part<ProjectSession>(); }

bool ProjectSession::saveProject(const Path& url, Existing existing) { return saveProjectAt(url, existing, {}); }

struct ProjectSession::SaveOver {
    Path url;
    Path target;
    std::optional<Path> former;
    std::vector<std::function<void(bool)>> waiting;
};

void ProjectSession::askToSaveOver(const Path& url, const Path& target, std::optional<Path> former) {
    auto waiting = saveOver_ ? std::move(saveOver_->waiting) : std::vector<std::function<void(bool)>>{};
    saveOver_ = std::make_shared<SaveOver>(SaveOver{url, target, std::move(former), std::move(waiting)});
    const Path free = freeProjectFile(target.parent_path().parent_path(), url.stem().string());
    const std::string there = isolatedName(target.parent_path().filename().string());
    std::string message =
        "There's already a file called \u201c" + isolatedName(target.filename().string()) + "\u201d in \u201c" + there +
        "\u201d (" + homeAbbreviated(target.parent_path().parent_path()) +
        "): another project, or this one as it was saved there. Keep Both saves this project as "
        "\u201c" +
        isolatedName(free.stem().string()) + "\u201d beside it; Replace puts the file that is there in the Trash.";
    model_.setSaveOverQuestion(SaveOverQuestion{
        target, "Replace \u201c" + isolatedName(target.filename().string()) + "\u201d?", std::move(message)});
}

void ProjectSession::answerSaveOver(SaveOverAnswer answer) {
    const auto pending = std::exchange(saveOver_, {});
    model_.setSaveOverQuestion(std::nullopt);
    if (!pending) return;
    bool saved = false;
    switch (answer) {
    case SaveOverAnswer::keepBoth:
        saved =
            saveProjectAt(freeProjectFile(pending->target.parent_path().parent_path(), pending->url.stem().string()),
                          Existing::ask, pending->former);
        break;
    case SaveOverAnswer::replace:
        saved = saveProjectAt(pending->url, Existing::replace, pending->former);
        break;
    case SaveOverAnswer::cancel:
        break;
    }
    // A file of the free name that came meanwhile asks again: those waiting wait for that answer.
    if (!saved && saveOver_) {
        auto& again = saveOver_->waiting;
        again.insert(again.end(), pending->waiting.begin(), pending->waiting.end());
        return;
    }
    for (const auto& done : pending->waiting) done(saved);
}

void ProjectSession::whenSaveOverAnswered(std::function<void(bool)> done) {
    if (!saveOver_) return done(false);
    saveOver_->waiting.push_back(std::move(done));
}

ModelPart::Path ProjectSession::freeProjectFile(const Path& parent, const std::string& stem) {
    for (int number = 2;; ++number) {
        const std::string name = stem + " " + std::to_string(number);
        if (!base::somethingAt(parent / name)) return parent / name / (name + ".json");
    }
}

bool ProjectSession::saveProjectAt(const Path& url, Existing existing, std::optional<Path> former) {
    if (openWorking_) {
        model_.setError("Couldn't save", "A project is still opening. Save again once it has opened.");
        return false;
    }
    const Path folder = model_.settings().projectFolder(url);
    if (const auto refusal = unsavedFolderRefusal(folder)) {
        model_.setError("Couldn't save", *refusal);
        return false;
    }
    const Path target = folder / url.filename();
    const bool ownFile = model_.projectURL() && sameProjectFile(target, *model_.projectURL());
    // Saved from a file outside a folder of its name, the project moves into one and the loose file goes to
    // the Trash.
    const bool looseOld = standardized(target) != standardized(url) && model_.projectURL() &&
                          standardized(url) == standardized(*model_.projectURL());
    if (looseOld) former = url;
    // What a newer version wrote is neither written over nor put away: only a copy elsewhere is saved.
    if (newerVersion_ && (ownFile || looseOld)) {
        model_.setError("Couldn't save", newerVersionMessage(*model_.projectURL(), *newerVersion_));
        return false;
    }
    if (model_.projectURL() && !ownFile) {
        // Copies under way go into the folder the project leaves, where the project would not find them.
        const auto decision = RunningWork::of(model_).decide(ProjectChange::saveAs);
        if (decision.refused()) {
            model_.setError("Couldn't save", decision.refusal("save the project elsewhere"));
            return false;
        }
    }
    // Saved elsewhere, the project leaves its posts behind: the pending ones are written where they belong. Saved
    // where it is, it tries again the posts whose last write was refused.
    if (url != model_.projectURL())
        RunningWork::of(model_).savePendingPosts();
    else
        RunningWork::of(model_).saveRefusedPosts();
    // A folder that cannot be made is said for what stopped it, not for the file the write then could not find.
    std::error_code made;
    std::filesystem::create_directories(target.parent_path(), made);
    if (made) {
        model_.setError("Couldn't save",
                        "Couldn't save: the folder \u201c" + isolatedName(target.parent_path().filename().string()) +
                            "\u201d can't be made in " + homeAbbreviated(target.parent_path().parent_path()) + ": " +
                            asSentence(made.message()));
        return false;
    }
    // Another editor's project is not written over; the hold is taken before the write, so that none opens it
    // meanwhile, and kept only once the file is this project's.
    std::unique_ptr<ProjectLock> lock;
    if (!holds(target)) {
        try {
            lock = std::make_unique<ProjectLock>(target);
        } catch (const ProjectLock::HeldElsewhere& held) {
            model_.setError("Couldn't save", heldElsewhereMessage(held.what()));
            return false;
        }
    }
    std::error_code existsError;
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(target, existsError));
    // A file the project did not come from is written over only where the rider said so.
    const bool another = existed && !ownFile;
    if (another && existing == Existing::ask) {
        askToSaveOver(url, target, former);
        return false;
    }
    std::optional<Path> keptAside;
    std::optional<Path> replaced;
    try {
        const ProjectDocument document = makeDocument(true);
        const std::string bytes = document.encoded();
        // The new file is whole on disk before the old one moves: a full disk leaves the old one in place.
        base::PartFile part(target);
        writeAll(part, bytes);
        // A project opened with part of its media or entries missing holds less than its file: the file as
        // it was is kept beside the new one instead of being cut down in silence.
        if (openLeftOut_ && existed && !another) keptAside = base::moveAside(target, "before save");
        // Another project replaced is kept until it is in the Trash.
        if (another) replaced = base::moveAside(target, "replaced");
        try {
            part.commit();
        } catch (const std::exception& failure) {
            std::error_code back;
            const std::optional<Path> aside = keptAside ? keptAside : replaced;
            if (aside) std::filesystem::rename(*aside, part.destination(), back);
            if (!aside || !back) throw;
            model_.setError("Couldn't save",
                            saveFailure(failure) +
                                (keptAside ? " The project as it was is now " : " The project that was there is now ") +
                                isolatedName(aside->filename().string()) + ".");
            return false;
        }
    } catch (const std::exception& failure) {
        std::string text = saveFailure(failure);
        if (existed) text += " " + isolatedName(target.filename().string()) + " was left as it was.";
        model_.setError("Couldn't save", std::move(text));
        return false;
    }
    if (replaced) {
        // Said, and asked about by a quit that waits for it.
        moveToTrashLater(model_, *replaced, [this, name = replaced->filename().string()](const std::string& reason) {
            const std::string what = "the project that was replaced";
            const std::string why =
                asSentence(reason) + " It is kept beside the saved one as \u201c" + isolatedName(name) + "\u201d.";
            RunningWork::of(model_).noteRefusal({what, why});
            model_.setError("Couldn't move to the Trash", "Couldn't move " + what + " to the Trash: " + why);
        });
    }
    std::error_code error;
    if (former && standardized(*former) != standardized(target) && std::filesystem::exists(*former, error)) {
        // A failed move leaves the old file where it was; the save itself succeeded. Left there, it is no longer the
        // project's, and the recent list no longer offers it for one.
        moveToTrashLater(model_, *former, [this, file = *former](const std::string& reason) {
            model_.settings().forgetRecent(file);
            const std::string what =
                "the project's former file \u201c" + isolatedName(file.filename().string()) + "\u201d";
            const std::string why =
                asSentence(reason) + " The project is saved in its own folder; the former file stays where it was.";
            RunningWork::of(model_).noteRefusal({what, why});
            model_.setError("Couldn't move to the Trash", "Couldn't move " + what + " to the Trash: " + why);
        });
    }
    const std::optional<Path> formerURL = model_.projectURL();
    if (lock) lock_ = std::move(lock);
    model_.setProjectURL(target);
    if (formerURL && standardized(*formerURL) != standardized(target)) {
        const Path formerFolder = model_.settings().projectFolder(formerURL);
        announceMove({ProjectMove::Kind::saveAs, formerFolder, model_.settings().projectFolder(target), {}});
        carryKeptReadings(formerFolder);
    }
    // What the project exported before its first save leaves the folder every unsaved project shares.
    if (!formerURL) UnsavedExports::of(model_).projectSaved();
    // Readings made before the first save, or before a save under a new name or place, reach its folder.
    for (const auto& ride : model_.rides())
        if (ride->engine()) saveEngineWhereMissing(model_, *ride);
    // The file now names the chapters as they are: readings kept under their former names are no longer needed.
    ReadingFiles::of(model_).projectSaved();
    markSaved(std::nullopt);
    openLeftOut_ = false;
    newerVersion_.reset();
    std::string text = "Saved " + target.stem().string();
    if (keptAside) text += "; the file as opened is kept as " + keptAside->filename().string();
    model_.showToast(std::move(text));
    return true;
}

std::optional<std::string> ProjectSession::saveCopy(const Path& target) {
    if (openWorking_) return "a project is still opening";
    const bool ownFile = model_.projectURL() && sameProjectFile(target, *model_.projectURL());
    if (ownFile && newerVersion_) return newerVersionMessage(target, *newerVersion_);
    // First, so that a name that leads to no file to replace (a pipe, a device, a folder) is refused before a
    // lock file is made beside it.
    std::optional<base::PartFile> part;
    try {
        part.emplace(target);
    } catch (const base::NotAFileError& refused) {
        return refused.reason();
    }
    // Another editor's project is not written over; held for the write only, as no project becomes the file.
    std::unique_ptr<ProjectLock> lock;
    if (!holds(target)) {
        try {
            lock = std::make_unique<ProjectLock>(target);
        } catch (const ProjectLock::HeldElsewhere& held) {
            return held.what();
        }
    }
    // An export writes over no file the project did not come from: another project there stays, and is named.
    std::error_code thereError;
    if (!ownFile && std::filesystem::exists(std::filesystem::symlink_status(target, thereError)))
        return "there's already a file called \u201c" + isolatedName(target.filename().string()) + "\u201d in " +
               homeAbbreviated(target.parent_path()) + ", which this project didn't come from: it was left as it was";
    const std::string bytes = makeDocument(true).encoded();
    writeAll(*part, bytes);
    std::error_code existsError;
    std::optional<Path> keptAside;
    if (ownFile && openLeftOut_ && std::filesystem::exists(target, existsError))
        keptAside = base::moveAside(target, "before save");
    try {
        part->commit();
    } catch (const std::exception& failure) {
        std::error_code back;
        if (keptAside) std::filesystem::rename(*keptAside, part->destination(), back);
        // A pipe that took the name during the write is refused as one there from the start.
        if (const auto* refused = dynamic_cast<const base::NotAFileError*>(&failure)) return refused->reason();
        throw;
    }
    if (keptAside) openLeftOut_ = false;
    return std::nullopt;
}

void ProjectSession::saveCurrent() {
    if (!model_.projectURL() && !openWorking_) {
        model_.setSaveSheet(SaveSheetRequest::save());
        return;
    }
    // While a project opens the save only says why it waits.
    saveProject(model_.projectURL().value_or(Path()));
}

std::optional<std::string> ProjectSession::signature() const { return signatureOf(signatureDocument()); }

ProjectDocument ProjectSession::signatureDocument() const {
    ProjectDocument document = makeDocument(false);
    document.activeTimelineID.reset();
    return document;
}

std::optional<std::string> ProjectSession::signatureOf(const ProjectDocument& document) {
    try {
        // Only ever compared, never written: the compact text is the same token at a third less work.
        return base::writeJson(document.toJson(), base::Layout::compact, base::Slashes::plain);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ProjectSession::markSaved(std::optional<base::Date> date) {
    // The signature saved is the current one too: the window's next question needs no second encoding.
    currentSignature_ = signature();
    signatureAt_ = EditWatch::of(model_).documentChanges();
    model_.setSavedSignature(currentSignature_);
    model_.setSavedAt(date.value_or(base::Date::now()));
}

bool ProjectSession::isEdited() const {
    // A project half read holds no edit of anyone's; the question to save it would write it cut down.
    if (openWorking_) return false;
    if (!model_.savedSignature()) return hasContent();
    if (const auto changes = EditWatch::of(model_).documentChanges(); signatureAt_ != changes) {
        currentSignature_ = signature();
        signatureAt_ = changes;
    }
    return !currentSignature_ || *currentSignature_ != *model_.savedSignature();
}

bool ProjectSession::hasContent() const {
    return !model_.rides().empty() || !model_.photos().empty() || !model_.activities().empty() ||
           !model_.timeline().empty() || model_.music().has_value() || model_.timelines().size() > 1;
}

std::string ProjectSession::suggestedProjectName() const {
    std::optional<base::Date> date;
    if (!model_.rides().empty()) {
        const auto& ride = *model_.rides().front()->cameraRide();
        date = ride.telemetry().utcAtZero ? ride.telemetry().utcAtZero : ride.creationDate();
    }
    if (!date && !model_.photos().empty()) date = model_.photos().front()->photo()->captureDate();
    if (!date && model_.pendingImport()) {
        for (const auto& path : *model_.pendingImport()) {
            const QFileInfo info(QString::fromStdString(path.string()));
            const QDateTime born = info.birthTime();
            if (born.isValid()) {
                date = base::Date{static_cast<double>(born.toMSecsSinceEpoch()) / 1000.0};
                break;
            }
        }
    }
    if (!date) return "Untitled Project";
    return "Ride " + base::localizedDate(*date, base::DateStyle::abbreviated, base::TimeStyle::omitted);
}

std::string ProjectSession::projectStatus() const {
    if (openWorking_) return "Opening…";
    if (!model_.projectURL()) return hasContent() ? "Not saved" : "New project";
    if (isEdited()) return "Edited · not saved";
    if (!model_.savedAt()) return "Saved";
    const auto today = base::localizedDate(base::Date::now(), base::DateStyle::abbreviated, base::TimeStyle::omitted);
    const auto day = base::localizedDate(*model_.savedAt(), base::DateStyle::abbreviated, base::TimeStyle::omitted);
    return "Saved " + base::localizedDate(*model_.savedAt(),
                                          day == today ? base::DateStyle::omitted : base::DateStyle::abbreviated,
                                          base::TimeStyle::shortened);
}

void ProjectSession::newProject() {
    leaveProject();
    lock_.reset();
    model_.setMode(WorkspaceMode::edit);
    openStep_.reset();
    openWorking_ = false;
    UndoTracker::of(model_).history().reset();
}

std::optional<std::string> ProjectSession::projectName() const {
    if (!model_.projectURL()) return std::nullopt;
    return model_.projectURL()->stem().string();
}

namespace {

// Once no Save sheet shows: one request may follow another in it before it closes.
void whenSheetCloses(AppModel& model, std::function<void(bool)> done) {
    if (!model.saveSheet()) {
        return done(model.projectURL().has_value() && !ProjectSession::of(model).isEdited());
    }
    QPointer<AppModel> guard(&model);
    ProjectSession::of(model).waitForSaveSheet([guard, done = std::move(done)] {
        if (guard) whenSheetCloses(*guard, done);
    });
}

}  // namespace

void ProjectSession::saveBeforeLeaving(std::function<void(bool)> done) {
    if (const auto& url = model_.projectURL()) {
        if (saveProject(*url)) return done(true);
        // Asked where another file stands at its place: the rider's answer decides.
        return whenSaveOverAnswered(std::move(done));
    }
    if (!model_.saveSheet()) model_.setSaveSheet(SaveSheetRequest::save());
    whenSheetCloses(model_, std::move(done));
}

void ProjectSession::waitForSaveSheet(Done done) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = observe(&model_, {AppModel::Field::saveSheet}, &model_, [connection, done = std::move(done)] {
        QObject::disconnect(*connection);
        if (done) done();
    });
}

}  // namespace quarrow::app
