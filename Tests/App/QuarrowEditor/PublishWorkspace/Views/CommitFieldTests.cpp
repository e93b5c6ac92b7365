/*
 * Checks when `CommitField` hands its draft to its owner and when it takes the owner's text.
 * `Owner` puts the field in a real window, records each commit, turns the typed text into a
 * hashtag list and sets the tidied text back from within the commit callback. Return, Enter and
 * loss of focus commit, and so does deleting a field whose draft differs from the owner's text.
 * Focus and layout changes may arrive through the event loop, so the tests wait for them before
 * going on.
 */
#include "PublishWorkspace/Views/CommitField.h"

#include "QuarrowKit/Publish/PublishPost.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

// A window with a hashtag field whose owner tidies what it gets, as the hashtag section does, and a
// second field to move the focus to.
struct Owner {
    Owner() {
        auto* layout = new QVBoxLayout(&window);
        field = new CommitField(QStringLiteral("#dirtbike #enduro"), [this](const std::string& typed) {
            commits.push_back(typed);
            list = PublishPost::hashtagsFrom(typed);
            // Runs while the field is still committing, so the field must accept new text from
            // inside its own callback.
            field->setText(text());
        });
        layout->addWidget(field);
        other = new QLineEdit;
        layout->addWidget(other);
        field->setText(text());
        window.show();
        window.activateWindow();
        // The window must be active before a child can get the keyboard focus. It is an
        // expectation because gtest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    std::string text() const {
        std::string joined;
        for (const auto& tag : list) joined += (joined.empty() ? "" : " ") + tag;
        return joined;
    }
    void focusField() {
        field->setFocus();
        // Waits until the focus has really arrived; otherwise the keys that follow could be sent
        // too early.
        EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    }
    void focusOther() {
        other->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    }
    void typeAtEnd(const QString& text) {
        // Puts the cursor at the end first, so the typed text is added to the draft and not
        // inserted elsewhere.
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, text);
    }

    // Before the window: the field's last commit, as the window goes, still reaches them.
    std::vector<std::string> list{"#mx"};
    std::vector<std::string> commits;
    QWidget window;
    // Adding the widgets to the layout makes them children of `window`, which deletes them. These
    // pointers own nothing.
    CommitField* field;
    QLineEdit* other;
};

TEST(CommitField, ReturnCommitsAndShowsTheTidiedListAtOnce) {
    Owner o;
    o.focusField();
    EXPECT_EQ(o.field->draft(), "#mx") << "the draft takes the owner's text when shown";
    o.typeAtEnd(QStringLiteral(" #Enduro enduro, #MX"));
    EXPECT_TRUE(o.commits.empty()) << "typing alone commits nothing";
    QTest::keyClick(o.field, Qt::Key_Return);
    // The owner gets the raw text. Tidying then adds the missing # and drops repeats regardless of
    // case, keeping the first spelling: "enduro" goes because of "#Enduro", and "#MX" because of
    // "#mx".
    EXPECT_EQ(o.commits, std::vector<std::string>{"#mx #Enduro enduro, #MX"});
    EXPECT_EQ(o.field->draft(), "#mx #Enduro") << "the tidied list, not what was typed";
    EXPECT_EQ(o.field->document()->blockCount(), 1) << "Return adds no line";
    EXPECT_TRUE(o.field->hasFocus());
    // The draft has not changed since the last commit, yet the key still commits, so the count
    // goes to 2.
    QTest::keyClick(o.field, Qt::Key_Enter);
    EXPECT_EQ(o.commits.size(), 2u) << "the keypad's Enter commits too";
}

TEST(CommitField, LosingTheFocusCommitsWhatWasTyped) {
    Owner o;
    o.focusField();
    o.typeAtEnd(QStringLiteral(" trail,,trail"));
    o.focusOther();
    EXPECT_EQ(o.commits, std::vector<std::string>{"#mx trail,,trail"});
    // The empty piece between the two commas and the second "trail" are dropped, and the first
    // gets its #.
    EXPECT_EQ(o.field->draft(), "#mx #trail");
}

TEST(CommitField, WhileTypingTheOwnersTextWaitsButOtherwiseTheDraftFollowsIt) {
    Owner o;
    o.focusOther();
    o.list = {"#a"};
    o.field->setText(o.text());
    EXPECT_EQ(o.field->draft(), "#a") << "not focused: the draft follows";

    o.focusField();
    o.typeAtEnd(QStringLiteral(" #b"));
    o.list = {"#z"};
    o.field->setText(o.text());
    EXPECT_EQ(o.field->draft(), "#a #b") << "what the user is typing is not replaced";

    // Focused but nothing typed (a saved set applied from a menu while the field had the focus): the draft
    // must follow, or the next focus loss commits the old list over the new one.
    Owner p;
    p.focusField();
    p.list = {"#mx", "#set"};
    p.field->setText(p.text());
    EXPECT_EQ(p.field->draft(), "#mx #set");
    // The focus loss commits whatever the draft holds. Had it stayed at "#mx", the list would have
    // lost "#set".
    p.focusOther();
    EXPECT_EQ(p.list, (std::vector<std::string>{"#mx", "#set"}));
}

TEST(CommitField, GoingAwayCommitsOnlyADraftThatDiffers) {
    {
        // This owner goes out of scope with "#late" typed but not committed, so the window is torn
        // down with a pending draft.
        Owner o;
        o.focusField();
        o.typeAtEnd(QStringLiteral(" #late"));
        // Shared with the callback, so the record can still be read after the field is deleted.
        auto commits = std::make_shared<std::vector<std::string>>();
        auto* field = new CommitField(QString(), [commits](const std::string& typed) { commits->push_back(typed); });
        field->setText("#x");
        // Changes the draft only, as typing would, while the owner's text stays "#x". That
        // difference is what makes the deletion commit.
        field->setPlainText(QStringLiteral("#x #y"));
        delete field;
        EXPECT_EQ(*commits, std::vector<std::string>{"#x #y"});
    }
    auto commits = std::make_shared<std::vector<std::string>>();
    auto* same = new CommitField(QString(), [commits](const std::string& typed) { commits->push_back(typed); });
    same->setText("#x");
    delete same;
    EXPECT_TRUE(commits->empty()) << "an unchanged draft is not handed back";
}

TEST(CommitField, LongTextGrowsTheFieldDownwards) {
    Owner o;
    // Narrow enough that thirty hashtags must wrap. The wait below lets the layout settle before
    // the height of one line is measured.
    o.window.resize(240, 200);
    QTest::qWait(0);
    const int oneLine = o.field->height();
    std::vector<std::string> many;
    for (int i = 0; i < 30; ++i) many.push_back("#hashtag" + std::to_string(i));
    o.list = many;
    o.field->setText(o.text());
    EXPECT_TRUE(QTest::qWaitFor([&] { return o.field->height() > 2 * oneLine; }))
        << "one line " << oneLine << ", now " << o.field->height();
}

}  // namespace
}  // namespace quarrow::app
