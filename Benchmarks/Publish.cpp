// bench-publish: what the publish workspace asks of the GUI thread, with the program's own scheduler and
// thread pools.
//
//   bench-publish [--rides N]       a generated project in a scratch folder: N rides of 5 minutes (100 when
//                                   not given), 20 photos, 10 timelines of 60 clips, 500 titles
//   bench-publish PROJECT.json      that project
//
// Either way 100 posts (over the timelines, a ride's stretch and the comparison, every platform) are written
// as post folders into a scratch project folder, so that nothing is written beside a given project. One line:
//   publish open_ms=<n> fingerprint_ms=<median> resolve_ms=<median> load_posts_ms=<n> facts_ms=<median>
// open: the project file read on a worker and opened, until the open is done; fingerprint: one post's
// source fingerprint right after a change of the project, so that no cached one answers; resolve: one
// YouTube timeline post's finished texts; load_posts: reading the 100 post folders; facts: one run of a
// post's ride facts, until it says it is done. Goals for 100 rides: fingerprint under 5, resolve under 1,
// load_posts under 100. Then the offline place names:
//   places load_ms=<median> lookup_us=<mean> lookup_p99_us=<n> table_mb=<n>
// load: reading the shipped place table, as a run's first look-up does; lookup: one look-up of a point on
// land (the densest lands among them) or at sea, through the map service's own call; table: the memory the
// read table holds. Goals: load under 100, lookup under 1000, table under 30.
#include "AppBench.h"

#include "AppBenchProject.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Maps/GazetteerGeocoder.h"
#include "ProjectFiles/ProjectSession.h"
#include "ProjectOpening.h"
#include "PublishWorkspace/PostFacts.h"
#include "PublishWorkspace/PostRenderer.h"
#include "PublishWorkspace/PostStore.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/BackgroundTask.h"
#include "Support/Scheduler.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quarrow;
using namespace quarrow::app;
using namespace quarrow::bench;
namespace fs = std::filesystem;

constexpr int kPosts = 100;
constexpr int kRuns = 21;  // the first warms up
constexpr int kFactRuns = 5;
constexpr int kGeneratedPhotos = 20;

