/*
 * Drives the export sheet through its real widgets: a test opens it over a model whose folders lie
 * in a scratch directory, clicks or presses keys, waits for the export to end, and compares what
 * the sheet says with what is on disk. The fixture stops and waits for running exports before its
 * folder goes away. A test can swap the writer before Export is clicked, which lets it hold an
 * export midway or occupy file names after the sheet has chosen one. The camera file is really
 * encoded, and ffprobe reads finished videos back to check them.
 */
#include "Export/Views/ExportSheet.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "Export/ExportJob.h"
#include "Export/ExportNames.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "RideEditor/EditorExport.h"
#include "Support/Command.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingDesktop.h"
#include "Support/Views/Alert.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/WaitFor.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using quarrow::testing::ScratchDirectory;
using ::testing::HasSubstr;
using testing::waitFor;

// The fields ffprobe prints of a video's first picture stream and its container, by name.
std::map<std::string, std::string> probe(const fs::path& file) {
    // The wrappers are turned off so that ffprobe prints bare name=value lines, which the loop
    // below can split without skipping section headers. The path is quoted because exported names
    // contain spaces.
    const std::string output = quarrow::testing::runCommand(
        "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,avg_frame_rate"
        ":format=duration -of default=noprint_wrappers=1 '" +
        file.string() + "'");
    std::map<std::string, std::string> fields;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        // Splits at the first equals sign and skips lines without one. A field ffprobe did not
        // print is absent from the map, so a test reading it with at() fails by exception instead
        // of comparing an empty string.
        if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

// Turns ffprobe's frame rate, printed as a fraction, into frames per second: "30000/1001" gives
// about 29.97.
double rate(const std::string& fraction) {
    const auto slash = fraction.find('/');
    return std::stod(fraction.substr(0, slash)) / std::stod(fraction.substr(slash + 1));
}

// Names only, without the folder, and sorted, because a directory is listed in no particular
// order. A folder that does not exist gives an empty list through the error code instead of an
// exception, so a test can ask about an exports folder that was never created.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

// Holds the exporter's first progress report until the export is stopped, so that a cancel always meets a
// running export; the test can report once more after the end, as a late report would.
struct Gate {
    std::mutex mutex;
    // The _any variant is needed because it can wait on a stop token. Nothing notifies it: the
    // stop request is what ends the wait.
    std::condition_variable_any stopped;
    std::function<void(double)> report;  // guarded by mutex

    // Wraps a real writer so that the export it runs pauses at its first progress above zero. The
    // result keeps a pointer to this gate, which therefore has to outlive the export; the fixture
    // sees to that by waiting for running exports in its destructor.
    ExportWriter around(ExportWriter writer) {
        return [this, writer](const BuiltComposition& built, const ExportPreset& preset, const fs::path& to,
                              const base::NumberedName& numbered, const std::function<void(double)>& progress,
                              std::stop_token stop) {
            {
                // The export stores the callback while the test may read it from its own thread in
                // reportLate, hence the lock. The copy stays callable after the writer has
                // returned.
                std::lock_guard lock(mutex);
                report = progress;
            }
            bool held = false;
            return writer(
                built, preset, to, numbered,
                [&](double fraction) {
                    // Passed on before the hold, so the sheet gets to show progress above zero.
                    // Tests wait for exactly that as the sign that the export is under way;
                    // holding first would leave them waiting.
                    progress(fraction);
                    // A report of zero goes through without a hold, since it would not satisfy a
                    // test that waits for progress above zero. After the one hold, later reports
                    // pass freely, so the writer can wind up once it is stopped.
                    if (held || fraction <= 0) return;
                    held = true;
                    std::unique_lock lock(mutex);
                    // The predicate is constantly false, so a spurious wake-up goes back to
                    // waiting and only a stop request lets the export continue. If the stop was
                    // requested already, the wait returns at once.
                    stopped.wait(lock, stop, [] { return false; });
                },
                stop);
        };
    }
    // Repeats the last export's callback after that export has ended. An export must have gone
    // through the gate first, or there is no callback to call.
    void reportLate(double fraction) {
        std::function<void(double)> late;
        {
            std::lock_guard lock(mutex);
            late = report;
        }
        // Called from another thread, as a report from a worker would be, and outside the lock, so
        // the callback cannot block on the gate. The join means the call has returned before the
        // test looks at the sheet.
        std::thread([&] { late(fraction); }).join();
    }
};

struct SheetFixture : testing::ModelFixture {
    // Declared before the other members, so it is destroyed after them; a wrapped writer holds a
    // pointer to it.
    Gate gate;
    ScratchDirectory dir;
    testing::RecordingDesktop desktop;
    QWidget window;
    // Does not own the sheet. It turns null when the sheet is destroyed, which is how tests see
    // that the sheet has really gone and is not merely hidden.
    QPointer<ExportSheet> sheet;

    SheetFixture() {
        // Keeps exports inside the scratch directory, where each fixture starts with no earlier
        // videos, so expected names and file counts hold.
        model.settings().setProjectsFolder(dir / "Projects");
        window.resize(900, 900);
        window.show();
    }
    // An export left running by a failed expectation must not outlive what it writes into.
    ~SheetFixture() {
        RunningWork::of(model).stopAll(WorkKind::videoExport);
        // Asking the work to stop is not enough: the members, the scratch directory among them,
        // are destroyed right after this body, so the count has to reach zero first.
        waitFor([&] { return RunningWork::of(model).count(WorkKind::videoExport) == 0; });
    }

    void open(ExportSubject subject) { sheet = openExportSheet(&window, model, std::move(subject), &desktop); }

    // The camera file's first two seconds (or all of it, when shorter) in the ride editor's clip export.
    std::shared_ptr<RideItem> openCameraClip(double seconds = 2) {
        auto item = addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
        item->setClipStart(0);
        // Keeps the clip's end inside the recording: a file of 1.5 seconds asked for 2 gives a
        // clip of 1.5. Tests take the expected length from the item, not from the argument.
        item->setClipEnd(std::min(seconds, item->ride()->duration()));
        // Comes after both trims, so the subject is built from a ride that already has its clip
        // range.
        open(clipExport(model, *item));
        return item;
    }

    // Finds a button by the title the user reads and skips hidden ones, so asking for a button the
    // sheet does not offer at the moment gives null. Visibility is taken relative to the sheet, so
    // it does not depend on the window being on screen.
    QPushButton* button(const QString& title) const {
        for (auto* button : sheet->findChildren<QPushButton*>())
            if (button->text() == title && button->isVisibleTo(sheet)) return button;
        return nullptr;
    }
    // Titles of the visible push buttons in the order the sheet's children are found; tests
    // compare that order too. Preset cards are not push buttons and stay out of the list.
    std::vector<QString> buttons() const {
        std::vector<QString> titles;
        for (auto* button : sheet->findChildren<QPushButton*>())
            if (button->isVisibleTo(sheet)) titles.push_back(button->text());
        return titles;
    }
    // Cards are looked up by object name, which is the preset's ID.
    QAbstractButton* card(const char* id) const { return sheet->findChild<QAbstractButton*>(id); }
    // The first label whose text starts with the prefix decides, even if it is hidden and a later
    // one would match as well. Matching a prefix lets a test leave out the rest of a long line.
    bool shows(const QString& prefix) const {
        for (auto* label : sheet->findChildren<QLabel*>())
            if (label->text().startsWith(prefix)) return label->isVisibleTo(sheet);
        return false;
    }
    QProgressBar* bar() const { return sheet->findChild<QProgressBar*>(); }
    // Does nothing unless the environment variable is set, so ordinary runs write no pictures.
    void snapshot(const char* name) const {
        // Set OLVARA_SHEET_SNAPSHOTS to a folder to look at the sheet as the test leaves it.
        if (const char* folder = std::getenv("OLVARA_SHEET_SNAPSHOTS"))
            sheet->grab().save(QString::fromStdString((fs::path(folder) / name).string()), "PNG");
    }
};

// A subject for tests of the sheet itself. The duration is just a number for the length, size and
// limit texts; starting an export makes the builder throw, so no video can come of it.
ExportSubject nothingToExport(double duration) {
    return {
        "Nothing · clip 0:00–0:01",
        duration,
        "Nothing",
        [](const ExportPreset&, std::stop_token) -> BuiltComposition { throw std::runtime_error("nothing to export"); },
        {}};
}

TEST(ExportSheet, OpensOnTheTimelinesPresetAndChoosesAnotherWithItsWarning) {
    SheetFixture f;
    f.model.setPresetID("youtube-4k");
    // 200 seconds is chosen to pass the 3:00 limit checked further down: it reads as 3:20.0, 20
    // seconds too long for that preset.
    f.open(nothingToExport(200));
    ASSERT_TRUE(f.sheet);
    EXPECT_TRUE(f.sheet->isVisible());
    EXPECT_EQ(f.sheet->windowModality(), Qt::WindowModal);
    EXPECT_GE(f.sheet->width(), 620);
    EXPECT_TRUE(f.card("youtube-4k")->isChecked());
    EXPECT_TRUE(f.shows(QStringLiteral("3840\u00d72160 \u00b7 up to 60 fps \u00b7 HEVC 45 Mbps")));
    // The size follows from the bit rate: 45 Mbps for 200 seconds is 9000 megabits, or 1125 MB,
    // and the other 8 MB is what 320 kbps of sound takes in the same time.
    EXPECT_TRUE(f.shows(QStringLiteral("Length 3:20.0 \u00b7 about 1133 MB")));
    EXPECT_EQ(f.buttons(), (std::vector<QString>{"Cancel", "Export"}));

    QTest::mouseClick(f.card("youtube-shorts"), Qt::LeftButton);
    EXPECT_EQ(f.sheet->presetID(), "youtube-shorts");
    EXPECT_TRUE(f.card("youtube-shorts")->isChecked());
    EXPECT_FALSE(f.card("youtube-4k")->isChecked());
    EXPECT_TRUE(f.shows(QStringLiteral("YouTube Shorts 9:16 allows up to 3:00.")));
    // The warning belongs to the chosen preset, so choosing one without that limit has to take it
    // away again, not just leave the old text standing.
    QTest::mouseClick(f.card("instagram-square"), Qt::LeftButton);
    EXPECT_FALSE(f.shows(QStringLiteral("YouTube Shorts 9:16 allows up to 3:00.")));
    EXPECT_EQ(f.model.presetID(), "youtube-4k") << "the timeline's preset is not the sheet's to change";

    // A never-saved project exports into "Untitled" in the projects folder.
    const auto* folder = f.sheet->findChild<ElidedLabel*>();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->text().toStdString(), homeAbbreviated(f.dir / "Projects" / "Untitled" / "exports"));

    // With no export running, Escape closes the sheet without a question. The pointer turns null
    // once the sheet is destroyed, hence the wait.
    QTest::keyClick(f.sheet, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return f.sheet.isNull(); }));
}

