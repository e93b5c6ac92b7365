/*
 * Times the opening of a photo in the editor, from making the view to the first picture its player
 * view holds, and prints the median of the runs. It can also generate a photo to measure, with
 * ffmpeg drawing a PNG and heif-enc turning that into a HEIC.
 */
#include "RideEditorPhoto.h"

#include "AppBench.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "Inspectors/PhotoPreview.h"
#include "Inspectors/Views/PhotoEditorView.h"
#include "Measure.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Project/Photo.h"
#include "Support/Command.h"
#include "Support/Scheduler.h"
#include "Support/Views/PlayerView.h"
#include "Support/Views/PreviewArea.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace quarrow::bench {

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 5;

std::string quoted(const fs::path& path) {
    std::string text = "'";
    // A single quote can't stand inside a single-quoted shell word, so each one closes the word,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

}  // namespace

fs::path generatedHeic(const fs::path& folder) {
    const fs::path png = folder / "generated-12mp.png";
    const fs::path heic = folder / "generated-12mp.heic";
    testing::runCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=4000x3000 -frames:v 1 " + quoted(png));
    testing::runCommand("heif-enc -q 80 " + quoted(png) + " -o " + quoted(heic) + " > /dev/null");
    return heic;
}

void benchPhotoEditor(const fs::path& file) {
    const TemporaryFolder folder("bench-ride-editor-photo");
    app::TimerScheduler scheduler;
    MemoryStore store;
    app::AppModel model(scheduler, store);

    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        const fs::path copy = folder.path() / ("photo-" + std::to_string(run) + file.extension().string());
        fs::copy_file(file, copy);
        // Loaded before the clock starts, so the cost of `Photo::load` stays out of the figure.
        auto item = std::make_shared<app::PhotoItem>(Photo::load(copy));
        model.setPhotos({item});

        const double start = nowMs();
        app::PhotoEditorView view(model, item, {});
        view.resize(1280, 700);
        view.show();
        const app::PlayerView* picture = view.previewArea()->playerView();
        // A failed build ends the wait too, and its error is thrown below.
        runUntil([&] { return picture->currentFrame() != nullptr || view.preview().buildError(); },
                 "the photo's first picture");
        if (view.preview().buildError()) throw std::runtime_error(*view.preview().buildError());
        times.push_back(nowMs() - start);
        view.hide();
        // Lets the build finish before the view is destroyed, so it can't run on into the next
        // timed run.
        runUntil([&] { return !view.preview().building(); }, "a quiet photo editor");
    }
    std::puts(base::formatted("photo first_frame_ms=%.0f", percentile(times, 0.5)).c_str());
    std::fflush(stdout);
}

}  // namespace quarrow::bench
