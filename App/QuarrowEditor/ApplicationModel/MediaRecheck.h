#pragma once

#include "ApplicationModel/ModelPart.h"
#include "ApplicationModel/WorkOrigin.h"
#include "Platform/Foundation/FileReading.h"
#include "Support/BackgroundTask.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quarrow {
struct Activity;
class Photo;
class Ride;
}  // namespace quarrow

namespace quarrow::app {

class AppModel;

/// A loaded ride, photo or activity whose file changes under it (another recording copied over it, a file put in
/// its place, a copy cut short) is judged again before its picture is shown, exported or copied: the files' stamps
/// now are compared with those taken when it was loaded, and only where one changed are the file's facts read again
/// and judged (`isAnother`). Another recording is never shown or exported under the item's edits: the ride or
/// photo is set aside by the project files (`setKeepAside`), kept as when its file is missing, and the rider told.
/// The same recording (metadata rewritten, a copy cut short) keeps the item, and its new stamps count as its own
/// from then on, so that it is not read again. An activity is held in memory whole, so nothing of it is shown from
/// its file: it is judged for the copy alone, and never set aside here.
///
/// The previews, the export and Copy Media call it; the stamps and the reads run on workers, never on the GUI
/// thread. GUI thread only, but `judge`.
class MediaRecheck final : public ModelPart {
public:
    explicit MediaRecheck(AppModel& model);
    ~MediaRecheck() override;
    static MediaRecheck& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    /// One item as the project holds it: its files and their stamps as loaded (or as last found the same).
    struct Held {
        Id id;
        std::shared_ptr<const Ride> ride;  // one of the three
        std::shared_ptr<const Photo> photo;
        std::shared_ptr<const Activity> activity;
        std::vector<Path> files;
        std::vector<std::optional<base::FileStamp>> stamps;  // none where none was taken: read again
    };
    /// What one judging takes on the GUI thread: the items of the ids asked that the project holds, and whether
    /// it holds them all.
    struct Batch {
        std::vector<Held> items;
        bool complete = true;
        WorkOrigin origin;
    };
    /// What judging found: the items whose files hold other recordings now, and the stamps of those found the
    /// same after they changed.
    struct Verdicts {
        std::vector<Id> others;
        std::map<Id, std::vector<std::optional<base::FileStamp>>> same;
    };

    /// The items of `ids` (rides, photos, activities) as the project holds them now.
    Batch take(const std::vector<Id>& ids) const;
    /// Compares each item's stamps with its files' now and judges those that changed by their facts, read again.
    /// A file that cannot be read tells nothing. Any thread; throws `base::CancellationError` when stopped.
    static Verdicts judge(const Batch& batch, std::stop_token stop);
    /// Where `batch`'s project and undo state still hold: notes the stamps found the same and has the rides and
    /// photos found other recordings set aside, telling the rider when `tell`. Gives what was said, or would be;
    /// empty when nothing was found another.
    std::string land(const Batch& batch, const Verdicts& verdicts, bool tell = true);
    /// `take`, `judge` on a worker, `land` (telling the rider when `tell`): `done(kept, said)` on the GUI thread,
    /// `kept` being whether the project holds every one of `ids` still and none was found another, `said` what was
    /// told of those found another, or would be. Judged again from the start where an undo or redo put another state
    /// in place meanwhile; `done(false, {})` once the project is replaced. Registered in `RunningWork` while it runs.
    using Rechecked = std::function<void(bool kept, const std::string& said)>;
    void recheck(std::vector<Id> ids, Rechecked done, bool tell = true);

    /// For work that reads the files of `ids` on a worker (a preview's build): taken now, it gives what that work runs
    /// first there: `judge`, its verdicts landed on the GUI thread (`land`, telling the rider), and a throw where one
    /// was found another, so that nothing of that recording is shown.
    std::function<void(std::stop_token)> judgeBefore(const std::vector<Id>& ids);

    /// How the project files set aside the rides and photos `ids` found other recordings than loaded, and say
    /// so in the alert when `tell`; each gives the text said, or that would be.
    using KeepAside = std::function<std::string(const std::vector<Id>& ids, bool tell)>;
    void setKeepAside(KeepAside keepAside) { keepAside_ = std::move(keepAside); }

private:
    AppModel& model_;
    KeepAside keepAside_;
    // The stamps of files that changed since their item loaded and were found the same recording, by item.
    std::map<Id, std::vector<std::optional<base::FileStamp>>> vouched_;
};

}  // namespace quarrow::app
