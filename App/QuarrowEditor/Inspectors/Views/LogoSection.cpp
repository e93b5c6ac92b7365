#include "Inspectors/Views/LogoSection.h"

#include <QVBoxLayout>

namespace quarrow::app {

LogoSection::LogoSection(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new FormSection(QStringLiteral("Logo"), this));
}

}  // namespace quarrow::app
