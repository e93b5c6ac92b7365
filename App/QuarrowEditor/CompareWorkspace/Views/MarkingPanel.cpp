/*
 * Shows two ride videos side by side and lets the user record pairs of frames that show the same
 * spot. Each side is a MarkPlayer, which owns a media player and its transport row and keeps the
 * time last read from that player. While the panel is visible a timer copies the players' times
 * into those rows, and a new mark takes its two times from there. Marks themselves live in the
 * model: adding and deleting go through it, and its observers rebuild the chips and texts. Rides
 * load on the work pool, and the finished item is then put into the player and sought to its
 * start.
 */
#include "CompareWorkspace/Views/MarkingPanel.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "CompareWorkspace/MarkEditing.h"
#include "CompareWorkspace/MarkPlayback.h"
#include "CompareWorkspace/Views/RiderColor.h"
#include "Platform/Media/Player.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "Support/Observable.h"
#include "Support/PlayerControls.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/PlayerView.h"
#include "Support/Views/QtAudioOutput.h"
#include "Support/Views/ShortcutAction.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quarrow::app {
namespace {

// The sides double as indexes into the players, rides and loads arrays and are passed on as the
// side for the rider's colour, so the values must stay 0 and 1.
constexpr int kA = 0;
constexpr int kB = 1;

// Every seek of the editor lands on the exact frame: a time scale of 600, no tolerance either way.
void seekExactly(media::Player& player, double seconds) {
    // Times below zero are raised to 0, so a jump back near the start lands on the first frame. A
    // NaN becomes 0 too, because the comparison fails and std::max then returns its first
    // argument.
    player.seek(media::MediaTime::fromSeconds(std::max(0.0, seconds), 600), media::MediaTime(), media::MediaTime());
}

// Builds a flat button owned by its parent. With an empty help text the symbol's name becomes the
// accessible name, so a screen reader still has something to read.
QToolButton* iconButton(const char* symbol, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(symbol));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(help);
    button->setAccessibleName(help.isEmpty() ? QString::fromLatin1(symbol) : help);
    return button;
}

// Holds the player's picture in a 16:9 frame as wide as the box, or as tall as it allows, at its top,
// with rounded corners.
class SixteenByNine final : public QWidget {
public:
    // The frame takes the view over as its child, so Qt deletes the view with it and places it in
    // the frame's coordinates.
    SixteenByNine(PlayerView* view, QWidget* parent) : QWidget(parent), view_(view) {
        view_->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(160, 90);
    }
    QSize sizeHint() const override { return {480, 270}; }

protected:
    // The view is fitted by hand because no layout manages it. A box of 480 by 400 gives a picture
    // of 480 by 270, moved up to the top edge so that spare height is left below it. The mask is
    // in the view's own coordinates and has a fixed size, so it has to be made again on each
    // resize.
    void resizeEvent(QResizeEvent*) override {
        QRect frame = aspectFitRect(QSize(16, 9), rect());
        frame.moveTop(0);
        view_->setGeometry(frame);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(frame.size())), 6, 6);
        view_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    }

private:
    PlayerView* view_;
};

}  // namespace