TEST(ExportSheet, APresetThatIsNoLongerBuiltInShowsTheDefaultWithNoCardChosen) {
    SheetFixture f;
    f.model.setPresetID("vimeo-8k");
    f.open(nothingToExport(10));
    // The cards are the abstract buttons that are not push buttons. With an ID no preset has, none
    // of them may look chosen, although the details below describe 1920×1080.
    for (auto* card : f.sheet->findChildren<QAbstractButton*>())
        if (!qobject_cast<QPushButton*>(card)) {
            EXPECT_FALSE(card->isChecked()) << card->objectName().toStdString();
        }
    EXPECT_TRUE(f.shows(QStringLiteral("1920\u00d71080 \u00b7 up to 60 fps \u00b7 H264 16 Mbps \u00b7 AAC 320 kbps")));
}

// The camera file, exported for real with the smallest preset and read back by ffprobe; what it should hold
// comes from the file, so another camera file in the fixtures does as well.
TEST(ExportSheet, ExportsTheClipAndASecondExportTakesTheNextName) {
    SheetFixture f;
    f.model.setPresetID("instagram-square");
    const auto item = f.openCameraClip();
    const ExportPreset preset = *ExportPreset::named("instagram-square");
    // Taken from the item after its end was held to the recording, so the duration check further
    // down also suits a camera file shorter than two seconds.
    const double seconds = item->clipEnd() - item->clipStart();
    f.snapshot("export-before.png");

    QTest::mouseClick(f.button("Export"), Qt::LeftButton);
    // Checked with no wait: the click itself has to put the sheet into its exporting state, or a
    // second click could start another export.
    EXPECT_TRUE(f.sheet->isExporting());
    EXPECT_EQ(RunningWork::of(f.model).count(WorkKind::videoExport), 1u);
    EXPECT_EQ(f.buttons(), std::vector<QString>{"Cancel export"});
    EXPECT_FALSE(f.card("youtube-1080p")->isEnabled());
    QTest::mouseClick(f.card("youtube-1080p"), Qt::LeftButton);
    EXPECT_EQ(f.sheet->presetID(), "instagram-square");
    // Neither Escape nor closing the window ends the sheet while it exports: each asks whether to stop it.
    for (const auto& leave : std::vector<std::function<void()>>{[&] { QTest::keyClick(f.sheet, Qt::Key_Escape); },
                                                                [&] { f.sheet->close(); }}) {
        leave();
        ASSERT_TRUE(f.sheet->stopQuestion());
        // Button 0 is Keep Exporting, as the titles in the cancel test show. The question must be
        // gone before the next way of leaving is tried, or that one would find the old question
        // instead of raising its own.
        f.sheet->stopQuestion()->press(0);
        ASSERT_TRUE(waitFor([&] { return !f.sheet->stopQuestion(); }));
        EXPECT_TRUE(f.sheet && f.sheet->isVisible());
    }
    EXPECT_TRUE(f.sheet->isExporting());
    // Strictly between the ends, so the bar is examined while the video is being written and not
    // before or after.
    ASSERT_TRUE(waitFor([&] { return f.sheet->progress() > 0.0 && f.sheet->progress() < 1.0; }));
    EXPECT_TRUE(f.bar()->isVisibleTo(f.sheet));
    f.snapshot("export-during.png");

    ASSERT_TRUE(waitFor([&] { return !f.sheet->isExporting(); }, 120));
    const fs::path first = f.sheet->folder() / (item->ride()->name() + " \u2013 Instagram Square 1x1.mp4");
    ASSERT_EQ(f.sheet->error(), std::nullopt);
    EXPECT_EQ(f.sheet->outputFile(), first);
    // A finished export leaves its progress at 1, while a cancelled or failed one clears it; the
    // other tests here check that side.
    EXPECT_EQ(f.sheet->progress(), 1.0);
    EXPECT_EQ(f.bar()->value(), 100);
    EXPECT_TRUE((RunningWork::of(f.model).count(WorkKind::videoExport) == 0));
    // Goes up by one for a finished video. After a cancel or a failure it stays at 0, as the tests
    // below expect.
    EXPECT_EQ(f.model.exportsRevision(), 1);
    EXPECT_EQ(f.buttons(), (std::vector<QString>{"Show in Folder", "Share\u2026", "Done", "Export"}));
    // The next export may take another preset; the written file stays shown until it starts.
    ASSERT_TRUE(f.card("youtube-1080p")->isEnabled());
    QTest::mouseClick(f.card("youtube-1080p"), Qt::LeftButton);
    EXPECT_EQ(f.sheet->presetID(), "youtube-1080p");
    EXPECT_EQ(f.sheet->outputFile(), first);
    // Back to the first preset, because the second export needs the same base name to run into the
    // first file and take the number 2.
    QTest::mouseClick(f.card("instagram-square"), Qt::LeftButton);
    EXPECT_EQ(f.sheet->presetID(), "instagram-square");
    f.snapshot("export-after.png");

    const auto fields = probe(first);
    EXPECT_EQ(fields.at("codec_name"), "h264");
    EXPECT_EQ(fields.at("width"), std::to_string(preset.width));
    EXPECT_EQ(fields.at("height"), std::to_string(preset.height));
    const double frameRate = rate(fields.at("avg_frame_rate"));
    EXPECT_LE(frameRate, preset.maxFPS + 0.01);
    // The encoded length is a whole number of frames, so it may miss the clip's length by up to
    // one frame, plus a millisecond for rounding. At 30 fps that allows about 0.034 seconds.
    EXPECT_NEAR(std::stod(fields.at("duration")), seconds, 1 / frameRate + 1e-3);

    QTest::mouseClick(f.button("Show in Folder"), Qt::LeftButton);
    QTest::mouseClick(f.button("Share\u2026"), Qt::LeftButton);
    // The desktop double notes each request as text, so both the action and the exact file can be
    // compared, and in order.
    EXPECT_EQ(f.desktop.calls, (std::vector<std::string>{"reveal " + first.string(), "share " + first.string()}));

    QTest::mouseClick(f.button("Export"), Qt::LeftButton);
    // Starting an export withdraws the previous result at once, so the sheet does not offer the
    // old file as the new one.
    EXPECT_EQ(f.sheet->outputFile(), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !f.sheet->isExporting(); }, 120));
    const fs::path second = f.sheet->folder() / (item->ride()->name() + " \u2013 Instagram Square 1x1 2.mp4");
    EXPECT_EQ(f.sheet->outputFile(), second);
    // Exactly these two files: the first was not replaced, and no part file was left beside them.
    EXPECT_THAT(filesIn(f.sheet->folder()), ::testing::UnorderedElementsAre(first.filename(), second.filename()));
    EXPECT_EQ(f.model.exportsRevision(), 2);

    QTest::mouseClick(f.button("Done"), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return f.sheet.isNull(); }));
}

