#pragma once

#include <QObject>

#include <csignal>
#include <vector>

class QSocketNotifier;

namespace quarrow::app {

/// Turns SIGTERM and SIGINT into a Qt signal on the GUI thread. The handler does the one thing a signal
/// handler may do, write the signal's number into a pipe; a QSocketNotifier on the pipe's other end emits
/// `received` from the event loop, where the model may be touched. While one exists, the two signals no
/// longer end the process by themselves; destroying it puts the handlers found before back.
///
/// One per process (the handler writes to a process-wide descriptor); made and destroyed on the GUI thread.
/// Throws `std::system_error` when the pipe or a handler cannot be made.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    static constexpr int kSignals[] = {SIGTERM, SIGINT};

Q_SIGNALS:
    /// One emission per signal delivered: SIGTERM or SIGINT.
    void received(int signal);

private:
    void drain();
    void restore();

    int readEnd_ = -1;
    int writeEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<struct sigaction> previous_;  // in the order of kSignals
};

}  // namespace quarrow::app
