/*
 * Drives the editor's sensor inspector with a real camera file and checks what it lists, how its
 * values track the session's time and how it exports CSV. Each test builds its own DataTab, which
 * opens the editor on the data tab without showing it. showAndRead() then shows the window and
 * waits for the item's sensor data, which the stream lookups and exports need. Exports run from
 * exportStreams() through a file dialog, and for taken names an alert, to a toast that marks the
 * end of saving.
 */
#include "RideEditor/Views/SensorInspector.h"

#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/AtomicFile.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/StreamGroup.h"
#include "RideEditor/Views/EditorInspector.h"
#include "RideEditor/Views/EditorView.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using testing::waitFor;

// The editor of a real camera file with its inspector on the data tab.
struct DataTab : testing::ModelFixture {
    std::shared_ptr<RideItem> item = addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
    // Optional so that construction can wait until the constructor body has chosen the tab in the
    // model.
    std::optional<EditorView> view;
    quarrow::testing::ScratchDirectory folder;

    DataTab() {
        model.setEditorInspectorTab(EditorInspectorTab::data);
        view.emplace(model, item, LaunchArguments({"olvara"}));
        view->resize(1100, 700);
    }
    SensorInspector& inspector() const { return *view->inspector()->sensorInspector(); }
    // Returns void because the ASSERT macros need it. The read finishes some time after the window
    // appears, hence the wait for sensors() to become non-null.
    void showAndRead() {
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*view));
        ASSERT_TRUE(waitFor([&] { return item->sensors() != nullptr; }));
    }
    QStringList labels() const {
        QStringList texts;
        // isVisibleTo() asks whether a label would show if the inspector did, so this also works
        // before the window has been shown.
        for (auto* label : inspector().findChildren<QLabel*>())
            if (label->isVisibleTo(&inspector())) texts << label->text();
        return texts;
    }
    // Null when the stream has no row, so callers assert on the result before using it.
    QLabel* value(const char* key) const {
        auto* row = inspector().findChild<QWidget*>(QStringLiteral("StreamRow:") + key);
        return row ? row->findChild<QLabel*>(QStringLiteral("StreamValue")) : nullptr;
    }
    // Dereferences both the sensor data and the lookup, so it needs showAndRead() first and a key
    // the file contains.
    const SensorStream& stream(const char* key) const { return *(*item->sensors())[key]; }
    // The pointers lead into the item's own stream list and hold only as long as that data stays
    // in place.
    std::vector<const SensorStream*> all() const {
        std::vector<const SensorStream*> streams;
        for (const auto& s : item->sensors()->streams) streams.push_back(&s);
        return streams;
    }
    // Chooses `path` in the inspector's file or folder chooser.
    void choose(const fs::path& path) {
        QFileDialog* dialog = inspector().fileDialog();
        ASSERT_TRUE(dialog && dialog->isVisible());
        dialog->selectFile(QString::fromStdString(path.string()));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
    }
};

TEST(SensorInspector, ReadsTheStreamsWhenFirstShownAndListsThemByGroup) {
    DataTab t;
    EXPECT_TRUE(t.labels().contains(QStringLiteral("Reading sensor data…")));
    EXPECT_FALSE(t.item->sensors()) << "nothing is read before the tab shows";

    t.showAndRead();
    const SensorData& data = *t.item->sensors();
    ASSERT_FALSE(data.isEmpty());
    EXPECT_FALSE(t.labels().contains(QStringLiteral("Reading sensor data…")));
    EXPECT_EQ(t.inspector().findChild<QLabel*>(QStringLiteral("SensorCamera"))->text(),
              QString::fromStdString(data.device.value_or("Unknown")));
    EXPECT_EQ(t.inspector().findChild<QLabel*>(QStringLiteral("SensorStreamCount"))->text().toUInt(),
              data.streams.size());

    QStringList groups;
    // The search returns group boxes at any depth, so the name prefix picks out those that hold
    // streams.
    for (auto* box : t.inspector().findChildren<QGroupBox*>())
        if (box->objectName().startsWith(QStringLiteral("StreamGroup:"))) groups << box->title();
    QStringList expected;
    for (const auto& [group, streams] : groupedStreams(data)) expected << QString::fromUtf8(base::title(group).data());
    EXPECT_EQ(groups, expected);
    // The list above is built with the same grouping function as the expectation, so these literal
    // titles pin the order independently.
    EXPECT_EQ(groups.mid(0, 3), (QStringList{"Motion", "Location", "Content"}));
    for (const auto& s : data.streams) {
        SCOPED_TRACE(s.key);
        auto* row = t.inspector().findChild<QWidget*>(QString::fromStdString("StreamRow:" + s.key));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->parentWidget()->objectName(),
                  QString::fromStdString("StreamGroup:" + std::string(base::storedText(streamGroupOf(s.key)))));
        EXPECT_EQ(row->toolTip(), QString::fromStdString(columnsHelp(s)));
    }
}

