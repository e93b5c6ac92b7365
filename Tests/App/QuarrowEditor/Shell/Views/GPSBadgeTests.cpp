/*
 * Checks the GPS badge on a ride's row in the sidebar and the chooser it opens, either for a ride
 * named at launch, after a wait, or by a click. The waits run on the fixture's scheduler, which
 * the tests advance by hand, so no real time has to pass. A badge is found through the laid-out
 * row of its ride, so the rides are added and the list is shown before one is clicked.
 */
#include "Shell/Views/RideList.h"

#include "ActivitiesWorkspace/Views/GPSChooser.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "Shell/MenuCommands.h"
#include "Shell/Views/SidebarDelegate.h"
#include "Shell/Views/SidebarItemModel.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingDesktop.h"

#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using Kind = SidebarRow::Kind;

// Rides made here differ only in their name; the GPS fixes span the whole chapter.
std::shared_ptr<const Ride> named(const std::string& name) {
    testing::RideShape shape;
    shape.chapters = {30};
    shape.gps = testing::fixes(0, 30);
    shape.name = name;
    return testing::makeRide(shape);
}

struct BadgeFixture : testing::ModelFixture {
    BadgeFixture() { model.settings().setProjectsFolder(scratch.path() / "Projects"); }
    // Makes the list only now, so it starts with the rides added before. The popover name has to
    // be set before the list is shown, since the wait begins when the badge appears.
    RideList& show(std::optional<std::string> gpsPopover = std::nullopt) {
        list = std::make_unique<RideList>(model, commands, desktop);
        list->setGPSPopoverName(std::move(gpsPopover));
        list->resize(300, 800);
        list->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        return *list;
    }
    QModelIndex rowOf(const RideItem& ride) const {
        return list->rows().find([&](const SidebarRow& row) { return row.kind == Kind::ride && row.id == ride.id(); });
    }
    // The rectangle is in the coordinates of the list's viewport, as visualRect gives them, so its
    // centre can be clicked there directly. The cast is unchecked and relies on the list using a
    // SidebarDelegate.
    QRect gpsBadge(const RideItem& ride) const {
        const QModelIndex index = rowOf(ride);
        auto* delegate = static_cast<SidebarDelegate*>(list->list().itemDelegate());
        return delegate->gpsBadgeRect(index, list->list().visualRect(index));
    }
    // Null both when no chooser was ever made and when there is one that is hidden. Tests that
    // have to rule out the first ask the list for its chooser instead.
    std::shared_ptr<RideItem> chooserItem() const {
        return list->gpsChooser() && list->gpsChooser()->isVisible() ? list->gpsChooser()->item() : nullptr;
    }

    quarrow::testing::ScratchDirectory scratch;
    MenuCommands commands;
    testing::RecordingDesktop desktop;
    // Declared last, so it is destroyed before the commands and the desktop it was built with.
    std::unique_ptr<RideList> list;
};

TEST(GPSBadge, LaunchOptionOpensOnlyTheNamedClipsChooserTwoSecondsAfterItsBadgeShows) {
    BadgeFixture f;
    f.addRide(named("Morning"));
    const auto wanted = f.addRide(named("Pass"));
    // Begins with the wanted name, so a match on the start of a name would not tell the two apart.
    f.addRide(named("Pass road"));
    f.show("Pass");
    f.scheduler.advance(1.9);
    EXPECT_EQ(f.chooserItem(), nullptr);
    f.scheduler.advance(0.1);
    EXPECT_EQ(f.chooserItem(), wanted);
    EXPECT_EQ(f.list->gpsChooser()->width(), GPSChooser::kWidth);

    // A name that no clip has opens nothing.
    BadgeFixture nobody;
    nobody.addRide(named("Morning"));
    nobody.show("Evening");
    nobody.scheduler.advance(5);
    EXPECT_EQ(nobody.chooserItem(), nullptr);
}

// The wait was cut short when the badge went away, and the chooser still opened for a badge no longer there.
TEST(GPSBadge, ABadgeThatGoesAwayDuringTheWaitOpensNothing) {
    {
        SCOPED_TRACE("the clip is removed");
        BadgeFixture f;
        const auto ride = f.addRide(named("Pass"));
        f.show("Pass");
        f.scheduler.advance(1);
        f.model.setRides({});
        f.list->rows();  // the list catches up with the model
        // Six in all since the list was shown, well past the two after which the chooser would
        // have opened.
        f.scheduler.advance(5);
        EXPECT_EQ(f.list->gpsChooser(), nullptr);
        (void)ride;
    }
    {
        SCOPED_TRACE("the list is hidden, then shown again: a new wait");
        BadgeFixture f;
        const auto ride = f.addRide(named("Pass"));
        f.show("Pass");
        f.scheduler.advance(1);
        f.list->hide();
        f.scheduler.advance(5);
        EXPECT_EQ(f.list->gpsChooser(), nullptr);
        f.list->show();
        // The time before hiding does not count: 1 and 1.5 make 2.5, yet nothing may be open. Only
        // the 0.5 below completes two since the list was shown again.
        f.scheduler.advance(1.5);
        EXPECT_EQ(f.chooserItem(), nullptr);
        f.scheduler.advance(0.5);
        EXPECT_EQ(f.chooserItem(), ride);
    }
}

TEST(GPSBadge, ClicksOpenTheChooserAndTheDataBadgeOpensTheAlignSheet) {
    BadgeFixture f;
    const auto activity =
        std::make_shared<ActivityItem>("/rides/evening.fit", std::make_shared<const Activity>("Evening", base::Date{}));
    f.model.setActivities({activity});
    const auto ride = f.addRide(named("Pass"));
    f.show();
    const QRect badge = f.gpsBadge(*ride);
    ASSERT_FALSE(badge.isEmpty());
    QTest::mouseClick(f.list->list().viewport(), Qt::LeftButton, {}, badge.center());
    ASSERT_EQ(f.chooserItem(), ride);
    EXPECT_FALSE(f.model.listSelection()) << "a badge click selects nothing";
    ASSERT_NE(f.list->gpsChooser()->alignButton(), nullptr);
    EXPECT_EQ(f.list->gpsChooser()->alignButton()->text(), QString::fromUtf8("Line Up Data\u2026"));
    QTest::mouseClick(f.list->gpsChooser()->alignButton(), Qt::LeftButton);
    EXPECT_EQ(f.model.alignRideID(), ride->id());
    EXPECT_EQ(f.chooserItem(), nullptr);

    // The data badge lies under the GPS badge.
    f.model.setAlignRideID(std::nullopt);
    // One badge height and two pixels below the centre of the GPS badge, which falls in the badge
    // under it. The ride set by the first click was cleared above, so the id can only come from
    // this one.
    QTest::mouseClick(f.list->list().viewport(), Qt::LeftButton, {}, badge.center() + QPoint(0, badge.height() + 2));
    EXPECT_EQ(f.model.alignRideID(), ride->id());
}

}  // namespace
}  // namespace quarrow::app
