#pragma once

#include "Platform/Foundation/Uuid.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class Scheduler;

/// "--gps-popover=NAME": opens the GPS chooser of the clip named NAME 2 s after its badge comes into view.
/// The list that shows the badges tells which are on screen after each change; each badge of that name that
/// appears starts its own wait, and a badge that goes away (its row removed, its clip on a GPX track, the list
/// hidden) ends its wait without opening anything. GUI thread only; the scheduler must outlive it.
class GPSPopoverLaunch final : public QObject {
    Q_OBJECT
public:
    /// A badge that opens a chooser: its clip's id and name.
    struct Badge {
        base::Uuid id;
        std::string name;
    };

    /// `name` is the option's value (none without the option); `open` opens a clip's chooser.
    GPSPopoverLaunch(Scheduler& scheduler, std::optional<std::string> name, std::function<void(base::Uuid)> open,
                     QObject* parent = nullptr);
    ~GPSPopoverLaunch() override;

    /// The value of the first argument that begins with "--gps-popover=", when there is one.
    static std::optional<std::string> nameIn(const std::vector<std::string>& arguments);

    /// The chooser badges on screen now.
    void setShown(const std::vector<Badge>& badges);

private:
    Scheduler& scheduler_;
    std::optional<std::string> name_;
    std::function<void(base::Uuid)> open_;
    /// One guard per badge on screen whose wait runs; deleting it ends the wait.
    std::map<base::Uuid, std::unique_ptr<QObject>> waits_;
    std::vector<base::Uuid> shown_;
};

}  // namespace quarrow::app
