/*
 * Works the inspector's music controls and the model behind them against each other. Each test
 * builds a real section over a 30 s montage, changes the model or handles a widget, then reads the
 * other side: a model change has to show in the rows and labels, and a click, slider or drag has
 * to land in the model's music settings. Most songs are made in memory; one test goes through a
 * project on disk, to open it without its song's file and then bring the file back. The montage's
 * 30 s matter to several tests, because whether a song runs out is judged against them.
 */
#include "TimelineWorkspace/Views/MusicSection.h"

#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/TimelineSet.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/Fixtures.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/FormSection.h"
#include "TimelineWorkspace/MusicSectionRules.h"
#include "TimelineWorkspace/MusicWaveformStrip.h"
#include "TimelineWorkspace/Views/MusicWaveform.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

/// A song in memory: `seconds` long, with a beat every second from 0.5 s when `beat`, and a rising
/// loudness envelope.
MusicBed song(double seconds, bool beat = true) {
    // The name shown by the section comes from the file name in this path, without its extension.
    // Nothing in this helper creates the file.
    MusicBed bed;
    bed.url = "/music/Long Road.mp3";
    bed.duration = seconds;
    if (beat) {
        bed.analysis.bpm = 60;
        // For 3 s the beats are 0.5, 1.5 and 2.5; one that would fall at or past the end is left
        // out.
        for (int k = 0; 0.5 + k < seconds; ++k) bed.analysis.beats.push_back(0.5 + k);
    }
    // Twenty values a second, climbing from 0 to 1 within each second and then starting over.
    for (int i = 0; i < static_cast<int>(seconds * 20); ++i)
        bed.analysis.envelope.push_back(static_cast<float>(i % 20) / 19.0f);
    return bed;
}

using testing::clipOf;

/// The application's look, set before any widget is made, as the program does.
struct DarkLook {
    DarkLook() { Colors::useDarkLook(); }
};

/// The section in a 300 px wide inspector column, shown, over a 30 s montage of one ride.
struct Section : DarkLook, testing::ModelFixture {
    // Declared here, the window is destroyed before the model in the base class, so the section
    // goes while the model it was given still exists. The section is a child of the window and is
    // deleted with it.
    QWidget window;
    MusicSection* section;

