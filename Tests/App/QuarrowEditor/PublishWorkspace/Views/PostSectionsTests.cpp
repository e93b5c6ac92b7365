/*
 * Checks the sections in which a post is edited, and the field menu and copyable text they are
 * built with. The Editor fixture stacks the sections in a scroll area and observes the model's
 * posts: a widget writes to the model, the observer resolves the post's texts, and showPost brings
 * the result to the sections. A test can therefore start at either end and compare the stored post
 * with what is shown. Focus matters throughout: list fields commit on Return or when they lose it,
 * template and text fields write while typing, and a chosen field goes in at the cursor only where
 * the focus is.
 */
#include "PublishWorkspace/Views/PostSections.h"

#include "LineChecks.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostEditorRules.h"
#include "PublishWorkspace/Views/CommitField.h"
#include "PublishWorkspace/Views/CopyButton.h"
#include "PublishWorkspace/Views/CopyableText.h"
#include "PublishWorkspace/Views/InsertFieldMenu.h"
#include "QuarrowKit/Publish/PublishTemplate.h"
#include "QuarrowKit/Publish/RideFacts.h"
#include "Support/DeletedDuring.h"
#include "Support/ModelSamples.h"
#include "Support/Observable.h"
#include "Support/RecordingDesktop.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/SegmentedControl.h"
#include "Support/Views/SegmentedPicker.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

// The texts as the post store resolves them, without facts: enough for the sections to show.
ResolvedPost resolve(const PublishPost& post) {
    ResolvedPost resolved;
    // A fixed locale keeps formatted values the same on machines with other settings.
    resolved.values = fieldValues(post, RideFacts{}, std::nullopt, "en_US");
    // Platforms without a title keep an empty one.
    if (hasTitle(post.platform)) resolved.title = PublishTemplate::renderLine(post.titleTemplate, resolved.values);
    // Text written by hand wins even when it is empty; the template is used only when there is
    // none.
    resolved.text = post.text ? *post.text : PublishTemplate::render(post.textTemplate, resolved.values);
    return resolved;
}

// Every section of one post in a scrolling column 600 wide, refreshed on every change of the posts as the
// post editor refreshes them.
struct Editor : testing::ModelFixture {
    // The post has to be in the model before the sections are filled, since refresh does nothing
    // without it.
    explicit Editor(PublishPlatform platform = PublishPlatform::youtube) {
        Colors::useDarkLook();
        PublishPost made("Day 1", platform, PublishPost::Source::timeline());
        id = made.id;
        model.setPosts({made});
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        // The order of these calls is both the order on screen and the order in which refresh
        // updates the sections.
        facts = add<PostFactsSection>(column);
        title = add<PostTitleSection>(column);
        text = add<PostTextSection>(column);
        chapters = add<PostChaptersSection>(column);
        hashtags = add<PostHashtagSection>(column);
        tags = add<PostTagsSection>(column);
        links = add<PostLinksSection>(column);
        column->addStretch(1);
        // The scroll area takes ownership of the content, and with it of the sections in its
        // layout.
        scroll.setWidget(content);
        // Makes the content follow the width of the scroll area, which the tests of wrapped titles
        // rely on.
        scroll.setWidgetResizable(true);
        scroll.resize(600, 900);
        // Listens to the posts alone. Changes elsewhere, such as the set of posts whose facts are
        // loading, have to reach the sections without this refresh.
        observe(&model, {AppModel::Field::posts}, &scroll, [this] { refresh(); });
        // The post was set before the observer existed, so the first fill is done by hand.
        refresh();
        scroll.show();
        scroll.activateWindow();
        // Keyboard focus is given only in an active window, so the tests must not start before
        // this one is.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&scroll));
    }
    // Builds the section with the shared model and desktop and enters it for refreshing; the typed
    // pointer is returned for the tests.
    template <class Section>
    Section* add(QVBoxLayout* column) {
        auto* section = new Section(model, desktop);
        column->addWidget(section);
        sections.push_back(section);
        return section;
    }
    void refresh() {
        const auto shown = postWithID(model, id);
        // A post that is no longer in the model leaves the sections as they were.
        if (!shown) return;
        // Resolved once for all sections, so they agree on the texts of one refresh.
        const auto resolved = resolve(*shown);
        for (auto* section : sections) section->showPost(*shown, resolved);
    }
    PublishPost post() const { return *postWithID(model, id); }
    // Edits from the model's side, as something other than the sections would.
    void change(const std::function<void(PublishPost&)>& edit) { editPost(model, id, edit); }
    // Scrolls to the widget, then waits until it really has the focus, since setFocus may take
    // effect only later.
    void focus(QWidget* widget) {
        scroll.ensureWidgetVisible(widget);
        if (!scroll.isActiveWindow()) {  // a closed popup may leave no window active offscreen
            scroll.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&scroll));
        }
        widget->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }));
    }

    // Declared before the scroll area, so it still exists while the sections that copy through it
    // are destroyed.
    testing::RecordingDesktop desktop;
    base::Uuid id;
    QScrollArea scroll;
    // Plain pointers, not owners. A test that deletes a section takes it out of here too, because
    // refresh calls every entry.
    std::vector<PostSection*> sections;
    PostFactsSection* facts;
    PostTitleSection* title;
    PostTextSection* text;
    PostChaptersSection* chapters;
    PostHashtagSection* hashtags;
    PostTagsSection* tags;
    PostLinksSection* links;
};