// Another editor's untitled project chose the same free name in the folder both write and finished first: its
// video stays whole, and this export takes the next free name and shows that one.
TEST(ExportSheet, AVideoFinishedUnderTheNameMeanwhileStaysAndTheExportTakesTheNextName) {
    SheetFixture f;
    f.model.setPresetID("instagram-square");
    const auto item = f.openCameraClip(1);
    const std::string name = item->ride()->name() + " \u2013 Instagram Square 1x1";
    f.sheet->setWriterForTesting([](const BuiltComposition& built, const ExportPreset& preset, const fs::path& to,
                                    const base::NumberedName& numbered, const std::function<void(double)>& progress,
                                    std::stop_token stop) {
        // Runs after the sheet has chosen the name and before the real exporter starts, so the
        // sheet saw the name as free and finds it taken at the end. With the plain name and number
        // 2 both occupied, the video has to land on number 3.
        base::writeFileAtomically(to, "the other editor's video");
        base::writeFileAtomically(numberedPath(to, 2), "an earlier export");
        return exporterWriter()(built, preset, to, numbered, progress, stop);
    });
    QTest::mouseClick(f.button("Export"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !f.sheet->isExporting(); }, 120));
    ASSERT_EQ(f.sheet->error(), std::nullopt);
    const fs::path folder = f.sheet->folder();
    // Compared whole, not printed: a video in its place would fill the log.
    EXPECT_TRUE(base::readFile(folder / (name + ".mp4")) == "the other editor's video");
    EXPECT_TRUE(base::readFile(folder / (name + " 2.mp4")) == "an earlier export");
    EXPECT_EQ(f.sheet->outputFile(), folder / (name + " 3.mp4"));
    EXPECT_EQ(probe(folder / (name + " 3.mp4")).at("codec_name"), "h264");
    EXPECT_EQ(filesIn(folder).size(), 3u) << "no part file stays";
}