    // DarkLook is the first base, so the look is in place before the window member is constructed.
    // The clip from 0 to 30 sets the montage's length, which the tests compare with songs of 20
    // and 40 s.
    Section() {
        const auto ride = addRide(60);
        model.setTimeline({clipOf(ride->id(), 0, 30)});
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(12, 10, 12, 12);
        section = new MusicSection(model, &window);
        column->addWidget(section);
        column->addStretch(1);
        window.resize(300, 480);
        window.show();
        // The drag test measures the strip's width, which is settled only once the window has been
        // laid out and exposed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Asks the form about the row, not the widget about itself, so a widget counts as shown by the
    // state of the row that holds it.
    bool shown(QWidget* row) const { return section->form()->isRowVisible(row); }
    std::string text(QLabel* label) const { return label->text().toStdString(); }
};

// One section goes through the rows in order, so each row also tests the change from the row
// before it. The last row is the one with a rule of its own: a loading song takes over the section
// only when there is no song yet. The song is 40 s against a 30 s montage, so no note about it
// running out gets in the way.
TEST(MusicSection, ShowsLoadingAddOrTheSongAndKeepsTheSongWhileAnotherLoads) {
    Section s;
    const struct Row {
        std::string name;
        bool song;
        bool loading;
        bool loadingShown;
        bool addShown;
        bool kindsShown;
    } rows[] = {
        {"empty", false, false, false, true, true},
        {"the first song loading", false, true, true, false, false},
        {"a song", true, false, false, false, false},
        {"a replacement loading", true, true, false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        s.model.setMusic(row.song ? std::optional<MusicBed>(song(40)) : std::nullopt);
        s.model.setMusicLoading(row.loading);
        EXPECT_EQ(s.shown(s.section->loadingRow()), row.loadingShown);
        EXPECT_EQ(s.shown(s.section->addButton()), row.addShown);
        // The same label also carries the notes on a song that runs out and on one kept without
        // its file, so being visible is not enough: the text has to be the one on file kinds.
        EXPECT_EQ(!s.section->note()->isHidden() && s.text(s.section->note()).starts_with("MP3, M4A, WAV or AIFF"),
                  row.kindsShown);
        // The slider sits inside a row widget along with its text, and the form knows only that
        // row, hence the parent.
        for (QWidget* songRow : {s.section->songRow(), static_cast<QWidget*>(s.section->waveform()),
                                 static_cast<QWidget*>(s.section->cutsPicker()),
                                 static_cast<QWidget*>(s.section->musicSlider()->parentWidget())})
            EXPECT_EQ(s.shown(songRow), row.song) << songRow->objectName().toStdString();
    }
}

// Adding and replacing raise the same signal and leave the choice to whoever listens; only
// removing changes the model directly. That is why the count goes from 1 to 2 on Replace while the
// song stays.
TEST(MusicSection, AddReplaceAndRemove) {
    Section s;
    QSignalSpy asked(s.section, &MusicSection::chooseMusic);
    QTest::mouseClick(s.section->addButton(), Qt::LeftButton);
    EXPECT_EQ(asked.count(), 1);

    s.model.setMusic(song(40));
    auto settings = s.model.musicSettings();
    // Set to something other than off, so that finding it off after the removal shows that
    // removing resets it.
    settings.snap = BeatSnap::beat;
    s.model.setMusicSettings(settings);
    const auto actions = s.section->menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text().toStdString(), "Replace…");
    EXPECT_EQ(actions[1]->text().toStdString(), "Remove");
    actions[0]->trigger();
    EXPECT_EQ(asked.count(), 2);
    EXPECT_TRUE(s.model.music()) << "replacing leaves the song to the chooser";
    actions[1]->trigger();
    EXPECT_FALSE(s.model.music());
    EXPECT_EQ(s.model.musicSettings().snap, BeatSnap::off);
    EXPECT_TRUE(s.shown(s.section->addButton()));
}

// A project whose song was not where it was opened to an empty "Add Music…" under an alert that only asked whether
// the drive was connected, though the project keeps the song with its settings. The alert says it is kept, the
// section names it and says how it comes back; put back and imported, it plays with its settings, and is the
// rider's again to remove.
TEST(MusicSection, ASongKeptWithoutItsFileIsNamedWithHowItComesBack) {
    namespace fs = std::filesystem;
    const quarrow::testing::ScratchDirectory scratch;
    // Only the path exists at first. Neither the folder nor the file is made until later in the
    // test, so opening the project finds no song there.
    const fs::path song = scratch / "card" / "Coast Road.wav";
    TimelineEntry main;
    main.id = ProjectDocument::firstTimelineID();
    main.name = "Main";
    main.music = MusicEntry{song.string(), std::nullopt, {}};
    // Both values differ from the 90% and 2.0 s a new song gets, so finding them after the import
    // proves they came from the project and are not defaults.
    main.music->settings.volume = 0.6;
    main.music->settings.fadeOut = 4;
    ProjectDocument document;
    document.timelines = std::vector<TimelineEntry>{main};
    document.activeTimelineID = main.id;
    const fs::path file = scratch / "Trip" / "Trip.json";
    fs::create_directories(file.parent_path());
    document.showing(main).write(file);

    Section s;
    bool opened = false;
    ASSERT_TRUE(ProjectSession::of(s.model).open(ProjectDocument::read(file), file, [&] { opened = true; }));
    // Opening ends in a callback, so the test lets events run until it has come. The flag is
    // captured by reference and has to outlive that wait.
    ASSERT_TRUE(testing::waitFor([&] { return opened; }));
    ASSERT_FALSE(s.model.music());
    EXPECT_EQ(s.model.errorMessage(), isolatedName("Coast Road.wav") +
                                          " isn't there. Is the SD card or drive connected? The project keeps it with "
                                          "its start, volume, ride-audio level and fades: they come back with it once "
                                          "it is where it was.");
    EXPECT_FALSE(s.shown(s.section->addButton()));
    ASSERT_TRUE(s.shown(s.section->missingRow()));
    // The row gives the name without the extension, while the alert above gives the full file
    // name; the tooltip carries the whole path.
    EXPECT_EQ(s.section->missingName()->text().toStdString(), "Coast Road");
    EXPECT_EQ(s.section->missingRow()->toolTip().toStdString(), homeAbbreviated(song));
    EXPECT_FALSE(s.section->note()->isHidden());
    EXPECT_EQ(s.text(s.section->note()), kMissingSongNote);
    EXPECT_FALSE(s.shown(s.section->songRow()));
    // Another song can take its place, as from "Add Music…".
    QSignalSpy asked(s.section, &MusicSection::chooseMusic);
    // This row has its own menu button with Replace alone, apart from the menu of a loaded song,
    // which has Remove as well.
    auto* menuButton = s.section->missingRow()->findChild<QToolButton*>();
    ASSERT_TRUE(menuButton && menuButton->menu());
    const auto actions = menuButton->menu()->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->text().toStdString(), "Replace\u2026");
    actions[0]->trigger();
    EXPECT_EQ(asked.count(), 1);

