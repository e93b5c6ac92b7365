#pragma once

#include "Export/CompareComposition.h"
#include "Export/ExportJob.h"

namespace quarrow::app {

/// The export sheet's subject: the caption, the length, the file name "A vs B", and a builder holding
/// copies of `values` that makes the comparison at the chosen preset's full size.
ExportSubject compareExport(const CompareValues& values);

}  // namespace quarrow::app
