#pragma once

#include <QObject>

#include <functional>

namespace quarrow::app::testing {

/// Whether `watched` is deleted while `act` runs: a widget that a click on its own button or menu entry
/// replaces must outlive that click, going only once the event is over.
inline bool deletedDuring(QObject* watched, const std::function<void()>& act) {
    bool deleted = false;
    const auto watch = QObject::connect(watched, &QObject::destroyed, [&deleted] { deleted = true; });
    act();
    QObject::disconnect(watch);
    return deleted;
}

}  // namespace quarrow::app::testing
