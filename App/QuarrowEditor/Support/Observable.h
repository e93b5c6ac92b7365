#pragma once

#include <QObject>

#include <concepts>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace quarrow::app {

/// Checks, in debug builds, that an observable object is used on the thread that owns it: the model, its
/// items and the settings live on the GUI thread, and workers hand their results back there.
void assertOwnThread(const QObject& object);

/// The setters of an observable class: a QObject with a `Field` enumeration (its table of observed fields)
/// and one signal `changed(Field)`, emitted after the value is stored.
///
/// `set` stores the value and emits only when it differs from the stored one (by `==`), so views may write
/// back what they read without redraw loops. `setAlways` serves fields whose type has no equality worth
/// comparing: every assignment notifies.
template <class Owner>
class Observable {
protected:
    template <class Field, class T, class V>
    bool set(Field field, T& member, V&& value) {
        auto& owner = static_cast<Owner&>(*this);
        assertOwnThread(owner);
        if (member == value) {
            member = std::forward<V>(value);
            return false;
        }
        member = std::forward<V>(value);
        Q_EMIT owner.changed(field);
        return true;
    }

    template <class Field, class T, class V>
    void setAlways(Field field, T& member, V&& value) {
        auto& owner = static_cast<Owner&>(*this);
        assertOwnThread(owner);
        member = std::forward<V>(value);
        Q_EMIT owner.changed(field);
    }

    /// Tells observers that a field changed without a setter (a nested value written in place by the owner).
    template <class Field>
    void notify(Field field) {
        auto& owner = static_cast<Owner&>(*this);
        assertOwnThread(owner);
        Q_EMIT owner.changed(field);
    }
};

/// A nested value is edited as a copy, changed, then set back, so that equality decides the notice:
/// `edit(model, &AppModel::overlay, &AppModel::setOverlay, [](OverlayConfig& o) { o.scale = 1.2; })`.
template <class Owner, class Getter, class Setter, class Change>
void edit(Owner& owner, Getter get, Setter setter, Change&& change) {
    auto value = std::invoke(get, owner);
    std::forward<Change>(change)(value);
    std::invoke(setter, owner, std::move(value));
}

/// Calls `action` after every change of one of `fields` of `source`, for as long as `context` lives.
template <class Owner, class Action>
QMetaObject::Connection observe(Owner* source, std::initializer_list<typename Owner::Field> fields,
                                const QObject* context, Action&& action) {
    return QObject::connect(source, &Owner::changed, context,
                            [wanted = std::vector<typename Owner::Field>(fields),
                             action = std::forward<Action>(action)](typename Owner::Field field) {
                                for (const auto candidate : wanted) {
                                    if (candidate == field) {
                                        action();
                                        return;
                                    }
                                }
                            });
}

}  // namespace quarrow::app
