#include "Support/SettingsStore.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"

#include <QStandardPaths>

#include <cstdio>

namespace quarrow::app {

namespace {

std::optional<base::Json> parsedObject(const std::optional<std::string>& bytes) {
    if (!bytes) return base::Json::object();
    try {
        auto value = base::parseJson(*bytes);
        if (value.is_object()) return value;
    } catch (const base::DataError&) {
    }
    return std::nullopt;
}

}  // namespace

FileSettingsStore::FileSettingsStore(std::filesystem::path path) : file_(std::move(path)) {}

std::filesystem::path FileSettingsStore::defaultPath() {
    const auto config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    return std::filesystem::path(config) / "Olvara" / "settings.json";
}

base::Json FileSettingsStore::read() {
    try {
        if (auto object = parsedObject(file_.read())) return *object;
    } catch (const base::FileError& error) {
        std::fprintf(stderr, "Olvara: %s\n", error.what());
    }
    return base::Json::object();
}

base::Json FileSettingsStore::keptForThisRun(const std::function<void(base::Json&)>& apply) {
    auto merged = read();
    apply(merged);
    return merged;
}

base::Json FileSettingsStore::change(const std::function<void(base::Json&)>& apply) {
    base::Json merged = base::Json::object();
    try {
        file_.change([&](const std::optional<std::string>& current) {
            auto object = parsedObject(current);
            if (!object) {
                // A hand edit gone wrong, or a newer program's file: keep it for the person to look at.
                base::moveAside(file_.path(), "unreadable");
                object = base::Json::object();
            }
            apply(*object);
            merged = *object;
            return base::writeJson(merged, base::Layout::pretty, base::Slashes::plain);
        });
    } catch (const base::FileError& error) {
        std::fprintf(stderr, "Olvara: the settings were not stored: %s\n", error.what());
        merged = keptForThisRun(apply);
    } catch (const base::DataError& error) {
        // A value JSON cannot hold (a path that is not UTF-8, a number that is not finite): the file keeps
        // what it had rather than the editor stopping over a preference.
        std::fprintf(stderr, "Olvara: the settings were not stored in %s: %s\n", file_.path().c_str(), error.what());
        merged = keptForThisRun(apply);
    }
    return merged;
}

}  // namespace quarrow::app
