// publish-snapshots CAMERA_FILE [--out DIR]
//
// Draws the Publish workspace offscreen, in the application's dark look, at the size it has in a 1280 × 760
// window beside the sidebar, as PNGs to look at by eye. The project is saved in a scratch folder under DIR
// ("Publish Snapshots/project.json") with its posts written there as post folders, one ride of the camera
// file and two timelines, "Main" and "Trail":
//   publish-empty.png      no post selected: the list in sections, the empty state and "Select a post";
//   publish-rendered.png   a YouTube post of Main with a video rendered from an older project (out of date);
//   publish-rendering.png  an Instagram post of the ride's In–Out at 42 %, the ride's In moved since;
//   publish-failed.png     a YouTube Shorts post of a 16:9 timeline whose last render failed;
//   publish-strava.png     a Strava post: text only.
// Run it with QT_QPA_PLATFORM=offscreen (it sets that itself when nothing is set).

#include "AppBench.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "PublishWorkspace/Views/PublishView.h"
#include "QuarrowKit/Project/Ride.h"
#include "SnapshotFiles.h"
#include "Support/Desktop.h"
#include "Support/Scheduler.h"
#include "Support/Views/Colors.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace quarrow;
using namespace quarrow::app;
using quarrow::tools::save;

// The workspace's share of a 1280 × 760 window: the sidebar, menu bar and toolbar take the rest.
constexpr int kWidth = 1000;
constexpr int kHeight = 680;

class NoDesktop final : public Desktop {
public:
    void copyText(const std::string&) override {}
    void openUrl(const std::string&) override {}
    void openFile(const std::filesystem::path&) override {}
    void reveal(const std::filesystem::path&) override {}
    void share(const std::filesystem::path&) override {}
};

void snapshot(const std::filesystem::path& camera, const std::filesystem::path& out) {
    TimerScheduler scheduler;
    bench::MemoryStore store;
    AppModel model(scheduler, store);
    auto ride = std::make_shared<RideItem>(Ride::load({camera}));
    model.setRides({ride});
    const auto main = model.timelines().front().id;
    TimelineSet::of(model).newTimeline();
    const auto trail = model.timelines().back().id;
    TimelineSet::of(model).renameTimeline(trail, "Trail");
    TimelineSet::of(model).switchTimeline(main);

    const auto project = out / "Publish Snapshots";
    std::filesystem::create_directories(project);
    model.setProjectURL(project / "project.json");

    using Source = PublishPost::Source;
    PublishPost rendered("Morning loop over the ridge with a very long name that goes on", PublishPlatform::youtube,
                         Source::timeline());
    rendered.timelineID = main;
    rendered.videoFile = "video.mp4";
    rendered.renderedAt = base::Date::now();
    rendered.renderedFrom = "an older project";
    rendered.notes = "Pin the comment with the route link.";
    const std::string path = ride->ride()->urls().front().string();
    PublishPost rendering("Ridge clip", PublishPlatform::instagram, Source::clip(path, 0, ride->clipEnd()));
    rendering.timelineID = main;
    ride->setClipStart(2);
    PublishPost failed("Ridge short", PublishPlatform::youtubeShorts, Source::timeline());
    failed.timelineID = trail;
    PublishPost strava("Evening ride", PublishPlatform::strava, Source::timeline());
    strava.timelineID = trail;
    PublishPost posted("Teaser", PublishPlatform::facebook, Source::compare());
    posted.timelineID = trail;
    posted.videoFile = "video.mp4";
    posted.postedAt = base::Date::now();
    const std::vector<PublishPost> posts = {rendered, rendering, failed, strava, posted};
    for (const auto& post : posts) {
        post.writeFiles(project / "Publish" / post.folderName(), post.plainText("", "", {}));
    }
    model.setPosts(posts);
    model.setRenderProgress({{rendering.id, 0.426}});
    model.setRenderErrors({{failed.id, "Export failed: the disk is full"}});

    NoDesktop desktop;
    PublishView view(model, desktop);
    view.resize(kWidth, kHeight);
    view.show();
    save(view, out / "publish-empty.png");
    const std::vector<std::pair<base::Uuid, const char*>> shots = {{rendered.id, "publish-rendered.png"},
                                                                   {rendering.id, "publish-rendering.png"},
                                                                   {failed.id, "publish-failed.png"},
                                                                   {strava.id, "publish-strava.png"}};
    for (const auto& shot : shots) {
        model.setSelectedPostID(shot.first);
        save(view, out / shot.second);
    }
}

}  // namespace

int main(int argc, char** argv) {
    return tools::snapshotMain(argc, argv, "publish-snapshots", "CAMERA_FILE", 1, 1,
                               [](const auto& files, const auto& out) { snapshot(files[0], out); });
}