// Matches the whole text of an entry and returns null when there is none. Submenus and named
// separators are actions too, so they can be found as well.
QAction* action(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text) return a;
    }
    return nullptr;
}

// Writes a nameless separator as a dash, so a menu's grouping can be compared along with its
// entries. A separator with a name keeps that name.
QStringList titles(QMenu* menu) {
    QStringList list;
    for (QAction* a : menu->actions()) list.append(a->isSeparator() && a->text().isEmpty() ? "—" : a->text());
    return list;
}

TEST(InsertFieldMenu, ListsEveryFieldUnderItsGroupAndReportsTheChoiceOnce) {
    std::vector<PublishField> chosen;
    InsertFieldMenu menu([&](PublishField field) { chosen.push_back(field); });
    EXPECT_EQ(menu.text(), "Insert Field");
    EXPECT_EQ(menu.focusPolicy(), Qt::NoFocus) << "choosing must leave the focus in the template";
    QStringList sections;
    int fields = 0;
    for (QAction* a : menu.fieldMenu()->actions()) {
        // The group headings are separators with a text, so they are collected apart from the
        // fields.
        if (a->isSeparator()) {
            sections.append(a->text());
        } else {
            ++fields;
        }
    }
    EXPECT_EQ(sections, (QStringList{"Place and time", "Ride", "Rider and bike", "Video", "Lists"}));
    EXPECT_EQ(fields, 32);
    // An entry reads as the field's label, two spaces and its name in braces; the lookup needs
    // both spaces.
    QAction* top = action(menu.fieldMenu(), QStringLiteral("Top speed  {topSpeed}"));
    ASSERT_TRUE(top);
    top->trigger();
    EXPECT_EQ(chosen, std::vector<PublishField>{PublishField::topSpeed});
}

