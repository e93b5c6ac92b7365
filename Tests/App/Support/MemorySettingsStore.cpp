#include "Support/MemorySettingsStore.h"

namespace quarrow::app::testing {

base::Json MemorySettingsStore::change(Change apply) {
    if (!stored_.is_object()) stored_ = base::Json::object();
    apply(stored_);
    ++writes_;
    return stored_;
}

}  // namespace quarrow::app::testing
