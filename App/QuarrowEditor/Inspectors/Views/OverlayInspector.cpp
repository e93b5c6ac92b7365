/*
 * Wraps one `OverlaySections` column in a grouped form, so that a host can place the overlay
 * settings as a single widget; the constructor does the work, handing the mode and the rides on to
 * the sections.
 */
#include "Inspectors/Views/OverlayInspector.h"

#include "Inspectors/Views/OverlaySections.h"
#include "Support/Views/FormSection.h"

#include <QVBoxLayout>

namespace quarrow::app {

OverlayInspector::OverlayInspector(AppModel& model, bool compare, std::vector<std::shared_ptr<RideItem>> rides,
                                   QWidget* parent)
    : QWidget(parent), form_(new GroupedForm(this)), sections_(new OverlaySections(model, compare, std::move(rides))) {
    setObjectName(QStringLiteral("OverlayInspector"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(form_);
    form_->addSection(sections_);
}

}  // namespace quarrow::app
