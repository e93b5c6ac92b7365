#pragma once

#include "Support/Views/FormSection.h"

namespace quarrow::app {

class AppModel;

/// The last section of the widget overlay inspector: the logo stamped on every clip and photo of the
/// output (the active timeline's overlay), its image, place, size and opacity. GUI thread only.
class LogoSection final : public QWidget {
    Q_OBJECT
public:
    explicit LogoSection(AppModel& model, QWidget* parent = nullptr);

private:
    AppModel& model_;
};

}  // namespace quarrow::app