TEST(CopyableText, ShowsCountsWarningsAndCopiesTheWholeText) {
    testing::RecordingDesktop desktop;
    CopyableText title(desktop, false, true);
    // The last argument is the set of characters to warn about, the middle one the limit.
    title.display("", 100, U"<>");
    EXPECT_EQ(title.textLabel()->text(), " ") << "an empty box keeps its height";
    EXPECT_EQ(title.countLabel()->text(), "0 / 100");
    EXPECT_FALSE(title.copyButton()->isEnabled());
    EXPECT_FALSE(title.warning()->isVisibleTo(&title));

    const std::string longTitle(101, 'a');
    // 101 characters against a limit of 100: the first length that counts as over and turns the
    // counter orange.
    title.display(longTitle, 100, U"<>");
    EXPECT_TRUE(title.isOver());
    EXPECT_EQ(title.countLabel()->palette().color(QPalette::WindowText), Colors::orange());
    title.display(std::string(100, 'a'), 100, U"<>");
    EXPECT_FALSE(title.isOver()) << "exactly the limit is not over";
    EXPECT_NE(title.countLabel()->palette().color(QPalette::WindowText), Colors::orange());

    // Without a limit the counter gives the bare length, here 11, and the warning about "<" and
    // ">" works all the same.
    title.display("Laps <fast>", std::nullopt, U"<>");
    EXPECT_TRUE(title.warning()->isVisibleTo(&title));
    EXPECT_EQ(title.countLabel()->text(), "11 characters");
    title.display("Laps <fast>", std::nullopt, U"");
    EXPECT_FALSE(title.warning()->isVisibleTo(&title)) << "a platform that refuses nothing warns of nothing";

    // A variant that shows the count but not the text. Its button must still copy all of it, line
    // break included.
    CopyableText counter(desktop, true, false);
    const std::string text = "Line one\nLine two " + std::string(200, 'x');
    counter.display(text, 5000, U"");
    EXPECT_FALSE(counter.textLabel()->isVisibleTo(&counter));
    QTest::mouseClick(counter.copyButton(), Qt::LeftButton);
    EXPECT_EQ(desktop.calls, std::vector<std::string>{"copy " + text});
}

// The finished title shows in at most two lines, each whole, at every width and as it changes: one that needs
// more shows its start with "\u2026" at the end of the second line and is whole in the tooltip, where the box
// stopped at two lines (or one, when the title grew) and cut the rest off without a sign.
TEST(PostSections, TheFinishedTitleShowsTwoWholeLinesAtMostItsStartWithAnEllipsis) {
    Editor e;
    const QString titles[] = {
        QStringLiteral("Carlsbad \u00b7 Bike ride"),
        QStringLiteral("Carlsbad \u00b7 Bike ride \u00b7 Nov 18, 2019"),
        QStringLiteral("Carlsbad \u00b7 Bike ride \u00b7 Nov 18, 2019 \u00b7 the long way round the lagoon and back"),
    };
    for (const int width : {240, 300, 420, 900}) {
        for (const QString& title : titles) {
            SCOPED_TRACE(std::to_string(width) + " " + title.toStdString());
            e.scroll.resize(width, 900);
            // The titles get longer within one width, so the same label has to grow from a short
            // text to a cut one, and back at the next width.
            e.change([&](PublishPost& p) { p.titleTemplate = title.toStdString(); });
            testing::layOut();
            testing::expectAtMostLines(*e.title->finished()->textLabel(), title, 2);
            // The cut is for display only, and text() here is what the button would copy.
            EXPECT_EQ(e.title->finished()->copyButton()->text(), title.toStdString()) << "the copy takes it whole";
        }
    }
}

TEST(PostSections, HashtagsAreTidiedOnReturnAndSavedSetsAddWhatIsMissing) {
    Editor e;
    // Starts from an empty list, whatever hashtags a new post brings with it.
    e.change([](PublishPost& p) { p.hashtags.clear(); });
    e.focus(e.hashtags->field());
    // Blanks and commas both separate. "enduro" gains its "#", then repeats "#Enduro" but for the
    // case and is dropped, so the first spelling stays.
    QTest::keyClicks(e.hashtags->field(), QStringLiteral("#Enduro enduro, #MX"));
    QTest::keyClick(e.hashtags->field(), Qt::Key_Return);
    EXPECT_EQ(e.post().hashtags, (std::vector<std::string>{"#Enduro", "#MX"}));
    // The field takes over the tidied form as well, so it shows what was stored.
    EXPECT_EQ(e.hashtags->field()->draft(), "#Enduro #MX");
    EXPECT_EQ(e.hashtags->note()->text(), "2 hashtags · the first 3 show above the title");

    PublishLibrary library;
    // "#mx" is already there as "#MX", so applying the set may add only "#singletrack".
    library.hashtagSets = {{"Trail", {"#mx", "#singletrack"}}};
    e.model.setPublishLibrary(library);
    QMenu* menu = e.hashtags->savedSetsMenu();
    EXPECT_EQ(titles(menu), (QStringList{"Trail: #mx #singletrack", "—", "Save These as a Set…", "Delete a Set"}));
    action(menu, QStringLiteral("Trail: #mx #singletrack"))->trigger();
    EXPECT_EQ(e.post().hashtags, (std::vector<std::string>{"#Enduro", "#MX", "#singletrack"}));
    EXPECT_EQ(e.hashtags->field()->draft(), "#Enduro #MX #singletrack") << "the field had the focus, untyped";
    EXPECT_EQ(e.model.publishLibrary(), library) << "applying a set leaves the library alone";

    // The section only signals the wish to save a set; whoever receives the signal has to carry it
    // out.
    QSignalSpy asked(e.hashtags, &PostHashtagSection::saveSetRequested);
    action(e.hashtags->savedSetsMenu(), QStringLiteral("Save These as a Set…"))->trigger();
    EXPECT_EQ(asked.count(), 1);
    // With no hashtags there is nothing to make a set from, so the entry is disabled.
    e.change([](PublishPost& p) { p.hashtags.clear(); });
    EXPECT_FALSE(action(e.hashtags->savedSetsMenu(), QStringLiteral("Save These as a Set…"))->isEnabled());
}

