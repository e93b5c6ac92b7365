/*
 * Opens alerts over a shown window and checks what they answer, what they print and how their text
 * is laid out. Tests of answers go through openAlert, which ties the alert's signal to an Answer,
 * then click, type, close or call press and compare the result with the button's place in the
 * list. Tests of text build the alert directly and measure the labels inside the box. An alert
 * deletes itself only through a deferred delete, and no event loop runs here, so most tests
 * deliver those events by hand after closing it.
 */
#include "Support/Views/Alert.h"

#include "Support/MessageText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quarrow::app {
namespace {

using Role = AlertButton::Role;

// A visible parent of fixed size, so that the alerts are opened over a real window and not on
// their own.
struct Window {
    Window() {
        widget.resize(480, 320);
        widget.show();
    }
    QWidget widget;
};

// The box's own button that reads `title`, found by the text it shows, not through the alert's list.
QAbstractButton* shownButton(QMessageBox& box, const QString& title) {
    // Compares the raw text, mnemonic sign included, so "&Delete" is found as "&Delete". The first
    // match wins, which means titles within one list must differ; null means that no button reads
    // so, and callers must check before clicking.
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == title) return button;
    }
    return nullptr;
}

// What the alert has reported so far. The response stays empty until the signal comes, which tells
// "no answer" from any number, and the count reveals a second signal even when it carries the same
// value.
struct Answer {
    std::optional<int> response;
    int responses = 0;
};

// The connection has no receiver object, so it lasts as long as the alert does and writes through
// a reference: the Answer must still exist whenever the alert can respond. The alert comes back
// already open, and open() does not block, so the test goes on to press buttons itself.
Alert* openAlert(QWidget* window, std::vector<AlertButton> buttons, Answer& answer) {
    auto* alert = new Alert(window, "Save changes?", "Your edits are lost otherwise.", std::move(buttons));
    QObject::connect(alert, &Alert::responded, [&answer](int response) {
        answer.response = response;
        ++answer.responses;
    });
    alert->open();
    return alert;
}

// A message box may place its buttons in the platform's order, not the list's. Each button of each
// list therefore gets a fresh alert and is clicked by its title, while the expected response comes
// from its index: "Cancel" is third in the first list and must give kFirstButton + 2, wherever it
// is drawn.
TEST(Alert, ResponsesFollowTheListWhateverTheBoxLayout) {
    const std::vector<std::vector<AlertButton>> lists = {
        {{"Save", Role::normal}, {"Don't Save", Role::destructive}, {"Cancel", Role::cancel}},
        {{"Cancel", Role::cancel}, {"&Delete", Role::destructive}},
        {{"Move to Trash", Role::destructive},
         {"Keep", Role::normal},
         {"Cancel", Role::cancel},
         {"Other", Role::normal}},
        {{"OK", Role::normal}},
    };
    Window window;
    for (const auto& list : lists) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(list[i].title.toStdString());
            Answer answer;
            // A QPointer turns null when the alert is destroyed, so the checks after the click can
            // ask about it without touching a dead object.
            QPointer<Alert> alert = openAlert(&window.widget, list, answer);
            EXPECT_TRUE(alert->isVisible());
            EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
            QAbstractButton* button = shownButton(*alert, list[i].title);
            ASSERT_NE(button, nullptr);
            button->click();
            EXPECT_EQ(answer.response, Alert::kFirstButton + static_cast<int>(i));
            EXPECT_EQ(answer.responses, 1);
            EXPECT_FALSE(alert && alert->isVisible());
            // Delivers the pending deleteLater at once. Without it the alert would outlive its
            // closing until some event loop ran, and the null check below would fail.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(alert.isNull()) << "deleted once closed";
        }
    }
}