namespace detail {

// One ride's player with its transport row: the colour dot, the rider's name, back 1 s, previous frame,
// play/pause, next frame, forward 1 s and the time in tenths. Where the player is narrower than that row (a
// small screen), the name and the time go on a line above the buttons, so that the two players still fit
// side by side.
class MarkPlayer final : public QWidget {
public:
    // The order of setup matters: the view must exist first because its frame sink goes into the
    // player's options, and the view gets the player only once that has been made from them.
    explicit MarkPlayer(QWidget* parent) : QWidget(parent) {
        view_ = new PlayerView;
        media::Player::Options options;
        options.frameSink = view_->frameSink();
        // The clock is set before the audio output is made, because the output is built on this
        // same clock; sound and picture then follow one time.
        options.clock = media::PlaybackClock::steady();
        options.audioOutput = makeAudioOutput(options.clock);
        player_ = std::make_shared<media::Player>(std::move(options));
        view_->setPlayer(player_);
        // Black fills whatever part of the view the picture leaves uncovered, and the whole of it
        // before a ride is loaded.
        view_->setAutoFillBackground(true);
        QPalette black = view_->palette();
        black.setColor(QPalette::Window, Qt::black);
        view_->setPalette(black);

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(new SixteenByNine(view_, this), 1);

        // A plain QBoxLayout rather than a horizontal one, because placeTransport() turns its
        // direction. The name line must stay its first item: the stretch is changed there by index
        // 0.
        transport_ = new QBoxLayout(QBoxLayout::LeftToRight);
        transport_->setSpacing(kSpacing);
        nameLine_ = new QHBoxLayout;
        nameLine_->setSpacing(kSpacing);
        dot_ = new QLabel(this);
        dot_->setFixedSize(9, 9);
        nameLine_->addWidget(dot_);
        title_ = new ElidedLabel(Qt::ElideRight, this);
        title_->setFont(styledFont(TextStyle::headline, font()));
        nameLine_->addWidget(title_, 1);
        transport_->addLayout(nameLine_, 1);
        buttonsLine_ = new QHBoxLayout;
        buttonsLine_->setSpacing(kSpacing);
        auto* back = iconButton("gobackward", tr("Back 1 s"), this);
        auto* previous = iconButton("backward.frame.fill", tr("Previous frame"), this);
        auto* playPause = iconButton("playpause.fill", QString(), this);
        auto* next = iconButton("forward.frame.fill", tr("Next frame"), this);
        auto* forward = iconButton("goforward", tr("Forward 1 s"), this);
        for (QToolButton* button : {back, previous, playPause, next, forward}) buttonsLine_->addWidget(button);
        buttonsLine_->addStretch(1);
        time_ = new QLabel(this);
        time_->setFont(monospacedDigits(font()));
        time_->setMinimumWidth(64);
        time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        buttonsLine_->addWidget(time_);
        transport_->addLayout(buttonsLine_);
        column->addLayout(transport_);

        // Both jumps pause before reading the time, so the target is counted from a position that
        // no longer moves on.
        connect(back, &QToolButton::clicked, this, [this] {
            player_->pause();
            seekExactly(*player_, backOneSecond(player_->currentTime().seconds()));
        });
        connect(forward, &QToolButton::clicked, this, [this] {
            player_->pause();
            seekExactly(*player_, player_->currentTime().seconds() + 1);
        });
        connect(previous, &QToolButton::clicked, this, [this] { player_->step(-1); });
        connect(next, &QToolButton::clicked, this, [this] { player_->step(1); });
        // The rate decides, not a flag of its own, so the button also acts correctly after
        // something else has paused the player, such as adding a mark or hiding the panel.
        connect(playPause, &QToolButton::clicked, this, [this] {
            if (player_->rate() != 0) {
                player_->pause();
            } else {
                player_->play();
            }
        });
        // Gives the time label its text before the first layout, since nameWidth() measures that
        // label.
        setTime(0);
    }

    /// As narrow as the transport on two lines allows.
    QSize minimumSizeHint() const override {
        // The layout's own minimum would be that of the single row while it is in use, and the
        // widget could then never become narrow enough to switch to two lines. The width is
        // therefore the larger of the two separate lines; the height is still the layout's.
        return {std::max(nameWidth(), buttonsWidth(false)), QWidget::minimumSizeHint().height()};
    }
    const std::shared_ptr<media::Player>& player() const { return player_; }
    /// The height that shows the whole picture at `width` with the transport row under it.
    int idealHeight(int width) const { return width * 9 / 16 + 6 + transport_->sizeHint().height(); }

    // The disc is drawn at the screen's pixel density: at a ratio of 2 the pixmap has 18 by 18
    // pixels, while the painter still works in the 9 by 9 of the label.
    void setRider(const QString& title, const QColor& color) {
        title_->setText(title);
        QPixmap disc(dot_->size() * devicePixelRatioF());
        disc.setDevicePixelRatio(devicePixelRatioF());
        disc.fill(Qt::transparent);
        QPainter painter(&disc);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(0, 0, 9, 9));
        dot_->setPixmap(disc);
    }

