#pragma once

#include "Inspectors/TextTitleEdits.h"

#include <QWidget>

namespace quarrow::app {

class AppModel;
class GroupedForm;
class TextSections;

/// The Text tab of the ride editor's inspector: a grouped form holding the text list and editor of the ride
/// being edited, naming it a "clip". The host passes the ride's titles, its In–Out, the playhead and the
/// ride's length, keeps them current with `setFootage` and `refresh`, and may give an action that brings
/// the playhead into a title. GUI thread only.
class TextPanel final : public QWidget {
    Q_OBJECT
public:
    TextPanel(AppModel& model, TextsBinding texts, TextFootage footage, TextTitleEdits::Show show = {},
              QWidget* parent = nullptr);

    void setFootage(const TextFootage& footage);
    void refresh();

    TextSections* sections() const { return sections_; }
    GroupedForm* form() const { return form_; }

private:
    GroupedForm* form_;
    TextSections* sections_;
};

}  // namespace quarrow::app
