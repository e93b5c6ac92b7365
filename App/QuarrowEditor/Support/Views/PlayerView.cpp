#include "Support/Views/PlayerView.h"

#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/Resample.h"
#include "Support/PlayerControls.h"
#include "Support/Views/Symbols.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <bit>
#include <cmath>
#include <mutex>
#include <utility>

namespace quarrow::app {

// A frame's bytes are blue, green, red, alpha: on a little-endian machine that is one 0xAARRGGBB word,
// which QImage reads as ARGB32 without converting.
static_assert(std::endian::native == std::endian::little, "frames are drawn as ARGB32 words");

namespace detail {

// The newest frame, between the player's threads and the view, with a copy of it at the size the view shows it
// (in device pixels), scaled on the thread that hands it over. Qt's raster engine spreads a scaled picture over
// helper threads and makes the GUI thread wait for them, and on a busy machine they wait for a processor: a
// picture drawn at its own size is a copy of its rows, on the GUI thread alone. The view may go before the
// player: it detaches itself under the lock, after which frames are dropped at once, so that none stays out of
// the player's frame pool for nobody to see.
class FrameSlot {
public:
    // A frame and the copy of it that the view draws: the frame fitted to the view, or the frame itself.
    struct Drawn {
        std::shared_ptr<const media::VideoFrame> frame;
        std::shared_ptr<const media::VideoFrame> shown;
    };

    explicit FrameSlot(PlayerView* view) : view_(view) {}

    void put(std::shared_ptr<const media::VideoFrame> frame, void (PlayerView::*arrived)()) {
        QSize bounds;
        {
            const std::lock_guard lock(mutex_);
            if (!view_) return;
            bounds = bounds_;
        }
        auto drawn = std::make_shared<const Drawn>(Drawn{frame, fitted(frame, bounds)});
        const std::lock_guard lock(mutex_);
        if (!view_) return;
        drawn_.store(std::move(drawn));
        if (posted_.exchange(true)) return;
        // The view is alive while the lock is held; a posted call to a view destroyed later is dropped.
        QMetaObject::invokeMethod(
            view_, [view = view_, arrived] { (view->*arrived)(); }, Qt::QueuedConnection);
    }

    // Taken by the view when the posted call arrives: frames after this post again. The GUI thread takes the
    // frames without the lock, which a player's thread, a step nicer, may hold while a busy machine
    // keeps it from a processor.
    void arrived() { posted_ = false; }

    // The size of the view in device pixels, which frames from now on are fitted into.
    void setBounds(QSize bounds) {
        const std::lock_guard lock(mutex_);
        bounds_ = bounds;
    }

    std::shared_ptr<const media::VideoFrame> current() const {
        const auto drawn = drawn_.load();
        return drawn ? drawn->frame : nullptr;
    }

    // The current frame and the one drawn for it.
    Drawn drawn() const {
        const auto drawn = drawn_.load();
        return drawn ? *drawn : Drawn{};
    }

    void clear() { drawn_.store(nullptr); }

    void detach() {
        const std::lock_guard lock(mutex_);
        view_ = nullptr;
        drawn_.store(nullptr);
    }

private:
    // `frame` scaled to the size it is shown at within `bounds`, or itself when it has that size.
    std::shared_ptr<const media::VideoFrame> fitted(const std::shared_ptr<const media::VideoFrame>& frame,
                                                    QSize bounds) {
        const QRect fit = aspectFitRect(QSize(frame->width(), frame->height()), QRect(QPoint(), bounds));
        if (fit.isEmpty() || (fit.width() == frame->width() && fit.height() == frame->height())) return frame;
        // Frames of one player come from one thread at a time; a player taking another's place may overlap.
        const std::lock_guard scaling(scaleMutex_);
        const media::Size size{fit.width(), fit.height()};
        if (!pool_ || pool_->size() != size) pool_ = media::VideoFramePool::make(size, 3);
        const std::shared_ptr<media::VideoFrame> scaled = pool_->acquire();
        const bool shrinks = size.width < frame->width() && size.height < frame->height();
        imaging::resample(frame->pixels(), {0, 0, double(frame->width()), double(frame->height())},
                          scaled->mutablePixels(), shrinks ? imaging::Resampling::area : imaging::Resampling::bilinear,
                          context_);
        scaled->setTiming(frame->time(), frame->duration());
        return scaled;
    }