    double time() const { return time_seconds_; }
    // Keeps the seconds as well as the text, both from the same value, so time() returns what the
    // label shows and not a fresh reading of the player.
    void setTime(double seconds) {
        time_seconds_ = reportedSeconds(seconds);
        time_->setText(QString::fromStdString(TimeFormat::clock(time_seconds_, true)));
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The single row needs the name part, one gap and the buttons at their full width. These
        // widths come from size hints and not from the present arrangement, so switching does not
        // change the answer and the row cannot flip back and forth.
        placeTransport(width() >= nameWidth() + kSpacing + buttonsWidth(true));
    }

private:
    static constexpr int kSpacing = 6;
    static constexpr int kTightButton = 20;  // a button's width on its own line: its icon and a little room

    // Collects the buttons from the line itself. The cast drops the stretch, which has no widget,
    // and the time label, which sits in this line only while there is one row.
    std::vector<QToolButton*> buttons() const {
        std::vector<QToolButton*> all;
        for (int i = 0; i < buttonsLine_->count(); ++i)
            if (auto* button = qobject_cast<QToolButton*>(buttonsLine_->itemAt(i)->widget())) all.push_back(button);
        return all;
    }
    // The least widths of the dot, the name and the time in a line, and of the buttons in a line: in the one
    // row, or tight on a line of their own.
    int nameWidth() const {
        return dot_->width() + title_->minimumSizeHint().width() + time_->minimumSizeHint().width() + 2 * kSpacing;
    }
    // With five buttons the tight line is 5 × 20 = 100 wide. In one row, buttons of 24 would need
    // 5 × 24 + 4 × 6 = 144. The gap count is held at 0 or more for an empty line.
    int buttonsWidth(bool oneRow) const {
        const auto all = buttons();
        if (!oneRow) return static_cast<int>(all.size()) * kTightButton;
        int width = 0;
        for (QToolButton* button : all) width += button->sizeHint().width();
        return width + std::max(static_cast<int>(all.size()) - 1, 0) * kSpacing;
    }

    // One row, or the name and the time above the buttons.
    void placeTransport(bool oneRow) {
        // The layout's direction is the only record of the present state, so it has to be changed
        // together with everything below; a repeated call with the same answer does nothing.
        if (oneRow == (transport_->direction() == QBoxLayout::LeftToRight)) return;
        for (QToolButton* button : buttons()) {
            button->setMinimumWidth(oneRow ? 0 : kTightButton);
            // QWIDGETSIZE_MAX is Qt's default maximum, so setting it lifts the fixed width again.
            button->setMaximumWidth(oneRow ? QWIDGETSIZE_MAX : kTightButton);
        }
        // No gaps in the tight line, as buttonsWidth(false) counts none.
        buttonsLine_->setSpacing(oneRow ? kSpacing : 0);
        if (oneRow) {
            // The time label is taken out of one line before it joins the other, so that it is
            // never an item of both. In either line it goes last, after something that stretches,
            // which keeps it at the right edge.
            nameLine_->removeWidget(time_);
            buttonsLine_->addWidget(time_);
            transport_->setDirection(QBoxLayout::LeftToRight);
            transport_->setStretch(0, 1);
        } else {
            buttonsLine_->removeWidget(time_);
            nameLine_->addWidget(time_);
            transport_->setDirection(QBoxLayout::TopToBottom);
            // In a column the stretch would act on height, so the name line gives it up; in a row
            // it takes the spare width.
            transport_->setStretch(0, 0);
        }
    }

    std::shared_ptr<media::Player> player_;
    PlayerView* view_;
    QLabel* dot_;
    ElidedLabel* title_;
    QLabel* time_;
    QBoxLayout* transport_ = nullptr;
    QHBoxLayout* nameLine_ = nullptr;
    QHBoxLayout* buttonsLine_ = nullptr;
    // The last time set, in seconds; marks are made from it.
    double time_seconds_ = 0;
};

}  // namespace detail

