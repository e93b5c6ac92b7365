/*
 * Exercises the settings window with simulated clicks and keys, then compares what it shows with
 * the settings model and with the JSON that reached the store. Tests of the window alone build a
 * Settings fixture, whose helpers find widgets by object name or button text, so renaming either
 * in the window breaks them. Tests that involve the main window build a ContentView and reach the
 * settings window through it. Both kinds wait until a window is exposed before sending it input,
 * and let posted layout events run before reading heights that have just changed. The final test
 * measures the two-line shortening of paths directly, without showing a window.
 */
#include "Shell/Views/SettingsWindow.h"

#include "ApplicationModel/AppSettings.h"
#include "EngineWorkspace/Views/BikesSection.h"
#include "Shell/MenuCommands.h"
#include "Shell/Views/ContentView.h"
#include "Shell/Views/PathLines.h"
#include "Shell/Views/RideList.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingDesktop.h"
#include "Support/Views/Alert.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>
#include <QWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::waitFor;
using Path = std::filesystem::path;
using Target = SettingsWindow::Target;

// Expected label texts are shortened here in the same form the labels use, so the comparisons
// don't depend on which home directory the tests run under.
QString shown(const Path& path) { return QString::fromStdString(homeAbbreviated(path)); }

// The id is drawn anew on each call, so two bikes with the same name are still separate profiles.
EngineProfile bike(const std::string& name) {
    EngineProfile profile;
    profile.id = base::Uuid::random();
    profile.name = name;
    profile.idleRPM = 1500;
    profile.maxRPM = 9000;
    return profile;
}

// The main-window tests call this before building any window. The Settings fixture calls it after
// its window member is built but before that window is first shown.
void lookAsTheProgramDoes() { Colors::useDarkLook(); }

// Used as a local object with TEST rather than through TEST_F, so one test can build a fresh one
// per table row. The window is constructed with the model and the desktop; it is declared after
// the desktop and lives in the derived part, so it is destroyed before both. Keep that order when
// adding members.
struct Settings : testing::ModelFixture {
    testing::RecordingDesktop desktop;
    SettingsWindow window{model, desktop, nullptr};
    quarrow::testing::ScratchDirectory scratch;

