/*
 * Ties an optional request in an observable model to a dialog on screen and checks both
 * directions. Setting the model's field makes the presenter call the factory and show the sheet;
 * finishing the sheet clears the field, and clearing or replacing the field closes the sheet. The
 * fixture holds the model, the parent window and two counters, which tell how many sheets were
 * built and whether a closing ran through reject().
 */
#include "Support/Views/SheetPresenter.h"

#include "Support/Observable.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace quarrow::app {
namespace {

// A model with one request field, as the application model's sheet requests are.
class Requests : public QObject, public Observable<Requests> {
    Q_OBJECT
public:
    enum class Field { sheet };
    const std::optional<int>& sheet() const { return sheet_; }
    void setSheet(std::optional<int> value) { set(Field::sheet, sheet_, value); }

Q_SIGNALS:
    // The field travels with the signal, so a listener bound to one field can tell its own change
    // from another's.
    void changed(Requests::Field field);

private:
    std::optional<int> sheet_;
};

// A sheet that counts its own cancel path, which closing by the model must not run.
class Sheet final : public QDialog {
public:
    Sheet(QWidget* parent, int request, int& rejects) : QDialog(parent), request(request), rejects_(rejects) {}
    // In QDialog both Escape and close() on a visible dialog arrive here, while accept() does not.
    // A count of zero therefore shows that the sheet was closed by some other route.
    void reject() override {
        ++rejects_;
        QDialog::reject();
    }
    const int request;

private:
    // A reference to the fixture's counter, because the sheet may be deleted before the test reads
    // the count.
    int& rejects_;
};

struct Fixture {
    Fixture() {
        window.resize(400, 300);
        window.show();
    }
    SheetPresenter* present() {
        // The getter, the setter and the field name describe one request, so the presenter needs
        // no knowledge of the model's class. The factory runs once for each sheet and parents it
        // to the window.
        return presentSheet(
            &requests, Requests::Field::sheet, &Requests::sheet, &Requests::setSheet,
            [this](int request) {
                ++made;
                return new Sheet(&window, request, rejects);
            },
            &window);
    }
    // The cast holds because the fixture's factory creates nothing but Sheet; a null pointer stays
    // null.
    Sheet* sheet(SheetPresenter* presenter) const { return static_cast<Sheet*>(presenter->sheet()); }

    // Declared before the window and so destroyed after it: the model still exists while the
    // window takes its children down.
    Requests requests;
    QWidget window;
    int made = 0;
    int rejects = 0;
};

TEST(SheetPresenter, ARequestOpensItsSheetAndFinishingClearsIt) {
    Fixture f;
    SheetPresenter* presenter = f.present();
    EXPECT_EQ(presenter->sheet(), nullptr);

    struct Finish {
        const char* how;
        void (*finish)(QDialog*);
    };
    // The same presenter serves the three endings in turn, with requests 7, 8 and 9, so each round
    // also shows that the one before left it ready for a new request.
    const Finish finishes[] = {
        {"accepted", [](QDialog* d) { d->accept(); }},
        {"Escape", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"closed", [](QDialog* d) { d->close(); }},
    };
    int request = 7;
    for (const Finish& finish : finishes) {
        SCOPED_TRACE(finish.how);
        f.requests.setSheet(request);
        Sheet* sheet = f.sheet(presenter);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->request, request);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->parentWidget(), &f.window);

        // QPointer turns null when its object is deleted, which makes the sheet's end observable
        // without touching freed memory.
        QPointer<Sheet> watched = sheet;
        finish.finish(sheet);
        EXPECT_EQ(f.requests.sheet(), std::nullopt);
        EXPECT_EQ(presenter->sheet(), nullptr);
        // No event loop runs here, so a deletion put off with deleteLater() happens only when its
        // event is sent by hand.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watched.isNull());
        ++request;
    }
    EXPECT_EQ(f.made, 3);
}

TEST(SheetPresenter, ClearingTheRequestClosesTheSheetWithoutItsCancelPath) {
    Fixture f;
    SheetPresenter* presenter = f.present();
    f.requests.setSheet(1);
    QPointer<QDialog> sheet = presenter->sheet();
    ASSERT_TRUE(sheet);
    f.requests.setSheet(std::nullopt);
    // The sheet may be gone already or merely hidden and awaiting deletion; both count as closed.
    EXPECT_FALSE(sheet && sheet->isVisible());
    EXPECT_EQ(presenter->sheet(), nullptr);
    EXPECT_EQ(f.rejects, 0);
    EXPECT_EQ(f.requests.sheet(), std::nullopt);
}

TEST(SheetPresenter, AnotherRequestReplacesTheSheetAndKeepsTheRequest) {
    Fixture f;
    SheetPresenter* presenter = f.present();
    f.requests.setSheet(1);
    QPointer<QDialog> first = presenter->sheet();
    f.requests.setSheet(2);
    EXPECT_FALSE(first && first->isVisible());
    ASSERT_NE(presenter->sheet(), nullptr);
    EXPECT_EQ(f.sheet(presenter)->request, 2);
    EXPECT_EQ(f.requests.sheet(), 2) << "the first sheet's closing must not clear the second request";
    EXPECT_EQ(f.rejects, 0);
    // The same request again leaves the sheet alone.
    QDialog* second = presenter->sheet();
    f.requests.setSheet(2);
    EXPECT_EQ(presenter->sheet(), second);
    // One sheet for request 1 and one for request 2; the repeated 2 built none.
    EXPECT_EQ(f.made, 2);
}

TEST(SheetPresenter, ARequestMadeBeforeThePresenterOpensAtOnce) {
    Fixture f;
    // The change signal has passed before the presenter exists, so the presenter has to read the
    // current value when it is created.
    f.requests.setSheet(5);
    SheetPresenter* presenter = f.present();
    ASSERT_NE(presenter->sheet(), nullptr);
    EXPECT_EQ(f.sheet(presenter)->request, 5);
}

TEST(SheetPresenter, AFollowUpRequestMadeByTheSheetIsShownNotCleared) {
    Fixture f;
    SheetPresenter* presenter = f.present();
    f.requests.setSheet(1);
    QDialog* first = presenter->sheet();
    // The sheet's own button asks for the next sheet before it closes.
    QObject::connect(first, &QDialog::accepted, &f.requests, [&] { f.requests.setSheet(2); });
    // QDialog emits accepted before finished, so the model already holds 2 when the first sheet's
    // finish is announced. Clearing the field without a look at its value would lose the
    // follow-up.
    first->accept();
    EXPECT_EQ(f.requests.sheet(), 2);
    ASSERT_NE(presenter->sheet(), nullptr);
    EXPECT_EQ(f.sheet(presenter)->request, 2);
}

TEST(SheetPresenter, TheSheetGoesWithItsPresenter) {
    Fixture f;
    SheetPresenter* presenter = f.present();
    f.requests.setSheet(3);
    QPointer<QDialog> sheet = presenter->sheet();
    // The presenter is deleted while its sheet is still open, the one ending that neither the user
    // nor the model asked for.
    delete presenter;
    EXPECT_FALSE(sheet && sheet->isVisible());
    EXPECT_EQ(f.rejects, 0);
    // Nobody answered: the request stays for whoever shows it next.
    EXPECT_EQ(f.requests.sheet(), 3);
}

}  // namespace
}  // namespace quarrow::app

#include "SheetPresenterTests.moc"
