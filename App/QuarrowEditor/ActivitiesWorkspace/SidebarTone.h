#pragma once

namespace quarrow::app {

/// The colour a sidebar text or badge of the activities carries: secondary and tertiary for neutral facts,
/// orange for what the user should look at, green for a placement in order.
enum class SidebarTone { secondary, tertiary, orange, green };

}  // namespace quarrow::app