/// The median of the runs after the first.
double median(std::vector<double> times) {
    times.erase(times.begin());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

/// A project of `rides` rides of 5 minutes (each a link to one generated camera chapter), photos, 10
/// timelines of 60 clips and 500 titles, written into `folder`.
fs::path generateProject(const fs::path& folder, int rides) {
    const fs::path project = folder / "Bench";
    ProjectDocument document = documentWithMedia(folder, rides, kGeneratedPhotos);
    for (auto& entry : document.rides) entry.alignment.reset();
    document.activities.clear();
    for (auto& timeline : *document.timelines) {
        timeline.music.reset();
        timeline.overlay.logo.reset();
    }
    document = document.showing(document.timelines->front());
    const fs::path file = project / "Bench.json";
    document.write(file);
    return file;
}

/// 100 posts over every timeline (most), the first ride's In–Out and the comparison, every platform in turn,
/// each written into its folder.
void writePosts(AppModel& model) {
    const auto platforms = base::allCases<PublishPlatform>();
    std::vector<PublishPost> posts;
    const auto first = model.rides().empty() ? nullptr : model.rides().front();
    for (int i = 0; i < kPosts; ++i) {
        PublishPost::Source source = PublishPost::Source::timeline();
        if (i % 10 == 8 && first && !first->ride()->urls().empty())
            source =
                PublishPost::Source::clip(first->ride()->urls().front().string(), first->clipStart(), first->clipEnd());
        if (i % 10 == 9) source = PublishPost::Source::compare();
        PublishPost post("Post " + std::to_string(i + 1), platforms[static_cast<std::size_t>(i) % platforms.size()],
                         source);
        post.created = post.created - (kPosts - i);
        post.timelineID = model.timelines()[static_cast<std::size_t>(i) % model.timelines().size()].id;
        posts.push_back(std::move(post));
    }
    model.setPosts(posts);
    for (const auto& post : posts) PostStore::of(model).writePost(post);
    if (model.errorMessage()) throw std::runtime_error("writing the posts said: " + *model.errorMessage());
}

void measure(const fs::path& projectFile, const fs::path& scratch) {
    TimerScheduler scheduler;
    MemoryStore store;
    AppModel model{scheduler, store};
    model.settings().setProjectsFolder(scratch);

    const double openMs = openFile(model, projectFile);
    // What the open had to say (clips shortened to their videos) is no failure here.
    model.setErrorMessage(std::nullopt);
    if (!model.rides().empty()) model.setCompareAID(model.rides().front()->id());

    // The posts live in a scratch project folder, never beside a given project.
    fs::create_directories(scratch / "Posts");
    model.setProjectURL(scratch / "Posts" / "Posts.json");
    writePosts(model);

    auto& posts = PostStore::of(model);
    double start = nowMs();
    posts.loadPosts();
    const double loadMs = nowMs() - start;
    if (model.posts().size() != static_cast<std::size_t>(kPosts))
        throw std::runtime_error("loaded " + std::to_string(model.posts().size()) + " posts");

    const auto youtubeTimeline = std::find_if(model.posts().begin(), model.posts().end(), [](const PublishPost& p) {
        return p.platform == PublishPlatform::youtube && p.source.kind == PublishPost::Source::Kind::timeline;
    });
    if (youtubeTimeline == model.posts().end()) throw std::runtime_error("no YouTube post of a timeline");
    const PublishPost post = *youtubeTimeline;

    std::vector<double> fingerprint;
    for (int run = 0; run < kRuns; ++run) {
        // A change of the project, so that the fingerprint is worked out afresh.
        model.setEndFade(0.01 * (run + 1));
        start = nowMs();
        PostRenderer::of(model).sourceFingerprint(post);
        fingerprint.push_back(nowMs() - start);
    }

    std::vector<double> resolve;
    for (int run = 0; run < kRuns; ++run) {
        start = nowMs();
        posts.resolved(post);
        resolve.push_back(nowMs() - start);
    }

    std::vector<double> facts;
    for (int run = 0; run < kFactRuns; ++run) {
        bool done = false;
        start = nowMs();
        refreshFacts(model, post.id, [&] { done = true; });
        runUntil([&] { return done; }, "the post's facts");
        facts.push_back(nowMs() - start);
    }

    std::printf("publish open_ms=%s fingerprint_ms=%s resolve_ms=%s load_posts_ms=%s facts_ms=%s\n",
                base::formatted("%.1f", openMs).c_str(), base::formatted("%.3f", median(fingerprint)).c_str(),
                base::formatted("%.3f", median(resolve)).c_str(), base::formatted("%.1f", loadMs).c_str(),
                base::formatted("%.1f", median(facts)).c_str());
}

void measurePlaces() {
    const auto file = maps::GazetteerGeocoder::shippedFile();
    std::shared_ptr<const maps::Gazetteer> table;
    const double loadMs = medianMilliseconds([&] { table = maps::GazetteerGeocoder(file).gazetteer(); });

    // Points in boxes over the lands where places are densest, and anywhere on the globe (mostly sea).
    struct Box {
        double south, north, west, east;
    };
    const Box boxes[] = {
        {35, 60, -10, 30}, {25, 49, -125, -67}, {10, 45, 70, 120}, {-10, 20, 95, 130}, {-90, 90, -180, 180}};
    std::mt19937 random(56);
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 20'000; ++i) {
        const Box& box = boxes[static_cast<std::size_t>(i) % std::size(boxes)];
        points.emplace_back(std::uniform_real_distribution<>(box.south, box.north)(random),
                            std::uniform_real_distribution<>(box.west, box.east)(random));
    }
    const maps::GazetteerGeocoder geocoder(file);
    geocoder.gazetteer();
    std::vector<double> times;
    std::size_t found = 0;
    for (const auto& [lat, lon] : points) {
        const double start = nowMs();
        found += geocoder.reverseGeocode(lat, lon, {}).size();
        times.push_back((nowMs() - start) * 1000);
    }
    if (found == 0) throw std::runtime_error("no look-up found a place");
    double totalUs = 0;
    for (const double us : times) totalUs += us;
    std::printf("places load_ms=%s lookup_us=%s lookup_p99_us=%s table_mb=%s\n",
                base::formatted("%.1f", loadMs).c_str(),
                base::formatted("%.2f", totalUs / static_cast<double>(times.size())).c_str(),
                base::formatted("%.1f", percentile(times, 0.99)).c_str(),
                base::formatted("%.1f", static_cast<double>(table->memoryBytes()) / (1 << 20)).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int status = 0;
    try {
        int rides = kRides;
        std::optional<fs::path> project;
        for (int i = 1; i < argc; ++i) {
            const std::string_view argument = argv[i];
            if (argument == "--rides" && i + 1 < argc) {
                rides = std::max(1, std::atoi(argv[++i]));
            } else if (!argument.starts_with("--") && !project) {
                project = fs::path(argument);
            } else {
                std::fprintf(stderr, "usage: bench-publish PROJECT.json | --rides N\n");
                return 2;
            }
        }
        const bench::TemporaryFolder folder("bench-publish");
        const fs::path file = project ? fs::absolute(*project) : generateProject(folder.path(), rides);
        measure(file, folder.path());
        measurePlaces();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-publish: %s\n", error.what());
        status = 1;
    }
    WorkPools::stopAll();
    if (!WorkPools::waitForDone(5)) std::fprintf(stderr, "bench-publish: work still running at the end\n");
    return status;
}
