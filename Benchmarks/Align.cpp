// bench-align: lines an activity up with a clip and prints two lines,
//   align offset=<s> method=<method> score=<score or -> ms=<ms>        (or: align none ms=<ms>)
//   search offset=<s> method=<method> score=<score> margin=<margin or -> ms=<ms>   (or: search none ms=<ms>)
// the first for the clip's own clock refined by its data, the second for the search over the whole activity
// without a clock. The times are medians of repeated calls on the camera signal, which is made once.
//
//   bench-align CAMERA_FILE... --activity ACTIVITY_FILE
//       one ride of the camera's chapter files, in the order given, and an activity file;
//   bench-align CAMERA_FILE... --activity-from-camera SECONDS
//       the activity a bike computer started SECONDS before the camera would have recorded: the camera's own
//       GPS as a GPX file (written to a temporary folder and read back), so that the align line must give
//       that offset;
//   bench-align --synthetic-hour
//       a made-up one-hour activity and a 10-minute clip cut out of it at 1234 s, whose camera clock (the
//       file's date, the costliest case: every time zone is tried) is 137 s off.
#include "Measure.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"
#include "QuarrowKit/Rides/Analysis/SyntheticOuting.h"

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

std::string scoreText(const std::optional<double>& value) {
    return value ? base::formatted("%.3f", *value) : std::string("-");
}

void measure(const Ride& ride, const Activity& activity) {
    const auto camera = ActivityAligner::signal(ride, 0);
    std::optional<ActivityAlignment> placed;
    const double alignMs = bench::medianMilliseconds([&] { placed = ActivityAligner::align(camera, activity); });
    if (placed) {
        std::printf("%s\n", base::formatted("align offset=%.1f method=%s score=%s ms=%.2f", placed->offset,
                                            base::storedText(placed->method), scoreText(placed->score), alignMs)
                                .c_str());
    } else {
        std::printf("%s\n", base::formatted("align none ms=%.2f", alignMs).c_str());
    }
    std::optional<ActivityAlignment> found;
    const double searchMs = bench::medianMilliseconds([&] { found = ActivityAligner::search(camera, activity); });
    if (found) {
        std::printf("%s\n", base::formatted("search offset=%.1f method=%s score=%s margin=%s ms=%.2f", found->offset,
                                            base::storedText(found->method), scoreText(found->score),
                                            scoreText(found->margin), searchMs)
                                .c_str());
    } else {
        std::printf("%s\n", base::formatted("search none ms=%.2f", searchMs).c_str());
    }
}

// The ride's own GPS as a GPX track whose first point lies `lead` seconds before the clip, at the first fix.
Activity activityFromCamera(const Ride& ride, double lead) {
    const Telemetry& telemetry = ride.telemetry();
    if (!telemetry.utcAtZero || telemetry.gps.empty()) throw std::runtime_error("the camera has no GPS time");
    const auto point = [&](const GPSPoint& p, base::Date date) {
        std::string text = base::formatted("<trkpt lat=\"%.8f\" lon=\"%.8f\"><ele>%.2f</ele><time>%s</time>", p.lat,
                                           p.lon, p.alt, base::formatISO8601(date, 3));
        if (p.speed) text += base::formatted("<speed>%.3f</speed>", *p.speed);
        return text + "</trkpt>\n";
    };
    std::string gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"bench-align\"><trk><trkseg>\n";
    GPSPoint start = telemetry.gps.front();
    start.speed = 0;
    gpx += point(start, *telemetry.utcAtZero - lead);
    for (const GPSPoint& p : telemetry.gps) gpx += point(p, *telemetry.utcAtZero + p.time);
    gpx += "</trkseg></trk></gpx>\n";
    const bench::TemporaryFolder folder("bench-align");
    const auto path = folder.path() / "camera.gpx";
    base::writeFileAtomically(path, gpx);
    return ActivityFile::load(path);
}

int usage() {
    std::fprintf(stderr,
                 "usage: bench-align CAMERA_FILE... (--activity ACTIVITY_FILE | --activity-from-camera SECONDS)\n"
                 "       bench-align --synthetic-hour\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> cameraFiles;
    std::optional<std::filesystem::path> activityFile;
    std::optional<double> lead;
    bool syntheticHour = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--synthetic-hour") {
            syntheticHour = true;
        } else if (argument == "--activity" && i + 1 < argc) {
            activityFile = argv[++i];
        } else if (argument == "--activity-from-camera" && i + 1 < argc) {
            lead = base::parseNumber(argv[++i]);
            if (!lead) return usage();
        } else if (argument.starts_with("--")) {
            return usage();
        } else {
            cameraFiles.emplace_back(argument);
        }
    }
    try {
        if (syntheticHour) {
            const testing::SyntheticOuting outing(3600, 2024);
            const auto ride = outing.ride(testing::ClipRecording::at(1234).cameraClockOff(137));
            measure(*ride, outing.activity());
        }
        if (!cameraFiles.empty()) {
            if (activityFile.has_value() == lead.has_value()) return usage();
            const auto ride = Ride::load(cameraFiles);
            measure(*ride, activityFile ? ActivityFile::load(*activityFile) : activityFromCamera(*ride, *lead));
        } else if (!syntheticHour) {
            return usage();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-align: %s\n", error.what());
        return 1;
    }
    return 0;
}