    mutable std::mutex mutex_;
    PlayerView* view_;  // guarded by mutex_
    QSize bounds_;      // guarded by mutex_
    std::atomic<std::shared_ptr<const Drawn>> drawn_;
    std::atomic<bool> posted_{false};  // a call to the view is on its way

    std::mutex scaleMutex_;
    imaging::Context context_;                     // guarded by scaleMutex_
    std::shared_ptr<media::VideoFramePool> pool_;  // guarded by scaleMutex_
};

}  // namespace detail

namespace {

// The bar's backing: a dark translucent capsule, so its controls read on any picture.
class ControlsBar final : public QWidget {
public:
    explicit ControlsBar(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 150));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

QRectF devicePictureRect(const media::VideoFrame& frame, QSize viewSize, qreal scale) {
    const QRect bounds(0, 0, static_cast<int>(std::lround(viewSize.width() * scale)),
                       static_cast<int>(std::lround(viewSize.height() * scale)));
    const QRect fitted = aspectFitRect(QSize(frame.width(), frame.height()), bounds);
    return {fitted.x() / scale, fitted.y() / scale, fitted.width() / scale, fitted.height() / scale};
}

constexpr int kBarHeight = 34;
constexpr int kBarMargin = 10;

}  // namespace

PlayerView::PlayerView(QWidget* parent)
    : QWidget(parent),
      slot_(std::make_shared<detail::FrameSlot>(this)),
      bar_(new ControlsBar(this)),
      playButton_(new QToolButton(bar_)),
      timeLabel_(new QLabel(bar_)),
      scrubber_(new QSlider(Qt::Horizontal, bar_)),
      fullScreenButton_(new QToolButton(bar_)),
      ticker_(new QTimer(this)) {
    // Every pixel is painted: the picture and its black bars.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(64, 36);

    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(8);
    for (QToolButton* button : {playButton_, fullScreenButton_}) {
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(16, 16));
    }
    scrubber_->setFocusPolicy(Qt::NoFocus);
    QPalette light = timeLabel_->palette();
    light.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
    timeLabel_->setPalette(light);
    row->addWidget(playButton_);
    row->addWidget(timeLabel_);
    row->addWidget(scrubber_, 1);
    row->addWidget(fullScreenButton_);
    bar_->hide();

    ticker_->setInterval(100);
    connect(ticker_, &QTimer::timeout, this, &PlayerView::refreshControls);
    connect(playButton_, &QToolButton::clicked, this, &PlayerView::playOrPause);
    connect(fullScreenButton_, &QToolButton::clicked, this, [this] { setFullScreenView(!fullScreen_); });
    connect(scrubber_, &QSlider::valueChanged, this, [this](int value) {
        if (!player_) return;
        const media::MediaTime end = player_->endTime();
        const media::MediaTime time = scrubberTime(value, end);
        player_->seek(time);
        timeLabel_->setText(QString::fromStdString(playerTimeText(time.seconds(), end.seconds())));
    });
    refreshControls();
}

PlayerView::~PlayerView() { slot_->detach(); }

media::Player::FrameSink PlayerView::frameSink() const {
    return [slot = slot_](std::shared_ptr<const media::VideoFrame> frame) {
        slot->put(std::move(frame), &PlayerView::frameArrived);
    };
}

void PlayerView::setPlayer(std::shared_ptr<media::Player> player) {
    if (player == player_) return;
    player_ = std::move(player);
    slot_->clear();
    update();
    if (!controlsAllowed()) showControls(false);
    refreshControls();
}

void PlayerView::setEditingOverlay(bool present) {
    editingOverlay_ = present;
    if (!controlsAllowed()) showControls(false);
}

std::shared_ptr<const media::VideoFrame> PlayerView::currentFrame() const { return slot_->current(); }

QRectF PlayerView::pictureRect() const {
    const auto frame = slot_->current();
    if (!frame) return {};
    return devicePictureRect(*frame, size(), devicePixelRatioF());
}

QSize PlayerView::drawnSizeForTesting() const {
    const auto shown = slot_->drawn().shown;
    return shown ? QSize(shown->width(), shown->height()) : QSize();
}

