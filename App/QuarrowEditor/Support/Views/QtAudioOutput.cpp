#include "Support/Views/QtAudioOutput.h"

#include "Support/AudioRing.h"

#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quarrow::app {
namespace {

// The ring holds more than the player ever keeps ahead of its clock (a fifth of a second), so that the
// player, not the ring, decides how far ahead the sound runs.
constexpr std::size_t kRingFrames = AudioRing::kSampleRate / 2;
// The sink's own buffer: short, so that a flush (a pause or a seek) is heard at once.
constexpr int kSinkMilliseconds = 80;
constexpr int kFeedMilliseconds = 10;

QAudioFormat stereo48k(QAudioFormat::SampleFormat sampleFormat) {
    QAudioFormat format;
    format.setSampleRate(AudioRing::kSampleRate);
    format.setChannelCount(AudioRing::kChannels);
    format.setChannelConfig(QAudioFormat::ChannelConfigStereo);
    format.setSampleFormat(sampleFormat);
    return format;
}

// Lives on the output's thread: owns the sink and feeds it from the ring.
class Feeder final : public QObject {
public:
    Feeder(QAudioDevice device, QAudioFormat format, std::shared_ptr<AudioRing> ring)
        : device_(std::move(device)), format_(format), ring_(std::move(ring)) {}

    ~Feeder() override {
        if (sink_) sink_->reset();
    }

    void start() {
        sink_ = new QAudioSink(device_, format_, this);
        sink_->setBufferSize(format_.bytesForDuration(kSinkMilliseconds * 1000));
        restart();
        auto* timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(kFeedMilliseconds);
        connect(timer, &QTimer::timeout, this, [this] { feed(); });
        timer->start();
    }

private:
    void restart() {
        written_ = 0;
        io_ = sink_->start();
    }

    void feed() {
        if (ring_->takeFlushRequest()) {
            // Drops what the sink holds: a pause or a seek is heard at once.
            sink_->reset();
            restart();
        }
        if (!io_) return;
        const int bytesPerFrame = format_.bytesPerFrame();
        const auto room = static_cast<std::size_t>(std::max<qsizetype>(0, sink_->bytesFree()) / bytesPerFrame);
        floats_.resize(room * AudioRing::kChannels);
        const std::size_t frames = ring_->read(floats_);
        if (frames > 0) {
            const std::span<const float> samples(floats_.data(), frames * AudioRing::kChannels);
            qint64 bytes = 0;
            if (format_.sampleFormat() == QAudioFormat::Float) {
                bytes = io_->write(reinterpret_cast<const char*>(samples.data()),
                                   static_cast<qint64>(samples.size_bytes()));
            } else {
                shorts_.resize(samples.size());
                convertToInt16(samples, shorts_);
                bytes = io_->write(reinterpret_cast<const char*>(shorts_.data()),
                                   static_cast<qint64>(shorts_.size() * sizeof(std::int16_t)));
            }
            // A sink that fails takes nothing; its sound is lost, as a device's would be.
            written_ += std::max<qint64>(0, bytes) / bytesPerFrame;
        }
        // Written since the sink started, less what it reports as played, is what it still holds.
        const qint64 played = sink_->processedUSecs() * AudioRing::kSampleRate / 1'000'000;
        ring_->noteDeviceHolds(static_cast<std::size_t>(std::max<qint64>(0, written_ - played)));
    }

    const QAudioDevice device_;
    const QAudioFormat format_;
    const std::shared_ptr<AudioRing> ring_;
    QAudioSink* sink_ = nullptr;
    QIODevice* io_ = nullptr;  // the sink's, valid until its next start or reset
    qint64 written_ = 0;       // frames since the sink last started
    std::vector<float> floats_;
    std::vector<std::int16_t> shorts_;
};

}  // namespace

std::optional<QAudioFormat> QtAudioOutput::formatFor(const QAudioDevice& device) {
    if (device.isNull()) return std::nullopt;
    for (const auto sampleFormat : {QAudioFormat::Float, QAudioFormat::Int16}) {
        const QAudioFormat format = stereo48k(sampleFormat);
        if (device.isFormatSupported(format)) return format;
    }
    return std::nullopt;
}

QtAudioOutput::QtAudioOutput(const QAudioDevice& device, const QAudioFormat& format)
    : ring_(std::make_shared<AudioRing>(kRingFrames, media::PlaybackClock::steady())),
      thread_(std::make_unique<QThread>()) {
    thread_->setObjectName(QStringLiteral("Sound output"));
    auto* feeder = new Feeder(device, format, ring_);
    feeder->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::started, feeder, [feeder] { feeder->start(); });
    // The sink is made, fed and closed on the output's thread; the feeder goes when the thread ends.
    QObject::connect(thread_.get(), &QThread::finished, feeder, &QObject::deleteLater);
    thread_->start();
}

QtAudioOutput::~QtAudioOutput() {
    thread_->quit();
    thread_->wait();
}

std::size_t QtAudioOutput::write(std::span<const float> samples) { return ring_->write(samples); }

std::size_t QtAudioOutput::queuedFrames() const { return ring_->queuedFrames(); }

void QtAudioOutput::flush() { ring_->flush(); }

std::shared_ptr<media::AudioOutput> makeAudioOutput(std::shared_ptr<const media::PlaybackClock> clock) {
    return makeAudioOutput(QMediaDevices::defaultAudioOutput(), std::move(clock));
}

std::shared_ptr<media::AudioOutput> makeAudioOutput(const QAudioDevice& device,
                                                    std::shared_ptr<const media::PlaybackClock> clock) {
    if (const auto format = QtAudioOutput::formatFor(device)) {
        return std::make_shared<QtAudioOutput>(device, *format);
    }
    if (!device.isNull()) {
        qWarning("The sound device %s takes neither float nor 16-bit stereo at 48 kHz; playing silently",
                 qPrintable(device.description()));
    }
    return std::make_shared<media::SilentAudioOutput>(std::move(clock));
}

}  // namespace quarrow::app