TEST(Alert, PrintedTitlesKeepTheListOrderWithoutMnemonics) {
    Window window;
    Answer answer;
    Alert* alert =
        openAlert(&window.widget,
                  {{"&Quit", Role::destructive}, {"Save && Quit", Role::normal}, {"Cancel", Role::cancel}}, answer);
    EXPECT_EQ(alert->printedTitles(), (QStringList{"Quit", "Save & Quit", "Cancel"}));
    // press takes the index in the list, so 1 is "Save && Quit" and answers 1000 + 1.
    alert->press(1);
    EXPECT_EQ(answer.response, 1001);

    struct Row {
        const char* title;
        const char* printed;
    };
    // A single & is dropped and a doubled one leaves one &. In "a&&&b" the first two make "&" and
    // the third only marks the b, which gives "a&b"; a lone "&" has nothing to mark and leaves an
    // empty title.
    const Row rows[] = {{"&Quit", "Quit"}, {"Don't Save", "Don't Save"}, {"a&&&b", "a&b"}, {"&", ""}, {"", ""}};
    for (const Row& row : rows) EXPECT_EQ(Alert::withoutMnemonic(row.title), row.printed) << row.title;
}

// The title bar said only the program's name: it names what the alert is about, as its headline does.
TEST(Alert, ItsWindowIsTitledByItsHeadline) {
    Window window;
    const char* headlines[] = {"Couldn't read the engine sound", "Couldn't save", "Save changes?"};
    for (const char* headline : headlines) {
        SCOPED_TRACE(headline);
        auto* alert = new Alert(&window.widget, headline, "Details.", {{"OK", Role::normal}});
        alert->open();
        EXPECT_EQ(alert->windowTitle(), QString::fromUtf8(headline));
        EXPECT_NE(alert->windowTitle(), QApplication::applicationDisplayName());
        alert->press(0);
    }
}

// Return pressed the first button, which in a question that discards, stops or removes is the one that does.
TEST(Alert, ReturnPressesTheFirstButtonThatIsNotDestructiveAndEscapeOrClosingTheCancelOne) {
    // One way of leaving an alert and the answer it must give. An empty response means that the
    // key or the closing is refused and the alert stays open.
    struct Row {
        const char* what;
        std::vector<AlertButton> buttons;
        int key;  // 0: the window's close button
        std::optional<int> response;
    };
    const std::vector<AlertButton> three = {
        {"Save", Role::normal}, {"Don't Save", Role::destructive}, {"Cancel", Role::cancel}};
    const std::vector<AlertButton> noCancel = {{"Replace", Role::destructive}, {"Keep Both", Role::normal}};
    // The numbers are 1000 plus the index. In noCancel, Return skips "Replace" at 0 and presses
    // "Keep Both" at 1, hence 1001; in three, "Cancel" stands at 2, hence 1002. A lone button
    // answers Escape even though its role is normal.
    const Row rows[] = {
        {"Return presses the first", three, Qt::Key_Return, 1000},
        {"Return passes over a destructive first button",
         {{"Stop and Quit", Role::destructive}, {"Cancel", Role::cancel}},
         Qt::Key_Return,
         1001},
        {"Return passes over destructive buttons to a normal one", noCancel, Qt::Key_Return, 1001},
        {"Escape presses the cancel button", three, Qt::Key_Escape, 1002},
        {"closing presses the cancel button", three, 0, 1002},
        {"Escape does nothing without a cancel button", noCancel, Qt::Key_Escape, std::nullopt},
        {"closing does nothing without a cancel button", noCancel, 0, std::nullopt},
        {"a lone button answers Escape", {{"OK", Role::normal}}, Qt::Key_Escape, 1000},
    };
    Window window;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Answer answer;
        QPointer<Alert> alert = openAlert(&window.widget, row.buttons, answer);
        if (row.key == 0) {
            alert->close();
        } else {
            QTest::keyClick(alert, static_cast<Qt::Key>(row.key));
        }
        EXPECT_EQ(answer.response, row.response);
        // Visible exactly when no answer was due: a refused Escape or close must leave the alert
        // on screen, and an answered one must be gone.
        EXPECT_EQ(alert && alert->isVisible(), !row.response.has_value());
        // Closes the alerts that refused to go. It may also reach an answered alert that is not
        // deleted yet, so the count below proves both that done(0) alone reports nothing and that
        // it adds no second answer.
        if (alert) alert->done(0);
        EXPECT_EQ(answer.responses, row.response ? 1 : 0) << "closing by its owner is no answer";
    }
}