    Settings() {
        lookAsTheProgramDoes();
        window.show();
        // EXPECT and not ASSERT: the fatal macros return from the function, which a constructor
        // doesn't allow. A window that never shows therefore fails the test without stopping it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Both folders are removed with their contents, and remove_all simply returns zero for one
    // that was never made. This body runs before the members are destroyed, so the window still
    // exists here.
    ~Settings() {
        std::filesystem::remove_all(AppSettings::moviesFolder() / "Olvara");
        std::filesystem::remove_all(AppSettings::moviesFolder() / "Quarrow Editor");
    }

    AppSettings& settings() { return model.settings(); }
    // Gives null when no descendant has both this type and this name. The default of QWidget lets
    // a caller ask about visibility without knowing the widget's class.
    template <class W = QWidget>
    W* named(const char* name) const {
        return window.findChild<W*>(QString::fromLatin1(name));
    }
    // A folder row's own widgets, found from the path it shows.
    QWidget* row(Target target) const {
        // The object name sits on the path label, and the label's direct parent is taken as the
        // row. Wrapping the label in another container would make the two button lookups below
        // search the wrong widget.
        return named(target == Target::projects ? "ProjectsFolder" : "ExportsFolder")->parentWidget();
    }
    // findChild returns the first match, so this and the next lookup count on a row having one
    // push button and one tool button.
    QPushButton* choose(Target target) const { return row(target)->findChild<QPushButton*>(); }
    QToolButton* showInFolder(Target target) const { return row(target)->findChild<QToolButton*>(); }
    QCheckBox* perProject() const { return named<QCheckBox>("ExportsPerProject"); }
    // The text must match exactly, including case. With no match the result is null, which press()
    // does not check for.
    QRadioButton* choice(const QString& title) const {
        for (auto* button : window.findChildren<QRadioButton*>())
            if (button->text() == title) return button;
        return nullptr;
    }
    QPushButton* restoreDefaults() const { return named<QPushButton>("RestoreDefaults"); }
    // isVisibleTo asks whether the widget would show if the window did, so the answer reflects
    // what was hidden inside the window and not the state of the window itself. The name must
    // exist.
    bool shows(const char* name) const { return named(name)->isVisibleTo(&window); }
    // A click where the box or the dot is drawn: a click beside a long row's text hits nothing.
    static void press(QAbstractButton* button) {
        // Six pixels in from the left and halfway down: a button 20 pixels high is clicked at (6,
        // 10).
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    // Goes the whole way a rider would: click the row's button, point the chooser at the folder,
    // accept. The folder has to exist already, which folder() sees to. A failed ASSERT here leaves
    // only this helper, so callers go on and must check the outcome themselves.
    void chooseThrough(Target target, const Path& folder) {
        QTest::mouseClick(choose(target), Qt::LeftButton);
        ASSERT_NE(window.folderChooser(), nullptr);
        window.folderChooser()->setDirectory(QString::fromStdString(folder.string()));
        // Nothing typed in the name field, or accepting would ask about a folder that is not there.
        ASSERT_THAT(window.folderChooser()->selectedFiles(), ElementsAre(QString::fromStdString(folder.string())));
        // QFileDialog makes accept() protected while QDialog has it public. Calling through the
        // base gets past that, and since the function is virtual the file dialog's own version
        // still runs.
        static_cast<QDialog*>(window.folderChooser())->accept();  // as the dialog's Choose button does
    }
    // The returned path exists on disk. Asking for the same name twice is harmless and gives the
    // same folder.
    Path folder(const std::string& name) const {
        const Path path = scratch / name;
        std::filesystem::create_directories(path);
        return path;
    }
    // A changed text or row reaches the window's height through a chain of posted layout requests, one
    // nesting level at a time; a few rounds of the event loop see it through, as they do on screen.
    static void settle() {
        for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    }
    // Every shown control lies inside the window and is as high as its text needs at its width: nothing is
    // cut off or squeezed at the window's fixed height and width.
    void expectNothingClipped() const {
        for (auto* child : window.findChildren<QWidget*>()) {
            // Hidden widgets may have stale geometry, and child windows such as dialogs are placed
            // on the screen rather than inside this window, so neither is measured.
            if (!child->isVisibleTo(&window) || child->isWindow()) continue;
            const QRect inWindow(child->mapTo(&window, QPoint(0, 0)), child->size());
            const std::string what = child->metaObject()->className() + (" " + child->objectName().toStdString());
            // In a window 400 high, a child at y 390 with height 10 covers rows 390 to 399 and
            // passes; with height 11 it fails. A shown child of zero width and height fails too,
            // because QRect never contains a null rectangle.
            EXPECT_TRUE(window.rect().contains(inWindow))
                << what << " at " << inWindow.y() << "+" << inWindow.height() << " in " << window.height();
            // Wrapped text needs more height the narrower it gets, so such widgets are asked at
            // their actual width. Others are held to their minimum hint, which is -1 for a plain
            // widget without a layout and so passes at any height.
            const int needed =
                child->hasHeightForWidth() ? child->heightForWidth(child->width()) : child->minimumSizeHint().height();
            EXPECT_GE(child->height(), needed) << what;
        }
    }
};

// With no project file set, the example path carries the placeholder PROJECT_NAME where the
// project's folder would be. Exports per project is on at the start, which is why the separate
// exports row is hidden.
TEST(SettingsWindow, StartsAtTheDefaultsWithRestoreDefaultsDisabled) {
    Settings f;
    const Path defaults = AppSettings::defaultFolder();
    EXPECT_EQ(f.window.windowTitle(), "Settings");
    EXPECT_EQ(f.window.width(), 580);
    EXPECT_EQ(f.named<ElidedLabel>("ProjectsFolder")->text(), shown(defaults));
    EXPECT_TRUE(f.named<ElidedLabel>("ProjectsFolder")->text().startsWith("~/"));
    EXPECT_TRUE(f.perProject()->isChecked());
    EXPECT_FALSE(f.shows("ExportsFolder"));
    EXPECT_EQ(f.named<PathLines>("ExampleExports")->path(), shown(defaults / "PROJECT_NAME" / "exports"));
    EXPECT_TRUE(f.shows("UntitledCaption"));
    EXPECT_TRUE(f.choice("Leave them where they are")->isChecked());
    EXPECT_TRUE(f.named<QLabel>("ImportNote")->text().startsWith("Projects point at files where they are"));
    EXPECT_FALSE(f.restoreDefaults()->isEnabled());
    f.expectNothingClipped();
}

// Each row moves the settings off their defaults in one way, and one click must undo it. A bike is
// saved first to show that restoring leaves bikes alone and that having one doesn't count against
// isDefault().
TEST(SettingsWindow, RestoreDefaultsFollowsIsDefaultAndBringsEveryPreferenceBack) {
    const struct {
        const char* change;
        std::function<void(Settings&)> apply;
    } rows[] = {
        {"another projects folder", [](Settings& f) { f.chooseThrough(Target::projects, f.folder("Rides")); }},
        {"another exports folder",
         [](Settings& f) {
             Settings::press(f.perProject());
             f.chooseThrough(Target::exports, f.folder("Out"));
             Settings::press(f.perProject());  // back on: the other folder alone is still off the defaults
         }},
        {"exports in one folder", [](Settings& f) { Settings::press(f.perProject()); }},
        {"copies from cards", [](Settings& f) { Settings::press(f.choice("Copy from cards and external drives")); }},
        {"always copies", [](Settings& f) { Settings::press(f.choice("Always copy")); }},
        {"a change made elsewhere", [](Settings& f) { f.settings().setImportCopy(ImportCopy::always); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        // Built inside the loop so that a row starts from untouched settings and can't pass on a
        // change left by the row before.
        Settings f;
        f.settings().saveBike(bike("R1"));
        row.apply(f);
        // Stops here if the change did not take. Without this, the checks after the click would
        // pass on settings that had never left their defaults.
        ASSERT_FALSE(f.settings().isDefault());
        EXPECT_TRUE(f.restoreDefaults()->isEnabled());

        QTest::mouseClick(f.restoreDefaults(), Qt::LeftButton);
        const Path defaults = AppSettings::defaultFolder();
        EXPECT_TRUE(f.settings().isDefault());
        EXPECT_EQ(f.settings().projectsFolder(), defaults);
        EXPECT_EQ(f.settings().exportsFolder(), defaults);
        // The two folder keys leave the store altogether instead of being written with the default
        // path, whereas the import choice is stored as an explicit value.
        EXPECT_FALSE(f.store.stored().contains("projectsFolderPath"));
        EXPECT_FALSE(f.store.stored().contains("exportsFolderPath"));
        EXPECT_EQ(f.store.stored()["importCopy"], "never");
        EXPECT_EQ(f.settings().bikes().size(), 1u);
        // The window shows them all again.
        EXPECT_EQ(f.named<ElidedLabel>("ProjectsFolder")->text(), shown(defaults));
        // The exports row is hidden again by now, but its label must still be up to date for the
        // next time the row appears.
        EXPECT_EQ(f.named<ElidedLabel>("ExportsFolder")->text(), shown(defaults));
        EXPECT_TRUE(f.perProject()->isChecked());
        EXPECT_FALSE(f.shows("ExportsFolder"));
        EXPECT_TRUE(f.choice("Leave them where they are")->isChecked());
        EXPECT_FALSE(f.restoreDefaults()->isEnabled());
    }
}

TEST(SettingsWindow, TheRowsFollowTheToggleAndTheProjectFileAndTheWindowKeepsToItsContent) {
    Settings f;
    const Path defaults = AppSettings::defaultFolder();
    // Height with the toggle on, kept as the reference: the window must grow beyond it when the
    // toggle goes off and come back to exactly this value afterwards.
    const int toggleOn = f.window.height();
    // Only the first of these folders is created; the rest exist only as text, long enough to wrap
    // the example path. The toggle is still on, so the example does not show this path yet.
    f.settings().setExportsFolder(f.folder("A very long folder name for every export of the season") / "and deeper" /
                                  "and deeper still" / "the last folder of them all");

    Settings::press(f.perProject());
    EXPECT_FALSE(f.settings().exportsPerProject());
    EXPECT_TRUE(f.shows("ExportsFolder"));
    EXPECT_FALSE(f.shows("UntitledCaption"));
    EXPECT_EQ(f.named<PathLines>("ExampleExports")->path(), shown(f.settings().exportsFolder()));
    Settings::settle();  // the example takes its second line
    EXPECT_GT(f.window.height(), toggleOn);
    f.expectNothingClipped();

    Settings::press(f.perProject());
    // The height is only right once the posted layout requests have run, so this has to come
    // before the comparison.
    Settings::settle();
    EXPECT_TRUE(f.shows("UntitledCaption"));
    EXPECT_EQ(f.window.height(), toggleOn);

    // Saved while the window is open: the caption goes, the example and the note name the project's folders.
    f.model.setProjectURL(defaults / "Ride" / "Ride.json");
    Settings::press(f.choice("Always copy"));
    EXPECT_EQ(f.settings().importCopy(), ImportCopy::always);
    EXPECT_FALSE(f.shows("UntitledCaption"));
    // The folder that holds the project file takes the placeholder's place: a project at
    // Ride/Ride.json exports to Ride/exports under the same default folder.
    EXPECT_EQ(f.named<PathLines>("ExampleExports")->path(), shown(defaults / "Ride" / "exports"));
    // Spelled out literally instead of through shown(), so this check also pins the default folder
    // to a place under ~/Videos.
    EXPECT_THAT(f.named<QLabel>("ImportNote")->text().toStdString(),
                ::testing::StartsWith("Every imported file is copied into ~/Videos/Olvara/Ride/media, "));
    Settings::settle();
    f.expectNothingClipped();
}

TEST(SettingsWindow, TheFolderChooserOpensInThatRowsFolderAndOnlyAChoiceChangesIt) {
    Settings f;
    // Turns exports per project off, since the exports row and its button are hidden while it is
    // on.
    Settings::press(f.perProject());
    const Path out = f.folder("Out");
    f.settings().setExportsFolder(out);
    f.settings().setProjectsFolder(f.folder("Projects"));

    for (const Target target : {Target::exports, Target::projects}) {
        SCOPED_TRACE(target == Target::exports ? "exports" : "projects");
        // Read before the chooser opens. It serves twice: as the folder the chooser must start in,
        // and as the value that must survive a cancelled choice.
        const Path before = target == Target::exports ? f.settings().exportsFolder() : f.settings().projectsFolder();
        QTest::mouseClick(f.choose(target), Qt::LeftButton);
        QFileDialog* chooser = f.window.folderChooser();
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(f.window.choosing(), target);
        EXPECT_EQ(chooser->parentWidget(), &f.window);
        EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
        EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
        EXPECT_EQ(chooser->directory().absolutePath().toStdString(), before.string());
        // In the exports round this clicks the other row's button, which must neither replace the
        // chooser nor switch its target. In the projects round it clicks the same button again.
        QTest::mouseClick(f.choose(Target::projects), Qt::LeftButton);  // one chooser at a time
        EXPECT_EQ(f.window.folderChooser(), chooser);
        EXPECT_EQ(f.window.choosing(), target);

        // Cancelling has to clear choosing() as well as keep the folder; the next round's click
        // needs the window free to open a chooser.
        chooser->reject();
        EXPECT_EQ(f.window.choosing(), std::nullopt);
        EXPECT_EQ(target == Target::exports ? f.settings().exportsFolder() : f.settings().projectsFolder(), before);
    }

    const Path other = f.folder("Other");
    // Exports was the first target cancelled above, so this also shows that a cancelled row can be
    // used again. The accepted folder must reach the model, the store, the row's label and the
    // example.
    f.chooseThrough(Target::exports, other);
    EXPECT_EQ(f.window.choosing(), std::nullopt);
    EXPECT_EQ(f.settings().exportsFolder(), other);
    EXPECT_EQ(f.store.stored()["exportsFolderPath"], other.string());
    EXPECT_EQ(f.named<ElidedLabel>("ExportsFolder")->text(), shown(other));
    EXPECT_EQ(f.named<PathLines>("ExampleExports")->path(), shown(other));
    EXPECT_EQ(f.settings().projectsFolder(), f.scratch / "Projects");
}

TEST(SettingsWindow, ShowInFolderMakesAMissingFolderAndOpensIt) {
    Settings f;
    // Two levels are missing, New and Projects inside it, so making only the last one would not be
    // enough.
    const Path missing = f.scratch / "New" / "Projects";
    f.settings().setProjectsFolder(missing);
    QTest::mouseClick(f.showInFolder(Target::projects), Qt::LeftButton);
    EXPECT_TRUE(std::filesystem::is_directory(missing));
    // The recording desktop notes the request as text, and exactly one request is expected.
    EXPECT_THAT(f.desktop.calls, ElementsAre("open " + missing.string()));
    EXPECT_EQ(f.showInFolder(Target::projects)->toolTip(), "Show in Folder");
}

TEST(SettingsWindow, TheMainWindowRaisesOneSettingsWindowHoweverItIsAsked) {
    lookAsTheProgramDoes();
    testing::ModelFixture fixture;
    MenuCommands commands;
    // Held by pointer so the test can destroy the main window at the end and then look at what
    // became of the settings window.
    auto main = std::make_unique<ContentView>(fixture.model, commands, fixture.scheduler);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    EXPECT_EQ(main->settingsWindow(), nullptr);

    QAction* item = nullptr;
    // Goes one level deep: every entry of the menu bar must have a menu, and items in submenus are
    // not searched. The text compared includes the mnemonic ampersand and the single-character
    // ellipsis.
    for (QAction* menu : main->menuBar()->actions())
        for (QAction* action : menu->menu()->actions())
            if (action->text() == "&Settings…") item = action;
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    item->trigger();
    // A QPointer turns null when its object is deleted. The last check relies on this, and so do
    // the comparisons in the loop, which would fail if closing deleted the window.
    const QPointer<QWidget> settings = main->settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(settings->isWindow());
    EXPECT_EQ(settings->parentWidget(), main.get());
    EXPECT_EQ(settings->windowModality(), Qt::NonModal);
    EXPECT_TRUE(main->isEnabled());

    // Three entry points that must all lead to the same window: the menu item, the ride list's
    // signal and the direct call.
    const std::function<void()> askings[] = {
        [&] { item->trigger(); },
        [&] { Q_EMIT main->findChild<RideList*>()->settingsRequested(); },  // "Project Settings…"
        [&] { main->openSettings(); },                                      // "--settings"
    };
    for (const auto& ask : askings) {
        settings->close();
        ASSERT_FALSE(settings->isVisible());
        ask();
        EXPECT_EQ(main->settingsWindow(), settings);
        EXPECT_TRUE(settings->isVisible());
        ask();  // asked while it shows: the same one, still shown
        EXPECT_EQ(main->settingsWindow(), settings);
        EXPECT_EQ(main->findChildren<SettingsWindow*>().size(), 1);
    }

    main.reset();
    EXPECT_EQ(settings, nullptr);  // gone with the main window
}

// The bin's question is the Settings window's: over it, centred on it, wherever it stands beside the main window.
TEST(SettingsWindow, TheBikesBinAsksOverTheSettingsWindow) {
    lookAsTheProgramDoes();
    testing::ModelFixture fixture;
    // Saved before the window is built, so the bikes section has a row 0 to remove.
    fixture.model.settings().saveBike(bike("Beta"));
    MenuCommands commands;
    ContentView main(fixture.model, commands, fixture.scheduler);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.openSettings();
    QWidget* settings = main.settingsWindow();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    // Off the main window's middle, at its right.
    settings->move(main.geometry().right() - settings->width(), main.geometry().top());
    // Lets the move go through before any geometry is read.
    QApplication::processEvents();
    auto* section = settings->findChild<BikesSection*>();
    ASSERT_TRUE(section);
    section->remove(0);
    const QPointer<Alert> question = section->removeQuestion();
    ASSERT_TRUE(question);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
    // The question's parent may be a widget deep inside the settings window, so the comparison is
    // made with that parent's top-level window.
    EXPECT_EQ(question->parentWidget()->window(), settings);
    ASSERT_TRUE(question->windowHandle());
    // The transient parent is the relation the window manager sees. It belongs to the native
    // window handles and is checked separately from the widget parent.
    EXPECT_EQ(question->windowHandle()->transientParent(), settings->windowHandle());
    const QPoint middle = question->geometry().center();
    // Centres are whole pixels, so odd sizes round; up to two pixels of difference are accepted.
    EXPECT_LE(std::abs(middle.x() - settings->geometry().center().x()), 2);
    EXPECT_FALSE(question->geometry().contains(main.geometry().center())) << "not over the main window's middle";
    question->press(0);
}

// A change in the Settings window that the settings file cannot take (a newer version keeps the value as an object)
// was told over the main window, which that raised over the Settings: answered, the main window alone showed and the
// Settings stayed behind it. The alert goes over the window the change was made in, as its transient, which the
// window manager keeps in front with it; one told while the rider is in the main window goes over that.
TEST(SettingsWindow, AChangeTheFileCannotTakeIsToldOverTheWindowItWasMadeIn) {
    lookAsTheProgramDoes();
    testing::ManualScheduler scheduler;
    // An object is stored where the toggle's true or false belongs. The model is built by hand on
    // this store, so the odd value is there from the start.
    testing::MemorySettingsStore store(base::Json{{"exportsPerProject", {{"where", "beside the project"}}}});
    AppModel model{scheduler, store};
    MenuCommands commands;
    ContentView main(model, commands, scheduler);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.openSettings();
    QWidget* settings = main.settingsWindow();
    ASSERT_TRUE(settings);
    // Being the main window's transient child, the Settings count as active while the main window is.
    settings->activateWindow();
    // Activation is granted asynchronously by the window system. The toggle must not be pressed
    // earlier, because the active window decides where the alert goes.
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == settings; }));

    auto* perProject = settings->findChild<QCheckBox*>(QStringLiteral("ExportsPerProject"));
    ASSERT_TRUE(perProject);
    Settings::press(perProject);
    const QPointer<QDialog> alert = main.errorAlert();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    EXPECT_THAT(static_cast<QMessageBox*>(alert.data())->informativeText().toStdString(), HasSubstr("a newer version"));
    EXPECT_EQ(alert->parentWidget(), settings);
    ASSERT_TRUE(alert->windowHandle());
    EXPECT_EQ(alert->windowHandle()->transientParent(), settings->windowHandle());
    alert->activateWindow();
    // The Return key below is meant for the alert's default button, so the alert has to be active
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(alert));
    QTest::keyClick(alert, Qt::Key_Return);
    // Waits for the alert to be deleted, not merely hidden, so the second error starts with no
    // alert left over.
    ASSERT_TRUE(waitFor([&] { return !alert; }));
    EXPECT_TRUE(settings->isVisible());

    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &main; }));
    // Raised on the model directly, with no settings control involved, so only the active window
    // differs from the first case.
    model.setError("Couldn't save", "The disk is full.");
    ASSERT_TRUE(main.errorAlert());
    EXPECT_EQ(main.errorAlert()->parentWidget(), &main);
    static_cast<Alert*>(main.errorAlert())->press(0);
}

