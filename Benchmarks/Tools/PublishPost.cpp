// publish-post CAMERA_FILE... --platform <platform> [--template <text template>] [--imperial]
//
// Loads the chapter files as one ride, computes its facts over the whole ride and prints the post that the
// platform's default templates (or the given text template) make from them, as "post.txt" holds it, in the
// current locale and time zone, metric unless --imperial; then one line
//   facts: distance=<m> moving=<s> ride=<s> top=<m/s> gain=<m> loss=<m>
// with "-" for a fact that is unset. The platform is its stored text ("youtube", "youtubeShorts", ...).

#include "QuarrowKit/Publish/PublishPost.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Publish/PublishField.h"
#include "QuarrowKit/Publish/PublishTemplate.h"
#include "QuarrowKit/Publish/RideFacts.h"
#include "QuarrowKit/Publish/RouteStats.h"
#include "QuarrowKit/Publish/VideoChapter.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quarrow;

// The platform given here is a placeholder, as parse either replaces it or throws. An unset text
// template means that the platform's own is kept.
struct Options {
    std::vector<std::filesystem::path> files;
    PublishPlatform platform = PublishPlatform::youtube;
    std::optional<std::string> textTemplate;
    PublishUnits units = PublishUnits::metric;
};

// Reports bad arguments by throwing, so they end in main's handler with exit code 1. When an
// option is repeated, the last one counts.
Options parse(int argc, char** argv) {
    Options options;
    // Kept apart from the options' platform, which has a default, so that a missing `--platform`
    // can be told from a chosen one.
    std::optional<PublishPlatform> platform;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Takes the next argument and moves the loop's index past it: with `--platform` at 2 it
        // returns argument 3, and the loop goes on at 4. `argument` still views the option's own
        // text, so the error names the option.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(std::string(argument) + " needs a value");
            return argv[++i];
        };
        if (argument == "--platform") {
            const auto text = value();
            platform = base::fromStoredText<PublishPlatform>(text);
            if (!platform) throw std::invalid_argument("no platform is stored as \"" + text + "\"");
        } else if (argument == "--template") {
            options.textTemplate = value();
        } else if (argument == "--imperial") {
            options.units = PublishUnits::imperial;
        } else {
            options.files.emplace_back(argument);
        }
    }
    if (options.files.empty() || !platform) throw std::invalid_argument("camera files and --platform are needed");
    options.platform = *platform;
    return options;
}

// Gathers the facts over one range, 0 to the ride's duration. A sensor or motion lane the ride
// lacks leaves its fields unset instead of zero.
RideFacts factsOf(const Ride& ride) {
    // A list of one range, because the calls for the extras and lanes take several; the route's
    // stats take the single range itself.
    const std::vector<ClosedRange> whole = {{0, ride.duration()}};
    RideFacts facts;
    facts.date = ride.startDate();
    facts.add(stats(*ride.series(), whole.front()));
    facts.videoLength = ride.duration();
    // The chapter files were joined into one ride, so three files still count as one clip.
    facts.clips = 1;
    facts.camera = RideFacts::cameraName(ride.telemetry().deviceName);
    facts.rideName = ride.name();
    const auto& extras = ride.extras();
    if (const auto power = stats(extras, ActivityMetric::power, whole)) {
        facts.avgPower = power->average;
        facts.maxPower = power->max;
    }
    if (const auto heart = stats(extras, ActivityMetric::heartRate, whole)) {
        facts.avgHeartRate = heart->average;
        facts.maxHeartRate = heart->max;
    }
    if (const auto cadence = stats(extras, ActivityMetric::cadence, whole)) facts.avgCadence = cadence->average;
    if (const auto temperature = stats(extras, ActivityMetric::temperature, whole)) {
        facts.temperature = temperature->average;
    }
    if (const auto lean = extras.motion.find(DataLaneKind::lean); lean != extras.motion.end()) {
        facts.maxLean = largest(lean->second, whole);
    }
    if (const auto g = extras.motion.find(DataLaneKind::gForce); g != extras.motion.end()) {
        facts.peakG = largest(g->second, whole);
    }
    return facts;
}

// Keeps an unset fact apart from a measured zero: with "%.0f", 0 gives "0" and no value gives "-".
// The format must take exactly one double.
std::string figure(const std::optional<double>& value, const char* format) {
    return value ? base::formatted(format, *value) : "-";
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const auto options = parse(argc, argv);
        const auto ride = Ride::load(options.files);
        const auto facts = factsOf(*ride);

        // The clip is named after the first file but spans the duration of the whole ride, later
        // chapters included.
        PublishPost post(ride->name(), options.platform,
                         PublishPost::Source::clip(options.files.front().string(), 0, ride->duration()));
        // Units and template must be set before fieldValues reads the post. Only the text template
        // can be replaced; the title keeps its own.
        post.units = options.units;
        if (options.textTemplate) post.textTemplate = *options.textTemplate;
        const auto values = fieldValues(post, facts, std::nullopt);
        const std::string title =
            hasTitle(post.platform) ? PublishTemplate::renderLine(post.titleTemplate, values) : std::string();
        // Written with fputs because the post is free text: a "%" in it would be read as a format
        // by printf. Rendering is complete before this first output, so an earlier failure leaves
        // stdout empty.
        std::fputs(post.plainText(title, PublishTemplate::render(post.textTemplate, values), values).c_str(), stdout);

        // Read from the facts and not from the post, so `--imperial` doesn't change this line. The
        // top speed keeps two decimals because whole metres per second would be steps of 3.6 km/h.
        std::printf("facts: distance=%s moving=%s ride=%s top=%s gain=%s loss=%s\n",
                    figure(facts.distance, "%.0f").c_str(), figure(facts.movingTime, "%.0f").c_str(),
                    figure(facts.rideTime, "%.0f").c_str(), figure(facts.topSpeed, "%.2f").c_str(),
                    figure(facts.elevationGain, "%.0f").c_str(), figure(facts.elevationLoss, "%.0f").c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "publish-post: %s\n", error.what());
        return 1;
    }
}
