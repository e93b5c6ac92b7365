/*
 * Reads and writes the four margins through one field table, so both directions use the same keys.
 */
#include "QuarrowKit/Render/Insets.h"

#include "QuarrowKit/Core/RecordFields.h"

namespace quarrow {

namespace {

// Renaming a key here makes margins stored under the old key unreadable, since none is optional.
constexpr auto kFields = record::Fields<Insets>()
                             .required("top", &Insets::top)
                             .required("left", &Insets::left)
                             .required("bottom", &Insets::bottom)
                             .required("right", &Insets::right);

}  // namespace

Insets Insets::fromJson(const base::Json& object) { return kFields.read(object); }

base::Json Insets::toJson() const { return kFields.write(*this); }

}  // namespace quarrow
