/*
 * Puts a `TextSections` into a grouped form that fills the panel, and hands footage changes and
 * refreshes straight on to it.
 */
#include "Inspectors/Views/TextPanel.h"

#include "Inspectors/Views/TextSections.h"
#include "Support/Views/FormSection.h"

#include <QVBoxLayout>

namespace quarrow::app {

TextPanel::TextPanel(AppModel& model, TextsBinding texts, TextFootage footage, TextTitleEdits::Show show,
                     QWidget* parent)
    : QWidget(parent),
      form_(new GroupedForm(this)),
      sections_(
          new TextSections(model, std::move(texts), std::move(footage), QStringLiteral("clip"), std::move(show))) {
    setObjectName(QStringLiteral("TextPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(form_);
    // The sections were created without a parent and get their place in the form only here.
    form_->addSection(sections_);
}

void TextPanel::setFootage(const TextFootage& footage) { sections_->setFootage(footage); }

void TextPanel::refresh() { sections_->refresh(); }

}  // namespace quarrow::app
