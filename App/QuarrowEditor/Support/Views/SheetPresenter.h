#pragma once

#include "Support/Observable.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace quarrow::app {

/// Shows a sheet while a request field of an observable object asks for it, and keeps the two in step:
/// the field set → the sheet opens (window-modal, by `open()`, deleted when it closes); the sheet finishes,
/// however it finishes → the field is set to none; the field cleared → the sheet closes without running its
/// cancel path (it is `done()`, not rejected); the field set to another request while the sheet shows →
/// that sheet closes and one for the new request opens. So a menu command, a context menu and a toolbar
/// menu that set the same field all open the same sheet, and whoever clears the field closes it.
///
/// Make one with `presentSheet`; it lives as long as its parent and closes its sheet when it goes.
/// GUI thread only.
class SheetPresenter : public QObject {
    Q_OBJECT
public:
    ~SheetPresenter() override;

    /// The sheet on screen, if any.
    QDialog* sheet() const { return sheet_; }

    /// Reads the field again and opens, replaces or closes the sheet to match; runs on every change of the
    /// field.
    void refresh();

protected:
    explicit SheetPresenter(QObject* parent) : QObject(parent) {}

    /// The field holds a request.
    virtual bool requested() const = 0;
    /// The field holds the request that the sheet on screen was made for.
    virtual bool showsCurrentRequest() const = 0;
    /// Sets the field to none.
    virtual void clearRequest() = 0;
    /// Makes the sheet for the current request and remembers which request it shows; null when none can
    /// be made (the request is then cleared, since nothing could answer it).
    virtual QDialog* makeSheet() = 0;

private:
    void finished();
    void closeSheet();

    QPointer<QDialog> sheet_;
};

namespace detail {

template <class V>
bool holdsRequest(const V& value) {
    if constexpr (requires { value.has_value(); }) {
        return value.has_value();
    } else {
        return static_cast<bool>(value);
    }
}

// What the sheet is made for: the request inside an optional, else the field's value itself.
template <class V>
decltype(auto) requestIn(const V& value) {
    if constexpr (requires { value.has_value(); }) {
        return *value;
    } else {
        return (value);
    }
}

template <class Owner, class Getter, class Setter, class Make>
class FieldSheetPresenter final : public SheetPresenter {
public:
    using Value = std::decay_t<std::invoke_result_t<Getter, const Owner&>>;

    FieldSheetPresenter(Owner* owner, Getter get, Setter set, Make make, QObject* parent)
        : SheetPresenter(parent), owner_(owner), get_(get), set_(set), make_(std::move(make)) {}

protected:
    bool requested() const override { return owner_ && holdsRequest(value()); }
    bool showsCurrentRequest() const override {
        if constexpr (std::equality_comparable<Value>) {
            return shown_ && *shown_ == value();
        } else {
            return shown_.has_value();
        }
    }
    void clearRequest() override {
        if (owner_) std::invoke(set_, *owner_, Value{});
    }
    QDialog* makeSheet() override {
        shown_ = value();
        return make_(requestIn(*shown_));
    }

private:
    Value value() const { return std::invoke(get_, static_cast<const Owner&>(*owner_)); }

    QPointer<Owner> owner_;
    Getter get_;
    Setter set_;
    Make make_;
    std::optional<Value> shown_;
};

}  // namespace detail

/// A presenter for the request field `field` of `owner`, read by `get`, cleared by `set(Value{})` (none for
/// an optional, false for a flag); `make(request)` builds the sheet as a dialog whose parent is the window
/// (or the sheet it stands on), not yet shown. If the field is already set, the sheet opens at once.
template <class Owner, class Getter, class Setter, class Make>
SheetPresenter* presentSheet(Owner* owner, typename Owner::Field field, Getter get, Setter set, Make make,
                             QObject* parent) {
    auto* presenter =
        new detail::FieldSheetPresenter<Owner, Getter, Setter, Make>(owner, get, set, std::move(make), parent);
    observe(owner, {field}, presenter, [presenter] { presenter->refresh(); });
    presenter->refresh();
    return presenter;
}

}  // namespace quarrow::app