// Cancelled while the exporter is at work: no file and no part file stay, and the sheet is as before the
// export; a report the exporter made just before it stopped, arriving after the end, changes nothing. Escape asks
// whether to stop it, rather than offering to quit the editor, and its Stop Export stops it the same way.
TEST(ExportSheet, CancelLeavesNoFileAndFreesTheCardsEvenWhenAReportComesLate) {
    const struct {
        const char* name;
        std::function<void(SheetFixture&)> stop;
    } ways[] = {
        {"Cancel export", [](SheetFixture& f) { QTest::mouseClick(f.button("Cancel export"), Qt::LeftButton); }},
        {"Escape, then Stop Export",
         [](SheetFixture& f) {
             QTest::keyClick(f.sheet, Qt::Key_Escape);
             // A guarded pointer, because pressing a button ends the question. A failed assertion
             // in here leaves just this lambda; the wait for the export's end in the loop then
             // fails too, since the gate holds until a stop.
             const QPointer<Alert> question = f.sheet->stopQuestion();
             ASSERT_TRUE(question);
             EXPECT_EQ(question->text(), QStringLiteral("Stop the export?"));
             EXPECT_EQ(question->printedTitles(), (QStringList{"Keep Exporting", "Stop Export"}));
             QTest::keyClick(f.sheet, Qt::Key_Escape);
             EXPECT_EQ(f.sheet->stopQuestion(), question.data()) << "asked once";
             EXPECT_TRUE(f.sheet->isExporting()) << "asking stops nothing";
             // Button 1 is Stop Export. Pressing it has to reach the same stop request as the
             // Cancel export button.
             question->press(1);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        SheetFixture f;
        f.model.setPresetID("instagram-square");
        f.openCameraClip(10);
        // Has to be in place before Export is clicked, so that the export about to start runs
        // through the gate.
        f.sheet->setWriterForTesting(f.gate.around(exporterWriter()));
        QTest::mouseClick(f.button("Export"), Qt::LeftButton);
        // From here the exporter is held at its first report or about to be, so the stop below
        // cannot come after the video is finished.
        ASSERT_TRUE(waitFor([&] { return f.sheet->progress() > 0.0; }, 60));
        way.stop(f);
        ASSERT_TRUE(waitFor([&] { return !f.sheet->isExporting(); }, 60));

        f.gate.reportLate(0.5);
        QCoreApplication::sendPostedEvents();
        // Delivers whatever the late report queued for the main thread. Without this the checks
        // below could pass simply because the report had not arrived yet.
        QCoreApplication::processEvents();

        ASSERT_TRUE(f.sheet && f.sheet->isVisible());
        // Also holds when the folder was never created, since a folder that does not exist lists
        // as empty.
        EXPECT_EQ(filesIn(f.sheet->folder()), std::vector<fs::path>{});
        EXPECT_EQ(f.sheet->progress(), std::nullopt);
        EXPECT_EQ(f.sheet->error(), std::nullopt);
        EXPECT_FALSE(f.bar()->isVisibleTo(f.sheet));
        EXPECT_TRUE(f.card("youtube-1080p")->isEnabled());
        EXPECT_EQ(f.buttons(), (std::vector<QString>{"Cancel", "Export"}));
        EXPECT_TRUE((RunningWork::of(f.model).count(WorkKind::videoExport) == 0));
        EXPECT_EQ(f.model.exportsRevision(), 0);
        QTest::mouseClick(f.card("youtube-1080p"), Qt::LeftButton);
        EXPECT_EQ(f.sheet->presetID(), "youtube-1080p");
    }
}

TEST(ExportSheet, AFolderThatCannotTakeTheFileShowsTheError) {
    // Declared outside the loop, so it outlives each fixture and the export that fixture may still
    // be running.
    const ScratchDirectory dir;
    std::ofstream(dir / "a file") << "";
    fs::create_directory(dir / "read-only");
    fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    // The parent of this folder is an ordinary file, so the folder cannot be created by any user,
    // the superuser included.
    std::vector<fs::path> folders = {dir / "a file" / "exports"};
    // Permissions do not hold the superuser back.
    if (::geteuid() != 0) folders.push_back(dir / "read-only");
    for (const fs::path& folder : folders) {
        SCOPED_TRACE(folder);
        SheetFixture f;
        // Turns off the folder per project, so the sheet uses the exports folder set on the next
        // line.
        f.model.settings().setExportsPerProject(false);
        f.model.settings().setExportsFolder(folder);
        f.model.setPresetID("instagram-square");
        f.openCameraClip();
        QTest::mouseClick(f.button("Export"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !f.sheet->isExporting(); }, 60));
        ASSERT_TRUE(f.sheet->error());
        EXPECT_THAT(*f.sheet->error(), HasSubstr(folder.string()));
        EXPECT_TRUE(f.shows(QString::fromStdString(*f.sheet->error())));
        EXPECT_EQ(f.sheet->progress(), std::nullopt);
        EXPECT_EQ(f.sheet->outputFile(), std::nullopt);
        EXPECT_TRUE(f.card("youtube-1080p")->isEnabled());
        EXPECT_EQ(f.buttons(), (std::vector<QString>{"Cancel", "Export"}));
        EXPECT_TRUE((RunningWork::of(f.model).count(WorkKind::videoExport) == 0));
        EXPECT_EQ(f.model.exportsRevision(), 0);
        // Just one of the two folders ends in "exports", so the second round does not overwrite
        // the picture.
        if (folder.filename() == "exports") f.snapshot("export-error.png");
    }
    fs::permissions(dir / "read-only", fs::perms::owner_all);
}

TEST(ExportSheet, ReturnExportsAndAFailureOfTheBuilderIsShown) {
    SheetFixture f;
    f.open(nothingToExport(1));
    // Return does what a click on Export does. The builder then throws, and the text of its
    // exception becomes the sheet's error word for word.
    QTest::keyClick(f.sheet, Qt::Key_Return);
    EXPECT_TRUE(f.sheet->isExporting());
    ASSERT_TRUE(waitFor([&] { return !f.sheet->isExporting(); }));
    EXPECT_EQ(f.sheet->error(), "nothing to export");
    EXPECT_TRUE(f.shows(QStringLiteral("nothing to export")));
    f.sheet->close();
    EXPECT_TRUE(waitFor([&] { return f.sheet.isNull(); }));
}

// A ride whose file another recording was copied over exported that recording under the ride's trims, speed and
// map. Judged on the export's worker, it is set aside as kept, the rider is told, and nothing is written; a file that
// only changed its stamp is the same recording and exports.
TEST(ExportSheet, ARideWhoseFileAnotherRecordingOverwroteIsNotExportedUnderItsEdits) {
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another recording" : "the same, touched");
        SheetFixture f;
        ProjectSession::of(f.model);
        f.model.setPresetID("instagram-square");
        const fs::path file = f.dir / "GX010045.MP4";
        quarrow::testing::CameraChapter made;
        made.seconds = 2;
        made.rate = "25";
        quarrow::testing::writeCameraChapter(file, made);
        auto item = f.addRide(Ride::load({file}));
        // The ride is let go of further down and may leave the model, so the checks after the
        // export look it up by ID.
        const base::Uuid id = item->id();
        item->setClipStart(0);
        item->setClipEnd(1);
        f.open(clipExport(f.model, *item));
        item.reset();
        if (another) {
            // The second recording has the same length and rate and starts 600 seconds, or ten
            // minutes, later in the day. Length alone therefore cannot tell the two apart.
            made.firstSecondOfDay += 600;
            const fs::path other = f.dir / "other.mp4";
            quarrow::testing::writeCameraChapter(other, made);
            // Copied over the same path after the sheet was opened, so the ride's reference to its
            // file still leads somewhere, but to other contents.
            fs::copy_file(other, file, fs::copy_options::overwrite_existing);
        } else {
            // Moves the time stamp five seconds on and leaves the contents alone. A check that
            // went by the stamp would wrongly refuse this export.
            fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
        }

        QTest::mouseClick(f.button("Export"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !f.sheet->isExporting(); }, 120));
        if (!another) {
            EXPECT_EQ(f.sheet->error(), std::nullopt);
            EXPECT_TRUE(f.sheet->outputFile() && fs::exists(*f.sheet->outputFile()));
            EXPECT_NE(f.model.item(id), nullptr);
            continue;
        }
        EXPECT_THAT(f.sheet->error().value_or(""), HasSubstr("the video was not exported"));
        EXPECT_EQ(f.sheet->outputFile(), std::nullopt);
        EXPECT_TRUE(filesIn(f.sheet->folder()).empty());
        // The ride may leave the model a little after the export ends, so this waits instead of
        // checking once.
        ASSERT_TRUE(waitFor([&] { return f.model.item(id) == nullptr; }));
        EXPECT_TRUE(f.model.leftOutIDs().contains(id)) << "kept as when its file is missing";
        EXPECT_EQ(f.model.errorTitle(), "A ride's file changed");
        EXPECT_THAT(f.model.errorMessage().value_or(""), HasSubstr("GX010045.MP4"));
    }
}

}  // namespace
}  // namespace quarrow::app