// The missing-media alert once came out 154 px wide, three words a line: the box took the least width its
// words needed.
// The label that holds an open alert's message: the informative one when there is one, else the title.
// Set OLVARA_ALERT_SNAPSHOTS to a folder to look at the alerts.
const QLabel* shownTextLabel(Alert& alert, const char* what, bool informative) {
    // The picture is taken before the label is looked up, so it exists even when a later check
    // fails. The row's description becomes the file name, so it has to be one a file can have.
    if (const char* folder = std::getenv("OLVARA_ALERT_SNAPSHOTS"))
        alert.grab().save(QString::fromUtf8(folder) + QLatin1Char('/') + QString::fromUtf8(what) + ".png");
    // These are the object names QMessageBox gives its own labels. They are Qt internals, so
    // callers assert that the label was found before measuring it.
    return alert.findChild<QLabel*>(informative ? QStringLiteral("qt_msgbox_informativelabel")
                                                : QStringLiteral("qt_msgbox_label"));
}

TEST(Alert, ItsTextTakesADesktopDialogsWidthBeforeItWraps) {
    const QString missing =
        QStringLiteral("Couldn't open GX010001.MP4, GX020001.MP4 and GX030001.MP4. Is the SD card or drive connected?");
    const struct {
        const char* what;
        QString text;
        QString informative;
    } rows[] = {
        {"a short title over the message", QStringLiteral("Couldn't open"), missing},
        {"a question alone", QStringLiteral("Quit without saving?"), QString()},
        {"a long title alone", missing, QString()},
    };
    Window window;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QPointer<Alert> alert =
            new Alert(&window.widget, row.text, row.informative, {{QStringLiteral("OK"), Role::normal}});
        alert->open();
        // Sizes are read only once the window is on screen, because the box settles its layout as
        // it is shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
        const QLabel* label = shownTextLabel(*alert, row.what, !row.informative.isEmpty());
        ASSERT_NE(label, nullptr);
        // The lower bound holds for the short question too, so the width cannot come from the
        // words alone; the upper bound keeps a long text from widening the box instead of
        // wrapping.
        EXPECT_GE(label->width(), 360);
        EXPECT_LE(alert->width(), 560);
        // Whole division drops the spare pixels: a label 50 px high with 17 px lines counts as 2.
        const int lines = label->height() / label->fontMetrics().lineSpacing();
        EXPECT_LE(lines, 3) << "a " << label->width() << " px column";
        alert->press(0);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A path has nowhere to break a line: one of 5 000 characters once stretched an alert to 1000 px, and a name
// without spaces ran past its right edge, hiding its end. A name with a right-to-left override, isolated as
// messages name files, leaves the sentence after it in order.
TEST(Alert, ALongPathKeepsTheDialogsWidthAndAnIsolatedNameTheSentencesOrder) {
    // Starts at 22 characters and grows by 5 until it reaches 5002, then the file name brings it
    // to 5015, with no space anywhere.
    std::string path = "/media/rider/3133-3031";
    while (path.size() < 5000) path += "/DCIM";
    path += "/GX010123.MP4";
    const QString longPath = QString::fromStdString(path);
    // The override makes what follows it run backwards: this name is drawn as "321010XG.exe.mp4".
    // Unless the name is isolated, the words after it would be turned round as well.
    const QString hostile = QString::fromStdString(isolatedName("\u202E4pm.exe.GX010123"));
    const struct {
        const char* what;
        QString text;
        QString informative;
        QString kept;  // the end of the text that stays
    } rows[] = {
        {"a long path in the message", QStringLiteral("Couldn't open"),
         QStringLiteral("Couldn't open ") + longPath + QStringLiteral(". Is the SD card or drive connected?"),
         QStringLiteral("MP4. Is the SD card or drive connected?")},
        {"a long path as the title", longPath, QString(), QStringLiteral("MP4")},
        {"a long path between words", QStringLiteral("Couldn't open"),
         QStringLiteral("The file ") + longPath + QStringLiteral(" is not there."), QStringLiteral(" is not there.")},
        {"a name with nowhere to break", QStringLiteral("Couldn't open"),
         QStringLiteral("Couldn't open ") + QString(3000, QLatin1Char('x')) + QStringLiteral(".MP4. Is it connected?"),
         QStringLiteral("xx.MP4. Is it connected?")},
        {"a right-to-left override in a name", QStringLiteral("Couldn't open"),
         hostile + QStringLiteral(" isn't an Olvara project."), QStringLiteral(" isn't an Olvara project.")},
    };
    Window window;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QPointer<Alert> alert =
            new Alert(&window.widget, row.text, row.informative, {{QStringLiteral("OK"), Role::normal}});
        alert->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
        const QLabel* label = shownTextLabel(*alert, row.what, !row.informative.isEmpty());
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->width(), 360);
        EXPECT_LE(alert->width(), 560);
        EXPECT_LE(alert->height(), 400);
        // The middle of a long text may be cut, but its end, which tells the rider what to do,
        // must survive.
        EXPECT_TRUE(label->text().endsWith(row.kept)) << label->text().toStdString();
        // Every line fits the label as it wraps there: nothing is cut off at its right edge.
        QTextLayout wrapped(label->text(), label->font());
        QTextOption wrapping;
        // Breaks only between words, so a run with no break opportunity that is wider than the
        // label shows up as a natural width above the label's.
        wrapping.setWrapMode(QTextOption::WordWrap);
        wrapped.setTextOption(wrapping);
        wrapped.beginLayout();
        for (QTextLine line = wrapped.createLine(); line.isValid(); line = wrapped.createLine()) {
            line.setLineWidth(label->width());
            EXPECT_LE(line.naturalTextWidth(), label->width()) << "line " << line.lineNumber();
        }
        wrapped.endLayout();

        // The words after the name run left to right, as the label lays them out.
        QTextLayout layout(label->text(), label->font());
        QTextOption option;
        option.setTextDirection(Qt::LayoutDirectionAuto);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Wide enough to keep the text on one line, so that two x positions can be compared.
        line.setLineWidth(100000);
        layout.endLayout();
        // Index of the first character of the kept end, not of the last one in the text. Its x
        // must be smaller than that of the final character, which fails if the sentence is
        // reversed.
        const qsizetype last = label->text().size() - row.kept.size();
        EXPECT_LT(line.cursorToX(last), line.cursorToX(label->text().size() - 1));
        EXPECT_EQ(layout.textOption().textDirection(), Qt::LayoutDirectionAuto);
        alert->press(0);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(Alert, AHugeMessageIsCutKeepingItsEnds) {
    Window window;
    const QString name(2'000'000, QLatin1Char('x'));
    QPointer<Alert> alert = new Alert(&window.widget, QStringLiteral("Couldn't open"),
                                      QStringLiteral("Couldn't open ") + name + QStringLiteral(". Is it connected?"),
                                      {{QStringLiteral("OK"), Role::normal}});
    // Checked before open(): the text is already cut when the constructor returns. The beginning
    // and end checks both include some x, so the cut falls inside the name and leaves the words
    // around it whole.
    EXPECT_LE(alert->informativeText().size(), 1000);
    EXPECT_TRUE(alert->informativeText().startsWith(QStringLiteral("Couldn't open xxx")));
    EXPECT_TRUE(alert->informativeText().endsWith(QStringLiteral("xxx. Is it connected?")));
    EXPECT_TRUE(alert->informativeText().contains(QChar(0x2026)));
    alert->open();
    alert->press(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Messages name files, and a file may be called anything: a name that looks like markup shows as it is.
TEST(Alert, NamesThatLookLikeMarkupShowAsTheyAre) {
    Window window;
    const QString name = QStringLiteral("<b>Ride</b> &amp; <img src=x>.mp4");
    QPointer<Alert> alert =
        new Alert(&window.widget, name, QStringLiteral("Couldn't open ") + name + QStringLiteral("."),
                  {{QStringLiteral("OK"), Role::normal}});
    for (const char* labelName : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        SCOPED_TRACE(labelName);
        const auto* label = alert->findChild<QLabel*>(QString::fromLatin1(labelName));
        ASSERT_NE(label, nullptr);
        // text() returns the source string whatever the format, so this check is the one that
        // shows tags are not interpreted. Under AutoText, Qt would guess from the content and
        // could take this name for rich text.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_TRUE(label->text().contains(QStringLiteral("<b>Ride</b> &amp; <img src=x>")));
    }
    alert->open();
    alert->press(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace quarrow::app
