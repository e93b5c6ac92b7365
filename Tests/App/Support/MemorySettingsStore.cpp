/*
 * Applies each change to the stored object and derives from it the object that readers see, which
 * also carries the changes the stored one refused.
 */
#include "Support/MemorySettingsStore.h"

#include <QPointer>

#include <algorithm>

namespace quarrow::app::testing {

base::Json MemorySettingsStore::change(Change apply, QObject* context, RefusalReport refused) {
    if (!stored_.is_object()) stored_ = base::Json::object();
    const Refusals refusals = apply(stored_, base::OtherForms::keep);
    if (std::any_of(refusals.begin(), refusals.end(),
                    [](const base::Refusal& refusal) { return refusal.reason == base::Refusal::Reason::otherForm; }))
        held_.push_back(apply);
    // Rebuilt from the stored object every time; the held changes are then replayed, oldest first,
    // so a later one wins.
    shown_ = stored_;
    for (const Change& kept : held_) kept(shown_, base::OtherForms::replace);
    ++writes_;
    const QPointer<QObject> guard(context);
    if (!refusals.empty() && refused && (!context || guard)) refused(refusals);
    return shown_;
}

}  // namespace quarrow::app::testing
