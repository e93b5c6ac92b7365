#pragma once

#include "Platform/Foundation/Json.h"
#include "Support/SettingsStore.h"

#include <vector>

namespace quarrow::app::testing {

/// Preferences kept in memory, for model tests that must not touch the person's own settings file. Each change
/// is written at once; one the stored object refuses somewhere is told at once and stays in what `read()`
/// gives, as the settings file's store keeps it.
class MemorySettingsStore final : public SettingsStore {
public:
    MemorySettingsStore() = default;
    explicit MemorySettingsStore(base::Json stored) : stored_(stored), shown_(std::move(stored)) {}

    using SettingsStore::change;
    base::Json read() override { return shown_; }
    base::Json change(Change apply, QObject* context = nullptr, RefusalReport refused = {}) override;

    /// What the file would hold.
    const base::Json& stored() const { return stored_; }
    int writes() const { return writes_; }

private:
    base::Json stored_ = base::Json::object();
    base::Json shown_ = base::Json::object();
    std::vector<Change> held_;
    int writes_ = 0;
};

}  // namespace quarrow::app::testing