TEST(PostSections, ASectionGoingAwayKeepsWhatWasTypedInItsListFields) {
    Editor e;
    e.focus(e.tags->field());
    QTest::keyClicks(e.tags->field(), QStringLiteral("dirt bike, enduro"));
    // Moving the focus away is what commits the tags typed just before.
    e.focus(e.hashtags->field());
    QTest::keyClicks(e.hashtags->field(), QStringLiteral(" #moab"));
    // The text sits in the field without a commit (as when the focus went to another window), so only the
    // field's going away can hand it over.
    e.hashtags->field()->clearFocus();
    // Losing the focus has committed the hashtag, so it is taken out again; otherwise the last
    // check would pass without the section's going away doing anything.
    e.change([](PublishPost& p) { p.hashtags.clear(); });
    // Set in code and without the focus, so neither Return nor a focus change will commit it.
    e.hashtags->field()->setPlainText(QStringLiteral("#moab"));
    // Deletes the section at once, and the text still in its field must reach the post during
    // that.
    delete e.hashtags;
    e.sections.erase(std::find(e.sections.begin(), e.sections.end(), e.hashtags));
    EXPECT_EQ(e.post().tags, (std::vector<std::string>{"dirt bike", "enduro"})) << "committed on focus loss";
    EXPECT_EQ(e.post().hashtags, std::vector<std::string>{"#moab"}) << "committed as the section went";
}

TEST(PostSections, TagsCountAndCopy) {
    Editor e;
    e.focus(e.tags->field());
    // Only commas separate tags: the blank inside "a b" stays, the blanks around are trimmed, and
    // the empty parts between and after commas are dropped.
    QTest::keyClicks(e.tags->field(), QStringLiteral("a b,, c ,"));
    QTest::keyClick(e.tags->field(), Qt::Key_Return);
    EXPECT_EQ(e.post().tags, (std::vector<std::string>{"a b", "c"}));
    EXPECT_EQ(e.tags->field()->draft(), "a b, c");
    // YouTube counts a tag with a blank as if it were in quotes: 5 for "a b", 1 for the comma and
    // 1 for "c" make 7, though the copied text has 6 characters.
    EXPECT_EQ(e.tags->counter()->text(), "7 / 500 characters");
    QTest::mouseClick(e.tags->copyButton(), Qt::LeftButton);
    EXPECT_EQ(e.desktop.calls, std::vector<std::string>{"copy a b, c"});
}

