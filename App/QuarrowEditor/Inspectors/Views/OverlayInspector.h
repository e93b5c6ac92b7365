#pragma once

#include <QWidget>

#include <memory>
#include <vector>

namespace quarrow::app {

class AppModel;
class GroupedForm;
class OverlaySections;
class RideItem;

/// The widget overlay inspector: the overlay sections in a scrolling grouped form of their own, for a
/// host whose inspector holds nothing else (the ride editor's Widgets tab, the compare workspace). GUI
/// thread only.
class OverlayInspector final : public QWidget {
    Q_OBJECT
public:
    OverlayInspector(AppModel& model, bool compare, std::vector<std::shared_ptr<RideItem>> rides,
                     QWidget* parent = nullptr);

    OverlaySections* sections() const { return sections_; }
    GroupedForm* form() const { return form_; }

private:
    GroupedForm* form_;
    OverlaySections* sections_;
};

}  // namespace quarrow::app
