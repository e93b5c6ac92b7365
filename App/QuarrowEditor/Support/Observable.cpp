/*
 * Stops a build with Qt's assertions on when an object is used off its own thread.
 */
#include "Support/Observable.h"

#include <QThread>

namespace quarrow::app {

void assertOwnThread([[maybe_unused]] const QObject& object) {
    Q_ASSERT_X(object.thread() == QThread::currentThread(), "Observable",
               "an observable object is used off the thread that owns it");
}

}  // namespace quarrow::app