namespace {

// One stored mark: its flag, title, times, and the go and delete buttons, on a capsule.
class MarkChip final : public QFrame {
public:
    // The chip knows nothing of players or model: the two callbacks do the work and are handed
    // over to the buttons' connections.
    MarkChip(std::size_t index, const SyncMark& mark, std::function<void()> onGo, std::function<void()> onDelete,
             QWidget* parent)
        : QFrame(parent) {
        // The style sheet in resizeEvent() selects by this name, so the background and radius stay
        // off the labels and buttons inside. Both names must change together.
        setObjectName("markChip");
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        fill_ = Colors::secondary(palette());
        fill_.setAlphaF(0.15f);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(6);
        auto* flag = new QLabel(this);
        // The first mark gets the chequered flag, the later ones a plain flag.
        flag->setPixmap(Symbols::tinted(index == 0 ? "flag.checkered" : "flag.fill", Colors::yellow()).pixmap(14, 14));
        row->addWidget(flag);
        auto* title = new QLabel(QString::fromStdString(markChipTitle(index)), this);
        QFont bold = styledFont(TextStyle::caption, font());
        bold.setBold(true);
        title->setFont(bold);
        row->addWidget(title);
        auto* times = new QLabel(QString::fromStdString(markChipTimes(mark)), this);
        times->setFont(monospacedDigits(styledFont(TextStyle::caption, font())));
        row->addWidget(times);
        auto* go = iconButton("arrow.uturn.backward.circle", tr("Show this mark"), this);
        auto* remove = iconButton("xmark.circle.fill", tr("Delete mark"), this);
        remove->setIcon(Symbols::tinted("xmark.circle.fill", Colors::secondary(palette())));
        row->addWidget(go);
        row->addWidget(remove);
        connect(go, &QToolButton::clicked, this, std::move(onGo));
        connect(remove, &QToolButton::clicked, this, std::move(onDelete));
    }

protected:
    // A capsule: the ends are half circles whatever the height.
    void resizeEvent(QResizeEvent*) override {
        // The radius depends on the height, which is known only here: a chip 26 high gets 13. The
        // colour is written with its alpha, since the plain name would drop it and make the fill
        // opaque.
        setStyleSheet(QStringLiteral("#markChip { background: %1; border-radius: %2px; }")
                          .arg(fill_.name(QColor::HexArgb))
                          .arg(height() / 2));
    }

private:
    QColor fill_;
};

}  // namespace