TEST(PostSections, AFieldChosenFromTheMenuGoesAtTheCursorOfTheFocusedTemplateElseAtItsEnd) {
    Editor e;
    e.change([](PublishPost& p) { p.titleTemplate = "Ride at {place}"; });
    QLineEdit* field = e.title->templateField();
    e.focus(field);
    // Characters 5 and 6 are selected, so the chosen field replaces "at" and the blanks on both
    // sides remain.
    field->setSelection(5, 2);  // "at"
    action(e.title->insertMenu()->fieldMenu(), QStringLiteral("Distance  {distance}"))->trigger();
    EXPECT_EQ(e.post().titleTemplate, "Ride {distance} {place}");
    EXPECT_TRUE(field->hasFocus());

    // Takes the focus away from the template, so its old cursor position must no longer be used.
    e.focus(e.tags->field());
    action(e.title->insertMenu()->fieldMenu(), QStringLiteral("Sport  {sport}"))->trigger();
    EXPECT_EQ(e.post().titleTemplate, "Ride {distance} {place} {sport}") << "no focus: appended after a space";

    // The same through the menu as it pops up and is clicked: the popup must not take the template's focus.
    e.focus(field);
    field->setCursorPosition(0);
    // showMenu returns only once the menu is closed, so the click is queued beforehand and runs
    // while the menu is open.
    QTimer::singleShot(0, [] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(popup);
        QAction* place = action(popup, QStringLiteral("Place  {placeName}"));
        ASSERT_TRUE(place);
        // A real click at the entry's place in the popup, where trigger() would skip the popup's
        // effect on the focus.
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(place).center());
    });
    e.title->insertMenu()->showMenu();
    // At the cursor the field goes in exactly as it is, with no blank added, unlike when it is
    // appended.
    EXPECT_EQ(e.post().titleTemplate, "{placeName}Ride {distance} {place} {sport}");

    // The template's editor is behind this toggle and has to be opened before it can take the
    // focus.
    e.text->templateToggle()->click();
    QPlainTextEdit* editor = e.text->templateEditor();
    e.focus(editor);
    editor->moveCursor(QTextCursor::Start);
    action(e.text->insertMenu()->fieldMenu(), QStringLiteral("Date  {date}"))->trigger();
    // rfind with position 0 can match only at the start, so this checks that the text begins with
    // the field.
    EXPECT_EQ(e.post().textTemplate.rfind("{date}", 0), 0u) << e.post().textTemplate;
}

TEST(PostSections, TitleShowsTheDefaultAsAHintAndCountsItsFinishedText) {
    Editor e;
    // An empty template stays empty: the default is shown as a placeholder, and the finished title
    // counts 0 characters.
    e.change([](PublishPost& p) { p.titleTemplate.clear(); });
    EXPECT_EQ(e.title->form()->titleLabel()->text(), "Title");
    EXPECT_EQ(e.title->templateField()->placeholderText().toStdString(),
              std::string(defaultTitleTemplate(PublishPlatform::youtube)));
    EXPECT_EQ(e.title->finished()->countLabel()->text(), "0 / 100");
    // Only {speed} is reported, as {distance} is a real field.
    e.change([](PublishPost& p) { p.titleTemplate = "{distance}{speed}"; });
    EXPECT_EQ(e.title->unknownFields()->text(), "Not a field: {speed}");
    EXPECT_TRUE(e.title->unknownFields()->isVisibleTo(e.title));
    // An unknown name is not removed when the title is rendered; the braces stay in the finished
    // text.
    e.change([](PublishPost& p) { p.titleTemplate = "Lap {speed}"; });
    EXPECT_EQ(e.title->finished()->textLabel()->text(), "Lap {speed}") << "kept as typed";

    Editor strava(PublishPlatform::strava);
    // Strava gives the title another name and no limit, so the 12 characters are shown without a
    // maximum.
    strava.change([](PublishPost& p) { p.titleTemplate = "Evening loop"; });
    EXPECT_EQ(strava.title->form()->titleLabel()->text(), "Activity name");
    EXPECT_EQ(strava.title->finished()->countLabel()->text(), "12 characters");
}

