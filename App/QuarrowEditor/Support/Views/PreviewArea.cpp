/*
 * Stacks a player's picture, the caller's overlays, a spinner and an error label in one widget,
 * all laid out from the rectangle that pictureRect() fits for the current aspect. A new size,
 * aspect, overlay, building state or error text ends in place(), which also restores the stacking
 * order by raising the widgets in turn. Mouse events on overlays go through eventFilter(), which
 * offers a press from the watched overlay downwards and remembers the taker in pressOwner_ until
 * the last button is up.
 */
#include "Support/Views/PreviewArea.h"

#include "Support/PlayerControls.h"
#include "Support/Views/Colors.h"
#include "Support/Views/PlayerView.h"
#include "Support/Views/QtAudioOutput.h"
#include "Support/Views/Typography.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace quarrow::app {
namespace {

// A large indeterminate progress indicator: a turning arc. Its timer runs only while it is shown.
class BusyIndicator final : public QWidget {
public:
    explicit BusyIndicator(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(44, 44);
        timer_.setInterval(16);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // Eight degrees every 16 ms make a full turn in 45 ticks, about 0.72 s.
            angle_ = (angle_ + 8) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = QRectF(rect()).adjusted(4, 4, -4, -4);
        painter.setPen(QPen(QColor(255, 255, 255, 60), 4));
        painter.drawEllipse(ring);
        painter.setPen(QPen(QColor(255, 255, 255, 220), 4, Qt::SolidLine, Qt::RoundCap));
        // drawArc() counts sixteenths of a degree, counter-clockwise; the negated angle makes the
        // 100 degree arc turn clockwise.
        painter.drawArc(ring, -angle_ * 16, 100 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 0;
};

constexpr int kErrorMargin = 16;

}  // namespace

PreviewArea::PreviewArea(QWidget* parent)
    : QWidget(parent), playerView_(new PlayerView(this)), busy_(new BusyIndicator(this)), error_(new QLabel(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 36);
    busy_->hide();
    error_->hide();
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignCenter);
    error_->setTextFormat(Qt::PlainText);
    error_->setAttribute(Qt::WA_TransparentForMouseEvents);
    error_->setFont(styledFont(TextStyle::body));
    error_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(0, 0, 0, 178); border-radius: 8px; "
                                         "padding: %2px; }")
                              .arg(Colors::red().name())
                              .arg(kErrorMargin));
}

PreviewArea::~PreviewArea() = default;

void PreviewArea::setPlayer(std::shared_ptr<media::Player> player) { playerView_->setPlayer(std::move(player)); }

std::shared_ptr<media::Player> PreviewArea::makePlayer() {
    media::Player::Options options;
    options.frameSink = playerView_->frameSink();
    options.clock = media::PlaybackClock::steady();
    // The output gets the player's own clock, so a silent output runs at the pace the picture
    // follows.
    options.audioOutput = makeAudioOutput(options.clock);
    auto player = std::make_shared<media::Player>(std::move(options));
    setPlayer(player);
    return player;
}

void PreviewArea::setAspect(QSizeF aspect) {
    // Negated as a whole so that a NaN side falls back to 16:9 too, like a zero or negative one.
    if (!(aspect.width() > 0 && aspect.height() > 0)) aspect = QSizeF(16, 9);
    if (aspect == aspect_) return;
    aspect_ = aspect;
    place();
}

QRect PreviewArea::pictureRect() const {
    // Whole pixels of the shape: a render size may be fractional, its ratio is what counts.
    const double scale = 10000 / std::max(aspect_.width(), aspect_.height());
    // The longer side becomes 10000: 1920 x 1080 gives 10000 x 5625. The floor of 1 keeps a very
    // thin shape from rounding to an empty one.
    const QSize shape(std::max(1, static_cast<int>(std::lround(aspect_.width() * scale))),
                      std::max(1, static_cast<int>(std::lround(aspect_.height() * scale))));
    return aspectFitRect(shape, rect());
}

void PreviewArea::setBuilding(bool building) {
    busy_->setVisible(building);
    place();
}

// isHidden() reads the spinner's own state; isVisible() would be false also while the area itself
// is off screen.
bool PreviewArea::isBuilding() const { return !busy_->isHidden(); }

void PreviewArea::setError(const QString& message) {
    error_->setText(message);
    error_->setVisible(!message.isEmpty());
    place();
}

QString PreviewArea::error() const { return error_->isHidden() ? QString() : error_->text(); }