// The window had no button to leave it and answered neither Escape nor Ctrl+W: only the title bar closed it.
TEST(SettingsWindow, DoneEscapeAndCtrlWCloseItAndTheMainWindowRaisesItAgain) {
    lookAsTheProgramDoes();
    testing::ModelFixture fixture;
    MenuCommands commands;
    ContentView main(fixture.model, commands, fixture.scheduler);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    struct Way {
        const char* name;
        std::function<void(QWidget&)> close;
    };
    // The button is clicked through its own click(), while the two keys are sent to the settings
    // window itself and not to a particular control in it.
    const std::vector<Way> ways = {
        {"Done", [](QWidget& settings) { settings.findChild<QPushButton*>("SettingsDone")->click(); }},
        {"Escape", [](QWidget& settings) { QTest::keyClick(&settings, Qt::Key_Escape); }},
        {"Ctrl+W", [](QWidget& settings) { QTest::keyClick(&settings, Qt::Key_W, Qt::ControlModifier); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // From the second round on this has to bring back the window that the previous round
        // closed.
        main.openSettings();
        QWidget* settings = main.settingsWindow();
        ASSERT_NE(settings, nullptr);
        settings->activateWindow();
        // Key presses are only a fair test once the window is active, and that happens some time
        // after it is requested.
        ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
        auto* done = settings->findChild<QPushButton*>("SettingsDone");
        ASSERT_NE(done, nullptr);
        EXPECT_TRUE(done->isVisible());
        EXPECT_EQ(done->text(), "Done");
        way.close(*settings);
        EXPECT_FALSE(settings->isVisible());
        EXPECT_EQ(main.settingsWindow(), settings) << "closed, it is kept to be raised again";
        EXPECT_TRUE(main.isVisible());
    }
}

TEST(PathLines, APathKeepsBothEndsAndIsCutInTheMiddleOnlyPastTwoLines) {
    lookAsTheProgramDoes();
    const QString longPath =
        "~/Videos/Olvara/A very long folder name for every export of the season/and-deeper/and-deeper-still/"
        "the-last-folder-of-them-all/exports";
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    // Counts lines with Qt's text layout, independently of the function under test. Word wrap
    // breaks only between words, so a single word wider than the width still counts as one line.
    const auto lines = [&](const QString& text, int width) {
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        int count = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how much text the line takes, so it must be set before the next
            // line is created.
            line.setLineWidth(width);
            ++count;
        }
        layout.endLayout();
        return count;
    };
    // The field whole says whether the path must come back uncut. At two thirds of its own length,
    // a path 900 pixels long gets lines of 600: two hold 1200, which leaves 300 spare for a word
    // that has to move down.
    const struct {
        QString path;
        int width;
        bool whole;
    } rows[] = {
        {"~/Videos/Olvara/PROJECT_NAME/exports", 400, true},
        {longPath, metrics.horizontalAdvance(longPath) * 2 / 3, true},  // two lines: kept whole
        {longPath, 200, false},
        {longPath, 90, false},
        {"/" + QString(120, QLatin1Char('x')), 200, false},  // no place to break: cut all the same
        {"", 200, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString() + " in " + std::to_string(row.width));
        const QString text = elidedToLines(row.path, font, row.width, 2);
        EXPECT_LE(lines(text, row.width), 2);
        if (row.whole) {
            EXPECT_EQ(text, row.path);
            // Uncut paths are done here; the label checks further down run only for shortened
            // ones.
            continue;
        }
        // Exactly one ellipsis means the split gives exactly two parts, so reading ends[1] is
        // valid.
        ASSERT_EQ(text.count(QChar(0x2026)), 1);
        const QStringList ends = text.split(QChar(0x2026));
        EXPECT_TRUE(row.path.startsWith(ends[0]));
        EXPECT_TRUE(row.path.endsWith(ends[1]));
        // The cut is in the middle: if 41 characters are kept, they divide into 21 and 20.
        EXPECT_LE(std::abs(ends[0].size() - ends[1].size()), 1);
        EXPECT_GT(ends[0].size() + ends[1].size(), 0);

        // The label shows the cut text at that width and offers the whole path as its tooltip.
        PathLines label;
        // The width is set before the path because the cut depends on it. The label is never
        // shown, so it has to work out its text without a paint or a layout pass.
        label.resize(row.width, 100);
        label.setPath(row.path);
        EXPECT_EQ(label.text(), text);
        EXPECT_EQ(label.toolTip(), row.path);
        EXPECT_TRUE(label.textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    }
}

}  // namespace
}  // namespace quarrow::app
