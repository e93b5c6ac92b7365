#include "QuarrowKit/Widgets/WidgetPlace.h"

#include "Platform/Foundation/Json.h"

namespace quarrow {

WidgetPlace WidgetPlace::fromJson(const base::Json& object) {
    return {base::json::required<WidgetKind>(object, "kind"), base::json::required<WidgetSlot>(object, "slot")};
}

base::Json WidgetPlace::toJson() const {
    return {{"kind", base::json::toJson(kind)}, {"slot", base::json::toJson(slot)}};
}

}  // namespace quarrow
