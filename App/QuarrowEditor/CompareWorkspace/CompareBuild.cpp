/*
 * Turns the comparison's values into an export subject whose builder runs later from its own copy,
 * so edits made after the call don't reach the export.
 */
#include "CompareWorkspace/CompareBuild.h"

#include "CompareWorkspace/CompareKeys.h"
#include "Platform/Foundation/Cancellation.h"

namespace quarrow::app {

ExportSubject compareExport(const CompareValues& values) {
    ExportSubject subject;
    subject.title = exportTitle(values.names.first, values.names.second, values.mode);
    subject.duration = exportDuration(values.alignment, values.mode);
    subject.baseName = values.names.first + " vs " + values.names.second;
    subject.make = [values](const ExportPreset& preset, std::stop_token stop) -> BuiltComposition {
        // A stop asked for before the build begins ends it here.
        base::throwIfStopped(stop);
        return buildComparison(compareInputs(values, preset, preset.size()));
    };
    return subject;
}

}  // namespace quarrow::app