void PlayerView::frameArrived() {
    slot_->arrived();
    update();
}

void PlayerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Held to the end of the paint: the image below reads the frame's own pixels.
    const auto [frame, shown] = slot_->drawn();
    if (!frame) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QRectF picture = devicePictureRect(*frame, size(), devicePixelRatioF());
    const QRect whole = picture.toAlignedRect();
    if (QRectF(whole) == picture) {
        for (const QRect& bar : QRegion(rect()).subtracted(QRegion(whole))) painter.fillRect(bar, Qt::black);
    } else {
        // Edges between logical pixels (a fractional scale) blend with what lies under them.
        painter.fillRect(rect(), Qt::black);
    }
    QImage image(shown->data(), shown->width(), shown->height(), shown->stride(), QImage::Format_ARGB32_Premultiplied);
    const bool scaled = std::lround(picture.width() * devicePixelRatioF()) != shown->width() ||
                        std::lround(picture.height() * devicePixelRatioF()) != shown->height();
    if (!scaled) {
        // Pixel for pixel: drawn without a transform.
        image.setDevicePixelRatio(devicePixelRatioF());
        painter.drawImage(picture.topLeft(), image);
        return;
    }
    // Until a frame fitted to a new size comes (a paused picture while the view is resized).
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture, image);
}

void PlayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    slot_->setBounds(QSize(static_cast<int>(std::lround(width() * devicePixelRatioF())),
                           static_cast<int>(std::lround(height() * devicePixelRatioF()))));
    placeControls();
}

void PlayerView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (controlsAllowed()) showControls(true);
}

void PlayerView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!scrubber_->isSliderDown()) showControls(false);
}

void PlayerView::keyPressEvent(QKeyEvent* event) {
    if (fullScreen_ && event->key() == Qt::Key_Escape) {
        setFullScreenView(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlayerView::showControls(bool shown) {
    shown = shown && controlsAllowed();
    if (shown) {
        refreshControls();
        placeControls();
        bar_->raise();
        ticker_->start();
    } else {
        ticker_->stop();
    }
    bar_->setVisible(shown);
}

void PlayerView::placeControls() {
    const int width = std::max(0, this->width() - 2 * kBarMargin);
    bar_->setGeometry(kBarMargin, height() - kBarHeight - kBarMargin, width, kBarHeight);
}

void PlayerView::refreshControls() {
    const bool playing = player_ && player_->rate() > 0;
    playButton_->setIcon(Symbols::tinted(playing ? "pause.fill" : "play.fill", Qt::white));
    playButton_->setToolTip(playing ? tr("Pause") : tr("Play"));
    fullScreenButton_->setIcon(Symbols::tinted(
        fullScreen_ ? "arrow.down.right.and.arrow.up.left" : "arrow.up.left.and.arrow.down.right", Qt::white));
    fullScreenButton_->setToolTip(fullScreen_ ? tr("Exit Full Screen") : tr("Full Screen"));
    const media::MediaTime end = player_ ? player_->endTime() : media::MediaTime();
    const media::MediaTime now = player_ ? player_->currentTime() : media::MediaTime();
    timeLabel_->setText(QString::fromStdString(playerTimeText(now.seconds(), end.seconds())));
    if (!scrubber_->isSliderDown()) {
        const QSignalBlocker blocker(scrubber_);
        scrubber_->setMaximum(scrubberMaximum(end));
        scrubber_->setValue(scrubberValue(now, end));
    }
}

void PlayerView::playOrPause() {
    if (!player_) return;
    if (player_->rate() > 0) {
        player_->pause();
    } else {
        // At the end, play starts over, as a player's own button does.
        if (player_->currentTime() >= player_->endTime()) player_->seek(media::MediaTime());
        player_->play();
    }
    refreshControls();
}

void PlayerView::setFullScreenView(bool on) {
    if (on == fullScreen_) return;
    fullScreen_ = on;
    if (on) {
        // A window of its own while full screen; the layout that holds it keeps its place meanwhile.
        embeddedFlags_ = windowFlags();
        setWindowFlags(embeddedFlags_ | Qt::Window);
        showFullScreen();
        setFocus();
    } else {
        setWindowFlags(embeddedFlags_);
        show();
    }
    refreshControls();
}

}  // namespace quarrow::app