    // A real audio file goes to exactly the path the project stored. It comes in through the
    // ordinary import, and the settings below show that it was matched with the kept song.
    fs::create_directories(song.parent_path());
    fs::copy_file(testing::toneSong(), song);
    bool imported = false;
    MediaLibrary::of(s.model).importURLs({song}, false, [&] { imported = true; });
    ASSERT_TRUE(testing::waitFor([&] { return imported; }));
    ASSERT_TRUE(s.model.music());
    EXPECT_EQ(s.model.musicSettings().volume, 0.6);
    EXPECT_EQ(s.model.musicSettings().fadeOut, 4);
    EXPECT_FALSE(s.shown(s.section->missingRow()));
    EXPECT_TRUE(s.shown(s.section->songRow()));
    // The stored volume of 0.6 reaches the label too, not just the model.
    EXPECT_EQ(s.text(s.section->musicLevelText()), "Music 60%");
    // Removing has to forget the kept entry as well as the song. Otherwise the row naming the song
    // would return in place of the add button.
    s.section->menu()->actions()[1]->trigger();
    EXPECT_FALSE(s.model.music());
    EXPECT_FALSE(s.shown(s.section->missingRow()));
    EXPECT_TRUE(s.shown(s.section->addButton()));
}

// Checks both directions: first the labels for a new song's settings, then what each control
// writes, with each value different so that a control wired to another's setting would be caught.
TEST(MusicSection, ControlsShowAndWriteTheirOwnSetting) {
    Section s;
    s.model.setMusic(song(40));
    EXPECT_EQ(s.section->nameLabel()->text().toStdString(), "Long Road");
    EXPECT_EQ(s.text(s.section->detailsLabel()), "0:40 · 60 BPM");
    EXPECT_EQ(s.text(s.section->musicLevelText()), "Music 90%");
    EXPECT_EQ(s.text(s.section->rideAudioText()), "Ride audio 25%");
    EXPECT_EQ(s.text(s.section->fadeOutText()), "Fade out 2.0 s");
    EXPECT_TRUE(s.section->cutsPicker()->isEnabled());
    EXPECT_EQ(s.section->cutsPicker()->currentText().toStdString(), "Where I trimmed");

    // The sliders count in steps, not in the units stored: 400 and 750 thousandths become 0.4 and
    // 0.75, and 9 half seconds become 4.5 s.
    s.section->musicSlider()->setValue(400);
    s.section->rideAudioSlider()->setValue(750);
    s.section->fadeOutSlider()->setValue(9);
    // Qt emits activated for a choice by the user and not when code sets the index, so the test
    // emits it itself. Index 2 stands for cuts on the bar.
    Q_EMIT s.section->cutsPicker()->activated(2);
    const MusicSettings& settings = s.model.musicSettings();
    EXPECT_DOUBLE_EQ(settings.volume, 0.4);
    EXPECT_DOUBLE_EQ(settings.rideVolume, 0.75);
    EXPECT_DOUBLE_EQ(settings.fadeOut, 4.5);
    EXPECT_EQ(settings.snap, BeatSnap::bar);
    EXPECT_EQ(s.text(s.section->musicLevelText()), "Music 40%");
    EXPECT_EQ(s.text(s.section->rideAudioText()), "Ride audio 75%");
    EXPECT_EQ(s.text(s.section->fadeOutText()), "Fade out 4.5 s");

    // A song without a steady beat: no choice of cuts.
    s.model.setMusic(song(3, false));
    EXPECT_EQ(s.text(s.section->detailsLabel()), "0:03 · no steady beat");
    EXPECT_FALSE(s.section->cutsPicker()->isEnabled());
    EXPECT_EQ(s.section->cutsPicker()->toolTip().toStdString(), "No steady beat found in this song");
}

