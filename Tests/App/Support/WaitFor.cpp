/*
 * Alternates between checking a condition and handling Qt events; the condition is tested before
 * the deadline, so one that already holds passes even with a zero timeout.
 */
#include "Support/WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

namespace quarrow::app::testing {

bool waitFor(const std::function<bool()>& condition, double timeoutSeconds) {
    const QDeadlineTimer deadline(static_cast<qint64>(timeoutSeconds * 1000));
    while (!condition()) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "the condition did not come true within " << timeoutSeconds << " s";
            return false;
        }
        // The 10 ms limit brings control back to both checks even when events keep coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

}  // namespace quarrow::app::testing