TEST(SensorInspector, ValuesFollowThePlayhead) {
    DataTab t;
    t.showAndRead();
    QLabel* accel = t.value("ACCL");
    ASSERT_TRUE(accel);
    for (const double at : {0.0, 5.0, 9.9}) {
        t.view->session().goTo(at);
        EXPECT_EQ(accel->text().toStdString(), valueAt(t.stream("ACCL"), at)) << at;
    }
    // The loop above would also pass if valueAt() gave one constant text, so this compares two
    // times with each other. The text at 5 s is copied first because the same label is rewritten
    // on the next move.
    t.view->session().goTo(5.0);
    const QString atFive = accel->text();
    t.view->session().goTo(0.0);
    EXPECT_NE(accel->text(), atFive) << "a real stream changes over five seconds";
}

TEST(SensorInspector, OneStreamIsSavedUnderItsOfferedName) {
    DataTab t;
    t.showAndRead();
    // A single stream leads to a save dialog, with a name made of the camera file's stem and the
    // stream key.
    t.inspector().exportStreams({&t.stream("ACCL")});
    ASSERT_EQ(t.inspector().exportFiles().size(), 1u);
    EXPECT_EQ(t.inspector().exportFiles().front().name, "max-heromode-ACCL.csv");
    QFileDialog* dialog = t.inspector().fileDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);

    const fs::path target = t.folder / "accel.csv";
    t.choose(target);
    // The toast signals that saving is over, so the file is read only after it. It names the
    // chosen file, accel.csv, not the offered one.
    ASSERT_TRUE(waitFor([&] { return t.model.toast().has_value(); }));
    EXPECT_EQ(t.model.toast(), "Saved accel.csv");
    EXPECT_EQ(base::readFile(target), t.stream("ACCL").csv());
}

TEST(SensorInspector, AStreamRowOffersItsOwnExport) {
    DataTab t;
    t.showAndRead();
    auto* row = t.inspector().findChild<QWidget*>(QStringLiteral("StreamRow:GRAV"));
    ASSERT_TRUE(row);
    // Emitting the signal directly opens the menu without simulating a right click.
    Q_EMIT row->customContextMenuRequested(QPoint(4, 4));
    auto* menu = row->findChild<QMenu*>();
    ASSERT_TRUE(menu && menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Export CSV…"));
    menu->actions().front()->trigger();
    // Triggering an action from code does not close its menu, so that is done here.
    menu->close();
    ASSERT_EQ(t.inspector().exportFiles().size(), 1u);
    EXPECT_EQ(t.inspector().exportFiles().front(), (CSVFile{"GRAV", "max-heromode-GRAV.csv"}));
    EXPECT_EQ(t.inspector().fileDialog()->acceptMode(), QFileDialog::AcceptSave);
    t.inspector().fileDialog()->reject();
}

TEST(SensorInspector, AFolderExportAsksOnceBeforeReplacingAndWritesNothingWhenCancelled) {
    DataTab t;
    t.showAndRead();
    const auto streams = t.all();
    const fs::path taken = t.folder / "max-heromode-GYRO.csv";
    const fs::path alsoTaken = t.folder / "max-heromode-GPS5.csv";
    // These names must equal the ones the export would give the two streams, or there would be
    // nothing to replace.
    base::writeFileAtomically(taken, "old");
    base::writeFileAtomically(alsoTaken, "old");

    t.inspector().exportStreams(streams);
    // Several streams ask for a folder instead of a file name.
    EXPECT_EQ(t.inspector().fileDialog()->fileMode(), QFileDialog::Directory);
    t.choose(t.folder.path());
    Alert* question = t.inspector().replaceAlert();
    ASSERT_TRUE(question && question->isVisible());
    EXPECT_EQ(question->printedTitles(), (QStringList{"Replace", "Cancel"}));
    EXPECT_TRUE(question->text().startsWith(QStringLiteral("2 of these files already exist")));
    // The index follows the titles checked above: 0 is Replace, 1 is Cancel.
    question->press(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(base::readFile(taken), "old");
    // Counts the folder's entries: still the two planted files, so no other stream was written
    // either.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.folder.path()), fs::directory_iterator()), 2);

    t.inspector().exportStreams(streams);
    t.choose(t.folder.path());
    question = t.inspector().replaceAlert();
    ASSERT_TRUE(question);
    question->press(0);
    // This wait relies on the cancelled export having left no toast, since an earlier one would
    // end it at once.
    ASSERT_TRUE(waitFor([&] { return t.model.toast().has_value(); }));
    // The count covers the whole export, the two replaced files included.
    EXPECT_EQ(t.model.toast(), "Saved " + std::to_string(streams.size()) + " CSV files");
    EXPECT_EQ(base::readFile(taken), t.stream("GYRO").csv());
    for (const auto& file : t.inspector().exportFiles()) EXPECT_TRUE(fs::exists(t.folder / file.name)) << file.name;
}

}  // namespace
}  // namespace quarrow::app