// What counts is the song left after its start offset, against the 30 s montage. A 20 s song falls
// short and a 40 s one does not, but started at 15 s it has 40 - 15 = 25 s left, and the note
// returns with 0:25.
TEST(MusicSection, TheNoteShowsWhileTheSongEndsBeforeTheMontage) {
    Section s;
    const auto noted = [&] { return !s.section->note()->isHidden() && !s.section->noteIcon()->isHidden(); };
    s.model.setMusic(song(20));
    EXPECT_TRUE(noted());
    EXPECT_EQ(s.text(s.section->note()), "The song runs out at 0:20; ride audio comes back up after that.");
    s.model.setMusic(song(40));
    EXPECT_FALSE(noted());
    // An offset leaves too little of the song.
    auto settings = s.model.musicSettings();
    settings.offset = 15;
    s.model.setMusicSettings(settings);
    EXPECT_TRUE(noted());
    EXPECT_EQ(s.text(s.section->note()), "The song runs out at 0:25; ride audio comes back up after that.");
    // The whole note fits its lines.
    QApplication::processEvents();
    EXPECT_GE(s.section->note()->height(), s.section->note()->heightForWidth(s.section->note()->width()));
    // With no montage there is nothing for the song to fall short of.
    s.model.setTimeline({});
    EXPECT_TRUE(s.section->note()->isHidden());
}

// The raw start is stored as the pointer moves; with cuts on the beat, the window and its time jump from
// beat to beat.
TEST(MusicSection, DraggingTheWindowStoresTheRawStartAndShowsItSnapped) {
    Section s;
    s.model.setMusic(song(40));
    QWidget* strip = s.section->waveform()->strip();
    const double width = strip->width();
    const int y = strip->height() / 2;
    // The window covers the first 30 s; a press at 35 s is beside it.
    const int pressX = static_cast<int>(width * 35.0 / 40.0);
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(pressX, y));
    // The pixel was cut to a whole number, so the expected start is the time at that pixel,
    // slightly under 35 s at most, and not 35 itself. It is stored as it is, although only about 5
    // s of song remain for a 30 s window.
    const double pressed = WaveformStrip{width, 40, 0, 30}.time(pressX);
    EXPECT_DOUBLE_EQ(s.model.musicSettings().offset, pressed);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(pressX, y));

    auto settings = s.model.musicSettings();
    settings.snap = BeatSnap::beat;
    settings.offset = 0;
    s.model.setMusicSettings(settings);
    // The stored start is 0, but the first beat is at 0.5 s, and that is what the label shows.
    EXPECT_EQ(s.text(s.section->waveform()->startLabel()), "Starts at 0:00.5");
    // Inside the window: moved from the start shown by the pointer's travel, then snapped for the show.
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(10, y));
    // Built by hand to carry a fractional position, since QTest::mouseMove takes whole pixels and
    // would lose part of the 3.2 s. Only the local position moves; the global one stays at the
    // press.
    QMouseEvent move(QEvent::MouseMove, QPointF(10 + width * 3.2 / 40.0, y), strip->mapToGlobal(QPointF(10, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &move);
    // The drag counts from the 0.5 s on show, not from the stored 0, so 3.2 s of travel store 3.7.
    // The nearest beat is 3.5, which the label gives.
    EXPECT_NEAR(s.model.musicSettings().offset, 0.5 + 3.2, 1e-9);
    EXPECT_EQ(s.text(s.section->waveform()->startLabel()), "Starts at 0:03.5");
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(10, y));
    EXPECT_EQ(s.text(s.section->waveform()->durationLabel()), "0:40");
}

}  // namespace
}  // namespace quarrow::app