MarkingPanel::MarkingPanel(AppModel& model, std::shared_ptr<RideItem> a, std::shared_ptr<RideItem> b, QWidget* parent)
    : QWidget(parent), model_(model), rides_{std::move(a), std::move(b)} {
    // Where the panel is smaller than its rows (a small screen), they scroll: the hint keeps the lines it
    // needs and the players keep their whole transport rows.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("MarkEditorScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // The keys stay with the players and the window's shortcuts; the wheel and the bars scroll.
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The workspace's own background shows through.
    scroll_->setBackgroundRole(QPalette::Window);
    scroll_->viewport()->setBackgroundRole(QPalette::Window);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget(scroll_);
    content_->setAutoFillBackground(false);
    frame->addWidget(scroll_);

    auto* column = new QVBoxLayout(content_);
    column->setSpacing(10);
    column->setContentsMargins(12, 12, 12, 12);

    playersBox_ = new QWidget(content_);
    auto* playersRow = new QHBoxLayout(playersBox_);
    playersRow->setContentsMargins(0, 0, 0, 0);
    playersRow->setSpacing(10);
    // Ride A is added first and so stands on the left. Each side has a load task of its own.
    for (int side : {kA, kB}) {
        players_[side] = new detail::MarkPlayer(playersBox_);
        playersRow->addWidget(players_[side], 1);
        loads_[side] = std::make_unique<KeyedTask<base::Uuid>>(model_.scheduler(), this);
    }
    column->addWidget(playersBox_, 1);

    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(12);
    add_ = new QToolButton(content_);
    add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add_->setIcon(Symbols::icon("flag.fill"));
    add_->setToolTip(tr("Mark the current frames of both videos as the same spot (M)"));
    // The prominent style: the accent behind the label.
    const QColor accent = Colors::accent(palette());
    add_->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border-radius: 5px; padding: 4px "
                                       "10px; } QToolButton:pressed { background: %2; }")
                            .arg(accent.name(), accent.darker(130).name()));
    addRow->addWidget(add_);
    hint_ = new QLabel(content_);
    hint_->setWordWrap(true);
    hint_->setFont(styledFont(TextStyle::callout, font()));
    Colors::dimText(hint_);
    addRow->addWidget(hint_, 1);
    column->addLayout(addRow);

    strip_ = new QScrollArea(content_);
    strip_->setObjectName(QStringLiteral("MarkStrip"));
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip_->setWidgetResizable(true);
    chips_ = new QWidget(strip_);
    auto* chipRow = new QHBoxLayout(chips_);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    strip_->setWidget(chips_);
    column->addWidget(strip_);
    // Space beyond what shows the whole pictures goes below everything.
    column->addStretch(0);
    scroll_->setWidget(content_);
    // The content is a plain widget, so its resizes are caught by a filter; eventFilter() uses
    // them to limit the players' height.
    content_->installEventFilter(this);

    connect(add_, &QToolButton::clicked, this, [this] { addMarkNow(); });
    ShortcutAction::clicking(QKeySequence(Qt::Key_M), add_, this);

    ticker_ = new QTimer(this);
    // Integer division gives 33 ms, about 30 readings a second. The timer is started in
    // showEvent(), not here.
    ticker_->setInterval(1000 / 30);
    ticker_->setTimerType(Qt::PreciseTimer);
    connect(ticker_, &QTimer::timeout, this, [this] { readTimes(); });

    // Marks belong to a pair of rides, so a change of either ride calls for new chips just as a
    // change of the marks does.
    observe(&model_, {AppModel::Field::syncMarksByPair, AppModel::Field::compareAID, AppModel::Field::compareBID}, this,
            [this] { refreshMarks(); });
    observe(&model_, {AppModel::Field::nameA, AppModel::Field::nameB, AppModel::Field::overlay}, this,
            [this] { refreshRiders(); });
    refreshRiders();
    refreshMarks();
    load(kA);
    load(kB);
}

MarkingPanel::~MarkingPanel() {
    // The players are shared pointers that playerA() and playerB() hand out, so one may outlive
    // the panel; pausing keeps it from playing on. The child widgets still exist at this point, as
    // Qt deletes them after this body.
    for (auto* player : players_) player->player()->pause();
}

// Reloads both sides, even if only one ride differs. The model should already hold the new pair,
// because load() reads its marks at once to find the start times. Chips and names follow through
// the model's observers.
void MarkingPanel::setRides(std::shared_ptr<RideItem> a, std::shared_ptr<RideItem> b) {
    rides_[kA] = std::move(a);
    rides_[kB] = std::move(b);
    load(kA);
    load(kB);
}

const std::shared_ptr<media::Player>& MarkingPanel::playerA() const { return players_[kA]->player(); }
const std::shared_ptr<media::Player>& MarkingPanel::playerB() const { return players_[kB]->player(); }
double MarkingPanel::timeA() const { return players_[kA]->time(); }
double MarkingPanel::timeB() const { return players_[kB]->time(); }
QAbstractButton* MarkingPanel::addButton() const { return add_; }

// Without a ride the side keeps whatever its player holds. The start time is worked out now, from
// the marks as they are at the request, and not when the load ends; only side A also takes its
// ride's clip start into account.
void MarkingPanel::load(int side) {
    const std::shared_ptr<RideItem>& item = rides_[side];
    if (!item) return;
    const std::vector<SyncMark> marks = model_.compareMarks();
    const double at = side == kA ? markEditorStartA(marks, item->clipStart()) : markEditorStartB(marks);
    // The work lambda captures the ride alone and neither the item nor the panel, since it runs on
    // the pool; the widgets are touched only in the second lambda.
    std::shared_ptr<const Ride> ride = item->ride();
    loads_[side]->run(
        item->id(), 0, WorkPool::interactiveWork, [ride](std::stop_token) { return markPlayerItem(ride); },
        [this, side, at](auto result) {
            // A ride whose pictures cannot be placed leaves the player as it was.
            if (!result.ok()) return;
            media::Player& player = *players_[side]->player();
            // The item must be replaced before the seek, which would otherwise move the previous
            // ride.
            player.replaceCurrentItem(result.value());
            seekExactly(player, at);
        });
}

