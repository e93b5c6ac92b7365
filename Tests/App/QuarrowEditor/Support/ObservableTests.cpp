/*
 * Checks how an object built on QObject and Observable tells of writes to its fields, both through
 * its changed signal and through observe(). Thing offers the two kinds of setter, one that
 * compares before it stores and one that announces regardless, and the tests count notices after
 * plain writes, after edit() and after the observing context has gone. No event loop runs between
 * a write and its check, so a notice has to arrive within the setter's call.
 */
#include "Support/Observable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::app {
namespace {

class Thing : public QObject, public Observable<Thing> {
    Q_OBJECT
public:
    enum class Field { name, list };

    const std::string& name() const { return name_; }
    void setName(std::string value) { set(Field::name, name_, std::move(value)); }
    const std::vector<int>& list() const { return list_; }
    void setList(std::vector<int> value) { setAlways(Field::list, list_, std::move(value)); }

Q_SIGNALS:
    void changed(Thing::Field field);

private:
    std::string name_;
    std::vector<int> list_;
};

TEST(Observable, EqualWritesAreSilentAndEverySetFieldsAlwaysNotify) {
    Thing thing;
    std::vector<Thing::Field> seen;
    QObject context;
    observe(&thing, {Thing::Field::name, Thing::Field::list}, &context, [&] { seen.push_back(Thing::Field::name); });
    std::vector<Thing::Field> all;
    QObject::connect(&thing, &Thing::changed, &context, [&](Thing::Field field) { all.push_back(field); });

    thing.setName("");
    EXPECT_TRUE(all.empty());
    thing.setName("A");
    thing.setName("A");
    thing.setList({});
    thing.setList({});
    // Of the five writes only three are told: the first "" equals the fresh name and the second
    // "A" equals the first, while both empty lists count.
    EXPECT_EQ(all, (std::vector{Thing::Field::name, Thing::Field::list, Thing::Field::list}));
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(thing.name(), "A");
}

TEST(Observable, EditCopiesChangesAndSetsSoEqualityDecides) {
    Thing thing;
    int notices = 0;
    QObject context;
    observe(&thing, {Thing::Field::name}, &context, [&] { ++notices; });
    edit(thing, &Thing::name, &Thing::setName, [](std::string& name) { name += "x"; });
    edit(thing, &Thing::name, &Thing::setName, [](std::string&) {});
    EXPECT_EQ(thing.name(), "x");
    EXPECT_EQ(notices, 1);
}

TEST(Observable, AnObserverStopsWithItsContext) {
    Thing thing;
    int notices = 0;
    {
        QObject context;
        observe(&thing, {Thing::Field::name}, &context, [&] { ++notices; });
        thing.setName("A");
    }
    thing.setName("B");
    EXPECT_EQ(notices, 1);
}

}  // namespace
}  // namespace quarrow::app

#include "ObservableTests.moc"