TEST(PostSections, TheDescriptionIsTakenOverByHandAndRebuiltFromItsTemplate) {
    Editor e;
    e.change([](PublishPost& p) { p.textTemplate = "Rode {sport}"; });
    EXPECT_FALSE(e.text->showsHandText());
    EXPECT_TRUE(e.text->resetButton()->isEnabled());
    // Taking over stores the rendered wording, "Rode Motorcycle", and not the template with its
    // braces.
    QTest::mouseClick(e.text->editTextButton(), Qt::LeftButton);
    ASSERT_TRUE(e.post().text.has_value());
    EXPECT_EQ(*e.post().text, "Rode Motorcycle") << "the wording shown becomes the text";
    EXPECT_TRUE(e.text->showsHandText());
    EXPECT_EQ(e.text->handEditor()->toPlainText(), "Rode Motorcycle");

    e.focus(e.text->handEditor());
    e.text->handEditor()->selectAll();
    QTest::keyClick(e.text->handEditor(), Qt::Key_Delete);
    // An empty string keeps the post in hand-written mode; only nullopt means that the template
    // applies.
    EXPECT_EQ(e.post().text, std::optional<std::string>("")) << "emptied, not none";
    EXPECT_EQ(e.text->handCount()->countLabel()->text(), "0 / 5,000");

    e.text->templateToggle()->click();
    e.focus(e.text->templateEditor());
    // The template can be edited while hand text exists, but what it renders must not overwrite
    // that text.
    QTest::keyClicks(e.text->templateEditor(), QStringLiteral("X"));
    EXPECT_EQ(e.post().text, std::optional<std::string>("")) << "the template changes, the hand text stays";

    QTest::mouseClick(e.text->rebuildButton(), Qt::LeftButton);
    // Rebuilding drops the hand text, so the description comes from the template again, including
    // the "X" just typed.
    EXPECT_EQ(e.post().text, std::nullopt);
    EXPECT_FALSE(e.text->showsHandText());

    // Resetting concerns the template alone. Once it equals the platform's default, there is
    // nothing to reset and the button is disabled.
    QTest::mouseClick(e.text->resetButton(), Qt::LeftButton);
    EXPECT_EQ(e.post().textTemplate, defaultTextTemplate(PublishPlatform::youtube));
    EXPECT_FALSE(e.text->resetButton()->isEnabled());

    Editor instagram(PublishPlatform::instagram);
    EXPECT_EQ(instagram.text->form()->titleLabel()->text(), "Caption");
    EXPECT_FALSE(instagram.text->form()->footer()->isVisibleTo(instagram.text));
    // One link row is enough for the caption's footer to appear, even while its address is still
    // blank.
    QTest::mouseClick(instagram.links->addButton(), Qt::LeftButton);
    EXPECT_TRUE(instagram.text->form()->footer()->isVisibleTo(instagram.text));
}

