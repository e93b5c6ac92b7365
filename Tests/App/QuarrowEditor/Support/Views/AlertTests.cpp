#include "Support/Views/Alert.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace quarrow::app {
namespace {

using Role = AlertButton::Role;

struct Window {
    Window() {
        widget.resize(480, 320);
        widget.show();
    }
    QWidget widget;
};

// The box's own button that reads `title`, found by the text it shows, not through the alert's list.
QAbstractButton* shownButton(QMessageBox& box, const QString& title) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == title) return button;
    }
    return nullptr;
}

struct Answer {
    std::optional<int> response;
    int responses = 0;
};

Alert* openAlert(QWidget* window, std::vector<AlertButton> buttons, Answer& answer) {
    auto* alert = new Alert(window, "Save changes?", "Your edits are lost otherwise.", std::move(buttons));
    QObject::connect(alert, &Alert::responded, [&answer](int response) {
        answer.response = response;
        ++answer.responses;
    });
    alert->open();
    return alert;
}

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
            QPointer<Alert> alert = openAlert(&window.widget, list, answer);
            EXPECT_TRUE(alert->isVisible());
            EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
            QAbstractButton* button = shownButton(*alert, list[i].title);
            ASSERT_NE(button, nullptr);
            button->click();
            EXPECT_EQ(answer.response, Alert::kFirstButton + static_cast<int>(i));
            EXPECT_EQ(answer.responses, 1);
            EXPECT_FALSE(alert && alert->isVisible());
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
    alert->press(1);
    EXPECT_EQ(answer.response, 1001);

    struct Row {
        const char* title;
        const char* printed;
    };
    const Row rows[] = {{"&Quit", "Quit"}, {"Don't Save", "Don't Save"}, {"a&&&b", "a&b"}, {"&", ""}, {"", ""}};
    for (const Row& row : rows) EXPECT_EQ(Alert::withoutMnemonic(row.title), row.printed) << row.title;
}

TEST(Alert, ReturnPressesTheFirstButtonAndEscapeOrClosingTheCancelOne) {
    struct Row {
        const char* what;
        std::vector<AlertButton> buttons;
        int key;  // 0: the window's close button
        std::optional<int> response;
    };
    const std::vector<AlertButton> three = {
        {"Save", Role::normal}, {"Don't Save", Role::destructive}, {"Cancel", Role::cancel}};
    const std::vector<AlertButton> noCancel = {{"Replace", Role::destructive}, {"Keep Both", Role::normal}};
    const Row rows[] = {
        {"Return presses the first", three, Qt::Key_Return, 1000},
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
        EXPECT_EQ(alert && alert->isVisible(), !row.response.has_value());
        if (alert) alert->done(0);
        EXPECT_EQ(answer.responses, row.response ? 1 : 0) << "closing by its owner is no answer";
    }
}

// The missing-media alert once came out 154 px wide, three words a line: the box took the least width its
// words needed.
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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
        // Set OLVARA_ALERT_SNAPSHOTS to a folder to look at the alerts.
        if (const char* folder = std::getenv("OLVARA_ALERT_SNAPSHOTS"))
            alert->grab().save(QString::fromUtf8(folder) + QLatin1Char('/') + QString::fromUtf8(row.what) + ".png");
        const auto* label =
            alert->findChild<QLabel*>(row.informative.isEmpty() ? QStringLiteral("qt_msgbox_label")
                                                                : QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->width(), 360);
        EXPECT_LE(alert->width(), 560);
        const int lines = label->height() / label->fontMetrics().lineSpacing();
        EXPECT_LE(lines, 3) << "a " << label->width() << " px column";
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
    EXPECT_LE(alert->informativeText().size(), 1000);
    EXPECT_TRUE(alert->informativeText().startsWith(QStringLiteral("Couldn't open xxx")));
    EXPECT_TRUE(alert->informativeText().endsWith(QStringLiteral("xxx. Is it connected?")));
    EXPECT_TRUE(alert->informativeText().contains(QChar(0x2026)));
    alert->open();
    alert->press(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace quarrow::app