void PreviewArea::addOverlay(QWidget* overlay) {
    if (!overlay) return;
    // Removing first makes a repeated add move the overlay to the top instead of listing it twice.
    removeOverlay(overlay);
    overlay->setParent(this);
    overlays_.emplace_back(overlay);
    overlay->installEventFilter(this);
    // removeOverlay() and setParent() can both leave the widget hidden.
    overlay->show();
    playerView_->setEditingOverlay(true);
    place();
}

void PreviewArea::removeOverlay(QWidget* overlay) {
    // A QPointer turns null when its widget is deleted, so such entries go here as well, whichever
    // overlay is asked for.
    std::erase_if(overlays_, [overlay](const QPointer<QWidget>& kept) { return !kept || kept == overlay; });
    if (overlay) overlay->removeEventFilter(this);
    if (pressOwner_ == overlay) pressOwner_ = nullptr;
    // An overlay that the caller has already given another parent keeps its visibility.
    if (overlay && overlay->parentWidget() == this) overlay->hide();
    playerView_->setEditingOverlay(!overlays_.empty());
}

std::vector<QWidget*> PreviewArea::overlays() const {
    std::vector<QWidget*> shown;
    for (const auto& overlay : overlays_) {
        if (overlay) shown.push_back(overlay);
    }
    return shown;
}

bool PreviewArea::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (!press && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    const auto top = std::ranges::find(overlays_, watched);
    if (top == overlays_.end()) return QWidget::eventFilter(watched, event);

    // Qt gives a whole gesture to the widget under its press, the topmost overlay; the one below that
    // took the press gets the rest of it instead.
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* source = static_cast<QWidget*>(watched);
    const auto deliver = [&](QWidget* overlay) {
        // The position arrives in the watched overlay's coordinates and goes through the area's
        // into the receiver's.
        QMouseEvent copy(type, overlay->mapFromParent(source->mapToParent(mouse->position())), mouse->scenePosition(),
                         mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                         mouse->pointingDevice());
        // Starts accepted, so a handler has to ignore the event to pass it down; QWidget's default
        // mouse handlers do.
        copy.accept();
        // Calling event() directly skips the event filters, so this filter isn't entered again for
        // the copy. The cast is needed because QWidget declares event() protected.
        static_cast<QObject*>(overlay)->event(&copy);
        return copy.isAccepted();
    };
    bool taken = false;
    if (!press && pressOwner_) {
        taken = deliver(pressOwner_);
    } else {
        QWidget* owner = nullptr;
        // overlays_ runs from bottom to top, and this walk starts at the watched overlay: with A,
        // B, C and an event on B, it asks B, then A.
        for (auto it = std::make_reverse_iterator(top + 1); it != overlays_.rend() && !owner; ++it) {
            if (*it && (*it)->isVisible() && deliver(*it)) owner = *it;
        }
        taken = owner != nullptr;
        // A move without a press is offered afresh each time and leaves no owner behind.
        if (press) pressOwner_ = owner;
    }
    // buttons() on a release holds those still down: with left and right pressed, the owner keeps
    // the gesture until the second goes up.
    if (type == QEvent::MouseButtonRelease && !mouse->buttons()) pressOwner_ = nullptr;
    mouse->setAccepted(taken);
    // The watched overlay has had its copy if it was due one, so the original stops here; the
    // accepted flag set above decides whether Qt passes it on to the parent.
    return true;
}

void PreviewArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // With WA_OpaquePaintEvent Qt doesn't clear the background first, so this has to cover the
    // whole rectangle.
    painter.fillRect(rect(), Qt::black);
}

void PreviewArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void PreviewArea::place() {
    const QRect picture = pictureRect();
    playerView_->setGeometry(picture);
    for (const auto& overlay : overlays_) {
        if (!overlay) continue;
        overlay->setGeometry(picture);
        overlay->raise();
    }
    busy_->move(picture.center() - QPoint(busy_->width() / 2, busy_->height() / 2));
    busy_->raise();
    if (!error_->isHidden()) {
        // As wide as its text, wrapping only past the picture's width less a margin (or 460 at most).
        const int natural = error_->fontMetrics().horizontalAdvance(error_->text()) + 2 * kErrorMargin + 2;
        // A picture 300 wide gives 300 - 32 = 268; from 492 up the limit stays 460, and below 152
        // it stays 120, even if the box then overhangs the picture.
        const int widest = std::max(120, std::min(picture.width() - 2 * kErrorMargin, 460));
        error_->setFixedWidth(std::min(natural, widest));
        error_->adjustSize();
        error_->move(picture.center() - QPoint(error_->width() / 2, error_->height() / 2));
        error_->raise();
    }
}

}  // namespace quarrow::app
