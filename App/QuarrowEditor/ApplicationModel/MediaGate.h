#pragma once

#include "ApplicationModel/ModelPart.h"
#include "ApplicationModel/WorkOrigin.h"

#include <QObject>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class QFileSystemWatcher;

namespace quarrow {
struct Activity;
}  // namespace quarrow

namespace quarrow::base {
class FileGate;
}  // namespace quarrow::base

namespace quarrow::app {

class AppModel;

/// The application's side of the one gate between the project and its media. Every file of the project's rides,
/// photos and activities is read through the `base::FileGate` its item holds (a ride's chapters through their
/// assets', a photo through its own, an activity through one made here): previews, playback, filmstrips and
/// thumbnails, exports and post renders, engine readings, sensor reads and Copy Media alike. A gate judges a file
/// whose stamp changed before a byte of it is used, and the long reads ask again when they end; no caller judges
/// for itself.
///
/// Here is the one place that handles what the gates find. Whatever read the file, on whatever thread, a gate that
/// finds another recording tells this part, which sets the rides and photos holding it aside as kept (`KeepAside`,
/// the project files) and tells the rider once; the work that read it fails with `base::AnotherFileError`, says
/// nothing of its own and keeps nothing. The files of what the previews show are watched besides, so that another
/// recording copied over a ride while it shows or plays is judged and told at once, not at the next read.
///
/// An activity is held in memory whole, so nothing of it is shown from its file: its gate is asked before a copy
/// alone, and it is never set aside here. GUI thread only, but `judge`.
class MediaGate final : public QObject, public ModelPart {
public:
    explicit MediaGate(AppModel& model);
    ~MediaGate() override;
    static MediaGate& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    using Gates = std::vector<std::shared_ptr<base::FileGate>>;
    /// One item as the project holds it now: the gates of its files.
    struct Held {
        Id id;
        Gates gates;
    };
    /// The items of the ids asked that the project holds, and whether it holds them all.
    struct Batch {
        std::vector<Held> items;
        bool complete = true;
        WorkOrigin origin;
    };

    /// The items of `ids` (rides, photos, activities) as the project holds them now; each one's gates listen.
    Batch take(const std::vector<Id>& ids);
    /// Admits every file of `batch` through its gate: the ids of the items one of whose files holds another
    /// recording now, each gate having told this part, and in `refused` the first refusal, naming its file. A file
    /// that cannot be read tells nothing. Any thread; throws `base::CancellationError` when stopped.
    static std::vector<Id> judge(const Batch& batch, std::stop_token stop, std::exception_ptr* refused = nullptr);
    /// Sets aside the rides and photos of `others` that the project still holds as `batch` took them, telling the
    /// rider when `tell`. Gives what was said, or would be, also of those their gates had set aside already; empty
    /// when none went aside.
    std::string land(const Batch& batch, const std::vector<Id>& others, bool tell = true);
    /// `take`, `judge` on a worker, `land` (telling the rider when `tell`): `done(kept, said)` on the GUI thread,
    /// `kept` being whether the project holds every one of `ids` still and none was found another, `said` what was
    /// told of those found another, or would be. `done(false, {})` once the project is replaced. Registered in
    /// `RunningWork` while it runs.
    using Rechecked = std::function<void(bool kept, const std::string& said)>;
    void recheck(std::vector<Id> ids, Rechecked done, bool tell = true);

    /// For a preview that reads the files of `ids` on a worker: taken at its build, it gives what the build runs
    /// first there (`judge`, throwing the first `base::AnotherFileError` where one was found another, so that nothing
    /// of that recording is shown). The files of `ids` are watched from then on for `shownBy` (until its next build or
    /// its end): another recording copied over one while it shows is judged and told at once.
    std::function<void(std::stop_token)> judgeBefore(const std::vector<Id>& ids, const QObject* shownBy = nullptr);

    /// How the project files set aside the rides and photos `ids` found other recordings than loaded, and say
    /// so in the alert when `tell`; each gives the text said, or that would be.
    using KeepAside = std::function<std::string(const std::vector<Id>& ids, bool tell)>;
    void setKeepAside(KeepAside keepAside) { keepAside_ = std::move(keepAside); }

    /// What work that read the project's files says of a read the gate refused (`base::AnotherFileError`), ending
    /// with what it did not make ("the video was not exported"): the item was set aside and the rider told already.
    /// None for any other failure.
    static std::optional<std::string> refusal(const std::exception_ptr& error, std::string_view notMade);

    /// The files watched for what the previews show.
    std::vector<Path> watchedForTesting() const;

private:
    Gates gatesOf(const Id& id);
    void listen(const Gates& gates);
    void listenToAll();
    void refused(const base::FileGate* gate);
    void show(const QObject* shownBy, std::vector<Id> ids);
    void rewatch();
    void fileChanged(const QString& file);

    AppModel& model_;
    KeepAside keepAside_;
    // An activity's gate, made on first use, for as long as the item holds that recording.
    struct ActivityGate {
        std::weak_ptr<const Activity> activity;
        std::shared_ptr<base::FileGate> gate;
    };
    std::map<Id, ActivityGate> activityGates_;
    std::map<Id, std::string> told_;  // what was said of each item set aside here
    std::map<const QObject*, std::vector<Id>> shown_;
    QFileSystemWatcher* watcher_ = nullptr;  // child
    std::set<Path> judging_;                 // files of shown items judged now on a worker
    std::set<Path> judgeAgain_;              // and changed again meanwhile
};

}  // namespace quarrow::app
