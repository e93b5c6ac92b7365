/*
 * Drives the logo section of the inspector through a shown window and checks what the user sees
 * against what the model holds and what its store has saved. An edit goes in by a click, the file
 * chooser, a key press or a direct call to the model, and the tests then read the child widgets,
 * the overlay's logo and the count of store writes. Testing a chosen image and loading its
 * thumbnail finish later on the event loop, so a test must wait for the section's two busy flags
 * before it reads a result. Image files come from the shared fixtures or are written to a scratch
 * folder.
 */
#include "Inspectors/Views/LogoSection.h"

#include "Inspectors/Views/LogoThumbnail.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/Observable.h"
#include "Support/Views/Colors.h"
#include "Support/WaitFor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using Position = LogoOverlay::Position;
using testing::waitFor;

// The default arguments are also what a first chosen image must get: top left, 0.18 and fully
// opaque. A test can therefore compare a fresh choice with plain `logoAt(file)`.
LogoOverlay logoAt(const fs::path& file, Position position = Position::topLeft, double size = 0.18,
                   double opacity = 1.0) {
    LogoOverlay logo;
    logo.path = file.string();
    logo.position = position;
    logo.size = size;
    logo.opacity = opacity;
    return logo;
}

/// A 120 × 60 PNG: an opaque red disc on a transparent ground, as a logo with transparency is.
fs::path writeLogoPNG(const fs::path& file) {
    QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so the ground has to be cleared before the painter
    // blends the disc's smooth edge into it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(220, 30, 30));
    painter.setPen(Qt::NoPen);
    // The disc takes columns 30 to 90 of 120, which leaves 30 transparent columns on either side.
    // The tests sample those sides to see whether transparency survives.
    painter.drawEllipse(QRectF(30, 0, 60, 60));
    // The painter has to let go of the image before it is saved.
    painter.end();
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    return file;
}

/// The application's look, set before any widget is made, as the program does.
struct DarkLook {
    // As the first base of `Section` this runs before the model fixture and before the window
    // member, which is what puts the look in place ahead of the first widget.
    DarkLook() { Colors::useDarkLook(); }
};

/// The section in a 300 px wide inspector column, shown.
struct Section : DarkLook, testing::ModelFixture {
    // Declared ahead of the window, so it is destroyed after it: the files stay on disk for as
    // long as the section exists.
    quarrow::testing::ScratchDirectory scratch;
    QWidget window;
    // Owned by `window` through Qt's parent and child tree, so it is never deleted here.
    LogoSection* section;