TEST(PostSections, FactsSectionPicksTypesAndFollowsTheFactsRun) {
    Editor e;
    QStackedWidget* place = e.facts->placeRow();
    EXPECT_EQ(place->currentIndex(), static_cast<int>(PlaceRow::typeItIn));
    // The set holds the ids of posts whose facts are being fetched; the test plays that run by
    // filling and emptying it.
    e.model.setPostFactsLoading({e.id});
    EXPECT_EQ(place->currentIndex(), static_cast<int>(PlaceRow::lookingUp));
    e.model.setPostFactsLoading({});

    auto* typeItIn = e.facts->findChild<QPushButton*>(QStringLiteral("TypeItIn"));
    QTest::mouseClick(typeItIn, Qt::LeftButton);
    // The start place now exists but is blank. That it exists is what keeps the typing fields up
    // when a facts run starts below.
    EXPECT_EQ(e.post().startPlace, PlaceName{});
    EXPECT_EQ(place->currentIndex(), static_cast<int>(PlaceRow::fields));
    e.model.setPostFactsLoading({e.id});
    EXPECT_EQ(place->currentIndex(), static_cast<int>(PlaceRow::fields)) << "a start place is never looked up";
    e.model.setPostFactsLoading({});

    e.focus(e.facts->placeField(1));
    QTest::keyClicks(e.facts->placeField(1), QStringLiteral("Moab"));
    EXPECT_EQ(e.post().startPlace->town, "Moab");
    // Typing the start place fills in the same end place, as the post had none of its own.
    EXPECT_EQ(e.post().endPlace, e.post().startPlace);

    e.change([](PublishPost& p) {
        // An end place and a time zone that differ from the start, to show what looking up again
        // leaves alone.
        p.endPlace = PlaceName{"Porcupine Rim", std::nullopt, "Utah", std::nullopt};
        p.timeZone = "America/Denver";
    });
    QTest::mouseClick(e.facts->findChild<QPushButton*>(QStringLiteral("LookUpAgain")), Qt::LeftButton);
    // Back to no start place, rather than a blank one, so the next facts run shows as a lookup
    // again.
    EXPECT_EQ(e.post().startPlace, std::nullopt);
    EXPECT_EQ(e.post().endPlace, (PlaceName{"Porcupine Rim", std::nullopt, "Utah", std::nullopt}))
        << "only the start place is cleared";
    EXPECT_EQ(e.post().timeZone, "America/Denver");
    e.model.setPostFactsLoading({e.id});
    EXPECT_EQ(place->currentIndex(), static_cast<int>(PlaceRow::lookingUp));
    EXPECT_TRUE(e.facts->findChild<QProgressBar*>()->isVisibleTo(e.facts)) << "the header's indicator";
    e.model.setPostFactsLoading({});
    EXPECT_FALSE(e.facts->findChild<QProgressBar*>()->isVisibleTo(e.facts));

    const auto units = e.facts->findChildren<SegmentedControl*>();
    // Three controls are found, and the second is the one that sets the units.
    ASSERT_EQ(units.size(), 3);
    EXPECT_EQ(units[1]->selectedIndex(), 0);
    // Sent as the control would on a click; the section writes the post, and the refresh brings
    // the selected index back.
    Q_EMIT units[1]->chosen(1);
    EXPECT_EQ(e.post().units, PublishUnits::metric);
    EXPECT_EQ(units[1]->selectedIndex(), 1);

    EXPECT_FALSE(e.facts->everyFieldList()->isVisibleTo(e.facts)) << "closed at first";
    e.facts->everyFieldToggle()->click();
    EXPECT_TRUE(e.facts->everyFieldList()->isVisibleTo(e.facts));
    const auto labels = e.facts->everyFieldList()->findChildren<QLabel*>();
    // The list names fields in braces, as they are written in a template.
    const auto sport = std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "{sport}"; });
    ASSERT_NE(sport, labels.end());
}

TEST(PostSections, LinkRowsAreAddedTypedAndRemovedOneByOne) {
    Editor e;
    QTest::mouseClick(e.links->addButton(), Qt::LeftButton);
    QTest::mouseClick(e.links->addButton(), Qt::LeftButton);
    ASSERT_EQ(e.links->rows().size(), 2u);
    // Both rows are still blank, so there is no address worth saving.
    EXPECT_FALSE(action(e.links->savedLinksMenu(), QStringLiteral("Save These Links"))->isEnabled());
    // Kept to compare the pointer later: the field itself must survive, not just its text.
    QLineEdit* second = e.links->rows()[1].url;
    e.focus(second);
    QTest::keyClicks(second, QStringLiteral("https://strava.example/9"));
    EXPECT_EQ(e.post().links[1].url, "https://strava.example/9");
    EXPECT_TRUE(action(e.links->savedLinksMenu(), QStringLiteral("Save These Links"))->isEnabled());

    // A copy of the row, so its widgets can still be named after the list of rows has changed.
    const auto first = e.links->rows()[0];
    // The button sits inside the row it removes, so deleting the row during the click would
    // destroy the button while it is still handling it.
    EXPECT_FALSE(testing::deletedDuring(first.widget, [&] { QTest::mouseClick(first.remove, Qt::LeftButton); }))
        << "a row goes once the click of its own remove button is over";
    ASSERT_EQ(e.post().links.size(), 1u);
    ASSERT_EQ(e.links->rows().size(), 1u);
    EXPECT_EQ(e.links->rows()[0].url, second) << "the row being typed in keeps its field";

    PublishLibrary library;
    // The second link has no label and the address the post already holds, for the two cases
    // below.
    library.links = {PublishLink("Map", "https://map.example/1"), PublishLink("", "https://strava.example/9")};
    e.model.setPublishLibrary(library);
    QMenu* menu = e.links->savedLinksMenu();
    // A link with a label reads as label and address, one without as the address alone.
    EXPECT_EQ(titles(menu), (QStringList{"Map – https://map.example/1", "https://strava.example/9", "—",
                                         "Save These Links", "Delete a Saved Link"}));
    action(menu, QStringLiteral("https://strava.example/9"))->trigger();
    // Saved links are matched by address, so choosing one the post has adds no second row.
    EXPECT_EQ(e.post().links.size(), 1u) << "the post has that address already";
    action(e.links->savedLinksMenu(), QStringLiteral("Map – https://map.example/1"))->trigger();
    ASSERT_EQ(e.post().links.size(), 2u);
    // The new link goes behind the existing one.
    EXPECT_EQ(e.links->rows()[1].label->text(), "Map");
}

