/*
 * Compares the badges on screen with those of the report before, and starts a delayed call for one
 * that is new and bears the wanted name. A wait is an entry of waits_, whose QObject is the
 * context of its call, so erasing the entry cancels the call. A call that does run takes its own
 * entry out before it opens the chooser.
 */
#include "ActivitiesWorkspace/GPSPopoverLaunch.h"

#include "Support/Scheduler.h"

#include <algorithm>

namespace quarrow::app {

namespace {

constexpr std::string_view kOption = "--gps-popover=";
constexpr double kDelay = 2.0;

}  // namespace

GPSPopoverLaunch::GPSPopoverLaunch(Scheduler& scheduler, std::optional<std::string> name,
                                   std::function<void(base::Uuid)> open, QObject* parent)
    : QObject(parent), scheduler_(scheduler), name_(std::move(name)), open_(std::move(open)) {}

GPSPopoverLaunch::~GPSPopoverLaunch() = default;

std::optional<std::string> GPSPopoverLaunch::nameIn(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments)
        if (argument.starts_with(kOption)) return argument.substr(kOption.size());
    return std::nullopt;
}

void GPSPopoverLaunch::setShown(const std::vector<Badge>& badges) {
    if (!name_) return;
    std::vector<base::Uuid> now;
    for (const auto& badge : badges) now.push_back(badge.id);
    // Gone: the wait ends with its guard, and the scheduler runs nothing for it.
    for (auto it = waits_.begin(); it != waits_.end();) {
        it = std::find(now.begin(), now.end(), it->first) == now.end() ? waits_.erase(it) : std::next(it);
    }
    for (const auto& badge : badges) {
        // Checked against the last report, not against waits_: a badge whose wait has run is still
        // in shown_, so it opens once until it goes and comes back.
        const bool appeared = std::find(shown_.begin(), shown_.end(), badge.id) == shown_.end();
        if (!appeared || badge.name != *name_) continue;
        auto guard = std::make_unique<QObject>();
        scheduler_.after(kDelay, guard.get(), [this, id = badge.id] {
            // The guard is the context of the call running now: it goes once the call has returned.
            auto node = waits_.extract(id);
            if (!node.empty()) node.mapped().release()->deleteLater();
            // Called last, when the entry is out of the map: a setShown from inside it can't
            // delete this call's guard.
            open_(id);
        });
        waits_[badge.id] = std::move(guard);
    }
    shown_ = std::move(now);
}

}  // namespace quarrow::app
