#pragma once

#include "Platform/Foundation/Json.h"
#include "Support/SettingsStore.h"

namespace quarrow::app::testing {

/// Preferences kept in memory, for model tests that must not touch the person's own settings file.
class MemorySettingsStore final : public SettingsStore {
public:
    MemorySettingsStore() = default;
    explicit MemorySettingsStore(base::Json stored) : stored_(std::move(stored)) {}

    base::Json read() override { return stored_; }
    base::Json change(Change apply) override;

    const base::Json& stored() const { return stored_; }
    int writes() const { return writes_; }

private:
    base::Json stored_ = base::Json::object();
    int writes_ = 0;
};

}  // namespace quarrow::app::testing
