#include "Support/Views/Alert.h"

#include "Support/Views/MeasuredText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quarrow::app {
namespace {

// A message names files and projects, whose names have no bound of their own: a few lines of them say
// enough, and laying out megabytes of text would hold the window.
constexpr qsizetype kTextLimit = 1000;
constexpr int kTitleWidth = 400;  // within a desktop dialog's width, with Qt's margin for the title bar

// A run of text with nowhere to break a line (a long path, a name without spaces) would widen the box to
// its own width, up to a thousand pixels: each such run gives way in its middle to fit the column, which
// keeps a path's first folders and its file name.
QString fittedToColumn(const QString& text, const QFontMetrics& metrics) {
    QString fitted;
    fitted.reserve(text.size());
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    for (qsizetype end = breaks.toNextBoundary(); end > start; start = end, end = breaks.toNextBoundary()) {
        const QString run = text.mid(start, end - start);
        qsizetype word = run.size();  // the spaces a line may end in take no room
        while (word > 0 && run[word - 1].isSpace()) --word;
        if (metrics.horizontalAdvance(run.left(word)) <= Alert::kTextWidth) {
            fitted += run;
        } else {
            fitted += metrics.elidedText(run.left(word), Qt::ElideMiddle, Alert::kTextWidth) + run.mid(word);
        }
    }
    return fitted;
}

QMessageBox::ButtonRole boxRole(AlertButton::Role role) {
    switch (role) {
    case AlertButton::Role::destructive:
        return QMessageBox::DestructiveRole;
    case AlertButton::Role::cancel:
        return QMessageBox::RejectRole;
    case AlertButton::Role::normal:
        break;
    }
    return QMessageBox::AcceptRole;
}

}  // namespace

Alert::Alert(QWidget* window, const QString& text, const QString& informativeText, std::vector<AlertButton> buttons)
    : QMessageBox(window), buttons_(std::move(buttons)) {
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setIcon(QMessageBox::NoIcon);
    // Messages carry file names, which may look like markup.
    setTextFormat(Qt::PlainText);
    // The end of a message often says what to do, so a cut keeps both ends.
    const QString shownText = measurableText(text, Qt::ElideMiddle, kTextLimit);
    const QString shownInformative = measurableText(informativeText, Qt::ElideMiddle, kTextLimit);
    setText(shownText);
    setInformativeText(shownInformative);
    // The title bar names what the alert is about, as its headline does, rather than the program. Qt widens
    // a message box to show its whole window title, so a long headline gives way in its middle there.
    const QFontMetrics titleMetrics(QApplication::font("QMdiSubWindowTitleBar"));
    setWindowTitle(titleMetrics.elidedText(shownText, Qt::ElideMiddle, kTitleWidth));
    // The box takes the least width its words need and wraps the informative text to it, which leaves a
    // short title over a column of three words a line: text starts at a desktop dialog's width instead.
    if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setMinimumWidth(kTextWidth);
        setText(fittedToColumn(shownText, label->fontMetrics()));
    }
    if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);  // the box's own format leaves this label guessing
        label->setMinimumWidth(kTextWidth);
        setInformativeText(fittedToColumn(shownInformative, label->fontMetrics()));
    }
    for (const AlertButton& button : buttons_) made_.push_back(addButton(button.title, boxRole(button.role)));
    if (!made_.empty()) {
        // Return never takes the answer that discards, stops or removes: a question of that kind falls to
        // its Cancel.
        const auto safe = std::find_if(buttons_.begin(), buttons_.end(),
                                       [](const AlertButton& b) { return b.role != AlertButton::Role::destructive; });
        if (safe != buttons_.end())
            if (auto* button = qobject_cast<QPushButton*>(made_[static_cast<std::size_t>(safe - buttons_.begin())]))
                setDefaultButton(button);
        const auto cancel = std::find_if(buttons_.begin(), buttons_.end(),
                                         [](const AlertButton& b) { return b.role == AlertButton::Role::cancel; });
        if (cancel != buttons_.end()) {
            setEscapeButton(made_[static_cast<std::size_t>(cancel - buttons_.begin())]);
        } else if (made_.size() == 1) {
            setEscapeButton(made_.front());
        }
    }
    connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* clicked) {
        const auto found = std::find(made_.begin(), made_.end(), clicked);
        if (found != made_.end()) Q_EMIT responded(kFirstButton + static_cast<int>(found - made_.begin()));
    });
}

void Alert::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (QAbstractButton* escape = escapeButton()) escape->click();
}

QAbstractButton* Alert::buttonAt(int index) const {
    if (index < 0 || index >= static_cast<int>(made_.size())) return nullptr;
    return made_[static_cast<std::size_t>(index)];
}

QStringList Alert::printedTitles() const {
    QStringList titles;
    for (const AlertButton& button : buttons_) titles.append(withoutMnemonic(button.title));
    return titles;
}

void Alert::press(int index) {
    if (QAbstractButton* button = buttonAt(index)) button->click();
}

QString Alert::withoutMnemonic(const QString& title) {
    QString plain;
    plain.reserve(title.size());
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title[i] == u'&') {
            // "&&" is a literal ampersand; a lone "&" marks the next letter.
            if (i + 1 < title.size() && title[i + 1] == u'&') {
                plain.append(u'&');
                ++i;
            }
            continue;
        }
        plain.append(title[i]);
    }
    return plain;
}

}  // namespace quarrow::app
