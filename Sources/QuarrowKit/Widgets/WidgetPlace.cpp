/*
 * Converts a WidgetPlace to and from JSON through one table of required fields, so reading and
 * writing share the same keys.
 */
#include "QuarrowKit/Widgets/WidgetPlace.h"

#include "QuarrowKit/Core/RecordFields.h"

namespace quarrow {
namespace {

constexpr auto kFields =
    record::Fields<WidgetPlace>().required("kind", &WidgetPlace::kind).required("slot", &WidgetPlace::slot);

}  // namespace

WidgetPlace WidgetPlace::fromJson(const base::Json& object) { return kFields.read(object); }

base::Json WidgetPlace::toJson() const { return kFields.write(*this); }

}  // namespace quarrow