// Stops both players so that they rest near the marked frames, then stores the two times last
// read. The chips are not touched here: refreshMarks() does that when the model reports the
// change.
void MarkingPanel::addMarkNow() {
    for (auto* player : players_) player->player()->pause();
    addMark(model_, players_[kA]->time(), players_[kB]->time());
}

void MarkingPanel::readTimes() {
    for (auto* player : players_) player->setTime(player->player()->currentTime().seconds());
}

void MarkingPanel::refreshTexts() {
    const std::size_t count = model_.compareMarks().size();
    add_->setText(QString::fromStdString(addMarkTitle(count)));
    hint_->setText(QString::fromStdString(markHint(count)));
}

void MarkingPanel::refreshRiders() {
    players_[kA]->setRider(QString::fromStdString(model_.nameA()), riderColor(model_, kA));
    players_[kB]->setRider(QString::fromStdString(model_.nameB()), riderColor(model_, kB));
}

// Rebuilds the row from nothing, because a chip's title and flag depend on its position: after the
// first mark is deleted, the second becomes the first.
void MarkingPanel::refreshMarks() {
    refreshTexts();
    // The cast relies on the constructor having given the chips widget a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(chips_->layout());
    // A chip's own delete button may be what changed the marks: its chip goes once the click is over.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* chip = item->widget()) {
            // Deletion waits for the event loop, and until then a chip out of the layout would
            // still be drawn over the new ones, so it is hidden at once.
            chip->hide();
            chip->deleteLater();
        }
        // takeAt() hands over the layout item, which must be deleted here; this does not delete
        // the chip. The stretch at the end has no widget and goes the same way.
        delete item;
    }
    const std::vector<SyncMark> marks = model_.compareMarks();
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // A copy, because the callbacks hold it long after the local list is gone. The delete
        // callback needs only the id, so it does not depend on the mark's position.
        const SyncMark mark = marks[i];
        auto onGo = [this, mark] {
            players_[kA]->player()->pause();
            seekExactly(*players_[kA]->player(), mark.a);
            players_[kB]->player()->pause();
            seekExactly(*players_[kB]->player(), mark.b);
        };
        auto onDelete = [this, id = mark.id] { deleteMark(model_, id); };
        row->addWidget(new MarkChip(i, mark, std::move(onGo), std::move(onDelete), chips_), 0, Qt::AlignVCenter);
    }
    // Keeps the chips together at the left.
    row->addStretch(1);
    strip_->setVisible(!marks.empty());
    // Chips 30 high make the strip 44 high. With no marks the strip is hidden and has no height.
    strip_->setFixedHeight(marks.empty() ? 0 : chips_->sizeHint().height() + 14);
}

bool MarkingPanel::eventFilter(QObject* watched, QEvent* event) {
    // The pictures are as tall as their width shows them whole, at the width the rows have.
    if (watched == content_ && event->type() == QEvent::Resize) {
        const QMargins margins = content_->layout()->contentsMargins();
        // Half of the width inside the margins, less the 10 between the players, which must match
        // the spacing of their row. A content width of 1000 with margins of 12 gives (1000 − 24 −
        // 10) / 2 = 483, and so a picture 271 high.
        const int each = (content_->width() - margins.left() - margins.right() - 10) / 2;
        // Only the maximum is set, so the players may still be lower where room is short. It never
        // falls below the minimum height. Player A is measured for both, as the two are built
        // alike.
        playersBox_->setMaximumHeight(
            std::max(players_[kA]->minimumSizeHint().height(), players_[kA]->idealHeight(each)));
    }
    // The base returns false, so the content still gets its own resize event.
    return QWidget::eventFilter(watched, event);
}

void MarkingPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Read once straight away, so that the labels are current before the first tick.
    readTimes();
    ticker_->start();
}

// Pauses both players as well as the timer; showing the panel again restarts only the timer, and
// playback waits for the user.
void MarkingPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    ticker_->stop();
    for (auto* player : players_) player->player()->pause();
}

}  // namespace quarrow::app