    Section() {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(12, 10, 12, 12);
        section = new LogoSection(model, &window);
        column->addWidget(section);
        column->addStretch(1);
        window.resize(300, 360);
        window.show();
        // Showing is asynchronous on some platforms; later clicks and grabs need a window that is
        // really up.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    template <class W>
    W* child(const char* name) const {
        // Finds a child by its object name at any depth and gives null when there is none. The
        // callers here dereference the result at once, so renaming an object in the section
        // crashes these tests instead of failing an expectation.
        return section->findChild<W*>(QString::fromLatin1(name));
    }
    // Asks whether the widget or a parent below the window was hidden, which does not depend on
    // the window being uncovered on the screen.
    bool shows(const char* name) const { return child<QWidget>(name)->isVisibleTo(&window); }
    bool showsNote() const {
        // The note is looked up by how its text begins. If no label begins so, the answer is
        // false, which means a reworded note reads as a hidden one.
        for (auto* label : section->findChildren<QLabel*>()) {
            if (label->text().startsWith("A logo or watermark on every clip and photo."))
                return label->isVisibleTo(&window);
        }
        return false;
    }
    QString name() const { return child<QLabel>("LogoName")->text(); }

    /// Picks `file` in the chooser as a person does, and waits for the section's answer.
    void chooseInDialog(const fs::path& file) {
        QFileDialog* chooser = section->chooser();
        ASSERT_NE(chooser, nullptr);
        chooser->setDirectory(QString::fromStdString(file.parent_path().string()));
        chooser->selectFile(QString::fromStdString(file.filename().string()));
        // `accept()` is protected in QFileDialog but public in QDialog. The cast gets past the
        // access check, and as the function is virtual the file dialog's own version still runs.
        static_cast<QDialog*>(chooser)->accept();  // as the dialog's Open button does
        // A failed ASSERT returns from this helper only; the test that called it carries on.
        ASSERT_TRUE(waitFor([&] { return !section->isTestingImage(); }));
    }
    void waitForPreview() {
        ASSERT_TRUE(waitFor([&] { return !section->isLoadingPreview(); }));
    }
    // Does nothing while the variable is unset. The result of saving is ignored, so a folder that
    // does not exist gives no picture and no failure.
    void snapshot(const char* file) {
        // Set OLVARA_LOGO_SNAPSHOTS to a folder to look at the section as the test leaves it.
        if (const char* folder = std::getenv("OLVARA_LOGO_SNAPSHOTS"))
            window.grab().save(QString::fromStdString((fs::path(folder) / file).string()), "PNG");
    }
};

TEST(LogoSection, WithoutALogoItOffersAWindowModalChooserOfImagesThatCancelsToNothing) {
    Section s;
    EXPECT_TRUE(s.shows("LogoChooseButton"));
    EXPECT_TRUE(s.showsNote());
    s.snapshot("logo-none.png");
    for (const char* control : {"LogoName", "LogoPosition", "LogoSize", "LogoOpacity", "LogoTrashButton"}) {
        SCOPED_TRACE(control);
        EXPECT_FALSE(s.shows(control));
    }

    QTest::mouseClick(s.child<QPushButton>("LogoChooseButton"), Qt::LeftButton);
    QFileDialog* chooser = s.section->chooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
    // The filters are joined so that a pattern may stand in any of them. `contains` is case
    // sensitive here, which is why `*.jpg` and `*.JPG` are looked for separately.
    const QString filter = chooser->nameFilters().join(";;");
    for (const char* pattern : {"*.png", "*.heic", "*.tiff", "*.jpg", "*.JPG"}) {
        SCOPED_TRACE(pattern);
        EXPECT_TRUE(filter.contains(pattern));
    }
    QTest::mouseClick(s.child<QPushButton>("LogoChooseButton"), Qt::LeftButton);
    EXPECT_EQ(s.section->chooser(), chooser) << "asked again, the same chooser";
    chooser->reject();
    EXPECT_EQ(s.model.overlay().logo, std::nullopt);
    EXPECT_EQ(s.model.errorMessage(), std::nullopt);
}

TEST(LogoSection, ATextFileShowsTheAlertAndKeepsTheLogoThereWasOrNone) {
    Section s;
    const fs::path notes = s.scratch / "notes.png.txt";
    std::ofstream(notes) << "not a picture\n";
    const fs::path renamed = s.scratch / "notes.png";  // a text file whose name says otherwise
    std::ofstream(renamed) << "not a picture either\n";

    QTest::mouseClick(s.child<QPushButton>("LogoChooseButton"), Qt::LeftButton);
    s.chooseInDialog(notes);
    EXPECT_EQ(s.model.errorMessage(), "notes.png.txt isn't an image Olvara can read.");
    EXPECT_EQ(s.model.overlay().logo, std::nullopt);
    EXPECT_TRUE(s.shows("LogoChooseButton"));

    // Position, size and opacity all differ from the defaults, so a rejected file that reset the
    // logo instead of leaving it alone would be noticed.
    const LogoOverlay placed =
        logoAt(quarrow::testing::sharedFixture("photos/Canon_40D.jpg"), Position::bottomRight, 0.3, 0.5);
    s.model.setLogo(placed);
    s.model.setErrorMessage(std::nullopt);  // the alert dismissed
    // Counted after `setLogo`, so that only a write made by the rejected choice could change the
    // number.
    const int writes = s.store.writes();
    QTest::mouseClick(s.child<QToolButton>("LogoFolderButton"), Qt::LeftButton);
    s.chooseInDialog(renamed);
    EXPECT_EQ(s.model.errorMessage(), "notes.png isn't an image Olvara can read.");
    EXPECT_EQ(s.model.overlay().logo, placed);
    EXPECT_EQ(s.store.writes(), writes);
}

TEST(LogoSection, AnImageBecomesTheLogoAndReplacingItKeepsItsPlaceSizeAndOpacity) {
    Section s;
    // Traces in one scope pile up until the test ends, so a failure further down also prints the
    // earlier ones; the last one pushed tells the stage.
    SCOPED_TRACE("a first image: top left, 0.18, opaque");
    const fs::path photo = quarrow::testing::sharedFixture("photos/Canon_40D.jpg");
    QTest::mouseClick(s.child<QPushButton>("LogoChooseButton"), Qt::LeftButton);
    s.chooseInDialog(photo);
    EXPECT_EQ(s.model.overlay().logo, logoAt(photo));
    EXPECT_EQ(s.model.errorMessage(), std::nullopt);
    // Read back from the store and not from the model, to show that the choice was also saved.
    EXPECT_EQ(LogoOverlay::fromJson(s.store.stored().at("logo")), logoAt(photo)) << "new projects start with it";
    EXPECT_EQ(s.name(), "Canon_40D.jpg");
    EXPECT_FALSE(s.shows("LogoChooseButton"));
    EXPECT_FALSE(s.showsNote());
    s.waitForPreview();
    EXPECT_FALSE(s.section->preview().isNull());
    EXPECT_FALSE(s.shows("LogoMissing"));
    s.snapshot("logo-photo.png");

    SCOPED_TRACE("replaced at the bottom right, 0.3, half opaque");
    // Set straight on the model, so the section has to pick up the new place, size and opacity
    // from there before the next choice can keep them.
    s.model.setLogo(logoAt(photo, Position::bottomRight, 0.3, 0.5));
    const fs::path png = writeLogoPNG(s.scratch / "mark.png");
    QTest::mouseClick(s.child<QToolButton>("LogoFolderButton"), Qt::LeftButton);
    ASSERT_NE(s.section->chooser(), nullptr);
    EXPECT_EQ(s.section->chooser()->directory().absolutePath().toStdString(), photo.parent_path().string())
        << "the chooser opens where the logo is";
    s.chooseInDialog(png);
    EXPECT_EQ(s.model.overlay().logo, logoAt(png, Position::bottomRight, 0.3, 0.5));
    EXPECT_EQ(s.name(), "mark.png");
    s.waitForPreview();
    const QImage preview = s.section->preview();
    ASSERT_FALSE(preview.isNull());
    // The width is the limit: 120 goes to 116, a factor of about 0.967, and 60 goes to 58 with it,
    // so the proportions stay.
    EXPECT_EQ(preview.size(), QSize(116, 58)) << "fitted into twice the padded thumbnail";
    // At this scale the disc spans columns 29 to 87 of the preview. Column 2 lies left of it and
    // must be clear, while (58, 29) is its centre and must have the brush's red of 220.
    EXPECT_EQ(preview.pixelColor(2, 29).alpha(), 0) << "the transparency is kept";
    EXPECT_EQ(preview.pixelColor(58, 29).red(), 220);

    SCOPED_TRACE("a second choice made while the first is tested wins, whichever answer comes first");
    const fs::path notes = s.scratch / "notes.txt";
    std::ofstream(notes) << "not a picture\n";
    // Waiting on the pool below blocks this thread without running its event loop, so the finished
    // answer stays queued while the second choice is made.
    s.section->choose(notes);
    // The first answer made but not yet delivered, so that it comes in after the second choice.
    ASSERT_TRUE(WorkPools::pool(WorkPool::interactiveWork).waitForDone(30'000));
    s.section->choose(photo);
    // Waits for the count of running work and not for the section's own flag, so the overtaken
    // answer has come in as well and would have done its damage by now.
    ASSERT_TRUE(waitFor([&] { return WorkPools::runningCount() == 0; }));  // both answers delivered
    EXPECT_EQ(s.model.overlay().logo, logoAt(photo, Position::bottomRight, 0.3, 0.5));
    // The text file's failure belongs to a choice that no longer counts, so it must not raise an
    // alert either.
    EXPECT_EQ(s.model.errorMessage(), std::nullopt);

    SCOPED_TRACE("an HEIC of the fixtures");
    s.section->choose(quarrow::testing::sharedFixture("photos/samplefilehub.heif"));
    ASSERT_TRUE(waitFor([&] { return !s.section->isTestingImage(); }));
    EXPECT_EQ(s.model.errorMessage(), std::nullopt);
    EXPECT_EQ(s.name(), "samplefilehub.heif");
    EXPECT_EQ(s.model.overlay().logo->position, Position::bottomRight);
}

TEST(LogoSection, TheThumbnailFollowsThePathAndKeepsTheOldImageUntilTheNewOneArrives) {
    Section s;
    const fs::path first = writeLogoPNG(s.scratch / "first.png");
    const fs::path second = quarrow::testing::sharedFixture("photos/portrait_6.jpg");
    s.model.setLogo(logoAt(first));
    s.waitForPreview();
    // A QImage's cache key stays the same across copies and differs for an image loaded anew. An
    // equal key therefore proves that the very same picture is still shown, not just a similar
    // one.
    const qint64 shown = s.section->preview().cacheKey();
    ASSERT_FALSE(s.section->preview().isNull());

    SCOPED_TRACE("place, size and opacity load nothing");
    s.model.setLogo(logoAt(first, Position::center, 0.5, 0.4));
    // Read straight after the change with no event loop in between: a load that had been started
    // would still show as running.
    EXPECT_FALSE(s.section->isLoadingPreview());
    EXPECT_EQ(s.section->preview().cacheKey(), shown);

    SCOPED_TRACE("another file: the old image until the new one is in");
    s.model.setLogo(logoAt(second));
    // The load has begun but cannot have been delivered yet, so this is the moment in which a
    // blank thumbnail would flash up.
    EXPECT_EQ(s.section->preview().cacheKey(), shown);
    EXPECT_FALSE(s.shows("LogoMissing"));
    s.waitForPreview();
    EXPECT_NE(s.section->preview().cacheKey(), shown);
    EXPECT_LT(s.section->preview().width(), s.section->preview().height()) << "the portrait photo, upright";

    SCOPED_TRACE("removed, then the same file again: loaded afresh");
    QTest::mouseClick(s.child<QToolButton>("LogoTrashButton"), Qt::LeftButton);
    EXPECT_EQ(s.model.overlay().logo, std::nullopt);
    // Removing the logo also takes the key out of the store, so the removal is remembered and not
    // only shown.
    EXPECT_FALSE(s.store.stored().contains("logo"));
    EXPECT_TRUE(s.section->preview().isNull());
    EXPECT_TRUE(s.shows("LogoChooseButton"));
    EXPECT_TRUE(s.showsNote());
    s.model.setLogo(logoAt(second));
    s.waitForPreview();
    EXPECT_FALSE(s.section->preview().isNull());
}

TEST(LogoSection, ALogoWhoseFileIsGoneShowsItsNameWithFileNotFound) {
    Section s;
    const fs::path gone = writeLogoPNG(s.scratch / "Club crest with a rather long name, final version.png");
    // Written and then deleted, which gives a well-formed path to a file that is surely absent.
    fs::remove(gone);
    s.model.setLogo(logoAt(gone, Position::topRight));
    EXPECT_TRUE(s.shows("LogoMissing")) << "before the first load is done too";
    s.waitForPreview();
    EXPECT_TRUE(s.section->preview().isNull());
    EXPECT_TRUE(s.shows("LogoMissing"));
    // The label's text is the full name even when the drawing of it is shortened, so it can be
    // compared whole.
    EXPECT_EQ(s.name(), "Club crest with a rather long name, final version.png");
    EXPECT_EQ(s.child<QComboBox>("LogoPosition")->currentText(), "Top right");
    EXPECT_EQ(s.model.overlay().logo->path, gone.string()) << "the logo itself stays";
    // The row fits the column: the name is elided, the buttons stay inside.
    const QWidget* trash = s.child<QWidget>("LogoTrashButton");
    // The button's right edge is mapped into window coordinates, as its own x counts from its
    // direct parent. It must not pass the 300 px of the window.
    EXPECT_LE(trash->mapTo(&s.window, QPoint(trash->width(), 0)).x(), s.window.width());
    s.snapshot("logo-missing.png");
}

TEST(LogoSection, SlidersRedrawAtEveryStepAndRememberTheLogoWhenTheDragEnds) {
    Section s;
    const fs::path png = writeLogoPNG(s.scratch / "mark.png");
    s.model.setLogo(logoAt(png));
    s.waitForPreview();
    auto* size = s.child<QSlider>("LogoSize");
    auto* opacity = s.child<QSlider>("LogoOpacity");
    // The slider works in whole steps, and the section's own scale turns a size into one. Using it
    // here keeps the test free of the step's number.
    EXPECT_EQ(size->value(), kLogoSizeScale.step(0.18));
    EXPECT_EQ(opacity->value(), opacity->maximum());

    const int writes = s.store.writes();
    int redraws = 0;
    QObject context;
    observe(&s.model, {AppModel::Field::overlay}, &context, [&] { ++redraws; });
    // Marks the slider as held, so the value changes that follow count as parts of one drag.
    size->setSliderDown(true);
    // Three different steps, so three value changes and three redraws; a repeated step would emit
    // nothing. Step 200 is the size 0.25.
    for (const int step : {140, 160, 200}) size->setValue(step);
    EXPECT_EQ(redraws, 3);
    EXPECT_DOUBLE_EQ(s.model.overlay().logo->size, 0.25);
    EXPECT_EQ(s.store.writes(), writes) << "nothing written during the drag";
    // Letting go is what saves, and it does so once for the whole drag: the count rises by one,
    // not by three.
    size->setSliderDown(false);  // released
    EXPECT_EQ(s.store.writes(), writes + 1);
    EXPECT_DOUBLE_EQ(LogoOverlay::fromJson(s.store.stored().at("logo")).size, 0.25);

    SCOPED_TRACE("a key press is remembered at once");
    opacity->setFocus();
    // One arrow press moves the slider by a single step, here 0.001, from 1.0 to 0.999. No drag is
    // under way, so it is saved immediately.
    QTest::keyClick(opacity, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(s.model.overlay().logo->opacity, 0.999);
    EXPECT_EQ(s.store.writes(), writes + 2);

    SCOPED_TRACE("the ends hold");
    QTest::keyClick(size, Qt::Key_End);
    EXPECT_DOUBLE_EQ(s.model.overlay().logo->size, 0.6);
    QTest::keyClick(opacity, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(s.model.overlay().logo->opacity, 0.1);

    SCOPED_TRACE("a stored value outside the range shows at the end and is not written back");
    // 0.9 lies above the largest size of 0.6 and 0.02 below the smallest opacity of 0.1. The
    // sliders stop at their ends, but moving them there must not count as an edit, or showing a
    // project would alter it.
    s.model.setLogo(logoAt(png, Position::topLeft, 0.9, 0.02));
    EXPECT_EQ(size->value(), size->maximum());
    EXPECT_EQ(opacity->value(), 0);
    EXPECT_EQ(s.model.overlay().logo->size, 0.9);
    EXPECT_EQ(s.model.overlay().logo->opacity, 0.02);

    SCOPED_TRACE("the position picker");
    auto* position = s.child<QComboBox>("LogoPosition");
    ASSERT_EQ(position->count(), 5);
    EXPECT_EQ(position->itemText(3), "Bottom right");
    // Setting the index from code does not emit `activated`, which Qt keeps for a user's pick, so
    // the signal is sent by hand on the next line.
    position->setCurrentIndex(3);
    Q_EMIT position->activated(3);  // as a pick in its list does
    EXPECT_EQ(s.model.overlay().logo->position, Position::bottomRight);
    EXPECT_EQ(LogoOverlay::fromJson(s.store.stored().at("logo")).position, Position::bottomRight);
}

TEST(LogoSection, TheThumbnailIsACheckerboardWithTheImageFittedInside) {
    Section s;
    // Half opaque on purpose: the thumbnail must ignore the logo's opacity. Blended at 0.5 over
    // the checkerboard, the disc's green of 30 would rise above 100 and fail the check for less
    // than 60.
    s.model.setLogo(logoAt(writeLogoPNG(s.scratch / "mark.png"), Position::bottomRight, 0.3, 0.5));
    s.waitForPreview();
    auto* thumbnail = s.section->findChild<LogoThumbnail*>();
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->size(), QSize(64, 40));
    const QImage picture = thumbnail->grab().toImage();
    const double ratio = picture.devicePixelRatio();
    // Takes widget coordinates and scales them to the grabbed picture's pixels, so the same points
    // hold on a high density screen.
    const auto at = [&](int x, int y) { return picture.pixelColor(QPoint(x, y) * ratio); };
    // Cells of 6 px, grey where column + row is even, white between; the corner cut by the rounding.
    const QColor grey = at(3, 3);
    EXPECT_GT(grey.red(), 180);
    EXPECT_LT(grey.red(), 240);
    // x 9 is in column 1 and y 3 in row 0; the sum is odd, so white. (15, 3) is column 2, row 0
    // and (9, 9) is column 1, row 1, both even and so grey.
    EXPECT_EQ(at(9, 3), QColor(Qt::white));
    EXPECT_EQ(at(15, 3), grey);
    EXPECT_EQ(at(9, 9), grey);
    EXPECT_EQ(at(61, 37), grey) << "the partial cell (10, 6) at the far corner is drawn";
    EXPECT_NE(at(0, 0), grey) << "the rounded corner cuts the cell";
    EXPECT_NE(at(0, 0), QColor(Qt::white));
    // The disc in the middle, and the checkerboard through the image's transparent parts.
    EXPECT_GT(at(32, 20).red(), 200);
    EXPECT_LT(at(32, 20).green(), 60);
    // Both points lie inside the image but left of the disc. (10, 21) is column 1, row 3, a sum of
    // 4 and grey; (10, 15) is column 1, row 2, a sum of 3 and white.
    EXPECT_EQ(at(10, 21), grey);
    EXPECT_EQ(at(10, 15), QColor(Qt::white));
    s.snapshot("logo-section.png");
}

// A logo is tested as an image off the GUI thread; it lands only in the overlay of the project it was chosen
// in, never in one opened meanwhile.
TEST(LogoSection, ALogoChosenLandsOnlyInTheProjectItWasChosenIn) {
    Section s;
    const fs::path png = writeLogoPNG(s.scratch / "club.png");
    // Starts the test of the image and returns; nothing below runs the event loop until the open
    // has been asked for.
    s.section->choose(png);
    // The test's end is delivered on the event loop: the open comes first.
    bool opened = false;
    ProjectSession::of(s.model).open(ProjectDocument(), std::nullopt, [&] { opened = true; });
    // Both must be over: the new project is in and the image test has ended, in whichever order
    // they came.
    ASSERT_TRUE(waitFor([&] { return opened && !s.section->isTestingImage(); }));
    // One more turn of the loop delivers anything still queued, so a logo that lands late is
    // caught too.
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.model.overlay().logo.has_value()) << "the other project's overlay took the logo";
}

}  // namespace
}  // namespace quarrow::app