TEST(PostSections, ChapterRowsShowStartsAndDefaultsAndStoreTypedTitles) {
    Editor e;
    // A chapter starts where the clips before it end: 0, then 20, then 20 + 45 = 65 seconds, shown
    // as 1:05. The last length does not appear in any start.
    for (const double seconds : {20.0, 45.0, 30.0}) TimelineSet::of(e.model).addToTimeline(e.addRide(seconds), false);
    // The rows come from the timeline the post names, so it has to be set first.
    e.change([&](PublishPost& p) { p.timelineID = e.model.activeTimelineID(); });
    ASSERT_EQ(e.chapters->rowCount(), 3u);
    EXPECT_EQ(e.chapters->start(0)->text(), "0:00");
    EXPECT_EQ(e.chapters->start(1)->text(), "0:20");
    EXPECT_EQ(e.chapters->start(2)->text(), "1:05");
    e.focus(e.chapters->title(1));
    QTest::keyClicks(e.chapters->title(1), QStringLiteral("Climb"));
    // Titles are stored under the chapter's number counted from 1, as text, so row 1 writes to the
    // key "2".
    EXPECT_EQ(e.post().chapterTitles, (std::map<std::string, std::string>{{"2", "Climb"}}));
    e.chapters->title(1)->selectAll();
    QTest::keyClick(e.chapters->title(1), Qt::Key_Backspace);
    // An emptied title removes its entry, and the chapter goes back to its default.
    EXPECT_TRUE(e.post().chapterTitles.empty());
    EXPECT_EQ(e.chapters->form()->footer()->text().toStdString(), chaptersFooter(false));
}

// Writes the sections at 600 wide to $OLVARA_SNAPSHOT_DIR when it is set, for a look by eye.
TEST(PostSections, SnapshotOfEverySection) {
    Editor e;
    e.change([](PublishPost& p) {
        p.hashtags = {"#enduro", "#moab"};
        p.tags = {"dirt bike", "enduro"};
        p.links = {PublishLink("Strava", "https://strava.example/9")};
        p.startPlace = PlaceName{"Slickrock", "Moab", "Utah", std::nullopt};
    });
    // Opens the two folded parts, so that they are in the picture too.
    e.text->templateToggle()->click();
    e.facts->everyFieldToggle()->click();
    QApplication::processEvents();  // rows added to a shown layout show on the next turn of the loop
    auto* content = e.scroll.widget();
    // Gives the content its full height, beyond the visible part of the scroll area, so the grab
    // takes in the sections below as well.
    content->resize(600, content->sizeHint().height());
    const QPixmap picture = content->grab();
    EXPECT_FALSE(picture.isNull());
    // Without the variable the test still checks that the sections can be drawn.
    if (const char* dir = std::getenv("OLVARA_SNAPSHOT_DIR")) {
        // The folder must exist already: it is not created here, and saving into a missing one
        // fails the test.
        EXPECT_TRUE(picture.save(QString::fromUtf8(dir) + QStringLiteral("/post-sections.png")));
    }
}

}  // namespace
}  // namespace quarrow::app
