#pragma once

// Stands in for the exporter: reports a quarter, then holds until released or stopped, reports the end and
// writes `content` at the target (unless told to write nothing, or to fail), landing it as the exporter does:
// given numbered names, never over another file. It keeps its progress function so a test can report once
// more after the export has ended, as a late report would.

#include "Export/ExportJob.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"

#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace quarrow::app::testing {

struct ScriptedWriter {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool released = false;                 // guarded by mutex
    std::function<void(double)> progress;  // guarded by mutex
    int calls = 0;                         // guarded by mutex
    bool writes = true;
    bool writesPartial = false;  // "partial" at the target as soon as it starts, as the exporter's file grows
    std::optional<std::string> failure;
    std::string content = "video";

    void release() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
    int callCount() {
        std::lock_guard lock(mutex);
        return calls;
    }
    void reportLate(double fraction) {
        std::function<void(double)> report;
        {
            std::lock_guard lock(mutex);
            report = progress;
        }
        std::thread([&] { report(fraction); }).join();
    }

    ExportWriter writer() {
        return [this](const BuiltComposition&, const ExportPreset&, const std::filesystem::path& to,
                      const base::NumberedName& numbered, const std::function<void(double)>& report,
                      std::stop_token stop) {
            {
                std::lock_guard lock(mutex);
                progress = report;
                ++calls;
            }
            if (writes && writesPartial) std::ofstream(to) << "partial";
            report(0.25);
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, stop, [this] { return released; });
            }
            base::throwIfStopped(stop);
            if (failure) throw std::runtime_error(*failure);
            report(1);
            if (!writes) return to;
            if (!numbered) {
                std::ofstream(to) << content;
                return to;
            }
            base::PartFile part(to);
            if (::write(part.descriptor(), content.data(), content.size()) != static_cast<ssize_t>(content.size()))
                throw std::runtime_error("cannot write the stand-in's file");
            return part.commitUnderFreeName(numbered);
        };
    }
};

}  // namespace quarrow::app::testing
