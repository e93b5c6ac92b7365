#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Support/SharedFile.h"

#include <filesystem>
#include <functional>

namespace quarrow::app {

/// The preferences: one JSON object, one member per key, shared by every process of the program. Readers
/// take the members with the library's typed JSON readers; a change is one read-modify-write of the
/// freshly read file, so that another process's change made since is kept. GUI thread.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    /// The stored object; an empty object when there is none or it cannot be read.
    virtual base::Json read() = 0;

    /// Applies `apply` to the freshly read object and stores the result whole; returns it. A failure to
    /// write, or a result that JSON cannot hold, is reported on stderr and the merged value is returned all
    /// the same: preferences that cannot be stored must not stop the editor.
    virtual base::Json change(const std::function<void(base::Json&)>& apply) = 0;
};

/// The settings file, `$XDG_CONFIG_HOME/Olvara/settings.json` by default. A file that holds no JSON object
/// is moved aside ("settings (unreadable).json") before the first change would replace it.
class FileSettingsStore final : public SettingsStore {
public:
    explicit FileSettingsStore(std::filesystem::path path = defaultPath());

    static std::filesystem::path defaultPath();

    base::Json read() override;
    base::Json change(const std::function<void(base::Json&)>& apply) override;

private:
    /// The change applied to the stored object, for this run only.
    base::Json keptForThisRun(const std::function<void(base::Json&)>& apply);

    SharedFile file_;
};

}  // namespace quarrow::app
