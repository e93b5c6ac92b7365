/*
 * Carries signal numbers out of a signal handler into Qt's event loop through a non-blocking pipe.
 * The constructor publishes the pipe's write end before it installs the handlers, so the first
 * signal already finds it. restore() undoes this for both the destructor and a constructor that
 * fails halfway.
 */
#include "Shell/TerminationSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace quarrow::app {

namespace {

// The pipe's write end for the handler; -1 while no TerminationSignals exists.
std::atomic<int> writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

extern "C" void onTerminationSignal(int signal) {
    // write() may change errno, and the interrupted code may be about to read its own.
    const int saved = errno;
    const int fd = writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const auto number = static_cast<unsigned char>(signal);
        // A full pipe already holds more requests than the program will act on.
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = saved;
}

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) fail("cannot make the pipe for SIGTERM and SIGINT");
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    int expected = -1;
    // Succeeds only while the slot holds -1, which keeps a second instance from replacing the
    // first one's pipe.
    if (!writeEnd.compare_exchange_strong(expected, writeEnd_)) {
        ::close(readEnd_);
        ::close(writeEnd_);
        throw std::logic_error("SIGTERM and SIGINT are already taken by another TerminationSignals");
    }

    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // interrupted reads and writes of other threads go on
    for (const int signal : kSignals) {
        struct sigaction before {};
        if (::sigaction(signal, &action, &before) != 0) {
            // The calls in restore() can overwrite errno, which fail() reads.
            const int error = errno;
            restore();  // puts back what was taken so far
            errno = error;
            fail("cannot handle SIGTERM and SIGINT");
        }
        previous_.push_back(before);
    }
}

TerminationSignals::~TerminationSignals() { restore(); }

void TerminationSignals::restore() {
    // After a partial setup previous_ is shorter than kSignals: if SIGINT failed, only SIGTERM is
    // put back.
    for (std::size_t i = 0; i < previous_.size(); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    previous_.clear();
    // Withdrawn before the close below, since the system may reuse the descriptor's number for
    // another file.
    writeEnd.store(-1);
    delete notifier_;
    notifier_ = nullptr;
    if (readEnd_ >= 0) ::close(readEnd_);
    if (writeEnd_ >= 0) ::close(writeEnd_);
    readEnd_ = writeEnd_ = -1;
}

void TerminationSignals::drain() {
    unsigned char numbers[64];
    for (;;) {
        // SIGTERM then SIGINT before the loop turns arrive as bytes 15 and 2 in one read, giving
        // two emissions.
        const ssize_t n = ::read(readEnd_, numbers, sizeof numbers);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // EAGAIN: all read
        for (ssize_t i = 0; i < n; ++i) Q_EMIT received(numbers[i]);
    }
}

}  // namespace quarrow::app
