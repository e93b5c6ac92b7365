#pragma once

namespace quarrow::app {

/// Whether the Adjust panel edits the clip's own picture settings or every clip's (the project look).
enum class AdjustScope { clip, all };

}  // namespace quarrow::app
