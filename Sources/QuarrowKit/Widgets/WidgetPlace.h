#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "QuarrowKit/Widgets/WidgetKind.h"
#include "QuarrowKit/Widgets/WidgetSlot.h"

namespace quarrow {

/// A widget kind put into a slot by the user; in a list, an earlier entry ranks first within its slot.
struct WidgetPlace {
    WidgetKind kind = WidgetKind::speedometer;
    WidgetSlot slot = WidgetSlot::bottomLeft;

    /// "kind" and "slot" as their stored texts, both written and both required.
    static WidgetPlace fromJson(const base::Json& object);
    base::Json toJson() const;

    bool operator==(const WidgetPlace&) const = default;
};

}  // namespace quarrow
